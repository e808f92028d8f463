#pragma once
// A test on disk: a folder under a tests root with its description
// (test.dsc), its scrambled question file (test.tst), the backup of the
// previous question file (test.bak) and the media its questions name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "quest.h"

namespace quizora {

inline constexpr std::string_view kDescriptionFile = "test.dsc";
inline constexpr std::string_view kQuestionFile = "test.tst";
inline constexpr std::string_view kBackupFile = "test.bak";

// Time limits of a test, in minutes.
inline constexpr int kMinMinutes = 1;
inline constexpr int kMaxMinutes = 600;
// When the second line of test.dsc is there but is not a number.
inline constexpr int kBadMinutes = 10;

// A test description larger than this is not a description.
inline constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

// One line of the catalog's test list.
struct TestEntry {
    std::string text;  // title + " (" + folder + ")"
    // questions to ask * 1000 + minutes; 64 bits so that a huge third line
    // of test.dsc cannot overflow it.
    std::int64_t number = 0;

    bool operator==(const TestEntry&) const = default;
};

// The entries of every test folder of a root (folders not starting with
// "." that hold test.dsc), in natural order of their texts. Entries whose
// texts compare equal come in byte order.
std::vector<TestEntry> listTests(const std::string& root);

// The folder name and the title an entry text carries. A malformed text
// gives "" and, when messages are given, the error box.
std::string folderOfEntry(std::string_view text, Messages* messages);
std::string titleOfEntry(std::string_view text, Messages* messages);

struct TestDescription {
    std::string title;
    int minutes = kMaxMinutes;
    int questionsToAsk = 0;  // 0: all questions

    bool operator==(const TestDescription&) const = default;
};

// The meaning of the bytes of a test.dsc, with the defaults for missing and
// malformed lines.
TestDescription parseDescription(std::string_view bytes);
// Why a test.dsc was not read.
enum class DescriptionError { Missing, TooLarge, Unreadable };

// Reads dir/test.dsc; nothing when it cannot be read, and then `why` says
// why.
std::optional<TestDescription> readDescription(const std::string& dir,
                                               DescriptionError* why = nullptr);
// The message for a description that was not read: "В каталоге нет
// описания теста test.dsc", "Описание теста test.dsc слишком велико" or
// "Не удалось прочитать описание теста test.dsc".
std::string descriptionErrorText(DescriptionError why);

// test.dsc of a new test: title and minutes.
bool writeNewDescription(const std::string& dir, std::string_view title, int minutes);
// New settings of an existing test: keeps the title (or writes
// "Неизвестный тест" when there was none), writes the minutes and, only when
// it differs from the number of questions, the number to ask.
bool saveDescriptionSettings(const std::string& dir, int minutes, int questionsToAsk,
                             int questionCount);

// The questions of dir/test.tst, in file order. A missing file is a test
// without questions. Nothing, after an error box, when the file cannot be
// read or a line cannot be a question; then no partial list is handed out,
// so that a later save cannot drop the unread rest of the file.
// questionsToAsk, when given, is reset to 0 if the file has fewer lines.
std::optional<std::vector<TQuest>> loadQuestions(const std::string& dir, Messages& messages,
                                                 int* questionsToAsk = nullptr);

// Writes the questions to dir/test.tst, keeping the previous file as
// test.bak. The new file replaces the old one atomically, so a failed write
// leaves the old file in place.
bool saveQuestions(const std::string& dir, const std::vector<TQuest>& questions,
                   Messages& messages);

// The lines of dir/test.tst as they stand (still scrambled); nothing, after
// an error box, when there is no such file.
std::optional<std::vector<std::string>> readRawLines(const std::string& dir, Messages& messages);

// Lines handed to a session carry their test directory: dir + "|" + line.
std::vector<std::string> prefixWithDir(const std::string& dir,
                                       const std::vector<std::string>& lines);

}  // namespace quizora
