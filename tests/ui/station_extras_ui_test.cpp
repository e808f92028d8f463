// The test window tells the test when the pupil leaves it: for another
// program or minimised, but not for a window of the station's own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "magnify_form.h"
#include "picture_fixtures.h"
#include "station_art.h"
#include "station_fixture.h"
#include "stay_on_top.h"

namespace {

using namespace quizora;
using namespace quizora::testing;

// Waits until the test window has judged where the focus came to rest.
void waitForPresence(cln::TMainForm* form) {
    auto* check = child<QTimer>(form, "PresenceTimer");
    ASSERT_TRUE(check);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check->isActive(); }));
}

// The window system hands the focus from one window to another through no
// window at all.
void focusThroughNothing(QWidget* to) {
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(to);
}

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
    // The window system has given it the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }));

    // Another program takes the focus, then the pupil comes back.
    QApplication::setActiveWindow(nullptr);
    waitForPresence(form);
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

TEST(StationExtrasUi, ThePictureWindowAndOurBoxesAreNoLeavingOnlyAnotherProgramIs) {
    StationFixture s;
    s.dir().write("tests/t/good.jpg", encodedPicture("JPEG", 120, 90).toStdString());
    const std::vector<TQuest> questions = {
        question("Два плюс два", kKindNumber, {{"4", 1}}, "good.jpg"),
        question("Три плюс три", kKindNumber, {{"6", 1}})};
    ASSERT_TRUE(s.server().announce(s.makeTest("t", "Сложение", 10, questions), 4));
    // A classroom's test window stays on top, so it steps down (hidden and
    // shown again) whenever a window of ours opens over it.
    s.dir().write("cfg/quizcln.ini",
                  "[General]\r\nNetDir=" + s.exchangeDir() + "\r\nShuffle=0\r\nStayOnTop=1\r\n");
    ASSERT_TRUE(s.startStation());
    ASSERT_TRUE(s.waitForTest("Сложение"));
    s.registerAs("Петров");
    cln::TMainForm* form = s.mainForm();
    ASSERT_TRUE(form);
    cln::TestRun* run = s.flow().test();
    ASSERT_TRUE(run && run->running());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_TRUE(staysOnTop(form));
    auto* magnify = child<QToolButton>(form, "MagnifyBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return magnify->isEnabled(); }, 10000));

    // Ten seconds of the clock in the picture window.
    const std::int64_t elapsedBefore = run->elapsed();
    bool opened = false;
    whenModalOpens<cln::TMagnifyForm>([&](cln::TMagnifyForm* m) {
        opened = true;
        focusThroughNothing(m);
        for (int i = 0; i < 10; ++i) {
            s.pacer().skip(cln::kTestClockPeriod);
            s.flow().tick();
        }
        waitForPresence(form);
        EXPECT_EQ(run->leaveCount(), 0);
        EXPECT_FALSE(run->away());
        m->accept();
    });
    QTest::mouseClick(magnify, Qt::LeftButton);
    ASSERT_TRUE(opened);
    focusThroughNothing(form);
    waitForPresence(form);
    EXPECT_GE(run->elapsed(), elapsedBefore + 10);
    EXPECT_EQ(run->leaveCount(), 0);
    EXPECT_EQ(run->awaySeconds(), 0);

    // A box of ours over the test window: no leaving; from the box to
    // another program: leaving.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quizora"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No, form);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    focusThroughNothing(&box);
    waitForPresence(form);
    EXPECT_EQ(run->leaveCount(), 0);
    QApplication::setActiveWindow(nullptr);
    waitForPresence(form);
    EXPECT_EQ(run->leaveCount(), 1);
    EXPECT_TRUE(run->away());
    s.pacer().skip(cln::kTestClockPeriod);
    s.flow().tick();
    EXPECT_EQ(run->awaySeconds(), 1);
    // Back to the box is back to the test.
    QApplication::setActiveWindow(&box);
    waitForPresence(form);
    EXPECT_FALSE(run->away());
    box.done(QMessageBox::No);
    focusThroughNothing(form);
    waitForPresence(form);
    EXPECT_EQ(run->leaveCount(), 1);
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
