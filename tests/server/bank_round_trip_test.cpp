// The sample tests sent to Moodle XML and read back: every question returns
// as it was, apart from what the format itself cannot carry (named below).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../temp_dir.h"

#include "banks/bank_export.h"
#include "banks/bank_html.h"
#include "banks/bank_import.h"
#include "banks/moodle/moodle_xml_export.h"
#include "banks/moodle/moodle_xml_import.h"
#include "banks/qti/qti_export.h"
#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "test_dir.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

namespace fs = std::filesystem;

// The spellings a typed answer accepts, whichever way they are stored: a
// kind 3 answer's alternatives come back as the separate answers of kind 4
// (Moodle keeps no difference), an optional space as both spellings.
std::vector<std::string> accepted(const TQuest& q) {
    std::vector<std::string> out;
    const int used = q.Kind == kKindString ? std::min(q.Count, 1) : q.Count;
    for (int i = 0; i < used; ++i) {
        bool tooMany = false;
        for (auto& s : typedSpellings(q.Answer[static_cast<std::size_t>(i)], tooMany))
            out.push_back(cp1251Lower(s));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A symbol name whose character Windows-1251 has comes back as that
// character (the same on every screen).
std::string withCodePageSymbols(std::string text) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"&mdash;", "—"}, {"&copy;", "©"}, {"&deg;", "°"},
        {"&pm;", "±"},    {"&not;", "¬"},  {"&bull;", "•"},
    };
    for (const auto& [name, utf8] : kNames) text = replaceAll(text, name, utf8ToCp1251(utf8));
    return text;
}

TEST(BankRoundTrip, SampleTestsThroughMoodleXmlComeBackEqual) {
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/";
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        const std::string dir = entry.path().string() + "/";
        SCOPED_TRACE(dir);
        RecordingMessages quiet;
        const auto original = loadQuestions(dir, quiet);
        ASSERT_TRUE(original);
        std::vector<std::string> lines;
        for (const auto& q : *original) lines.push_back(dir + "|" + scrambleLine(q.toLine()));
        BankExportReport report;
        const BankSource source = collectBankSource("Sample", lines, false, report);
        const BankRead read = readMoodleXml(formatMoodleXml(source, report));
        ASSERT_EQ(read.error, "");

        for (std::size_t n = 0; n < original->size(); ++n) {
            const TQuest& want = (*original)[n];
            SCOPED_TRACE(cp1251ToUtf8(want.toLine()));
            const auto got = std::find_if(
                read.questions.begin(), read.questions.end(),
                [&](const BankQuestion& b) { return b.number == static_cast<int>(n) + 1; });
            // Question variables have no Moodle form: their text goes as it
            // stands and cannot come back as a question with variants.
            if (!variablesSection(want.Text).empty()) continue;
            ASSERT_NE(got, read.questions.end());
            const TQuest& back = got->quest;
            EXPECT_EQ(back.Text, withCodePageSymbols(want.Text));
            EXPECT_EQ(back.Picture, want.Picture);
            EXPECT_EQ(back.Sound, want.Sound);
            for (const auto& media : got->media) {
                const auto file = readFile(dir + media.name);
                ASSERT_TRUE(file) << media.name;
                EXPECT_EQ(media.bytes, *file) << media.name;
            }
            if (want.Kind == kKindString || want.Kind == kKindVariants) {
                EXPECT_TRUE(back.Kind == kKindString || back.Kind == kKindVariants);
                EXPECT_EQ(accepted(back), accepted(want));
            } else {
                EXPECT_EQ(back.Kind, want.Kind);
                EXPECT_EQ(back.Count, want.Count);
                for (int i = 0; i < want.Count; ++i) {
                    EXPECT_EQ(back.Answer[static_cast<std::size_t>(i)],
                              withCodePageSymbols(want.Answer[static_cast<std::size_t>(i)]));
                    EXPECT_EQ(back.Right[static_cast<std::size_t>(i)],
                              want.Right[static_cast<std::size_t>(i)]);
                }
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
}

// A package of our own export brought into another test the way the
// catalog does it: the same questions, their pictures and sounds beside.
TEST(BankRoundTrip, QtiPackageLandsInATestWithItsMedia) {
    const std::string sample =
        std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/03-fizika/";
    RecordingMessages quiet;
    const auto original = loadQuestions(sample, quiet);
    ASSERT_TRUE(original);
    std::vector<std::string> lines;
    for (const auto& q : *original) lines.push_back(sample + "|" + scrambleLine(q.toLine()));
    BankExportReport report;
    const BankSource source = collectBankSource("Physics", lines, false, report);

    quizora::testing::TempDir dir;
    dir.write("physics.zip", buildQtiPackage(source, report));
    dir.write("test/test.dsc", "T\r\n10\r\n");
    class AcceptAll : public QuestionConfirmation {
    public:
        std::optional<TQuest> confirm(const TQuest& q, const std::string&) override { return q; }
    } accept;
    std::vector<TQuest> questions;
    RecordingMessages messages;
    const auto result = importBank(dir.file("physics.zip"), std::nullopt, dir.file("test/"),
                                   questions, accept, messages);
    EXPECT_TRUE(result.read);
    ASSERT_EQ(questions.size(), original->size());
    for (std::size_t i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(questions[i].Kind, (*original)[i].Kind) << i;
        EXPECT_EQ(questions[i].Picture, (*original)[i].Picture) << i;
        EXPECT_EQ(questions[i].Sound, (*original)[i].Sound) << i;
        for (const std::string* media : {&questions[i].Picture, &questions[i].Sound})
            if (!media->empty()) {
                EXPECT_EQ(readFile(dir.file("test/") + *media), readFile(sample + *media));
            }
    }
}

}  // namespace
