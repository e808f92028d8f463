#pragma once
// Question banks of other systems (Moodle XML, GIFT, Aiken, our own text
// format) brought into a test: each question is offered to the teacher like
// a question of the text import, and what could not be carried over is
// listed at the end, question by question.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "banks/bank_text.h"
#include "messages.h"
#include "quest.h"
#include "transfer/text_import.h"

namespace quizora::srv {

enum class BankFormat { Text, Moodle, Gift, Aiken, Qti };

// A bank file is read whole; larger than this is not a question bank.
inline constexpr std::size_t kMaxBankFileBytes = 64u * 1024u * 1024u;

// "moodle", "gift", "aiken", "qti", "text" (the --format values).
std::optional<BankFormat> bankFormatOfName(std::string_view name);
// By extension: ".xml" Moodle, ".gift" GIFT, ".aiken" Aiken, ".zip" QTI;
// a ".txt" (or any other) file by its content: our text format when it
// has a ".question" line, Aiken when it has an "ANSWER:" line, GIFT when
// it has an answer block in braces, else our text format.
BankFormat bankFormatOf(std::string_view fileName, std::string_view bytes);

// A file a question brings with it (an embedded picture): a plain name and
// its bytes, written into the test folder when the question is offered.
struct BankMedia {
    std::string name;  // Windows-1251, a plain file name
    std::string bytes;
};

// One question of a bank as our record, with what changed on the way.
struct BankQuestion {
    int number = 0;     // position in the file, counting from 1
    std::string title;  // its name in the bank (Windows-1251), for the report
    TQuest quest;
    std::vector<std::string> notes;  // Windows-1251, one per change
    std::vector<BankMedia> media;
};

// A question of the bank that was not taken, and why.
struct BankSkip {
    int number = 0;
    std::string title;
    std::string reason;  // Windows-1251
};

struct BankRead {
    std::string error;         // the file as a whole cannot be read (Windows-1251)
    bool badEncoding = false;  // error says the text is not in the encoding assumed
    std::vector<BankQuestion> questions;
    std::vector<BankSkip> skipped;
};

// The questions of a bank file's bytes in the given format. The text
// format is not read here (the text import does that). The encoding is
// that of a plain-text bank (GIFT, Aiken) without a byte order mark; XML
// names its own.
BankRead readBank(BankFormat format, std::string_view bytes,
                  std::optional<BankEncoding> encoding = std::nullopt);

// When the test is saved: after every confirmed question, as the catalog
// does while the teacher confirms them one by one, or once at the end when
// nobody is asked (a command line), which keeps a large bank linear.
enum class BankSaving { EachQuestion, AtEnd };

// The final box lists at most this many report lines; the rest are counted.
inline constexpr std::size_t kBankReportBoxLines = 30;

struct BankImportResult {
    bool read = false;  // the file could be read
    int added = 0;
    int cancelled = 0;
    int skipped = 0;
    int changed = 0;                  // added with notes
    bool badEncoding = false;         // not read: the text is not in the encoding assumed
    std::vector<std::string> report;  // the lines of the final box (Windows-1251)
};

// Reads the file in the format (by name and content when none is given)
// and offers each question through the confirmation, appending the
// confirmed ones to questions and saving the test after each. Embedded
// pictures are written into testDir under plain, unused names (a file
// of the same content is reused); a cancelled question's new files are
// removed again. Skipped questions and changes are listed in one box at
// the end. The text format goes through the text import.
BankImportResult importBank(const std::string& file, std::optional<BankFormat> format,
                            const std::string& testDir, std::vector<TQuest>& questions,
                            QuestionConfirmation& confirmation, Messages& messages,
                            ImportEvents* events = nullptr,
                            BankSaving saving = BankSaving::EachQuestion,
                            std::optional<BankEncoding> encoding = std::nullopt);

}  // namespace quizora::srv
