/*
 * Runs the import subcommand: it reads the flags and two paths, checks that the target folder
 * holds a readable test description and question list, then passes the file to importBank along
 * with a terminal message sink and a confirmer that accepts every question. TerminalMessages
 * prints each box to stderr, converted from Windows-1251 to UTF-8. It answers every yes/no prompt
 * with the fixed --overwrite-media choice, so the command never reads input. The counts of added
 * and skipped questions go to stdout.
 */
#include "bank_import_command.h"

#include <iostream>
#include <optional>

#include "banks/bank_import.h"
#include "cp1251.h"
#include "file_util.h"
#include "messages.h"
#include "test_dir.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// These codes are the ones the header documents: 0 when the import finishes, 1 when the test or
// the file can't be read, 2 for a malformed command line.
constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// Boxes become lines on the terminal; a question (replace a media file of
// the text format?) is answered as --overwrite-media says.
class TerminalMessages : public Messages {
public:
    explicit TerminalMessages(bool answer) : m_answer(answer) {}
    void error(const std::string& text) override { print(text); }
    void warning(const std::string& text) override { print(text); }
    void info(const std::string& text) override { print(text); }
    // The prompt is echoed with the preset reply after it, so the output shows how each question
    // was settled.
    bool ask(const std::string& text) override {
        std::cerr << cp1251ToUtf8(text) << (m_answer ? " (да)\n" : " (нет)\n");
        return m_answer;
    }
    // Cancel is never returned; the prompt collapses to the same fixed yes or no.
    Reply askCancel(const std::string& text) override { return ask(text) ? Reply::Yes : Reply::No; }

private:
    // Every box kind goes through this one line on stderr, converted because engine text is
    // Windows-1251.
    static void print(const std::string& text) { std::cerr << cp1251ToUtf8(text) << "\n"; }
    bool m_answer;
};

// Without a teacher at the editor every question is taken.
class AcceptAll : public QuestionConfirmation {
public:
    // The question is returned unchanged, so every parsed question reaches the test; the second
    // argument is ignored.
    std::optional<TQuest> confirm(const TQuest& quest, const std::string&) override {
        return quest;
    }
};

// Both the usage text and the bad-encoding hint use this string, so they always list the same
// choices.
constexpr const char* kEncodingChoice = "--encoding cp1251|utf-8|latin1";

// Returns kExitUsage so that each caller can write return usage().
int usage() {
    std::cerr << "Использование: quiztool import ФАЙЛ КАТАЛОГ "
                 "[--format moodle|gift|aiken|qti|text] ["
              << kEncodingChoice
              << "]\n"
                 "       [--overwrite-media]\n"
                 "  без --format формат выбирается по расширению (.xml, .gift, .zip) и "
                 "содержимому файла;\n"
                 "  без --encoding файл GIFT или Aiken читается как UTF-8, иначе как "
                 "Windows-1251\n"
                 "  (метка порядка байтов UTF-8 или UTF-16 решает сама)\n";
    return kExitUsage;
}

}  // namespace

int bankImportCommand(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::optional<BankFormat> format;
    std::optional<BankEncoding> encoding;
    bool overwriteMedia = false;
    // Flags may come anywhere among the paths, because a value flag consumes the next argument by
    // advancing i. For example, "a.gift --format gift T" leaves the paths a.gift and T.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--overwrite-media") {
            overwriteMedia = true;
        } else if (args[i] == "--format") {
            // A value flag given as the last argument is a usage error, not a read past the end.
            if (i + 1 >= args.size()) return usage();
            format = bankFormatOfName(args[++i]);
            if (!format) {
                std::cerr << "Неизвестный формат: " << args[i] << "\n";
                return usage();
            }
        } else if (args[i] == "--encoding") {
            if (i + 1 >= args.size()) return usage();
            encoding = bankEncodingOfName(args[++i]);
            if (!encoding) {
                std::cerr << "Неизвестная кодировка: " << args[i] << "\n";
                return usage();
            }
        } else if (args[i].rfind("--", 0) == 0) {
            return usage();
        } else {
            paths.push_back(args[i]);
        }
    }
    // Exactly one file and one test folder are required, in that order.
    if (paths.size() != 2) return usage();
    const std::string& file = paths[0];
    const std::string dir = withSlash(paths[1]);

    // The description is only checked here and then discarded; why supplies the reason printed
    // when it can't be read.
    DescriptionError why = DescriptionError::Missing;
    if (!readDescription(dir, &why)) {
        std::cerr << cp1251ToUtf8(descriptionErrorText(why)) << ": " << cp1251ToUtf8(paths[1])
                  << "\n";
        return kExitBadInput;
    }
    TerminalMessages messages(overwriteMedia);
    // The test's current questions are loaded first and passed to importBank, which adds to them.
    auto questions = loadQuestions(dir, messages);
    if (!questions) return kExitBadInput;
    AcceptAll accept;
    // format and encoding stay empty when the flags are absent, which leaves detection to
    // importBank as the usage text describes.
    const BankImportResult result = importBank(file, format, dir, *questions, accept, messages,
                                               nullptr, BankSaving::AtEnd, encoding);
    // This hint can appear before the read check, so it is printed even when the exit code is 1.
    if (result.badEncoding) std::cerr << "Укажите кодировку файла: " << kEncodingChoice << "\n";
    // Only a file that could not be read fails; skipped questions still end with exit 0.
    if (!result.read) return kExitBadInput;
    std::cout << "Добавлено вопросов: " << result.added << "\n";
    if (result.skipped > 0) std::cout << "Не перенесено: " << result.skipped << "\n";
    // The box shows the first lines; the terminal gets them all.
    if (result.report.size() > kBankReportBoxLines)
        for (const auto& line : result.report) std::cout << cp1251ToUtf8(line) << "\n";
    return kExitOk;
}
