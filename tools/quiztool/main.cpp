// quiztool: looks into tests roots, tests and the system's enciphered and
// masked files from a terminal. Prints UTF-8; files stay Windows-1251.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bank_export_command.h"
#include "bank_import_command.h"
#include "cp1251.h"
#include "disk_path.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "markup.h"
#include "messages.h"
#include "quest.h"
#include "random_source.h"
#include "test_dir.h"
#include "text_util.h"
#include "transfer/text_export.h"
#include "transfer/web_export.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// Exit codes shared by every command in this file and returned from main.
constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// Engine text is Windows-1251, and this converts it for the UTF-8 terminal.
std::string u8(std::string_view cp) {
    return cp1251ToUtf8(cp);
}

// Prints every box to stderr and answers each question with the fixed reply. showTest builds it
// with the default, so any question raised while loading is answered no.
class TerminalMessages : public Messages {
public:
    explicit TerminalMessages(bool answer = false) : m_answer(answer) {}
    void error(const std::string& text) override { std::cerr << u8(text) << "\n"; }
    void warning(const std::string& text) override { std::cerr << u8(text) << "\n"; }
    void info(const std::string& text) override { std::cerr << u8(text) << "\n"; }
    bool ask(const std::string& text) override {
        std::cerr << u8(text) << (m_answer ? " (да)\n" : " (нет)\n");
        return m_answer;
    }
    Reply askCancel(const std::string& text) override { return ask(text) ? Reply::Yes : Reply::No; }

private:
    bool m_answer;
};

// Printed when a list, show or decode call doesn't have exactly one argument, or when the command
// name is unknown.
void usage() {
    std::cerr << "Использование:\n"
                 "  quiztool list КОРЕНЬ        список тестов корня, как его показывает каталог\n"
                 "  quiztool show КАТАЛОГ       все вопросы теста: вид, ответы, отметки\n"
                 "  quiztool decode ФАЙЛ        строки шифрованного файла обмена или test.tst\n"
                 "  quiztool export КАТАЛОГ ФАЙЛ [--format moodle|qti|text|xml|web]\n"
                 "                              тест в текстовый файл, XML, веб-страницу,\n"
                 "                              Moodle XML (.moodle.xml) или пакет QTI (.zip)\n"
                 "  quiztool stats ПАПКА [N]    статистика вопросов по протоколам ответов\n"
                 "  quiztool journal ФАЙЛ       журнал теста станции: ученик, ответы, время\n"
                 "  quiztool import ФАЙЛ КАТАЛОГ [--format moodle|gift|aiken|qti|text]\n"
                 "                 [--encoding cp1251|utf-8|latin1] [--overwrite-media]\n"
                 "                              вопросы текстового файла или банка Moodle XML,\n"
                 "                              GIFT, Aiken, QTI в конец теста\n";
}

// Prints each test of a root with its time and question count, decoded from the entry's packed
// number.
int listRoot(const std::string& root) {
    if (!dirExists(root)) {
        std::cerr << "Каталог не найден: " << u8(root) << "\n";
        return kExitBadInput;
    }
    // An existing root with no tests still succeeds, with exit 0.
    auto entries = listTests(withSlash(root));
    if (entries.empty()) {
        std::cout << "В каталоге нет тестов.\n";
        return kExitOk;
    }
    for (const auto& e : entries) {
        // number packs two values: the thousands give the number of questions to ask, and the
        // remainder gives the minutes. For example, 20045 prints 45 minutes and 20 questions, and
        // 45 alone prints 45 minutes and all questions, because a count of 0 means all.
        auto toAsk = e.number / 1000;
        auto minutes = e.number % 1000;
        std::cout << u8(e.text) << "\n    время: " << minutes
                  << " мин, вопросов: " << (toAsk == 0 ? std::string("все") : std::to_string(toAsk))
                  << "\n";
    }
    return kExitOk;
}

// A question text as plain lines, each after an indent.
std::string plainLines(std::string_view text, const std::string& indent) {
    // Question text marks its line breaks with &#&. Replacing each mark with a newline plus the
    // indent, and prefixing the indent once, puts the indent before every line.
    return indent + u8(replaceAll(renderPlain(text), "&#&", "\n" + indent));
}

void showQuestion(int n, const TQuest& q) {
    std::cout << n << ". [" << u8(kindCaption(q.Kind)) << "]\n";
    std::cout << plainLines(q.Text, "   ") << "\n";
    if (!q.Picture.empty()) std::cout << "   рисунок: " << u8(q.Picture) << "\n";
    if (!q.Sound.empty()) std::cout << "   звук: " << u8(q.Sound) << "\n";
    // A Count above kMaxAnswers stops at the array size.
    for (int i = 0; i < q.Count && i < kMaxAnswers; ++i) {
        const std::string& a = q.Answer[i];
        switch (q.Kind) {
            // Both choice kinds show each answer as [+] when right and [ ] otherwise.
            case kKindOne:
            case kKindAll:
                std::cout << "   " << (q.Right[i] ? "[+] " : "[ ] ") << u8(renderPlain(a)) << "\n";
                break;
            // A matching answer is stored as left&#&right. An empty left side prints as (лишний),
            // and an answer without the mark prints whole on the left with an empty right side.
            case kKindMatching: {
                auto mark = a.find("&#&");
                std::string left = mark == std::string::npos ? a : a.substr(0, mark);
                std::string right = mark == std::string::npos ? "" : a.substr(mark + 3);
                std::cout << "   " << (left.empty() ? "(лишний)" : u8(renderPlain(left))) << " -> "
                          << u8(renderPlain(right)) << "\n";
                break;
            }
            // Every other kind prints the raw answer, with each $%$ separator shown as " | ".
            default:
                std::cout << "   ответ: " << u8(replaceAll(a, "$%$", " | ")) << "\n";
        }
    }
}

int showTest(const std::string& dirArg) {
    std::string dir = withSlash(dirArg);
    if (!dirExists(dir)) {
        std::cerr << "Каталог не найден: " << u8(dirArg) << "\n";
        return kExitBadInput;
    }
    TerminalMessages messages;
    DescriptionError why = DescriptionError::Missing;
    auto description = readDescription(dir, &why);
    if (!description) {
        std::cerr << u8(descriptionErrorText(why)) << ": " << u8(dirArg) << "\n";
        return kExitBadInput;
    }
    // toAsk starts from the description and is passed to loadQuestions by pointer, so the printed
    // count is whatever the call leaves; 0 prints as all.
    int toAsk = description->questionsToAsk;
    auto questions = loadQuestions(dir, messages, &toAsk);
    if (!questions) return kExitBadInput;
    std::cout << u8(description->title) << "\n"
              << "время: " << description->minutes
              << " мин, вопросов в тесте: " << questions->size()
              << ", задавать: " << (toAsk == 0 ? std::string("все") : std::to_string(toAsk))
              << "\n\n";
    int n = 0;
    for (const auto& q : *questions) {
        showQuestion(++n, q);
        std::cout << "\n";
    }
    return kExitOk;
}

void printLines(const std::vector<std::string>& lines) {
    for (const auto& l : lines) std::cout << u8(l) << "\n";
}

int decode(const std::string& path) {
    ReadError why = ReadError::None;
    // Files over kMaxFileBytes are reported separately from files that can't be opened.
    auto image = readFile(path, kMaxFileBytes, &why);
    if (!image) {
        std::cerr << (why == ReadError::TooLarge ? "Файл слишком велик: "
                                                 : "Не удалось открыть файл: ")
                  << u8(path) << "\n";
        return kExitBadInput;
    }
    std::vector<std::string> lines;
    // The three readings are tried in turn, and the first one that succeeds decides the header
    // line. This first attempt uses an empty key and the true flag, which the header names as the
    // session-code key.
    if (decipher(*image, {}, true, lines) == CipherRead::Ok) {
        std::cerr << "# шифрованный файл сеанса (ключ из кода сеанса)\n";
        printLines(lines);
        return kExitOk;
    }
    // The second attempt uses the fixed exchange key and the false flag, which the header calls a
    // server announcement.
    if (decipher(*image, exchangeKey(), false, lines) == CipherRead::Ok) {
        std::cerr << "# объявление сервера (постоянный ключ обмена)\n";
        printLines(lines);
        return kExitOk;
    }
    // A question file: every line unmasks to a question line.
    lines = splitLines(*image);
    // An empty file is not taken for a question file. Each line is unmasked and trimmed in place.
    // One line that lacks the trailing | or fails TQuest::fromLine rejects the whole file,
    // although the loop still unmasks the rest.
    bool questions = !lines.empty();
    for (auto& l : lines) {
        l = trim(unscrambleLine(l));
        if (!endsWith(l, "|") || !TQuest::fromLine(l)) questions = false;
    }
    if (questions) {
        std::cerr << "# файл вопросов (маска строк)\n";
        printLines(lines);
        return kExitOk;
    }
    std::cerr << "Файл не похож ни на шифрованный файл обмена, ни на файл вопросов: " << u8(path)
              << "\n";
    // A file that fails all three readings gets exit 1.
    return kExitBadInput;
}

}  // namespace

// These are defined in their own files and declared here for main's dispatch.
int statsCommand(const std::vector<std::string>& args);    // stats_command.cpp
int journalCommand(const std::vector<std::string>& args);  // journal_command.cpp

// Turns any std::exception thrown by a command into an error line and exit 1; other exception
// types are not caught.
template <typename F>
int runGuarded(F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        std::cerr << "Ошибка: " << e.what() << "\n";
        return kExitBadInput;
    }
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Paths from the command line are UTF-8; the engine holds them as text.
    for (std::size_t i = 1; i < args.size(); ++i) args[i] = textPath(args[i]);
    // These four commands take their own argument lists, so they are dispatched before the argc
    // check, each getting the arguments that follow its name.
    if (!args.empty() && args[0] == "journal")
        return runGuarded([&] { return journalCommand({args.begin() + 1, args.end()}); });
    if (!args.empty() && args[0] == "stats")
        return runGuarded([&] { return statsCommand({args.begin() + 1, args.end()}); });
    if (!args.empty() && args[0] == "export")
        return runGuarded([&] { return bankExportCommand({args.begin() + 1, args.end()}); });
    if (!args.empty() && args[0] == "import")
        return runGuarded([&] { return bankImportCommand({args.begin() + 1, args.end()}); });
    // list, show and decode each need exactly one argument; any other count prints usage and
    // returns 2.
    if (argc != 3) {
        usage();
        return kExitUsage;
    }
    const std::string& command = args[0];
    // A one-argument call with an unknown command falls out of the try and reaches usage.
    try {
        if (command == "list") return listRoot(args[1]);
        if (command == "show") return showTest(args[1]);
        if (command == "decode") return decode(args[1]);
    } catch (const std::exception& e) {
        std::cerr << "Ошибка: " << e.what() << "\n";
        return kExitBadInput;
    }
    usage();
    return kExitUsage;
}
