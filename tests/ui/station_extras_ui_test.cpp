// The test window tells the test when the pupil leaves it: for another
// program or minimised, but not for a window of the station's own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include "station_art.h"
#include "station_fixture.h"

namespace {

using namespace quizora;
using namespace quizora::testing;

TEST(StationExtrasUi, LeavingTheTestWindowIsCountedButOurOwnWindowsAreNot) {
    StationFixture s;
    const std::vector<TQuest> questions = {question("Два плюс два", kKindNumber, {{"4", 1}})};
    ASSERT_TRUE(s.server().announce(s.makeTest("t", "Сложение", 10, questions), 4));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Сложение"));
    s.registerAs("Петров");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    cln::TestRun* run = s.flow().test();
    ASSERT_TRUE(run && run->running());
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }));

    // Another program takes the focus (the window hears of it at once),
    // then the pupil comes back.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(run->leaveCount(), 1);
    EXPECT_TRUE(run->away());
    QApplication::setActiveWindow(form);
    QTest::qWait(10);
    EXPECT_FALSE(run->away());

    // A window of the station's own (a box, the picture) is no leaving.
    QWidget own;
    own.setWindowTitle(QStringLiteral("Увеличение"));
    own.show();
    QApplication::setActiveWindow(&own);
    QTest::qWait(10);
    EXPECT_EQ(run->leaveCount(), 1);
    own.hide();
    QApplication::setActiveWindow(form);

    // Minimised counts as leaving.
    form->showMinimized();
    QTest::qWait(10);
    EXPECT_EQ(run->leaveCount(), 2);
    form->showNormal();
    QApplication::setActiveWindow(form);
    QTest::qWait(10);
    EXPECT_FALSE(run->away());
}

// The registration window's title is its caption alone: no display name
// for the desktop to add ("Тест - Клиент — Quizora").
TEST(StationExtrasUi, TitlesAreTheCaptionsAlone) {
    cln::nameStationProgram();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    StationFixture s;
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.startForm());
    EXPECT_EQ(s.startForm()->windowTitle(), QStringLiteral("Тест - Клиент"));
}

// Time the teacher adds is said in words on the test window, not only
// shown by the clock's jump.
TEST(StationExtrasUi, AddedTimeIsShownAsALine) {
    StationFixture s;
    const std::vector<TQuest> questions = {question("Два плюс два", kKindNumber, {{"4", 1}})};
    ASSERT_TRUE(s.server().announce(s.makeTest("t", "Сложение", 10, questions), 4));
    s.writeSettings({});
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Сложение"));
    s.registerAs("Петров");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    cln::TestRun* run = s.flow().test();
    ASSERT_TRUE(run && run->running());
    auto* line = child<QLabel>(form, "ExtraTimeLabel");
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->isVisible());
    run->grantExtraMinutes(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible(); }));
    EXPECT_EQ(line->text(), QStringLiteral("Добавлено времени: 5 мин"));
    // Inside the window, clear of the answer buttons.
    EXPECT_TRUE(form->rect().contains(line->geometry()));
    EXPECT_FALSE(line->geometry().intersects(child<QWidget>(form, "FurtherBtn")->geometry()));
    EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text()));
}

}  // namespace
