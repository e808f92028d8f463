/*
 * Checks stageMedia. It takes session lines made of a directory, a bar and a scrambled question
 * line. It copies each named picture and sound from that directory into an exchange folder, under
 * the name plus a dot and the given number. It returns the lines with the directory part removed
 * and the media names rewritten. With the last argument true, each name gets a prefix: the index
 * of its source directory, counted in order of first appearance. Lines that are no questions pass
 * through unchanged, and names with any folder part are cleared without copying.
 */
#include "media_staging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cp1251.h"
#include "line_mask.h"
#include "quest.h"
#include "temp_dir.h"

namespace quizora {
namespace {

using ::testing::ElementsAre;
using testing::TempDir;
using ::testing::UnorderedElementsAreArray;

// A session line: directory + "|" + scrambled question line.
std::string sessionLine(const std::string& dir, const std::string& text, const std::string& picture,
                        const std::string& sound = "") {
    // A number-kind question with one right answer, so the line parses as a valid record and only
    // its media fields matter.
    TQuest q;
    q.Text = text;
    q.Picture = picture;
    q.Sound = sound;
    q.Kind = kKindNumber;
    q.Count = 1;
    q.Answer[0] = "1";
    q.Right[0] = 1;
    return dir + "|" + scrambleLine(q.toLine());
}

TQuest questOf(const std::string& stagedLine) {
    return TQuest(unscrambleLine(stagedLine));
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

class MediaStaging : public ::testing::Test {
protected:
    // Both folders hold a p.bmp with different bytes, so a test can tell from the content which
    // source each staged copy came from.
    void SetUp() override {
        m_a = m_root.path() + "a/";
        m_b = m_root.path() + "b/";
        m_root.write("a/p.bmp", "BM-a");
        m_root.write("a/q.jpg", "JPEG-a");
        m_root.write("b/p.bmp", "BM-b");
        m_root.write("b/s.wav", "RIFF-b");
        std::filesystem::create_directories(m_exchange.path());
    }

    TempDir m_root;
    TempDir m_exchange;
    std::string m_a, m_b;
};

// Folder a is seen first and gets prefix 0, and b gets 1. The third line, from a again, reuses 0.
// The marker line comes back unchanged and takes no index.
TEST_F(MediaStaging, MultiTestPrefixesMediaByTestInOrderOfFirstAppearance) {
    const std::string marker(" <?>Тест A"_cp);
    auto staged =
        stageMedia({marker, sessionLine(m_a, "1", "p.bmp"), sessionLine(m_b, "2", "p.bmp", "s.wav"),
                    sessionLine(m_a, "3", "q.jpg")},
                   m_exchange.path(), 7, true);
    ASSERT_EQ(staged.size(), 4u);
    EXPECT_EQ(staged[0], marker);
    EXPECT_EQ(questOf(staged[1]).Picture, "0_p.bmp");
    EXPECT_EQ(questOf(staged[2]).Picture, "1_p.bmp");
    EXPECT_EQ(questOf(staged[2]).Sound, "1_s.wav");
    EXPECT_EQ(questOf(staged[3]).Picture, "0_q.jpg");
    EXPECT_EQ(questOf(staged[3]).Text, "3");

    // On disk each copy carries the suffix .7 from the number argument, while the question line
    // keeps the name without it.
    EXPECT_THAT(filesIn(m_exchange.path()),
                UnorderedElementsAreArray({"0_p.bmp.7", "1_p.bmp.7", "1_s.wav.7", "0_q.jpg.7"}));
    EXPECT_EQ(m_exchange.read("0_p.bmp.7"), "BM-a");
    EXPECT_EQ(m_exchange.read("1_p.bmp.7"), "BM-b");
    EXPECT_EQ(m_exchange.read("1_s.wav.7"), "RIFF-b");
}

TEST_F(MediaStaging, SingleTestKeepsNamesAndOverwritesOldCopies) {
    // A copy left from an earlier session is overwritten, and the question with an empty picture
    // adds no file.
    m_exchange.write("p.bmp.3", "stale");
    auto staged = stageMedia(
        {sessionLine(m_a, std::string("Вопрос"_cp), "p.bmp"), sessionLine(m_a, "no media", "")},
        m_exchange.path(), 3, false);
    ASSERT_EQ(staged.size(), 2u);
    // The directory part is gone: what is left is a scrambled question line.
    EXPECT_EQ(staged[0].find(m_a), std::string::npos);
    EXPECT_EQ(questOf(staged[0]).Picture, "p.bmp");
    EXPECT_EQ(questOf(staged[0]).Text, std::string("Вопрос"_cp));
    EXPECT_EQ(questOf(staged[1]).Picture, "");
    EXPECT_EQ(m_exchange.read("p.bmp.3"), "BM-a");
    EXPECT_THAT(filesIn(m_exchange.path()), ElementsAre("p.bmp.3"));
}

TEST_F(MediaStaging, FailedCopyIsIgnored) {
    // The destination folder does not exist, so every copy fails. The line is still rewritten with
    // prefixed names, and no error surfaces.
    auto staged = stageMedia({sessionLine(m_a, "x", "missing.gif", "missing.wav")},
                             m_exchange.path() + "no-such-folder/", 1, true);
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(questOf(staged[0]).Picture, "0_missing.gif");
    EXPECT_EQ(questOf(staged[0]).Sound, "0_missing.wav");
}

TEST_F(MediaStaging, NamesWithAFolderPartAreClearedAndNotCopied) {
    m_root.write("secret.txt", "secret");
    // Each name has a separator, a drive colon, a double dot or a control byte.
    const std::vector<std::string> unsafe = {
        "../secret.txt", m_root.path() + "secret.txt",
        "sub/p.bmp",     "..\\secret.txt",
        "c:secret.txt",  "..",
        "a..b.bmp",      "p\x01.bmp",
    };
    for (const auto& name : unsafe) {
        auto staged = stageMedia({sessionLine(m_a, "x", name, name)}, m_exchange.path(), 1, true);
        ASSERT_EQ(staged.size(), 1u);
        TQuest q = questOf(staged[0]);
        EXPECT_EQ(q.Picture, "") << name;
        EXPECT_EQ(q.Sound, "") << name;
        EXPECT_EQ(q.Text, "x");
        EXPECT_FALSE(isPlainMediaName(name)) << name;
    }
    EXPECT_TRUE(filesIn(m_exchange.path()).empty());
    // Cyrillic letters, spaces and a name that is only an extension all count as plain.
    for (std::string_view ok :
         {std::string_view("p.bmp"), "Рисунок 1.jpg"_cp, std::string_view(".wav")})
        EXPECT_TRUE(isPlainMediaName(ok)) << ok;
}

TEST_F(MediaStaging, LinesThatAreNoQuestionsStayAsTheyAre) {
    // A count of 7 is more than the five answers a question may hold, so this line fails to parse.
    // Like the marker and the line without a bar, it comes back as given, with nothing copied.
    std::string seven = m_a + "|" + scrambleLine("q|p.bmp||0|7|a|0|b|0|c|0|d|0|e|0|f|0|g|1|");
    const std::vector<std::string> lines = {"  <?>marker", "no bar here", seven};
    EXPECT_EQ(stageMedia(lines, m_exchange.path(), 1, true), lines);
    EXPECT_TRUE(filesIn(m_exchange.path()).empty());
}

}  // namespace
}  // namespace quizora
