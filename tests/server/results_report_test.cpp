/*
 * Checks the results report text, the shared results database and the crash protocol files.
 * buildResultsReport turns a run's title, mark scale and rows into the lines of the report;
 * appendToResultsDatabase adds such lines to the database file; rewriteCrashProtocol keeps the
 * latest report in an instance's protocol file while the run goes on; and recoverCrashProtocols
 * offers leftover protocols at start-up through the messages object, appending accepted ones to
 * the database and renaming refused ones aside. RecordingMessages supplies the teacher's answers
 * in order and records every question and error shown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_stamp.h"
#include "file_util.h"
#include "session/crash_protocol.h"
#include "session/results_database.h"
#include "session/results_report.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
// Turns the _cp literals into std::string so they compare and concatenate with the report's lines.
std::string str(std::string_view v) {
    return std::string(v);
}

ResultsReportInput sample() {
    ResultsReportInput in;
    in.runTitle = str("Физика (03-fizika)"_cp);
    in.highestMark = 5;
    in.highestPercent = 95;
    // The extra spaces inside the time are kept as given: the report copies this text unchanged
    // into its fifth line.
    in.now = "16.12.2026   10:11:12";
    // Each row holds a name, a score text and "mark:time"; "4:12:34" comes out as mark 4 and time
    // "(12:34)".
    in.rows = {{str("Иванов Пётр"_cp), str("75 (15 из 20)"_cp), "4:12:34"},
               {str("Ли"_cp), str("100 (20 из 20)"_cp), "5:09:10"}};
    return in;
}
}  // namespace

TEST(ResultsReport, LinesOfTheDocumentedExample) {
    auto lines = buildResultsReport(sample());
    // Title, a dash rule as long as the title (18 here), the scale, a blank line, the time, a
    // blank line, then one line per row; the score with its "%" ends at column 19, so "Иванов
    // Пётр" (11) gets 5 spaces before "75%" and "Ли" (2) gets 13 before "100%".
    EXPECT_THAT(lines,
                ElementsAre(str("Физика (03-fizika)"_cp), std::string(18, '-'),
                            str("Шкала отметок: «5» = 95 баллов"_cp), "", "16.12.2026   10:11:12",
                            "", str("Иванов Пётр     75% (15 из 20) -  4  (12:34)"_cp),
                            str("Ли             100% (20 из 20) -  5  (09:10)"_cp)));
}

TEST(ResultsReport, FullArchiveStampAndSkippedRows) {
    auto in = sample();
    in.fullArchive = true;
    in.startStamp = "2026-12-16_10-00-00";
    // The word after the number agrees with it: 95 takes "баллов", 91 takes "балл".
    in.highestPercent = 91;
    // A row with an empty name is dropped, which is why 6 heading lines, 2 sample rows and "X"
    // make 9 lines.
    in.rows.push_back({"", "", ""});
    in.rows.push_back({"X", "0", ""});  // no count part, no time part
    auto lines = buildResultsReport(in);
    ASSERT_EQ(lines.size(), 9u);
    // In full-archive mode the title is prefixed with "@", the start stamp and a space, and the
    // rule below grows with it.
    EXPECT_EQ(lines[0], str("@2026-12-16_10-00-00 Физика (03-fizika)"_cp));
    EXPECT_EQ(lines[1].size(), lines[0].size());
    EXPECT_EQ(lines[2], str("Шкала отметок: «5» = 91 балл"_cp));
    // Missing parts leave blanks: 11 spaces where " (15 из 20)" would stand, and an empty mark
    // slot followed by "()".
    EXPECT_EQ(lines[8], "X" + std::string(16, ' ') + "0%" + std::string(11, ' ') + " -     ()");

    in.rows = {{"", "", "1:00"}};
    // With no row left to show, the report is empty, heading included.
    EXPECT_THAT(buildResultsReport(in), IsEmpty());
}

TEST(ResultsDatabase, AppendsTwoEmptyLinesAndTheReport) {
    TempDir dir;
    const auto db = dir.file("alltests");
    ASSERT_TRUE(appendToResultsDatabase(db, {"a", "b"}));
    ASSERT_TRUE(appendToResultsDatabase(db, {"c"}));
    // Every append starts with two CRLF line ends, even into a new file, and ends each line with
    // CRLF.
    EXPECT_EQ(dir.read("alltests"), "\r\n\r\na\r\nb\r\n\r\n\r\nc\r\n");
    // A hand-edited file without a final line end keeps its last line whole.
    dir.write("hand", "old");
    ASSERT_TRUE(appendToResultsDatabase(dir.file("hand"), {"new"}));
    // A missing final line end is added before the two blank lines, so "old" is not joined to the
    // new text.
    EXPECT_EQ(dir.read("hand"), "old\r\n\r\n\r\nnew\r\n");
}

TEST(ResultsDatabase, ConcurrentAppendsLoseNothing) {
    TempDir dir;
    const auto db = dir.file("alltests");
    std::vector<std::thread> writers;
    // Four writers making 25 appends each must leave 100 whole "run " lines; an overlapping write
    // would lose or split some.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                appendToResultsDatabase(db, {"run " + std::to_string(t) + "." + std::to_string(i)});
        });
    for (auto& w : writers) w.join();
    auto lines = splitLines(dir.read("alltests"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return startsWith(l, "run "); }),
              100);
}

TEST(ResultsDatabase, UnwritableFolderFailsAndKeepsNothingHalfDone) {
    EXPECT_FALSE(appendToResultsDatabase("/nonexistent-folder/alltests", {"x"}));
}

// The protocol files of a folder, the results database and its lock aside.
std::vector<std::string> protocolFiles(const TempDir& dir) {
    // Only names starting with "__cur_test__" are kept, and they are sorted so the matchers can
    // compare them in a fixed order.
    std::vector<std::string> names;
    for (auto& name : listDir(dir.path(), false))
        if (startsWith(name, "__cur_test__")) names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CrashProtocol, APollThatChangedNothingLeavesTheProtocolAlone) {
    TempDir dir;
    const auto path = crashProtocolPath(dir.path(), 0);
    std::string written;
    // `written` remembers the text last put in the file; an unchanged report with the file still
    // present is not written again.
    rewriteCrashProtocol(path, {"one"}, written);
    const auto inode = [&] { return fileStamp(path)->inode; };
    const auto first = inode();
    rewriteCrashProtocol(path, {"one"}, written);
    // The same inode shows the file was neither rewritten by rename nor recreated.
    EXPECT_EQ(inode(), first);  // not replaced
    rewriteCrashProtocol(path, {"two"}, written);
    EXPECT_EQ(dir.read("__cur_test__.0"), "two\r\n");
    // Gone from under the run: the same report is written again.
    std::filesystem::remove(path);
    // A deleted protocol is written again even though `written` already holds the same text.
    rewriteCrashProtocol(path, {"two"}, written);
    EXPECT_EQ(dir.read("__cur_test__.0"), "two\r\n");
    // A write that failed is tried again on the next poll.
    const std::string blocked = dir.path() + "gone/__cur_test__.0";
    std::string none;
    rewriteCrashProtocol(blocked, {"three"}, none);
    // The write failed because the folder is missing, so `written` stays empty and the next call
    // tries again.
    EXPECT_EQ(none, "");
    std::filesystem::create_directory(dir.path() + "gone");
    rewriteCrashProtocol(blocked, {"three"}, none);
    EXPECT_EQ(dir.read("gone/__cur_test__.0"), "three\r\n");
}

TEST(CrashProtocol, RewriteReplacesTheProtocolWithNothingBeside) {
    TempDir dir;
    const auto path = crashProtocolPath(dir.path(), 3);
    EXPECT_EQ(path, dir.path() + "__cur_test__.3");
    // No lines means no protocol file at all.
    rewriteCrashProtocol(path, {});
    EXPECT_FALSE(fileExists(path));
    rewriteCrashProtocol(path, {"one"});
    rewriteCrashProtocol(path, {"two"});
    EXPECT_EQ(dir.read("__cur_test__.3"), "two\r\n");
    // No second name holds a version: the rename over the protocol is the
    // only step, so there is no moment without it.
    EXPECT_THAT(protocolFiles(dir), ElementsAre("__cur_test__.3"));
    // The whole folder holds only the protocol, so no temporary name is left behind.
    EXPECT_THAT(listDir(dir.path(), false), ElementsAre("__cur_test__.3"));

    // What an older build left beside it goes with the protocol.
    dir.write("__cur_test__.3.bak", "old");
    dir.write("__cur_test__.3.tmp", "older");
    // dropCrashProtocol removes the ".bak" and ".tmp" names along with the protocol.
    dropCrashProtocol(path);
    EXPECT_THAT(protocolFiles(dir), IsEmpty());
}

// Older builds moved the protocol to ".bak" and then ".tmp" into its place;
// whatever a crash between the steps left, the newest version is offered.
TEST(CrashProtocol, StartUpRecoversWhatAnOlderBuildLeftBetweenItsRenames) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::string offered;
    };
    // Newest wins: ".tmp" over the protocol and ".bak", the protocol over ".bak", and ".bak" alone
    // when nothing else is there.
    const std::vector<Case> cases = {
        {"only the previous version, as .bak", {{"__cur_test__.4.bak", "previous"}}, "previous"},
        {"the new version still .tmp",
         {{"__cur_test__.4.bak", "previous"}, {"__cur_test__.4.tmp", "new"}},
         "new"},
        {"crash right after writing .tmp",
         {{"__cur_test__.4", "previous"},
          {"__cur_test__.4.bak", "older"},
          {"__cur_test__.4.tmp", "new"}},
         "new"},
        {"the protocol and its .bak",
         {{"__cur_test__.4", "new"}, {"__cur_test__.4.bak", "previous"}},
         "new"},
    };
    for (const Case& c : cases) {
        // Instance 4 recovers its own files; instance 0 also takes them, as it collects other
        // instances' protocols.
        for (int instance : {0, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", instance " + std::to_string(instance));
            for (bool yes : {true, false}) {
                TempDir dir;
                for (const auto& [name, content] : c.files) dir.write(name, content);
                RecordingMessages messages;
                messages.answers = {yes};
                recoverCrashProtocols(dir.path(), instance, dir.file("alltests"), messages);
                ASSERT_EQ(messages.entries.size(), 1u);
                EXPECT_THAT(messages.entries[0].text, ::testing::HasSubstr("\r\n" + c.offered));
                if (yes) {
                    // Yes appends the offered text as one line after two blank lines and removes
                    // every protocol name.
                    EXPECT_EQ(dir.read("alltests"), "\r\n\r\n" + c.offered + "\r\n");
                    EXPECT_THAT(protocolFiles(dir), IsEmpty());
                } else {
                    // No leaves only a ".rejected" copy of the offered text, under instance 4's
                    // name whichever instance asked.
                    EXPECT_THAT(protocolFiles(dir), ElementsAre("__cur_test__.4.rejected"));
                    EXPECT_EQ(dir.read("__cur_test__.4.rejected"), c.offered);
                }
            }
        }
    }
}

TEST(CrashProtocol, QuestionShowsElevenLinesAndDots) {
    for (int count : {15, 11, 3}) {
        SCOPED_TRACE(count);
        TempDir dir;
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
        rewriteCrashProtocol(crashProtocolPath(dir.path(), 0), lines);
        RecordingMessages messages;
        messages.answers = {true};
        recoverCrashProtocols(dir.path(), 0, dir.file("alltests"), messages);
        ASSERT_EQ(messages.entries.size(), 1u);
        const std::string& q = messages.entries[0].text;
        const std::string rule(83, '-');
        std::string expected =
            str("Обнаружен файл с протоколом последнего аварийного запуска:\r\n"_cp) + rule;
        for (int i = 1; i <= std::min(count, 11); ++i) expected += "\r\nline " + std::to_string(i);
        // The dots follow whenever there are 11 or more lines, so 11 lines show all eleven plus
        // dots, and 3 lines show no dots.
        if (count >= 11) expected += "\r\n...";
        expected +=
            "\r\n" + rule + "\r\n" + str("Добавить эти результаты к основной базе данных?"_cp);
        EXPECT_EQ(q, expected);
        // Yes: the results are in the database and the protocol is gone.
        EXPECT_EQ(dir.read("alltests"), "\r\n\r\n" + joinLinesCrLf(lines));
        EXPECT_FALSE(dir.exists("__cur_test__.0"));
        EXPECT_FALSE(dir.exists("__cur_test__.0.bak"));
    }
}

TEST(CrashProtocol, NoRejectsForGoodAndInstancesTakeTheirShare) {
    TempDir dir;
    rewriteCrashProtocol(crashProtocolPath(dir.path(), 1), {"run one"});
    rewriteCrashProtocol(crashProtocolPath(dir.path(), 3), {"run three"});
    // A name without an instance number is not offered to any instance.
    dir.write("__cur_test__.x", "not ours");

    // Instance 1 sees only its own protocol.
    RecordingMessages one;
    one.answers = {false};
    recoverCrashProtocols(dir.path(), 1, dir.file("alltests"), one);
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_TRUE(dir.exists("__cur_test__.1.rejected"));
    EXPECT_FALSE(dir.exists("__cur_test__.1"));

    // Instance 0 takes the rest; rejected ones are never offered again.
    RecordingMessages zero;
    zero.answers = {true};
    // Instance 0 is asked once, about run three only: "__cur_test__.1.rejected" and
    // "__cur_test__.x" are passed over.
    recoverCrashProtocols(dir.path(), 0, dir.file("alltests"), zero);
    ASSERT_EQ(zero.entries.size(), 1u);
    EXPECT_NE(zero.entries[0].text.find("run three"), std::string::npos);
    EXPECT_EQ(dir.read("alltests"), "\r\n\r\nrun three\r\n");
}

TEST(CrashProtocol, AFailedDatabaseKeepsTheProtocol) {
    TempDir dir;
    rewriteCrashProtocol(crashProtocolPath(dir.path(), 0), {"r"});
    RecordingMessages messages;
    messages.answers = {true};
    // The database cannot be written, so the second message reports the failure and the protocol
    // stays for the next start.
    recoverCrashProtocols(dir.path(), 0, "/nonexistent-folder/alltests", messages);
    ASSERT_EQ(messages.entries.size(), 2u);
    EXPECT_EQ(messages.entries[1].text,
              str("Не удалось обновить базу данных с результатами тестов."_cp));
    EXPECT_TRUE(dir.exists("__cur_test__.0"));
}
