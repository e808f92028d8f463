// The test window tells the test when the pupil leaves it: for another
// program or minimised, but not for a window of the station's own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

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

}  // namespace
