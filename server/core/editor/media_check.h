#pragma once
// Pictures and sounds named by a question: a name may be a question
// variable, looked up in the question's own variables section the way a
// session substitutes it; files are looked for in the test directory only.

#include <string>
#include <string_view>

namespace quizora::srv {

// What a picture or sound field names.
struct MediaName {
    std::string field;       // the field, trimmed
    std::string name;        // the file to look for; "" for an empty field
    bool variable = false;   // the field is a question variable
    bool undefined = false;  // ... that the question text does not define

    bool operator==(const MediaName&) const = default;
};

// The field's file. For a variable the first value stands in for it, but
// the first value that names no file of the test directory is taken
// instead, so that a check reports it; a variable defined without values
// gives "???".
MediaName resolveMediaName(std::string_view field, std::string_view questionText,
                           const std::string& testDir);

// The name is a plain file name (no folder, no parent) of an existing file
// in the test directory. Any other name is not in the test directory.
bool mediaExists(const std::string& testDir, std::string_view name);
std::string mediaPath(const std::string& testDir, std::string_view name);

// Pictures in ".rtf" files are shown as rich text.
bool isRtfPicture(std::string_view name);

// Whether two paths name one folder (the disk decides; letter case only
// matters where the disk says so).
bool sameFolder(const std::string& a, const std::string& b);

// The message boxes of the checks.
std::string undefinedVariableMessage(std::string_view variable);
std::string missingRtfMessage(std::string_view name, const std::string& testDir);
std::string missingPictureMessage(std::string_view name, const std::string& testDir);
std::string missingSoundMessage(std::string_view name, const std::string& testDir);
std::string_view noSoundNameMessage();
std::string magnifyMissingMessage(std::string_view path);
std::string copyWarningMessage(std::string_view name, const std::string& testDir);

}  // namespace quizora::srv
