/*
 * Tests how station result records turn into ResultEntry values and on to the results page.
 * resultFromRecord reads a record's file name and its lines (name, time, then one point line per
 * question) into status, final number, score, right count and mark. ResultCollector rebuilds the
 * whole list from the exchange folder on each collect. ResultMonitor runs collecting, sorting into
 * the grid and analysis on each poll, and sets the page buttons. summarizeRecordText is checked
 * against summarizeRecord applied to the record's split lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cp1251.h"
#include "exchange_names.h"
#include "key_xor_crypt.h"
#include "results/result_collector.h"
#include "results/result_data.h"
#include "results/result_monitor.h"
#include "results_fixture.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::ResultsFixture;
using quizora::testing::str;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A record in the order it is read: name, time, then `lines` point lines of `points` each (100 by
// default).
std::vector<std::string> record(std::string name, std::string time, int lines, int points = 100) {
    std::vector<std::string> r{std::move(name), std::move(time)};
    for (int i = 0; i < lines; ++i) r.push_back(std::to_string(points));
    return r;
}

// Participant names in list order, so ElementsAre can check the order of the results.
std::vector<std::string> names(const std::vector<ResultEntry>& results) {
    std::vector<std::string> out;
    for (const auto& e : results) out.push_back(e.name);
    return out;
}

}  // namespace

TEST(ResultData, StatusAndFinalNumberComeFromTheSuffix) {
    struct Case {
        const char* name;
        int pointLines;
        int status;
        int finalNumber;
    };
    // As the cases expect, no suffix means Working. A suffix starting with zero once blanks are
    // trimmed means Stopped. Otherwise exactly 20 point lines (the question count) means Finished,
    // and any other count means TimeUp. The final number is the trimmed suffix read as a number,
    // or -1 where it is no number or is too large; 01804289383 still fits, at 1804289383.
    const Case cases[] = {
        {"WORK1@45120377.res.4.0977", 12, kStatusStopped, 977},
        {"WORK1@45120377.res.4.31337", 20, kStatusFinished, 31337},
        {"WORK1@45120377.res.4.31337", 17, kStatusTimeUp, 31337},
        {"WORK1@45120377.res.4.31337", 21, kStatusTimeUp, 31337},
        {"WORK1@45120377.res.4", 20, kStatusWorking, -1},
        {"WORK1@45120377.res.4.0", 0, kStatusStopped, 0},
        {"WORK1@45120377.res.4.01804289383", 3, kStatusStopped, 1804289383},
        {"WORK1@45120377.res.4. 0123 ", 3, kStatusStopped, 123},  // trimmed
        {"WORK1@45120377.res.4.xyz", 20, kStatusFinished, -1},
        {"WORK1@45120377.res.4.99999999999999999999", 20, kStatusFinished, -1},
        {"WORK1@45120377.res.4.", 2, kStatusTimeUp, -1},
    };
    MarksScale scale;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.pointLines));
        auto e = resultFromRecord(c.name, record("P", "01:00", c.pointLines), 4, 20, scale);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->data.status, c.status);
        EXPECT_EQ(e->data.finalNumber, c.finalNumber);
        EXPECT_EQ(e->data.computer, "WORK1@45120377");
    }
    EXPECT_EQ(statusHint(kStatusWorking), "выполняет тест"_cp);
    EXPECT_EQ(statusHint(kStatusFinished), "тест завершен"_cp);
    EXPECT_EQ(statusHint(kStatusTimeUp), "закончилось время"_cp);
    EXPECT_EQ(statusHint(kStatusStopped), "прекратил тест"_cp);
}

TEST(ResultData, PointsScoreRightCountAndMark) {
    MarksScale scale;  // 5 for 95
    // A record for run 3 with a Cyrillic name and time 07:05, followed by the given point lines.
    auto make = [&](std::vector<std::string> points, int questions) {
        std::vector<std::string> lines{str("Иванов"_cp), "07:05"};
        lines.insert(lines.end(), points.begin(), points.end());
        return resultFromRecord("W@1.res.3", lines, 3, questions, scale)->data;
    };
    // Worked: 100+50+100 = 250 over 4 questions is 62.5, and the score is 62. Right count is
    // 250/100 = 2.5, which rounds to the even 2, while 300 gives 3. Five full lines give 125,
    // capped to 100. In {"100","x",""," 50"} the blank-led 50 still counts, giving 150/4 = 37.5,
    // kept as 37. A negative sum gives 0.
    TResultData d = make({"100", "50", "100"}, 4);
    EXPECT_EQ(d.score, 62);
    EXPECT_EQ(d.rightCount, 2);  // 2.5 goes to the even 2
    EXPECT_EQ(d.mark, scale.markOf(62));
    EXPECT_EQ(d.time, "07:05");
    EXPECT_EQ(make({"100", "50", "100", "50"}, 4).rightCount, 3);
    EXPECT_EQ(make({"100", "100", "100", "100", "100"}, 4).score, 100);  // capped
    EXPECT_EQ(make({"100", "x", "", " 50"}, 4).score, 37);               // non-numbers are 0
    EXPECT_EQ(make({"-500"}, 4).score, 0);
    EXPECT_EQ(make({"100"}, 0).score, 0);  // no questions: no division

    struct Half {
        std::int64_t sum;
        std::int64_t right;
    };
    // rightCountOf divides the sum by 100 and rounds halves to even, also below zero. 51 gives 1,
    // 149 gives 1, 150 and 250 give 2, 350 gives 4, and -151 gives -2.
    for (auto h : {Half{0, 0}, Half{49, 0}, Half{50, 0}, Half{51, 1}, Half{150, 2}, Half{250, 2},
                   Half{350, 4}, Half{149, 1}, Half{-50, 0}, Half{-150, -2}, Half{-151, -2}})
        EXPECT_EQ(rightCountOf(h.sum), h.right) << h.sum;
}

TEST(ResultData, HostileRecordsNeverOverflowOrCrash) {
    // 5000 lines of the 32-bit maximum add up to about 1.07e13, so the sum needs 64 bits. The two
    // oversized lines count 0. The score is capped at 100. Since 5002 point lines is not 20 and
    // the suffix "1" has no leading zero, the status is TimeUp.
    MarksScale scale;
    std::vector<std::string> lines{"P", "99:99"};
    for (int i = 0; i < 5000; ++i) lines.push_back("2147483647");
    lines.push_back("99999999999999999999999");  // not a 32-bit number: 0
    lines.push_back(std::string(10000, '9'));
    auto e = resultFromRecord("W@1.res.3.1", lines, 3, 20, scale);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data.score, 100);
    EXPECT_EQ(e->data.rightCount, rightCountOf(5000LL * 2147483647LL));
    EXPECT_EQ(e->data.status, kStatusTimeUp);

    // A record needs at least a name and a time line. A name under run 33 is not this run's (3),
    // so it is rejected too.
    EXPECT_FALSE(resultFromRecord("W@1.res.3", {"only a name"}, 3, 20, scale));
    EXPECT_FALSE(resultFromRecord("W@1.res.3", {}, 3, 20, scale));
    EXPECT_FALSE(resultFromRecord("W@1.res.33", {"P", "00:01"}, 3, 20, scale));
}

TEST(ResultData, NamesSplitAtTheRunsKindAndRebuildTheLogName) {
    // The computer is everything before the last ".res.<run>". The match key is computer, run and
    // any suffix kept verbatim. The log name puts "log" where "res" was. ".res" inside "resource",
    // or followed by another run's number, does not split the name.
    MarksScale scale;
    struct Case {
        const char* record;
        const char* computer;
        const char* matchKey;
        const char* log;
    };
    const Case cases[] = {
        {"WORK1@45120377.res.3", "WORK1@45120377", "WORK1@45120377.3", "WORK1@45120377.log.3"},
        {"WORK1@45120377.res.3.0123", "WORK1@45120377", "WORK1@45120377.3.0123",
         "WORK1@45120377.log.3.0123"},
        // Zeros after the first are kept, whatever the number reads as.
        {"W@1.res.3.00123", "W@1", "W@1.3.00123", "W@1.log.3.00123"},
        // A computer name holding ".res" keeps it.
        {"srv.resource@1.res.3.5", "srv.resource@1", "srv.resource@1.3.5",
         "srv.resource@1.log.3.5"},
        {"a.res.3.b@7.res.3", "a.res.3.b@7", "a.res.3.b@7.3", "a.res.3.b@7.log.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        auto e = resultFromRecord(c.record, {"P", "00:01"}, 3, 20, scale);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->data.computer, c.computer);
        EXPECT_EQ(e->data.matchKey, c.matchKey);
        EXPECT_EQ(answerLogName(e->data), c.log);
    }
}

TEST(ResultData, NamesCompareAlphabeticallyWithoutCase) {
    // The order the cases expect is: case ignored, ё between е and ж, Latin before Cyrillic,
    // digits before letters, and a prefix before any longer name.
    EXPECT_EQ(compareNoCase(str("Иванов"_cp), str("иВАНОВ"_cp)), 0);
    EXPECT_LT(compareNoCase(str("елка"_cp), str("ёж"_cp)), 0);
    EXPECT_LT(compareNoCase(str("Ёж"_cp), str("жук"_cp)), 0);
    EXPECT_LT(compareNoCase(str("Zeta"_cp), str("альфа"_cp)), 0);  // Latin first
    EXPECT_LT(compareNoCase("9", "a"), 0);
    EXPECT_LT(compareNoCase("Pet", "peter"), 0);
    EXPECT_LT(compareNoCase(str("Яков"_cp), str("яковлев"_cp)), 0);
    EXPECT_GT(compareNoCase(str("Ю"_cp), str("Э"_cp)), 0);
}

// Only run 3 records with a name and a time line are kept. D belongs to run 33, E is a log and F
// has no time line. The results come out in reverse of the order they were written. Beta has 20
// lines and a plain suffix, so it is Finished; Gamma's suffix 0977 makes it Stopped.
TEST(ResultCollector, ReadsEveryRecordFromTheLastListedToTheFirst) {
    ResultsFixture f(3, 20);
    f.station("A@1.res.3", record("Alpha", "01:00", 5));
    f.station("B@2.res.3.31337", record("Beta", "02:00", 20));
    f.station("C@3.res.3.0977", record("Gamma", "03:00", 12));
    f.station("D@4.res.33", record("Other run", "00:00", 1));
    f.station("E@5.log.3", {"Title", "Log"});
    f.station("F@6.res.3", {"No time line"});
    ResultCollector c(f.exchange, f.run);
    c.collect();
    EXPECT_THAT(names(c.results()), ElementsAre("Gamma", "Beta", "Alpha"));
    EXPECT_EQ(c.results()[1].data.status, kStatusFinished);
    EXPECT_EQ(c.results()[0].data.status, kStatusStopped);

    // Rebuilt from scratch: a record gone is gone.
    f.remove("B@2.res.3.31337");
    // collect rebuilds the list from the folder, so an entry whose file was removed does not
    // linger.
    c.collect();
    EXPECT_THAT(names(c.results()), ElementsAre("Gamma", "Alpha"));
}

TEST(ResultCollector, DamagedOrHalfWrittenRecordsWaitForTheNextPoll) {
    ResultsFixture f(3, 20);
    f.log.setEnabled(true);
    f.station("A@1.res.3", record("Alpha", "01:00", 2));
    // A half-written file fails its checksum. It is logged to errors.log under its file name and
    // skipped without a message box, then picked up on a later collect once it is whole.
    f.halfWritten("B@2.res.3", record("Beta", "01:00", 3));
    ResultCollector c(f.exchange, f.run);
    c.collect();
    EXPECT_THAT(names(c.results()), ElementsAre("Alpha"));
    EXPECT_EQ(f.dir.read("errors.log"),
              str("01.01.2027 00:00:00 Чтение файла B@2.res.3: ошибка контрольной суммы\r\n"_cp));

    f.station("B@2.res.3", record("Beta", "01:05", 3));
    c.collect();
    EXPECT_THAT(names(c.results()), ElementsAre("Beta", "Alpha"));
    EXPECT_THAT(f.messages.entries, IsEmpty());
}

TEST(ResultCollector, RecordsAboveTheCapAreSkippedWithoutWaitingAndLoggedOnce) {
    ResultsFixture f(3, 20);
    f.log.setEnabled(true);
    f.station("A@1.res.3", record("Alpha", "01:00", 2));
    // A well-formed record, only far too large for any pupil's work.
    f.station("B@2.res.3.5", {"Beta", "01:00", std::string(kMaxRecordBytes, '1')});
    ResultCollector c(f.exchange, f.run);
    for (int poll = 0; poll < 2; ++poll) {
        c.collect();
        EXPECT_THAT(names(c.results()), ElementsAre("Alpha"));
    }
    EXPECT_EQ(f.pacer.pauses, 0);
    EXPECT_EQ(
        f.dir.read("errors.log"),
        str("01.01.2027 00:00:00 Чтение файла B@2.res.3.5: файл слишком велик, пропущен\r\n"_cp));
}

TEST(ResultMonitor, NoRecordsLeaveOneEmptyRowAndEverythingOff) {
    ResultsFixture f;
    ResultMonitor m(f.exchange, f.run, f.messages);
    m.start({});
    m.poll();
    // With no results the grid keeps its header row and one row of empty cells. The analysis tab
    // stays hidden, only the last button is enabled, and the row has no log path.
    EXPECT_EQ(m.grid().rowCount(), 2);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.grid().cell(c, 1), "");
    EXPECT_FALSE(m.analysisTabVisible());
    EXPECT_EQ(m.buttons(), (PageButtons{false, false, false, false, true}));
    EXPECT_FALSE(m.answerLogPathAt(1));
    EXPECT_THAT(f.messages.entries, IsEmpty());
}

TEST(ResultMonitor, PollFillsSortedRowsAndTheAnswerLogWindowHoldsTheButtons) {
    ResultsFixture f(3, 4);
    f.station("A@1.res.3", record("Alpha", "01:00", 1, 100));
    f.station("B@2.res.3.77", record("Beta", "02:00", 4, 100));
    f.station("C@3.res.3", {"???", "00:00"});
    ResultMonitor m(f.exchange, f.run, f.messages);
    int crashWrites = 0;
    m.onCollected = [&](const std::vector<ResultEntry>& r) { crashWrites += !r.empty(); };
    m.start({});
    m.poll();
    EXPECT_EQ(crashWrites, 1);
    EXPECT_TRUE(m.analysisTabVisible());
    // Result, descending.
    EXPECT_EQ(m.grid().cell(0, 1), "Beta");
    EXPECT_EQ(m.grid().cell(2, 1), str("100 (4 из 4)"_cp));
    EXPECT_EQ(m.grid().cell(3, 1), std::to_string(f.run.scale.markOf(100)) + ":02:00");
    EXPECT_EQ(m.grid().cell(0, 2), "Alpha");
    EXPECT_EQ(*m.answerLogPathAt(1), f.exchange.dir() + "B@2.log.3.77");
    EXPECT_EQ(*m.answerLogPathAt(2), f.exchange.dir() + "A@1.log.3");
    EXPECT_FALSE(m.answerLogPathAt(3));  // "???"
    EXPECT_EQ(m.buttons(), (PageButtons{true, true, true, true, true}));

    // While the answer log window is open, the buttons follow the patterns asserted here, and
    // after a poll all are off. Closing the window gives all five back.
    m.setLogWindowOpen(true);
    EXPECT_EQ(m.buttons(), (PageButtons{true, false, false, true, false}));
    m.poll();
    EXPECT_EQ(m.buttons(), (PageButtons{false, false, false, false, false}));
    m.setLogWindowOpen(false);
    EXPECT_EQ(m.buttons(), (PageButtons{true, true, true, true, true}));

    m.headerClick(0);
    EXPECT_EQ(m.grid().cell(0, 1), "???");
    EXPECT_EQ(m.grid().cell(0, 2), "Alpha");
}

// Collecting, filling the grid and analysis each fail on their own. A throw in one gives exactly
// one Info message naming that step, and the other steps still run. The analysis case throws an
// int rather than a std::exception and is still caught; analysed stays 0 only there, since the
// throw comes before the increment.
TEST(ResultMonitor, EachStepFailsOnItsOwn) {
    struct Case {
        int failing;  // 0 collect, 1 sort, 2 analysis
        const char* box;
    };
    for (auto c : {Case{0, "Ошибка в CreateResult"}, Case{1, "Ошибка в SortBy"},
                   Case{2, "Ошибка в DoAnalysis"}}) {
        SCOPED_TRACE(c.failing);
        ResultsFixture f(3, 4);
        f.station("A@1.res.3", record("Alpha", "01:00", 1));
        ResultMonitor m(f.exchange, f.run, f.messages);
        int analysed = 0;
        m.onCollected = [&](const std::vector<ResultEntry>&) {
            if (c.failing == 0) throw std::runtime_error("disk");
        };
        m.onGridFilled = [&] {
            if (c.failing == 1) throw std::runtime_error("grid");
        };
        m.onAnalysed = [&] {
            if (c.failing == 2) throw 42;
            ++analysed;
        };
        m.start({});
        m.poll();
        ASSERT_EQ(f.messages.entries.size(), 1u);
        EXPECT_EQ(f.messages.entries[0].kind, RecordingMessages::Entry::Info);
        EXPECT_EQ(f.messages.entries[0].text, utf8ToCp1251(c.box));
        // The other steps ran.
        EXPECT_EQ(m.grid().cell(0, 1), "Alpha");
        EXPECT_TRUE(m.analysisTabVisible());
        EXPECT_EQ(analysed, c.failing == 2 ? 0 : 1);
    }
}

// A deciphered record is summed as its lines would be, whatever its line
// ends and numbers.
TEST(RecordSummary, TextSummedAsItsLines) {
    const std::string texts[] = {
        "",
        "Name",
        "Name\r\n",
        "Name\r\n10:34",
        "Name\r\n10:34\r\n",
        "Name\r\n10:34\r\n100\r\n0\r\n50",
        "Name\r\n10:34\r\n100\r\n0\r\n50\r\n",
        "\r\n\r\n\r\n\r\n",
        // Lone CR and LF belong to their lines and spoil their numbers.
        "Name\n10:34\r\n100\r\n",
        "Name\r\n10:34\r\n100\r\r\n7\n\r\n8\r\n",
        // Blanks, signs, long and odd numbers go the long way.
        "Name\r\n10:34\r\n 7\r\n-3\r\n+4\r\n2147483647\r\n2147483648\r\n999999999\r\n12a\r\n",
        "Name\r\n10:34\r\n0000000001\r\n00\r\n-\r\n\r\n",
    };
    // The text path must give exactly what summarizeRecord gives on cipherLines of the same text,
    // empty text and stray CR or LF included.
    for (const std::string& text : texts) {
        const auto want = summarizeRecord(cipherLines(text));
        EXPECT_EQ(summarizeRecordText(text), want) << text;
    }
    // For text 10, " 7", "-3" and "+4" count as numbers. 2147483648 does not fit 32 bits and "12a"
    // is no number, so both add 0.
    EXPECT_EQ(summarizeRecordText(texts[10])->pointSum, 7 - 3 + 4 + 2147483647LL + 999999999);
}
