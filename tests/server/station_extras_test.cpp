// The server's side of extra time and of the station info record: what the
// listener lets a station write and read, the reader of the records, the
// hint and answer-log lines made of them, and cleaning.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../temp_dir.h"
#include "active_tests.h"
#include "archive/answer_log_view.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "exchange/tcp_commands.h"
#include "exchange_names.h"
#include "extra_time.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "results/result_grid.h"
#include "results/station_info_reader.h"
#include "station_info.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Session code of run 3, as listed by the active-test table. Its bytes are used only as given.
const std::string kRunCode = "\x01\x7C\x7E\xFF\x10\x20\x30\x40\x50\x60";
// A second code: a record enciphered with it belongs to another run and must be skipped.
const std::string kOtherCode = "\x0A\x09\x08\x07\x06\x05\x04\x03\x02\x01";

// Copies a view into a std::string so the _cp literals compare with the string results.
std::string str(std::string_view v) {
    return std::string(v);
}

// Builds an info file as a station writes it: stationInfoLines enciphered with the key derived
// from the code. Passing another code gives another run's record.
std::string infoImage(const StationInfo& info, const std::string& code = kRunCode) {
    return encipher(keyFromSessionCode(code), code, stationInfoLines(info));
}

// Fixture whose CommandContext serves a temporary exchange folder, with the active-test table
// listing run 3 only.
class TcpAllowList : public ::testing::Test {
protected:
    TcpAllowList() {
        m_context.exchangeDir = m_dir.path();
        m_context.activeTests = [] { return formatActiveTest({3, kRunCode, "Algebra", 20}); };
    }
    // Runs one text command and returns only the reply body, such as "FPUT", "FERR", "NOFL" or
    // "FILE" followed by the contents.
    std::string replyTo(std::string_view request) { return runCommand(request, m_context).body; }

    TempDir m_dir;
    CommandContext m_context;
};

}  // namespace

// Info records are named prefix, ".inf.", run number. A body of exactly kMaxInfoBytes is stored
// whole, and one byte more is refused, leaving the earlier file as it was.
TEST_F(TcpAllowList, TheInfoRecordIsTakenUnderItsOneNameAndASmallCap) {
    const std::string name = "WORK1@45120377.inf.3";
    EXPECT_EQ(stationRecordKind(name), StationRecord::Info);
    EXPECT_EQ(replyTo("FPUT" + name + "|" + std::string(kMaxInfoBytes, 'a')), "FPUT");
    EXPECT_EQ(m_dir.read(name).size(), kMaxInfoBytes);
    EXPECT_EQ(replyTo("FPUT" + name + "|" + std::string(kMaxInfoBytes + 1, 'b')), "FERR");
    EXPECT_EQ(m_dir.read(name), std::string(kMaxInfoBytes, 'a'));

    // Only prefix + ".inf." + N: no final suffix, no bare name, no folder.
    for (const std::string bad :
         {"WORK1@45120377.inf.3.1804289383", "WORK1@45120377.inf.", ".inf.3", "WORK1.inf.3",
          "../WORK1@1.inf.3", "WORK1@45120377.info.3"}) {
        // Each of these is refused and creates no file: an extra suffix, no run number, no prefix,
        // a prefix without "@", a name climbing out of the folder, and ".info." for ".inf.".
        EXPECT_EQ(replyTo("FPUT" + bad + "|x"), "FERR") << bad;
        EXPECT_FALSE(m_dir.exists(bad)) << bad;
    }
    // Stations never delete it: it goes with the run's other files.
    EXPECT_EQ(replyTo("FDEL" + name), "NOFL");
    EXPECT_TRUE(m_dir.exists(name));
    // Nor may one station read another's.
    EXPECT_EQ(replyTo("FGET" + name), "NOFL");
}

// extra.N is served only while run N is in the active table. extra.4 exists but is answered like
// the missing extra.5.
TEST_F(TcpAllowList, ExtraTimeIsServedForARunningTestOnly) {
    m_dir.write("extra.3", "granted");
    m_dir.write("extra.4", "old");
    EXPECT_EQ(replyTo("FGETextra.3"), "FILEgranted");
    EXPECT_EQ(replyTo("FGETextra.4"), "NOFL");  // no such run in the table
    EXPECT_EQ(replyTo("FGETextra.5"), "NOFL");
    // The server writes it; no station may.
    EXPECT_EQ(replyTo("FPUTextra.3|x"), "FERR");
    EXPECT_EQ(replyTo("FDELextra.3"), "NOFL");
    EXPECT_EQ(m_dir.read("extra.3"), "granted");
}

TEST(StationInfoReader, ReadsTheRunsRecordsOnceEachAndSkipsStrangers) {
    TempDir dir;
    dir.write("A@1.inf.3", infoImage({3, 47, 10, 0}));
    dir.write("B@2.inf.3", infoImage({0, 0, 0, 1}));
    dir.write("C@3.inf.3", infoImage({1, 1, 0, 0}, kOtherCode));  // another run's
    dir.write("D@4.inf.33", infoImage({1, 1, 0, 0}));             // another number
    dir.write("E@5.inf.3.123", infoImage({1, 1, 0, 0}));          // not a running name
    std::string damaged = infoImage({2, 2, 0, 0});
    // Flipping one bit of a byte after the first ten leaves a record that must be dropped rather
    // than misread, as checked below.
    damaged[12] ^= 0x20;
    dir.write("F@6.inf.3", damaged);
    dir.write("G@7.inf.3", std::string(kRunCode) + std::string(kMaxInfoBytes, 'x'));
    dir.write("A@1.res.3", infoImage({9, 9, 9, 9}));  // records are not info

    StationInfoReader reader(dir.path(), 3);
    reader.poll(kRunCode);
    EXPECT_EQ(reader.byPrefix().size(), 2u);
    ASSERT_NE(reader.find("A@1"), nullptr);
    EXPECT_EQ(*reader.find("A@1"), (StationInfo{3, 47, 10, 0}));
    ASSERT_NE(reader.find("B@2"), nullptr);
    EXPECT_EQ(reader.find("B@2")->resumes, 1);
    EXPECT_EQ(reader.find("F@6"), nullptr);
}

TEST(StationInfoReader, AnUnchangedRecordIsNotReadAgainAndAChangedOneIs) {
    TempDir dir;
    StationInfoReader reader(dir.path(), 3);
    reader.poll(kRunCode);
    EXPECT_THAT(reader.byPrefix(), IsEmpty());  // an older station writes none

    dir.write("A@1.inf.3", infoImage({1, 5, 0, 0}));
    // Polls come long enough after each write for its stamp to be trusted.
    reader.setClock([] { return wallClockNs() + 10'000'000'000; });
    // reads() counts the files read by the latest poll: one now, none on the next poll since
    // nothing changed.
    reader.poll(kRunCode);
    EXPECT_EQ(reader.reads(), 1u);
    reader.poll(kRunCode);
    EXPECT_EQ(reader.reads(), 0u);
    EXPECT_EQ(reader.find("A@1")->leaves, 1);

    // Replacing the file changes its stamp, so the next poll reads it again and takes the new
    // values.
    ASSERT_TRUE(writeFileAtomic(dir.file("A@1.inf.3"), infoImage({2, 9, 5, 0})));
    reader.poll(kRunCode);
    EXPECT_EQ(reader.reads(), 1u);
    EXPECT_EQ(*reader.find("A@1"), (StationInfo{2, 9, 5, 0}));

    // Once the file is gone, the next poll forgets the station as well.
    std::filesystem::remove(dir.file("A@1.inf.3"));
    reader.poll(kRunCode);
    EXPECT_THAT(reader.byPrefix(), IsEmpty());
}

// One note per reported fact: leaves with seconds away, then added minutes, then resumes. An empty
// record gives no notes. The count word follows the number: 3 and 22 take «раза», while 1, 5 and
// 12 take «раз». A single resume omits the count, and seconds print even when zero.
TEST(StationInfoNotes, SayWhatTheStationReportedInPlainRussian) {
    struct Case {
        StationInfo info;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {{}, {}},
        {{3, 47, 0, 0}, {str("ушёл из окна теста: 3 раза, 47 с"_cp)}},
        {{1, 0, 0, 0}, {str("ушёл из окна теста: 1 раз, 0 с"_cp)}},
        {{5, 300, 0, 0}, {str("ушёл из окна теста: 5 раз, 300 с"_cp)}},
        {{12, 1, 0, 0}, {str("ушёл из окна теста: 12 раз, 1 с"_cp)}},
        {{22, 1, 0, 0}, {str("ушёл из окна теста: 22 раза, 1 с"_cp)}},
        {{0, 0, 10, 0}, {str("добавлено время: 10 мин"_cp)}},
        {{0, 0, 0, 1}, {str("продолжил после сбоя"_cp)}},
        {{0, 0, 0, 2}, {str("продолжил после сбоя: 2 раза"_cp)}},
        {{2, 9, 5, 1},
         {str("ушёл из окна теста: 2 раза, 9 с"_cp), str("добавлено время: 5 мин"_cp),
          str("продолжил после сбоя"_cp)}},
    };
    for (const Case& c : cases) EXPECT_EQ(stationInfoNotes(c.info), c.notes);
}

TEST(StationNotesHint, GoUnderTheHintOfTheirStationsRowOnly) {
    ResultGrid grid(20);
    std::vector<ResultEntry> list(2);
    list[0].name = str("Иванов"_cp);
    list[0].data.computer = "A@1";
    list[0].data.matchKey = "A@1.3";
    list[0].data.score = 90;
    list[1].name = str("Петров"_cp);
    list[1].data.computer = "B@2";
    list[1].data.matchKey = "B@2.3";
    list[1].data.score = 50;
    grid.sortAndFill(list);
    const std::vector<std::string> notes = {str("ушёл из окна теста: 3 раза, 47 с"_cp),
                                            str("продолжил после сбоя"_cp)};
    grid.setStationNotes({{"A@1", notes}});
    // Measures text as one unit per byte, so whether a name fits depends on its byte length.
    auto narrow = [](std::string_view t) { return static_cast<int>(t.size()); };

    // After sortAndFill, rows count from 1, and row 1 holds A@1, whose notes are set above.
    ASSERT_EQ(grid.entry(1)->data.computer, "A@1");
    // The status icon: its hint, then the notes.
    EXPECT_EQ(grid.hintAt(0, 1, 3, narrow),
              str("выполняет тест"_cp) + "\n" + notes[0] + "\n" + notes[1]);
    // The name that fits gets a hint now, for the notes.
    EXPECT_EQ(grid.hintAt(0, 1, 100, narrow), str("Иванов"_cp) + "\n" + notes[0] + "\n" + notes[1]);
    EXPECT_EQ(grid.hintAt(1, 1, 10, narrow), "A\n" + notes[0] + "\n" + notes[1]);
    // Column 2 gives no hint here, notes or not.
    EXPECT_EQ(grid.hintAt(2, 1, 10, narrow), std::nullopt);
    // A station without a record (an older one) keeps the plain hints.
    EXPECT_EQ(grid.hintAt(0, 2, 3, narrow), str("выполняет тест"_cp));
    // Without notes, a name that fits needs no hint.
    EXPECT_EQ(grid.hintAt(0, 2, 100, narrow), std::nullopt);
    EXPECT_EQ(grid.stationNotes(2), nullptr);
}

// With the notes in front, the view holds five lines: the note, two questions and their two
// answers. This holds in both orders.
TEST(StationNotesLog, StandAboveTheAnswersInEitherOrderAndInPrint) {
    const std::vector<std::string> log = {
        str("Арифметика"_cp), str("Иванов"_cp), "2.Q3",
        "  4 (4) - верно",    "1.Q2",           "  5 (4) - неверно"};
    PreparedLog prepared = prepareAnswerLog(log, str("Иванов"_cp), "A@1");
    prepared.notes = {str("добавлено время: 10 мин"_cp)};
    for (bool byNumber : {false, true}) {
        // A fixed clock keeps the text file's header the same on every run.
        AnswerLogView view(byNumber, [] { return std::string("16.12.2026 11:00:00"); });
        view.showPrepared(prepared);
        ASSERT_FALSE(view.lines().empty());
        EXPECT_EQ(view.lines()[0].text, str("добавлено время: 10 мин"_cp)) << byNumber;
        EXPECT_EQ(view.lines()[0].style, LogStyle::Plain);
        EXPECT_EQ(view.lines().size(), 5u);
        EXPECT_EQ(view.textFile().at(2), str("добавлено время: 10 мин"_cp));
        view.preparePrint();
        EXPECT_EQ(view.printPage(1).at(0).text, str("добавлено время: 10 мин"_cp));
        // The catalog's use of the same window shows no notes.
        view.showLines({{"1.Q", LogStyle::Question}}, false, true);
        EXPECT_EQ(view.lines().size(), 1u);
    }
}

// Cleaning run 3 removes its info record, its extra time and its result record, while run 4's
// files stay.
TEST(StationExtrasCleaning, InfoRecordsAndExtraTimeGoWithTheRun) {
    TempDir dir;
    VirtualPacer pacer;
    RecordingMessages messages;
    LocalTestTable table;
    ServerExchange exchange(dir.path(), 3, exchangeKey(), pacer, messages, table, nullptr);
    for (const char* name : {"A@1.inf.3", "extra.3", "A@1.res.3", "B@2.inf.4", "extra.4"})
        dir.write(name, "x");
    exchange.clean(false, true);  // the test stays, the run's extras do not
    EXPECT_THAT(listDir(dir.path(), false), UnorderedElementsAre("B@2.inf.4", "extra.4"));
}

// Parsing trims spaces around keys and values, skips unknown keys, lines without a key or "=", and
// non-numbers. The later "away=12" is what remains.
TEST(StationInfoFormat, KeysRoundTripAndStrangeLinesAreSkipped) {
    const StationInfo info{3, 47, 10, 2};
    EXPECT_THAT(stationInfoLines(info),
                ElementsAre("leaves=3", "away=47", "extra=10", "resumed=2"));
    EXPECT_EQ(parseStationInfo(stationInfoLines(info)), info);
    // A later station's keys, blanks, junk and negative numbers.
    EXPECT_EQ(parseStationInfo({"colour=blue", " leaves = 4 ", "away=-5", "extra=x", "resumed",
                                "=7", "away=12"}),
              (StationInfo{4, 12, 0, 0}));
    EXPECT_TRUE(parseStationInfo({}).empty());
}

// Lines are the code, then "*=" for all stations, then one line per prefix. totalFor adds both, so
// A@1 gets 10+5=15 and B@2 gets 5.
TEST(ExtraTimeFormat, TotalsPerStationAndForAll) {
    ExtraTimeGrants grants;
    grants.code = kRunCode;
    grants.all = 5;
    grants.byPrefix["A@1"] = 10;
    const auto lines = extraTimeLines(grants);
    EXPECT_THAT(lines, ElementsAre(kRunCode, "*=5", "A@1=10"));
    ASSERT_EQ(parseExtraTime(lines), grants);
    EXPECT_EQ(grants.totalFor("A@1"), 15);
    EXPECT_EQ(grants.totalFor("B@2"), 5);

    // The prefix ends at the last "=", so "B=C@2=4" grants 4 to "B=C@2". "-1" leaves 0, 99999 is
    // cut to kMaxExtraMinutes, and no lines at all give no grants.
    const auto odd = parseExtraTime({kRunCode, "A@1=3", "B=C@2=4", "junk", "D@4=-1", "E@5=99999"});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->totalFor("A@1"), 3);
    EXPECT_EQ(odd->totalFor("B=C@2"), 4);
    EXPECT_EQ(odd->totalFor("D@4"), 0);
    EXPECT_EQ(odd->totalFor("E@5"), kMaxExtraMinutes);
    EXPECT_FALSE(parseExtraTime({}));
}
