/*
 * Checks how the station records a pupil's test. Elapsed seconds are shown as minutes and seconds,
 * and the final file suffix is made from a draw. Each question kind gives its own answer log
 * lines. ResultRecords writes a result record and a log record through a DirStationExchange into a
 * test folder after each answer, then writes both again under one final suffix when the test ends.
 * A transfer notice is shown around each write, and the pupil is asked whether to wait when a
 * write fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cp1251.h"
#include "test_run_fixture.h"
#include "testing/records.h"

using namespace quizora;
using namespace quizora::cln;
using quizora::testing::DrawnRandom;
using quizora::testing::ExchangeFolder;
using quizora::testing::kStation;
using quizora::testing::makeSetup;
using quizora::testing::ScriptedMessages;
using quizora::testing::str;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// A single zero draw keeps the answers in the order of the line, so the cases can name rows by
// their position.
QuestionView viewOf(const std::string& line) {
    ScriptedRandom random({0});  // no exchanges
    int scale = 1;
    return makeQuestionView(line, scale, random);
}

// Records show and hide calls so the tests can check that the notice surrounds each write and is
// hidden before a question is asked.
class CountingNotice : public TransferNotice {
public:
    void show() override { events.push_back("show"); }
    void hide() override { events.push_back("hide"); }
    std::vector<std::string> events;
};

}  // namespace

// Minutes are padded to two digits but not capped, so 100 * 60 + 59 seconds gives "100:59".
TEST(Records, ElapsedTimeAndFinalSuffix) {
    EXPECT_EQ(elapsedText(0), "00:00");
    EXPECT_EQ(elapsedText(7 * 60 + 5), "07:05");
    EXPECT_EQ(elapsedText(100 * 60 + 59), "100:59");

    // With true the draw is written after a leading "0" (846930886 gives ".0846930886"). With
    // false one is added to the draw and there is no leading zero (1804289382 gives
    // ".1804289383").
    DrawnRandom given({846930886});
    EXPECT_EQ(makeFinalSuffix(true, given), ".0846930886");
    DrawnRandom normal({1804289382});
    EXPECT_EQ(makeFinalSuffix(false, normal), ".1804289383");
    // A normal end never looks like a stopped one.
    DrawnRandom zero({0});
    // A zero draw gives ".1" for false and ".00" for true, so only the true suffix starts with 0.
    EXPECT_EQ(makeFinalSuffix(false, zero), ".1");
    EXPECT_EQ(makeFinalSuffix(true, zero), ".00");
}

// Each answer line reads "  chosen (right)  text", with "+" or "-" in both places. Only rows that
// are right or chosen appear: in the first case C is neither, so it has no line. Typed values are
// trimmed and lowercased, and "$%$" separates accepted spellings. Brackets show the matching
// spelling, or the closest one when none matches. A number is compared as a number, so "007" is
// right against 7.
TEST(Records, AnswerLinesOfEveryKind) {
    struct Case {
        const char* what;
        std::string line;
        AnswerState state;
        std::vector<std::string> answerLines;
    };
    AnswerState radioB;
    radioB.radio[1] = true;
    AnswerState ticks;  // shown order C, A, B; A and B ticked
    ticks.checked = {false, true, true, false, false};
    auto typed = [](std::string value) {
        AnswerState s;
        s.value = std::move(value);
        return s;
    };
    const Case cases[] = {
        {"one answer", "1.Q|||0|3|A|1|B\\%#%b|0|C|0|", radioB, {"  - (+)  A", "  + (-)  B|b"}},
        {"all correct",
         "1.Q|||1|3|C|1|A|1|B|0|",
         ticks,
         {"  - (+)  C", "  + (+)  A", "  + (-)  B"}},
        {"number", "1.Q|||2|1|7|0|", typed("007"), {str("  7 (7)  верно"_cp)}},
        {"number, bad expected", "1.Q|||2|1|abc|0|", typed("-5"), {str("  -5 (abc)  неверно"_cp)}},
        {"string",
         str("1.Q|||3|1|Москва$%$Moscow|0|"_cp),
         typed("  MOSCOW "),
         {str("  moscow (moscow)  верно"_cp)}},
        {"string, closest",
         str("1.Q|||3|1|Москва$%$Moscow|0|"_cp),
         typed("Mosco"),
         {str("  mosco (moscow)  неверно"_cp)}},
        {"variants, first match wins",
         str("1.Q|||4|3|кот|0|Кот$%$кошка|0|пёс|0|"_cp),
         typed(str("КОТ"_cp)),
         {str("  кот (кот)  верно"_cp)}},
        {"variants, closest over all",
         str("1.Q|||4|2|кот|0|собака|0|"_cp),
         typed(str("собак"_cp)),
         {str("  собак (собака)  неверно"_cp)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QuestionView view = viewOf(c.line);
        // The first expected line is the question text exactly as the view holds it, run number
        // included.
        std::vector<std::string> expected{view.quest.Text};
        expected.insert(expected.end(), c.answerLines.begin(), c.answerLines.end());
        EXPECT_EQ(answerLogLines(view, c.state), expected);
    }
}

// Only rows whose list is visible are logged: «Москва» and «Париж». The distractor row has no item
// and «Рим» has no match, so neither has a line.
TEST(Records, MatchingLinesOnlyForVisibleLists) {
    const QuestionView view =
        viewOf(str("2.Столицы|||5|4|Москва&#&Россия|0|Париж&#&Франция|0|&#&Испания|0|Рим|0|"_cp));
    // Offered without exchanges: Россия 0, Франция 1, Испания 2.
    AnswerState state;
    // Both visible lists have «Франция» (offered index 1) picked. For the wrong row the pick is
    // shown before the bracketed right match; for the right row only the bracketed match is shown.
    state.lists[0] = {true, 1};
    state.lists[1] = {true, 1};
    EXPECT_THAT(answerLogLines(view, state),
                ElementsAre(str("2.Столицы"_cp), str("  - Москва <-> Франция (Россия)  неверно"_cp),
                            str("  + Париж <-> (Франция)  верно"_cp)));
}

// Each recordAnswer rewrites the result record as surname, the latest elapsed time, then the first
// argument of every answer so far. The log record is the title, the surname, then the lines of
// every answer. finish writes both records again under the final suffix, with the finishing time.
TEST(Records, WrittenAfterEachAnswerAndFinallyUnderOneSuffix) {
    ExchangeFolder folder;
    ScriptedMessages messages;
    CountingNotice notice;
    DirStationExchange exchange(folder.dir(), kStation, exchangeKey(), folder.stationPacer,
                                messages);
    ResultRecords records(exchange, messages, makeSetup({}), &notice);
    records.start();
    ASSERT_TRUE(records.recordAnswer(100, {"0.Q1", "  + (+)  a"}, 7 * 60));
    ASSERT_TRUE(records.recordAnswer(33, {"1.Q2"}, 7 * 60 + 5));

    // File names are the station name, the kind and the session from makeSetup.
    const std::string res = kStation + ".res.3";
    const std::string log = kStation + ".log.3";
    EXPECT_THAT(folder.files(kResultKind), ElementsAre(res));
    EXPECT_THAT(*folder.read(res), ElementsAre(str("Иванов"_cp), "07:05", "100", "33"));
    EXPECT_THAT(*folder.read(log),
                ElementsAre(str("Арифметика"_cp), str("Иванов"_cp), "0.Q1", "  + (+)  a", "1.Q2"));

    DrawnRandom random({846930886});
    ASSERT_TRUE(records.finish(true, 8 * 60, random));
    EXPECT_EQ(records.finalSuffix(), ".0846930886");
    EXPECT_THAT(folder.files(kResultKind), ElementsAre(res + ".0846930886"));
    EXPECT_THAT(folder.files(kLogKind), ElementsAre(log + ".0846930886"));
    EXPECT_THAT(*folder.read(res + ".0846930886"),
                ElementsAre(str("Иванов"_cp), "08:00", "100", "33"));
    // There is one show and hide pair for each of the two answers and one for finish.
    EXPECT_THAT(notice.events, ElementsAre("show", "hide", "show", "hide", "show", "hide"));
    EXPECT_THAT(messages.entries, IsEmpty());
}

// With no answers, finish alone writes the records. The draw 5 plus one gives the suffix ".6", and
// 65 seconds gives "01:05".
TEST(Records, ATestWithoutAnswersWritesOnlyTheFinalRecords) {
    ExchangeFolder folder;
    ScriptedMessages messages;
    DirStationExchange exchange(folder.dir(), kStation, exchangeKey(), folder.stationPacer,
                                messages);
    ResultRecords records(exchange, messages, makeSetup({}));
    records.start();
    DrawnRandom random({5});
    ASSERT_TRUE(records.finish(false, 65, random));
    const auto res = folder.files(kResultKind);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_THAT(res[0], StartsWith(kStation + ".res.3.6"));
    EXPECT_THAT(*folder.read(res[0]), ElementsAre(str("Иванов"_cp), "01:05"));
    EXPECT_THAT(*folder.read(kStation + ".log.3.6"),
                ElementsAre(str("Арифметика"_cp), str("Иванов"_cp)));
}

TEST(Records, AFailedWriteAsksAndNoEndsWithoutWriting) {
    ExchangeFolder folder;
    ScriptedMessages messages;
    CountingNotice notice;
    int attempts = 0;
    // The first question is answered yes and the folder is still missing, so the write is tried
    // again. The second question is answered no, so recordAnswer gives up and returns false.
    messages.onAsk = [&](int) {
        ++attempts;
        notice.events.push_back("ask");
        return attempts < 2;  // Yes once (still no server), then No
    };
    DirStationExchange gone(folder.dir() + "absent/", kStation, exchangeKey(), folder.stationPacer,
                            messages);
    ResultRecords records(gone, messages, makeSetup({}), &notice);
    records.start();
    EXPECT_FALSE(records.recordAnswer(100, {"0.Q"}, 10));
    EXPECT_EQ(messages.questions(), 2);
    EXPECT_EQ(messages.entries[0].text, str("Сервер не отвечает, не удалось передать данные.\r\n"
                                            "Ожидать восстановления связи после сбоя?"_cp));
    // Both tries waited their ten seconds for the result record alone.
    EXPECT_EQ(folder.stationPacer.now(), Millis(2 * 199 * 50));
    // Kept in memory all the same.
    EXPECT_THAT(records.resultLines(), ElementsAre(str("Иванов"_cp), "00:10", "100"));
    EXPECT_THAT(folder.files(kResultKind), IsEmpty());
    // The transfer notice is not left under the question.
    EXPECT_THAT(notice.events, ElementsAre("show", "hide", "ask", "show", "hide", "ask"));
}
