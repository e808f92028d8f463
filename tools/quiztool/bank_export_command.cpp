/*
 * Runs the export command, which writes a test directory's questions to a file in a bank format or
 * as plain text, XML or a web page. The format comes from --format, or else from the file's
 * extension, with bank formats checked first. The test's description and question lines are read
 * next, and the questions get the directory prefix before export. The chosen exporter reports
 * through PrintedMessages, and its success or failure sets the exit code.
 */
#include "bank_export_command.h"

#include <iostream>
#include <optional>

#include "banks/bank_export.h"
#include "cp1251.h"
#include "file_util.h"
#include "messages.h"
#include "random_source.h"
#include "test_dir.h"
#include "transfer/text_export.h"
#include "transfer/web_export.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// The exit code is 0 on success, 1 on unusable input or a failed export, and 2 on a wrong command
// line or an unknown format.
constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// Boxes become lines on the terminal; no question is asked on export.
class PrintedMessages : public Messages {
public:
    // Every box goes to stderr, converted from cp1251 to UTF-8.
    void error(const std::string& text) override { print(text); }
    void warning(const std::string& text) override { print(text); }
    void info(const std::string& text) override { print(text); }
    // Every question is printed and answered No.
    bool ask(const std::string& text) override {
        print(text);
        return false;
    }
    // Because ask always returns false, this always answers No and never Cancel.
    Reply askCancel(const std::string& text) override { return ask(text) ? Reply::Yes : Reply::No; }

private:
    static void print(const std::string& text) { std::cerr << cp1251ToUtf8(text) << "\n"; }
};

// A set bank format takes precedence, and then plain is ignored.
struct Target {
    std::optional<BankExportFormat> bank;
    ExportFormat plain = ExportFormat::Text;
};

std::optional<Target> targetNamed(const std::string& name) {
    Target t;
    // The assignment inside the condition keeps the bank format when the name is one.
    if ((t.bank = bankExportFormatNamed(name))) return t;
    // "text" keeps the default plain Text.
    if (name == "text") return t;
    if (name == "xml") {
        t.plain = ExportFormat::Xml;
        return t;
    }
    if (name == "web") {
        t.plain = ExportFormat::WebPage;
        return t;
    }
    return std::nullopt;
}

}  // namespace

int bankExportCommand(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::optional<std::string> formatName;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--format" with no value counts as a path, so the count check below rejects
        // it.
        if (args[i] == "--format" && i + 1 < args.size())
            formatName = args[++i];
        else
            paths.push_back(args[i]);
    }
    if (paths.size() != 2) {
        std::cerr << "Использование: quiztool export КАТАЛОГ ФАЙЛ "
                     "[--format moodle|qti|text|xml|web]\n";
        return kExitUsage;
    }
    const std::string dir = withSlash(paths[0]);
    const std::string& file = paths[1];

    Target target;
    if (formatName) {
        auto named = targetNamed(*formatName);
        if (!named) {
            std::cerr << "Неизвестный формат: " << *formatName
                      << " (moodle, qti, text, xml, web)\n";
            return kExitUsage;
        }
        target = *named;
    } else if (auto bank = bankExportFormatOf(file)) {
        target.bank = bank;
    } else {
        target.plain = exportFormatOf(file);
        // SQL is refused here with its own message.
        if (target.plain == ExportFormat::Sql) {
            std::cerr << cp1251ToUtf8(sqlNotOfferedMessage()) << "\n";
            return kExitBadInput;
        }
    }

    DescriptionError why = DescriptionError::Missing;
    auto description = readDescription(dir, &why);
    if (!description) {
        std::cerr << cp1251ToUtf8(descriptionErrorText(why)) << ": " << cp1251ToUtf8(paths[0])
                  << "\n";
        return kExitBadInput;
    }
    PrintedMessages messages;
    // Failures are reported through messages, so only the exit code is returned here.
    auto raw = readRawLines(dir, messages);
    if (!raw) return kExitBadInput;
    // The prefixed lines are what gets exported, while raw still gives the question count below.
    const std::vector<std::string> lines = prefixWithDir(dir, *raw);

    if (target.bank)
        return exportBank(file, *target.bank, description->title, lines, false, messages)
                   ? kExitOk
                   : kExitBadInput;
    if (target.plain == ExportFormat::WebPage) {
        // From a terminal the page shows which answers were wrong.
        WebExportRequest request;
        request.fileName = file;
        request.questions = lines;
        request.title = description->title;
        request.showWrong = ShowWrongAnswers::Yes;
        // A fresh random source for the page.
        StdRandom random;
        return saveWebPage(request, messages, random) == WebExportResult::Saved ? kExitOk
                                                                                : kExitBadInput;
    }
    int toAsk = description->questionsToAsk;
    // A count of zero, a negative count or one above the number of questions exports all of them,
    // e.g. 30 with 20 lines gives 20.
    if (toAsk <= 0 || toAsk > static_cast<int>(raw->size())) toAsk = static_cast<int>(raw->size());
    const ExportHeader header{description->title, toAsk, description->minutes};
    return exportTest(file, target.plain, header, lines, false, messages) ? kExitOk : kExitBadInput;
}
