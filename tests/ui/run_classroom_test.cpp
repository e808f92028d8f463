// A whole network run through the session window: twenty simulated
// stations (quizsim, a process of its own) register over TCP, the teacher
// starts the test, the grid follows their work, a double click shows a
// pupil's answers, the analysis has a bar per question, closing stores the
// run, and the archive window finds it by surname and date.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "archive_form.h"
#include "archive_form_grid.h"
#include "log_form.h"
#include "qt_text.h"
#include "run_fixture.h"
#include "run_form_chart.h"
#include "run_form_grid.h"
#include "text_viewer.h"

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;
using ::testing::HasSubstr;

namespace {

// Number of simulated stations; the registration wait, the grid's row count and the count of
// records stored on close are all checked against it.
constexpr int kStations = 20;

// Polls the window until `done` holds; false when `seconds` pass first.
bool pollUntil(TRunForm& form, const std::function<bool()>& done, int seconds) {
    // The deadline is taken on the steady clock, so a change of the wall clock neither shortens
    // nor stretches the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        form.pollNow();
        if (done()) return true;
        // One poll interval of the stations' own pace.
        QTest::qWait(100);
    }
    // One last check after the deadline, so a condition that came true during the final wait still
    // counts as met.
    return done();
}

// Today's local date as day.month.year with zero padding, the form the archive's date list and hit
// grid are compared with.
std::string today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    // tm_mon counts months from zero and tm_year counts years from 1900, hence the +1 and +1900.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

}  // namespace

TEST(RunWindowClassroom, TwentyStationsOverTcpFromRegistrationToTheArchive) {
    RunFixture f;
    ASSERT_TRUE(f.start("03-fizika", 4));
    // listen() returns -1 when the listener cannot open, so the assertion stops the test before
    // any station is spawned.
    const int port = f.listen();
    ASSERT_GT(port, 0);
    TRunForm& form = *f.form;
    ASSERT_TRUE(showAndWait(form));

    const std::string stationLog = f.dir().path() + "stations.log";
    // The simulator writes its output to stationLog, which is printed on each failure below and
    // parsed later for the stations' own scores; "--give-up 2" is matched by the count of stopped
    // rows below.
    const pid_t sim =
        spawnProcess({QUIZSIM, "--stations", std::to_string(kStations), "--tcp",
                      "127.0.0.1:" + std::to_string(port), "--pace", "120", "--accuracy", "0.7",
                      "--give-up", "2", "--time-out", "2", "--seed", "11"},
                     stationLog);
    ASSERT_GT(sim, 0);

    auto* list = child<QListWidget>(&form, "WSListLB");
    // Up to 60 seconds for every station to register; a failure reports how many did and what the
    // simulator logged.
    ASSERT_TRUE(pollUntil(
        form, [&] { return list->count() == kStations; }, 60))
        << list->count() << " registered\n"
        << readFile(stationLog).value_or("");

    QTest::mouseClick(child<QPushButton>(&form, "StartBtn"), Qt::LeftButton);
    // Clicking Start must mark the run as started at once, before any further event processing.
    ASSERT_TRUE(f.run->started());
    auto* tabs = child<QTabWidget>(&form, "PageControl");
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("ResultSheet"));

    // Follow the grid while the stations work: statuses and points change.
    auto* grid = child<ResultGridView>(&form, "ResultGrid");
    // resultsSeen gathers, per pupil name (column 0), every points text (column 2) shown;
    // statusesSeen gathers each status object seen in column 0.
    std::map<std::string, std::set<std::string>> resultsSeen;
    std::set<int> statusesSeen;
    auto snapshot = [&] {
        const ResultGrid& g = grid->gridModel().grid();
        for (int r = 1; r <= g.resultCount(); ++r) {
            resultsSeen[g.cell(0, r)].insert(g.cell(2, r));
            statusesSeen.insert(g.object(0, r));
        }
    };
    std::optional<int> simExit;
    // Up to 120 seconds: each poll records the grid, then checks whether the simulator has exited.
    ASSERT_TRUE(pollUntil(
        form,
        [&] {
            snapshot();
            simExit = exited(sim);
            return simExit.has_value();
        },
        120))
        << readFile(stationLog).value_or("");
    EXPECT_EQ(*simExit, 0) << readFile(stationLog).value_or("");
    // One more poll after the exit picks up files the stations wrote after the last poll.
    form.pollNow();
    snapshot();

    const ResultGrid& g = grid->gridModel().grid();
    ASSERT_EQ(g.resultCount(), kStations);
    int gaveUp = 0;
    for (int r = 1; r <= kStations; ++r) {
        EXPECT_TRUE(g.finishedRow(r)) << g.cell(0, r);
        // A row whose status is kStatusStopped counts as a pupil who gave up.
        if (g.object(0, r) == kStatusStopped) ++gaveUp;
    }
    EXPECT_EQ(gaveUp, 2);
    // Each pupil's score is the one the station itself worked out.
    const std::string stations = readFile(stationLog).value_or("");
    std::map<std::string, std::string> expected;
    // Captures the pupil name and the score the station itself reported, from each station log
    // line that ends with that score.
    const std::regex line(R"((Ученик \d+) \[[^\]]*\]: [^\n]*результат станции (\d+))");
    for (std::sregex_iterator it(stations.begin(), stations.end(), line), end; it != end; ++it)
        expected[(*it)[1]] = (*it)[2];
    std::map<std::string, std::string> shown;
    for (int r = 1; r <= kStations; ++r)
        shown[cp1251ToUtf8(g.cell(0, r))] = g.cell(2, r).substr(0, g.cell(2, r).find(' '));
    EXPECT_EQ(shown, expected) << stations;
    EXPECT_TRUE(statusesSeen.count(kStatusWorking)) << "no pupil was seen at work";
    bool changed = false;
    // At least one pupil must have shown more than one points value over the polls.
    for (const auto& [name, results] : resultsSeen) changed = changed || results.size() > 1;
    EXPECT_TRUE(changed) << "no pupil's points changed between polls";

    // A double click shows the pupil's answers.
    TLogForm* log = nullptr;
    int logLines = 0;
    // The handler counts the viewer's lines and accepts the dialog at once, so the test goes on
    // without anyone closing it.
    QObject::connect(&form, &TRunForm::logFormShown, [&](TLogForm* shown) {
        log = shown;
        logLines = child<TextViewer>(shown, "LogMemo")->lineCount();
        shown->accept();
    });
    doubleClick(grid->viewport(), grid->visualRect(grid->model()->index(0, 1)).center());
    ASSERT_TRUE(waitUntil([&] { return log != nullptr; }));
    EXPECT_GT(logLines, 2);
    EXPECT_EQ(child<QLabel>(log, "NameLabel")->text(),
              toQt(g.cell(0, 1) + " (" + g.cell(1, 1).substr(0, g.cell(1, 1).find('@')) + ")"));

    // A bar per question of the run.
    ASSERT_EQ(tabs->isTabVisible(
                  tabs->indexOf(form.findChild<QWidget*>(QStringLiteral("AnalysisSheet")))),
              true);
    auto* chart = child<AnalysisChart>(&form, "ChartImage");
    EXPECT_EQ(chart->picture().bars.size(), f.questionTexts().size());
    int answered = 0;
    // A bar with more than one element counts as a question somebody answered.
    for (const auto& bar : chart->picture().bars) answered += bar.size() > 1 ? 1 : 0;
    EXPECT_GT(answered, 0);

    // Closing stores every pupil.
    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>(&form, "CloseBtn")->isEnabled(); }));
    child<QPushButton>(&form, "CloseBtn")->click();
    EXPECT_FALSE(form.isVisible());
    // The stored file is cp1251; after conversion each "Ученик " occurrence is taken as one stored
    // pupil.
    const std::string db = cp1251ToUtf8(f.readData("alltests"));
    std::size_t stored = 0;
    for (std::size_t at = db.find("Ученик "); at != std::string::npos;
         at = db.find("Ученик ", at + 1))
        ++stored;
    EXPECT_EQ(stored, static_cast<std::size_t>(kStations)) << db;

    // The archive window finds the run by surname and date.
    TArchiveForm archive(f.settings, f.messages, f.files);
    archive.show();
    archive.waitLoaded();
    const std::string pupil = g.cell(0, 1);
    child<QLineEdit>(&archive, "NameEdit")->setText(toQt(pupil));
    auto* from = child<QComboBox>(&archive, "FromCB");
    // The temporary data folder holds only this run, so exactly one date is offered.
    ASSERT_EQ(from->count(), 1);
    EXPECT_EQ(from->currentText().trimmed(), QString::fromStdString(today()));
    QTest::mouseClick(child<QPushButton>(&archive, "FindBtn"), Qt::LeftButton);
    auto* hits = child<HitGridView>(&archive, "ResultGrid");
    ASSERT_GE(archive.engine().hits().size(), 1u) << archive.engine().countLabel();
    // Hit columns: 0 is the date, 1 the pupil, 2 the subject.
    EXPECT_EQ(hits->model()->index(0, 1).data().toString(), toQt(pupil));
    EXPECT_EQ(hits->model()->index(0, 0).data().toString(), QString::fromStdString(today()));
    EXPECT_EQ(hits->model()->index(0, 2).data().toString(), QStringLiteral("Физика"));
    archive.close();
}
