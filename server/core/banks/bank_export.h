#pragma once
// A test leaving the program for another system's question bank: Moodle XML
// or an IMS QTI 2.1 content package. The questions are the ones the text
// export would write (the current selection, a multi-test's composition
// with its "k_" media prefixes); what a format cannot carry is listed per
// question and shown to the teacher in one box after the file is written.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "quest.h"

namespace quizora::srv {

enum class BankExportFormat { Moodle, Qti };

// By file name, in lower case: ".zip" is a QTI package, ".moodle.xml" a
// Moodle bank; anything else is no bank format (the text export's).
std::optional<BankExportFormat> bankExportFormatOf(std::string_view file);
// "moodle" or "qti", as a command line names them.
std::optional<BankExportFormat> bankExportFormatNamed(std::string_view name);
// "Moodle XML" / "IMS QTI 2.1".
std::string_view bankExportFormatTitle(BankExportFormat format);

// The questions of an export with their media as they are to be written.
struct BankSource {
    std::string title;
    std::vector<TQuest> questions;
    std::map<std::string, std::string> media;  // written name -> bytes
};

// What the export could not carry, one Windows-1251 line per finding:
// "Вопрос N: ...". Question numbers count from 1 in the file's order.
struct BankExportReport {
    std::vector<std::string> notes;
    void note(std::size_t question, std::string_view text);
};

// Reads session lines ("test directory|scrambled question line"; group
// markers passed over) into questions and reads their media files. A media
// name that is not a plain file name or whose file is missing is dropped
// from its question and noted.
BankSource collectBankSource(const std::string& title, const std::vector<std::string>& lines,
                             bool multiTest, BankExportReport& report);

// Notes that hold for a question whatever the format (variables).
void noteCommon(std::size_t number, const TQuest& quest, BankExportReport& report);

// The notes box lists at most this many lines; the rest are counted.
inline constexpr std::size_t kBankExportBoxLines = 30;

// Writes the bank file, then shows the list of notes (one warning box, when
// there are any) and the success box when asked. False, after an error
// box, when the file cannot be written.
bool exportBank(const std::string& file, BankExportFormat format, const std::string& title,
                const std::vector<std::string>& lines, bool multiTest, Messages& messages,
                bool showSuccess = true);

}  // namespace quizora::srv

namespace quizora::srv {

// The accepted spellings of a typed answer (kinds 3, 4) as other systems
// compare them: alternatives split at "$%$", a literal bar written "\|"
// as "|", and each optional space ("\_") written both with and without a
// space. An alternative with more than kMaxOptionalSpaces optional spaces
// keeps only its form with spaces; tooManyOptional tells.
inline constexpr int kMaxOptionalSpaces = 3;
std::vector<std::string> typedSpellings(std::string_view answer, bool& tooManyOptional);

// Left and right side of a matching answer ("left&#&right").
struct MatchPair {
    std::string left, right;
};
MatchPair splitPair(std::string_view answer);

// Answers actually held (Count limited to 0..5).
int answerCount(const TQuest& quest);

// Pictures a browser shows inline (by extension).
bool isImageName(std::string_view name);

}  // namespace quizora::srv
