// The session window's "Добавить время…" and what a station's info record
// adds to the grid's hint.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "extra_time.h"
#include "qt_text.h"
#include "run_fixture.h"
#include "run_form_grid.h"
#include "station_info.h"

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Checks two extras of a started session window: the add-time button, which asks for a number of
// minutes and writes an enciphered grants file into the exchange folder, and the grid hint, which
// includes what a station's info file reports. SetUp starts the run, shows the form, presses
// start, and then replaces the form's minutes prompt with a lambda. That lambda records each
// prompt text and returns the current answer. grants() reads the grants file back the way a
// station would and parses it, so the tests check the file on disk rather than the window's state.
class RunFormExtras : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.start());
        ASSERT_TRUE(showAndWait(*f.form));
        QTest::mouseClick(child<QPushButton>(f.form.get(), "StartBtn"), Qt::LeftButton);
        ASSERT_TRUE(f.run->started());
        // The prompt is replaced after start, so no modal dialog ever opens. Every click of the
        // add-time button leaves its prompt in prompts, and an empty answer acts as a cancelled
        // dialog.
        f.form->askMinutes = [this](const QString& prompt) -> std::optional<int> {
            prompts.push_back(prompt);
            return answer;
        };
    }
    // The grants as the stations read them.
    std::optional<ExtraTimeGrants> grants() const {
        std::vector<std::string> lines;
        // The grants file name depends on the session number, so the path is built from the
        // running session's values.
        const std::string path = f.exchange() + extraTimeName(f.run->values().session);
        // Any read result other than Ok gives an empty optional, including a file that does not
        // exist yet; the tests' wait loops poll on that.
        if (readEncipheredFile({}, path, true, lines, nullptr) != CipherRead::Ok) return {};
        return parseExtraTime(lines);
    }

    RunFixture f;
    std::vector<QString> prompts;
    // Starts at 10 minutes. Tests change it before a click, and reset() makes the next prompt
    // count as cancelled.
    std::optional<int> answer = 10;
};

}  // namespace

TEST_F(RunFormExtras, AddTimeWritesTheFileForTheSelectedPupilOrForAll) {
    f.writeStation({"WORK1@1", cp("Антонов"), "01:00", {100}, f.answers({{0, true}}), ""});
    f.writeStation({"WORK2@2", cp("Борисов"), "01:00", {0}, f.answers({{0, false}}), ""});
    f.form->pollNow();
    auto* grid = child<ResultGridView>(f.form.get(), "ResultGrid");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    auto* button = child<QPushButton>(f.form.get(), "AddTimeBtn");

    // Nothing selected: everybody.
    grid->clearSelection();
    QTest::mouseClick(button, Qt::LeftButton);
    // The file may not be readable at the moment the click returns, so the test waits until it
    // parses before checking it.
    ASSERT_TRUE(waitUntil([&] { return grants().has_value(); }));
    EXPECT_EQ(grants()->all, 10);
    EXPECT_EQ(prompts.back(), QStringLiteral("Сколько минут добавить всем ученикам?"));
    auto* status = child<QLabel>(f.form.get(), "StatusLabel");
    ASSERT_TRUE(waitUntil([&] { return !status->text().isEmpty(); }));
    EXPECT_EQ(status->text(), QStringLiteral("Добавлено 10 мин: всем ученикам"));

    // The second row (Борисов) gets five more of his own.
    grid->selectRow(1);
    answer = 5;
    QTest::mouseClick(button, Qt::LeftButton);
    // A per-pupil grant adds to the grant for all: 10 for everyone plus 5 for WORK2@2 gives that
    // station 15, while WORK1@1 keeps 10.
    ASSERT_TRUE(waitUntil([&] { return grants() && grants()->totalFor("WORK2@2") == 15; }));
    // The surname stands alone: no case ending to agree with.
    EXPECT_EQ(prompts.back(), QStringLiteral("Сколько минут добавить? Ученик: Борисов"));
    ASSERT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("Борисов")); }));
    EXPECT_EQ(status->text(), QStringLiteral("Добавлено 5 мин: Борисов"));
    EXPECT_EQ(grants()->totalFor("WORK1@1"), 10);
    // The grants file also records the run's code, which must equal the code in the run's values.
    EXPECT_EQ(grants()->code, f.run->values().code);

    // Cancelled: the file stays as it was.
    answer.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    // Nothing is expected to change, so a short fixed wait is used instead of a condition. The
    // third prompt shows the dialog was asked, yet the total stays 15.
    QTest::qWait(50);
    EXPECT_EQ(grants()->totalFor("WORK2@2"), 15);
    EXPECT_EQ(prompts.size(), 3u);
}

TEST_F(RunFormExtras, TheHintShowsWhatAStationReported) {
    f.writeStation({"WORK1@1", cp("Антонов"), "01:00", {100}, f.answers({{0, true}}), ""});
    const auto& v = f.run->values();
    // The info file is written as a station would write it: enciphered with the run's key and
    // code, and named from the station prefix, the inf part and the session number. Its first two
    // values, 3 and 47, come back in the hint as the count and the seconds spent away from the
    // test window.
    ASSERT_TRUE(writeEncipheredFile(v.key, v.code, stationInfoLines({3, 47, 0, 1}),
                                    f.exchange() + "WORK1@1.inf." + std::to_string(v.session),
                                    nullptr));
    f.form->pollNow();
    auto* grid = child<ResultGridView>(f.form.get(), "ResultGrid");
    // The hint is looked up at a point 5 pixels inside the first row's first cell, so the point
    // falls within that cell and not on its border.
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    const QString hint = grid->hintAt(cell.topLeft() + QPoint(5, 5));
    EXPECT_THAT(fromQt(hint), HasSubstr(cp("ушёл из окна теста: 3 раза, 47 с")));
    EXPECT_THAT(fromQt(hint), HasSubstr(cp("продолжил после сбоя")));
}
