// The station's windows when the station is started again during a test:
// one question offers to continue, and Yes brings the test window back at
// the question after the last one answered, with no registration window
// and no second registration; the test then ends as usual.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exchange_names.h"
#include "journal/journal.h"
#include "rich_text_view.h"
#include "station_fixture.h"

namespace {

using namespace quizora;
using namespace quizora::testing;
using ::testing::HasSubstr;

void answerRightly(cln::TMainForm* form) {
    const QString text = questionText(form);
    if (text.contains(QStringLiteral("Один"))) typeAnswer(form, "2");
    if (text.contains(QStringLiteral("Два"))) typeAnswer(form, "4");
    if (text.contains(QStringLiteral("Три"))) typeAnswer(form, "6");
}

std::vector<TQuest> numbers() {
    return {question("Один плюс один", kKindNumber, {{"2", 1}}),
            question("Два плюс два", kKindNumber, {{"4", 1}}),
            question("Три плюс три", kKindNumber, {{"6", 1}})};
}

TEST(StationResumeUi, StartedAgainItAsksOnceAndShowsTheNextQuestion) {
    StationFixture s;
    s.journalFolder = s.dir().path() + "journal/";
    ASSERT_TRUE(s.server().announce(s.makeTest("t", "Сложение", 10, numbers()), 4));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Сложение"));
    s.registerAs("Петров");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    answerRightly(form);
    const QString next = questionText(form);
    ASSERT_FALSE(next.isEmpty());
    // The station stops without a word (the window killed).
    s.stopStation();
    ASSERT_FALSE(cln::listJournals(s.journalFolder).empty());
    EXPECT_TRUE(s.messages().texts().empty());

    s.messages().answers = {true};
    ASSERT_TRUE(s.startStation());
    ASSERT_EQ(s.messages().texts().size(), 1u);
    const std::string asked = s.messages().texts()[0];
    EXPECT_THAT(asked, HasSubstr(cp("Продолжить тест")));
    EXPECT_THAT(asked, HasSubstr(cp("Сложение")));
    EXPECT_THAT(asked, HasSubstr(cp("Петров")));
    form = s.mainForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(s.startForm() && s.startForm()->isVisible());
    EXPECT_EQ(questionText(form), next);

    answerRightly(form);
    answerRightly(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.ui().programEnded(); }, 10000));
    // One pupil to the server: one registration, one final record with
    // every answer once.
    EXPECT_EQ(s.server().stationFiles(kRegistrationKind).size(), 1u);
    const auto results = s.server().stationFiles(kResultKind);
    ASSERT_EQ(results.size(), 1u);
    const auto record = s.server().readStationFile(results[0]);
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[2], "100");
    EXPECT_EQ(record[3], "100");
    EXPECT_EQ(record[4], "100");
    // The finished test leaves no journal.
    EXPECT_TRUE(cln::listJournals(s.journalFolder).empty());
}

// No: the registration window, as at any start; the journal is kept for
// the teacher but the question is not asked at the next start.
TEST(StationResumeUi, NoIsAnsweredOnce) {
    StationFixture s;
    s.journalFolder = s.dir().path() + "journal/";
    ASSERT_TRUE(s.server().announce(s.makeTest("t", "Сложение", 10, numbers()), 4));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Сложение"));
    s.registerAs("Петров");
    ASSERT_TRUE(s.mainForm());
    answerRightly(s.mainForm());
    s.stopStation();

    s.messages().answers = {false};
    ASSERT_TRUE(s.startStation());
    ASSERT_EQ(s.messages().texts().size(), 1u);
    EXPECT_THAT(s.messages().texts()[0], HasSubstr(cp("Продолжить тест")));
    ASSERT_TRUE(s.startForm());
    EXPECT_TRUE(s.startForm()->isVisible());
    EXPECT_FALSE(s.mainForm() && s.mainForm()->isVisible());
    EXPECT_TRUE(cln::listJournals(s.journalFolder).empty());
    EXPECT_EQ(cln::listJournals(s.journalFolder + "declined/").size(), 2u);
    s.stopStation();

    ASSERT_TRUE(s.startStation());
    EXPECT_EQ(s.messages().texts().size(), 1u);
    ASSERT_TRUE(s.startForm());
    EXPECT_TRUE(s.startForm()->isVisible());
}

}  // namespace
