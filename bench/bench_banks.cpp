// Import of a large Moodle XML bank: 10,000 questions of every supported
// type with HTML texts, read and mapped, then added to a test and saved once
// (as quiztool import does). Target: at most 1 s.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "banks/bank_import.h"
#include "banks/moodle/moodle_xml_import.h"
#include "file_util.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// The question count. The read and import benchmarks each expect exactly this many back.
constexpr int kBankQuestions = 10000;

// Builds one answer element with the given fraction in percent, an HTML text and a fixed feedback
// text.
std::string answer(int fraction, const std::string& text) {
    return "<answer fraction=\"" + std::to_string(fraction) + "\" format=\"html\"><text>" + text +
           "</text><feedback format=\"html\"><text>Feedback</text></feedback></answer>\n";
}

std::string generatedBank() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    // A category entry comes first. The read benchmark still expects only kBankQuestions entries
    // in read.questions, so this entry is not counted there.
    xml +=
        "<question type=\"category\"><category><text>$course$/Big</text></category></question>\n";
    for (int i = 0; i < kBankQuestions; ++i) {
        const std::string n = std::to_string(i);
        // Multichoice appears twice, so i % 6 of 0 and 1 both give multichoice. 0 makes a
        // single-answer question and 1 a multiple-answer one.
        const char* types[] = {"multichoice", "multichoice", "truefalse",
                               "shortanswer", "numerical",   "matching"};
        const std::string type = types[i % 6];
        xml += "<question type=\"" + type + "\">\n<name><text>Вопрос " + n + "</text></name>\n";
        xml += "<questiontext format=\"html\"><text><![CDATA[<p dir=\"ltr\">Сколько будет <b>" + n +
               "</b> + 1?</p><p>Ответ &mdash; <i>целое</i> число x<sup>2</sup>.</p>]]></text>"
               "</questiontext>\n<generalfeedback><text></text></generalfeedback>\n"
               "<defaultgrade>1.0000000</defaultgrade><penalty>0.3333333</penalty>"
               "<hidden>0</hidden>\n";
        if (type == "multichoice") {
            // For i = 7 (i % 6 == 1), single is false and the answers are <p>8</p> at 50,
            // <p>108</p> at 50, <p>9</p> at 0 and <p>7</p> at -100. For i = 6 the fractions are
            // 100, 0, 0, 0.
            xml += std::string("<single>") + (i % 6 == 0 ? "true" : "false") + "</single>\n";
            xml += answer(i % 6 == 0 ? 100 : 50, "<p>" + std::to_string(i + 1) + "</p>");
            xml += answer(i % 6 == 0 ? 0 : 50, "<p>" + std::to_string(i + 101) + "</p>");
            xml += answer(0, "<p>" + std::to_string(i + 2) + "</p>");
            xml += answer(i % 6 == 0 ? 0 : -100, "<p>" + std::to_string(i) + "</p>");
        } else if (type == "truefalse") {
            xml += answer(100, "true") + answer(0, "false");
        } else if (type == "shortanswer") {
            // Two accepted texts, the number alone and the number with a word before it, both at
            // 100.
            xml += "<usecase>0</usecase>\n" + answer(100, std::to_string(i + 1)) +
                   answer(100, "число " + std::to_string(i + 1));
        } else if (type == "numerical") {
            xml += "<answer fraction=\"100\"><text>" + std::to_string(i + 1) +
                   "</text><tolerance>0</tolerance></answer>\n";
        } else {
            // Matching questions get four left-right pairs, with HTML on the left sides.
            for (int k = 0; k < 4; ++k)
                xml += "<subquestion format=\"html\"><text><![CDATA[<p>Левая " + std::to_string(k) +
                       "</p>]]></text><answer><text>Правая " + std::to_string(k) +
                       "</text></answer></subquestion>\n";
        }
        xml += "</question>\n";
    }
    return xml + "</quiz>\n";
}

const std::string& bank() {
    // Built once on first use and shared by both benchmarks, so generation is never timed.
    static const std::string xml = generatedBank();
    return xml;
}

void BM_MoodleXmlRead10000(benchmark::State& state) {
    for (auto _ : state) {
        BankRead read = readMoodleXml(bank());
        if (read.questions.size() != static_cast<std::size_t>(kBankQuestions))
            state.SkipWithError("not every question was read");
        benchmark::DoNotOptimize(read);
    }
    state.counters["MB"] = static_cast<double>(bank().size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MoodleXmlRead10000)->Unit(benchmark::kMillisecond);

// Returns each question unchanged, so none is dropped at confirmation.
class AcceptAll : public QuestionConfirmation {
public:
    std::optional<TQuest> confirm(const TQuest& quest, const std::string&) override {
        return quest;
    }
};

// Discards every message and answers any question with false or No.
class QuietMessages : public Messages {
public:
    void error(const std::string&) override {}
    void warning(const std::string&) override {}
    void info(const std::string&) override {}
    bool ask(const std::string&) override { return false; }
    Reply askCancel(const std::string&) override { return Reply::No; }
};

// The whole import: the file read, every question mapped and added, the
// test saved once.
void BM_MoodleXmlImport10000(benchmark::State& state) {
    namespace fs = std::filesystem;
    // A random suffix keeps the folders of separate runs apart.
    const fs::path dir = fs::temp_directory_path() /
                         ("quizora-bench-banks-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "test");
    const std::string testDir = (dir / "test").string() + "/";
    const std::string file = (dir / "bank.xml").string();
    writeFileAtomic(file, bank());
    // The test folder gets a description file before questions are added to it.
    writeFileAtomic(testDir + "test.dsc", "Big\r\n10\r\n");
    AcceptAll accept;
    QuietMessages messages;
    for (auto _ : state) {
        std::vector<TQuest> questions;
        // BankSaving::AtEnd writes the test once, after all questions have been added.
        const BankImportResult result = importBank(file, std::nullopt, testDir, questions, accept,
                                                   messages, nullptr, BankSaving::AtEnd);
        if (result.added != kBankQuestions) state.SkipWithError("not every question was added");
    }
    // Removed after the timed loop, once all iterations are done.
    fs::remove_all(dir);
}
BENCHMARK(BM_MoodleXmlImport10000)->Unit(benchmark::kMillisecond);

}  // namespace
