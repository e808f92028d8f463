// The session window of a network run: registration with its restriction
// controls, the results grid and its sort, the analysis chart, the answer
// log of a row, the reports, closing. Stations are written straight into
// the exchange folder, record by record.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "log_form.h"
#include "print_preview.h"
#include "qt_text.h"
#include "run_fixture.h"
#include "run_form_chart.h"
#include "run_form_grid.h"
#include "text_viewer.h"

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Drives the session window of a network run through its widgets, each found by object name. The
// tests cover station registration, the restriction controls and the package word they produce,
// the sorted results grid and its answer-log window, the analysis chart, copying and saving
// reports, closing, the full-archive toggle and the background poll. Stations are simulated by
// writing their enciphered files into the exchange folder and then calling pollNow, so each check
// follows a write-then-poll order. The helpers read the tab control and the grid's UserRole data,
// and SetUp starts the run and shows the form before each test.
QTabWidget* pages(TRunForm& form) {
    return child<QTabWidget>(&form, "PageControl");
}

bool tabShown(TRunForm& form, const char* page) {
    QTabWidget* tabs = pages(form);
    // The page widget is looked up by name and its tab index is taken. indexOf gives -1 for a
    // widget that is not a page of the tab control.
    return tabs->isTabVisible(tabs->indexOf(form.findChild<QWidget*>(QString::fromLatin1(page))));
}

// The grid's column texts as the reports read them.
std::vector<std::string> column(TRunForm& form, int c) {
    // Reads the UserRole data rather than the display text, because that is the text the reports
    // use. The row order follows the grid's current sort.
    auto* grid = child<ResultGridView>(&form, "ResultGrid");
    std::vector<std::string> out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out.push_back(fromQt(grid->model()->index(r, c).data(Qt::UserRole).toString()));
    return out;
}

class RunFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.start());
        ASSERT_TRUE(showAndWait(*f.form));
    }

    // Registers a station as the station program does.
    void registerStation(const std::string& prefix, const std::string& surname) {
        const auto& v = f.run->values();
        // The registration record holds the run's code, the protocol version and the surname,
        // enciphered with the run's key. The file is named from the station prefix, the cli part
        // and the session number.
        writeEncipheredFile(v.key, v.code, {v.code, std::string(kProtocolVersion), surname},
                            f.exchange() + prefix + ".cli." + std::to_string(v.session), nullptr);
    }

    void startTest() {
        QTest::mouseClick(child<QPushButton>(f.form.get(), "StartBtn"), Qt::LeftButton);
        // The run only counts as started after this click, so tests that need results call
        // startTest before writing stations.
        ASSERT_TRUE(f.run->started());
    }

    RunFixture f;
};

}  // namespace

TEST_F(RunFormTest, OpensOnRegistrationAndListsStationsAsTheyRegister) {
    TRunForm& form = *f.form;
    // Session 3 comes from the fixture's run values, and the same number ends every exchange file
    // name in these tests.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quizora Server: сессия 3"));
    EXPECT_TRUE(tabShown(form, "RegSheet"));
    EXPECT_FALSE(tabShown(form, "ResultSheet"));
    EXPECT_FALSE(tabShown(form, "AnalysisSheet"));
    auto* list = child<QListWidget>(&form, "WSListLB");
    EXPECT_EQ(list->count(), 0);

    registerStation("WORK2@100", cp("Петров"));
    registerStation("WORK1@200", cp("Иванов"));
    // Registration files are picked up only on a poll, so pollNow must follow the writes before
    // the list is checked.
    form.pollNow();
    ASSERT_EQ(list->count(), 2);
    // The list does not follow the order of writing: the station registered second is shown first.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("WORK1@200: Иванов"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("WORK2@100: Петров"));

    // Deleting a station's registration file and polling again removes that station from the list.
    std::filesystem::remove(f.exchange() + "WORK2@100.cli.3");
    form.pollNow();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("WORK1@200: Иванов"));
    // The results tab carries the scale's top.
    EXPECT_EQ(pages(form)->tabText(1), toQt(f.run->resultsTabCaption()));
}

// The controls build the restriction word the package carries.
TEST_F(RunFormTest, RestrictionControlsDecideThePackagesWord) {
    TRunForm& form = *f.form;
    auto* limit = child<QCheckBox>(&form, "NoLaterCB");
    auto* spin = child<QSpinBox>(&form, "LaterSE");
    auto* forbid = child<QRadioButton>(&form, "NoRB");
    auto* atMost = child<QRadioButton>(&form, "NeBoleeRB");
    // Unticked: the choices are hidden.
    EXPECT_FALSE(limit->isChecked());
    // These visibility checks depend on SetUp having shown the form; in Qt, a child of a hidden
    // window always reports isVisible false.
    EXPECT_FALSE(spin->isVisible());
    EXPECT_FALSE(forbid->isVisible());

    // Ticking the limit shows the choices, selects the at-most option and enables the spin box.
    limit->click();
    EXPECT_TRUE(forbid->isVisible());
    EXPECT_TRUE(atMost->isChecked());
    EXPECT_TRUE(spin->isEnabled());
    forbid->click();
    EXPECT_FALSE(spin->isEnabled());
    // Choosing to forbid late entry gives a maximum of zero, whatever the spin box holds.
    EXPECT_EQ(f.run->restrictions().maxLater(), 0);
    atMost->click();
    spin->setValue(3);
    EXPECT_EQ(f.run->restrictions().maxLater(), 3);
    // Each save appends the current late-entry maximum to the fixture's saved list.
    child<QToolButton>(&form, "SaveNoLaterSB")->click();
    EXPECT_THAT(f.saved, ElementsAre(3));
    // Each save button stores only the restriction beside it.
    EXPECT_THAT(f.savedStrict, IsEmpty());
    child<QCheckBox>(&form, "StrictCB")->click();
    child<QToolButton>(&form, "SaveStrictSB")->click();
    EXPECT_THAT(f.savedStrict, ElementsAre(true));
    EXPECT_THAT(f.saved, ElementsAre(3));
    child<QToolButton>(&form, "SaveShowModeSB")->click();
    // The show-mode save appends to the same list as the late-entry save, so the list now holds 3
    // twice, while the strict list keeps its single entry.
    EXPECT_THAT(f.saved, ElementsAre(3, 3));
    EXPECT_THAT(f.savedStrict, ElementsAre(true));
    // Unticks strict again, so the click just before the start leaves it ticked for the package
    // word.
    child<QCheckBox>(&form, "StrictCB")->click();

    // Greyed boxes: a click ticks, the next unticks, never greyed again.
    auto* onTop = child<QCheckBox>(&form, "StayOnTopCB");
    auto* full = child<QCheckBox>(&form, "FullScreenCB");
    // Both window-mode boxes start greyed, that is, partially checked.
    EXPECT_EQ(onTop->checkState(), Qt::PartiallyChecked);
    onTop->click();
    EXPECT_EQ(onTop->checkState(), Qt::Checked);
    onTop->click();
    EXPECT_EQ(onTop->checkState(), Qt::Unchecked);
    full->click();
    full->click();
    EXPECT_EQ(full->checkState(), Qt::Unchecked);

    child<QCheckBox>(&form, "StrictCB")->click();
    child<QCheckBox>(&form, "ShowResCB")->setChecked(true);
    child<QCheckBox>(&form, "ShowMarkCB")->setChecked(true);
    child<QCheckBox>(&form, "ShowCurResCB")->setChecked(false);
    // Registration is stopped before the start, and the test expects no srvready file for session
    // 3 afterwards.
    child<QCheckBox>(&form, "StopRegCB")->click();
    startTest();
    // 3 + strict 256 + total 512 + mark 1024, both boxes unticked.
    EXPECT_EQ(f.run->package()[1], "1795");
    EXPECT_FALSE(std::filesystem::exists(f.exchange() + "srvready.3"));
    // Starting swaps the registration tab for the results tab and disables the start button.
    EXPECT_TRUE(tabShown(form, "ResultSheet"));
    EXPECT_FALSE(tabShown(form, "RegSheet"));
    EXPECT_FALSE(child<QPushButton>(&form, "StartBtn")->isEnabled());
}

TEST_F(RunFormTest, GridShowsStatusesSortsByHeadingAndOpensAnAnswerLog) {
    TRunForm& form = *f.form;
    startTest();
    // The answer lists below address three questions, so the test stops early on a shorter test.
    const int n = static_cast<int>(f.questionTexts().size());
    ASSERT_GE(n, 3);
    std::vector<int> all(static_cast<std::size_t>(n), 100);
    // Finished with every answer right; gave up after two; still working.
    f.writeStation(
        {"WORK1@1", cp("Антонов"), "12:00", all, f.answers({{0, true}, {1, true}}), "31337"});
    // Each station record gives a percentage per answered question and a final code. An empty
    // code, as for Власов, marks a pupil still working.
    f.writeStation(
        {"WORK2@2", cp("Борисов"), "03:00", {100, 0}, f.answers({{0, true}, {1, false}}), "0977"});
    f.writeStation({"WORK3@3", cp("Власов"), "01:00", {0}, f.answers({{0, false}}), ""});
    form.pollNow();

    auto* grid = child<ResultGridView>(&form, "ResultGrid");
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->columnWidth(0), 290);
    EXPECT_EQ(grid->columnWidth(3), 89);
    // Sorted by result, descending, at the start.
    EXPECT_THAT(column(form, 0), ElementsAre(cp("Антонов"), cp("Борисов"), cp("Власов")));
    // The grid model exposes the cell descriptions the view paints from, so icons and bold text
    // are checked without reading pixels.
    const ResultGrid& shown = grid->gridModel().grid();
    EXPECT_EQ(shown.view(0, 1).icon, "IMGCHECK");
    EXPECT_EQ(shown.view(0, 2).icon, "IMGCANCELG");  // second row: grey
    EXPECT_EQ(shown.view(0, 3).icon, "");
    EXPECT_TRUE(shown.view(2, 1).bold);
    EXPECT_FALSE(shown.view(2, 3).bold);
    // The down arrow sits on the result column, which marks the initial descending sort.
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::UserRole).toString(),
              QStringLiteral("IMGDOWN"));

    // A click on "Участник" sorts by name ascending; again flips it.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(0) + 20, 5));
    // Ascending by name happens to match the order by result here, so only the header arrow shows
    // that the sort changed.
    EXPECT_THAT(column(form, 0), ElementsAre(cp("Антонов"), cp("Борисов"), cp("Власов")));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal, Qt::UserRole).toString(),
              QStringLiteral("IMGUP"));
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(0) + 20, 5));
    // A second click on the same heading reverses the order.
    EXPECT_THAT(column(form, 0), ElementsAre(cp("Власов"), cp("Борисов"), cp("Антонов")));

    // The hint over the icon names the status.
    const QRect iconCell = grid->visualRect(grid->model()->index(1, 0));
    // After the flip, row 1 is Борисов, who stopped after two answers, so his icon's hint names
    // that status.
    EXPECT_EQ(grid->hintAt(iconCell.topLeft() + QPoint(5, 5)), QStringLiteral("прекратил тест"));

    // A double click opens the pupil's answers; close and save wait for it.
    TLogForm* log = nullptr;
    // The handler runs while the log window is open. It checks that close and save are disabled at
    // that moment, then accepts the dialog so the test can go on.
    QObject::connect(&form, &TRunForm::logFormShown, [&](TLogForm* shown) {
        log = shown;
        EXPECT_FALSE(child<QPushButton>(&form, "CloseBtn")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(&form, "SaveBtn")->isEnabled());
        shown->accept();
    });
    // In the reversed order, row 1 is Борисов, so the log that opens is his.
    const QRect row = grid->visualRect(grid->model()->index(1, 1));
    doubleClick(grid->viewport(), row.center());
    ASSERT_TRUE(waitUntil([&] { return log != nullptr; }));
    // Close is enabled again only after the log window has been dismissed.
    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>(&form, "CloseBtn")->isEnabled(); }));
    // The name label shows the surname and the station prefix cut at the @ sign.
    EXPECT_EQ(child<QLabel>(log, "NameLabel")->text(), QStringLiteral("Борисов (WORK2)"));
    auto* memo = child<TextViewer>(log, "LogMemo");
    ASSERT_GT(memo->lineCount(), 3);
    EXPECT_TRUE(memo->lineText(0).startsWith(QStringLiteral(" 1.")));
    // The first line of each question is numbered and drawn in navy.
    EXPECT_EQ(memo->lineStyle(0).colour, QColor(0, 0, 128));
    // The right answer in black, the wrong one in red and bold.
    int right = -1;
    int wrong = -1;
    for (int i = 0; i < memo->lineCount(); ++i) {
        // The loop keeps the last matching line of each kind, which is enough to check both
        // styles.
        if (memo->lineText(i).contains(QStringLiteral("+ (+)"))) right = i;
        if (memo->lineText(i).contains(QStringLiteral("+ (-)"))) wrong = i;
    }
    ASSERT_GE(right, 0);
    ASSERT_GE(wrong, 0);
    EXPECT_EQ(memo->lineStyle(right).colour, QColor(0, 0, 0));
    EXPECT_FALSE(memo->lineStyle(right).bold);
    EXPECT_EQ(memo->lineStyle(wrong).colour, QColor(255, 0, 0));
    EXPECT_TRUE(memo->lineStyle(wrong).bold);
}

TEST_F(RunFormTest, AnAnswerLogThatCannotBeReadSaysSo) {
    TRunForm& form = *f.form;
    startTest();
    f.writeStation({"WORK1@1", cp("Антонов"), "12:00", {100}, f.answers({{0, true}}), "31337"});
    form.pollNow();
    // The log file is named from the station, the log part, the session and the final code.
    // Removing it leaves the grid row in place but gives the log nothing to load.
    std::filesystem::remove(f.exchange() + "WORK1@1.log.3.31337");
    bool shown = false;
    QObject::connect(&form, &TRunForm::logFormShown, [&](TLogForm*) { shown = true; });
    auto* grid = child<ResultGridView>(&form, "ResultGrid");
    doubleClick(grid->viewport(), grid->visualRect(grid->model()->index(0, 1)).center());
    // No window should appear, so a short fixed wait is used instead of a condition.
    QTest::qWait(50);
    EXPECT_FALSE(shown);
    EXPECT_THAT(
        f.messages.texts(),
        Contains(cp("Не удалось загрузить файл с результатами теста WORK1@1.log.3.31337.")));
}

TEST_F(RunFormTest, AnalysisShowsABarPerQuestionAndTheTextOfThePointedOne) {
    TRunForm& form = *f.form;
    startTest();
    // The analysis tab stays hidden until a poll has brought in results.
    EXPECT_FALSE(tabShown(form, "AnalysisSheet"));
    f.writeStation({"WORK1@1",
                    cp("Антонов"),
                    "12:00",
                    {100, 100},
                    f.answers({{0, true}, {1, true}}),
                    "31337"});
    f.writeStation({"WORK2@2", cp("Борисов"), "03:00", {0}, f.answers({{0, false}}), "31338"});
    form.pollNow();
    ASSERT_TRUE(tabShown(form, "AnalysisSheet"));
    pages(form)->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("AnalysisSheet")));

    auto* chart = child<AnalysisChart>(&form, "ChartImage");
    const int n = static_cast<int>(f.questionTexts().size());
    // There is one bar per question of the test, whether answered or not.
    ASSERT_EQ(chart->picture().bars.size(), static_cast<std::size_t>(n));
    // Answered questions have bands over their background; others do not.
    EXPECT_GT(chart->picture().bars[0].size(), 1u);
    EXPECT_GT(chart->picture().bars[1].size(), 1u);
    // No pupil answered question 3, so its bar is the background band alone.
    EXPECT_EQ(chart->picture().bars[2].size(), 1u);
    // Drawn: the first question half right (red above 50%), the second all
    // right (green up to the top).
    const QImage image = chart->grab().toImage();
    const ChartLevels& levels = chart->picture().levels;
    const QColor top0 = image.pixelColor(chart->barCentre(0).x(), levels.level(95));
    const QColor top1 = image.pixelColor(chart->barCentre(1).x(), levels.level(95));
    // At the 10% height the first bar is still inside its right-answer share, so green outweighs
    // red there.
    const QColor low0 = image.pixelColor(chart->barCentre(0).x(), levels.level(10));
    EXPECT_EQ(top0.red(), 255);
    EXPECT_LT(top0.green(), 255);
    EXPECT_GT(top1.green(), top1.red());
    EXPECT_GT(low0.green(), low0.red());

    // Hover the second bar: its number and text, then the answers.
    QTest::mouseMove(chart, chart->barCentre(1));
    ASSERT_TRUE(
        waitUntil([&] { return child<TextViewer>(&form, "AnalysisMemo")->lineCount() > 0; }));
    auto* memo = child<TextViewer>(&form, "AnalysisMemo");
    EXPECT_TRUE(memo->lineText(0).startsWith(QStringLiteral("2. ")));
    // F2 shows each pupil's percentage instead.
    QTest::keyClick(&form, Qt::Key_F2);
    EXPECT_TRUE(child<QCheckBox>(&form, "DetailsCB")->isChecked());
    QStringList lines;
    for (int i = 0; i < memo->lineCount(); ++i) lines << memo->lineText(i);
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("100% (Антонов)")))
        << lines.join(QLatin1Char('\n')).toStdString();

    // A click pins the bar: moving elsewhere keeps the text.
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->barCentre(0));
    const QString pinned = memo->lineText(0);
    EXPECT_TRUE(pinned.startsWith(QStringLiteral("1. ")));
    QTest::mouseMove(chart, chart->barCentre(2));
    EXPECT_EQ(memo->lineText(0), pinned);
}

TEST_F(RunFormTest, ReportsAreCopiedAndSavedFromThePageShown) {
    TRunForm& form = *f.form;
    startTest();
    // Nothing to report yet: the buttons wait.
    EXPECT_FALSE(child<QPushButton>(&form, "CopyBtn")->isEnabled());
    f.writeStation({"WORK1@1",
                    cp("Антонов"),
                    "12:00",
                    {100, 100},
                    f.answers({{0, true}, {1, true}}),
                    "31337"});
    form.pollNow();
    ASSERT_TRUE(child<QPushButton>(&form, "CopyBtn")->isEnabled());

    child<QPushButton>(&form, "CopyBtn")->click();
    // The copied report starts with the run's title and lists the pupil.
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(toQt(f.run->runTitle()))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("Антонов"))) << copied.toStdString();

    // Each save is preceded by pushing the path the scripted file dialog will answer with.
    f.files.answers.push_back(f.data() + "report.txt");
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    // The file may appear only after the key event has returned, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return f.dir().exists("data/report.txt"); }));
    ASSERT_FALSE(f.files.requests.empty());
    // The dialog starts in the folder it was given and proposes the test's
    // title as the name.
    EXPECT_EQ(f.files.requests.back().folder, f.data());
    EXPECT_EQ(f.files.requests.back().name, f.run->values().title + ".txt");
    EXPECT_THAT(f.readData("report.txt"), HasSubstr(cp("Антонов")));

    // The analysis page saves the analysis report.
    pages(form)->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("AnalysisSheet")));
    f.files.answers.push_back(f.data() + "analysis.txt");
    child<QPushButton>(&form, "ASaveBtn")->click();
    ASSERT_TRUE(waitUntil([&] { return f.dir().exists("data/analysis.txt"); }));
    // The only pupil got both questions right, so the analysis report shows 100%.
    EXPECT_THAT(f.readData("analysis.txt"), HasSubstr("100% "));

    // F4 on the results page writes the results workbook.
    pages(form)->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("ResultSheet")));
    f.files.answers.push_back(f.data() + "results.xls");
    // F4 is sent while the results page is current, and the test expects the results workbook to
    // be written.
    QTest::keyClick(&form, Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return f.dir().exists("data/results.xls"); }));
}

// Closing asks; No keeps the run; Yes stores it and cleans the folder.
TEST_F(RunFormTest, ClosingAsksThenStoresTheRunAndCleansTheFolder) {
    TRunForm& form = *f.form;
    startTest();
    f.writeStation({"WORK1@1",
                    cp("Антонов"),
                    "12:00",
                    {100, 100},
                    f.answers({{0, true}, {1, true}}),
                    "31337"});
    form.pollNow();
    // While the run is open, its working copy sits in the data folder under the session number.
    EXPECT_TRUE(f.dir().exists("data/__cur_test__.3"));

    // The scripted message box answers No, so the window stays open and nothing reaches alltests.
    f.messages.answers = {false};
    child<QPushButton>(&form, "CloseBtn")->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(f.readData("alltests"), "");

    // Answering Yes closes the window, appends the results to alltests, removes the working copy
    // and deletes the station's result file from the exchange folder.
    f.messages.answers = {true};
    child<QPushButton>(&form, "CloseBtn")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_THAT(f.readData("alltests"), HasSubstr(cp("Антонов")));
    EXPECT_FALSE(f.dir().exists("data/__cur_test__.3"));
    EXPECT_FALSE(f.dir().exists("net/WORK1@1.res.3.31337"));
    EXPECT_THAT(f.messages.texts(),
                Contains(cp("Текущий тест будет завершен. Вы действительно хотите закрыть окно "
                            "тестирования?")));
}

TEST_F(RunFormTest, FullArchiveToggleDecidesTheWebPageAndTheSetting) {
    TRunForm& form = *f.form;
    auto* toggle = child<QToolButton>(&form, "FullArchiveSB");
    // The toggle starts unchecked, and its tooltip states the current choice.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Полный архив в формате HTML не сохраняется"));
    toggle->click();
    // A click writes the choice into the settings at once, before any run has started.
    EXPECT_TRUE(f.settings.fullArchive);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Сохраняется полный архив в формате HTML"));
    startTest();
    f.writeStation({"WORK1@1", cp("Антонов"), "12:00", {100}, f.answers({{0, true}}), "31337"});
    form.pollNow();
    // After closing through reject, the HTML page in data/DB and the marker in alltests carry the
    // same time stamp as a name.
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(f.dir().exists("data/DB/2024-05-17_10-15-00.html"));
    EXPECT_THAT(f.readData("alltests"), HasSubstr("@2024-05-17_10-15-00 "));
}

// The poll runs on a thread of its own: the window goes on handling events
// meanwhile, and a click that needs the engine waits for the poll's end.
TEST_F(RunFormTest, ThePollLeavesTheWindowFreeAndClicksWaitForIt) {
    TRunForm& form = *f.form;
    startTest();
    // Sixty stations give the poll work to do. Odd-numbered stations get question 2 right, so
    // their results differ from the even ones.
    for (int i = 0; i < 60; ++i)
        f.writeStation({"WORK" + std::to_string(i) + "@" + std::to_string(100 + i),
                        cp("Ученик ") + std::to_string(100 + i),
                        "04:00",
                        {100, i % 2 ? 100 : 0},
                        f.answers({{0, true}, {1, i % 2 == 1}}),
                        std::to_string(31000 + i)});
    form.pollNow();
    auto* grid = child<ResultGridView>(&form, "ResultGrid");
    // Before the click the rows are ordered by result, which is not the order by name.
    const auto before = column(form, 0);

    bool ranDuringPoll = false;
    std::vector<std::string> orderAtClick;
    // A zero-delay timer fires on the next pass of the event loop. It can fire during pollNow only
    // if the window keeps handling events while the poll runs.
    QTimer::singleShot(0, &form, [&] {
        ranDuringPoll = form.polling();
        // "Участник": sorts by name, but only once the poll is over.
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid->horizontalHeader()->sectionViewportPosition(0) + 20, 5));
        // The order is taken right after the click. It should still be the old order, because the
        // sort waits for the poll to finish.
        orderAtClick = column(form, 0);
    });
    form.pollNow();
    EXPECT_TRUE(ranDuringPoll) << "the window waited for the poll";
    // This comparison only means something if the click ran during the poll; otherwise the
    // expectation above has already failed.
    if (ranDuringPoll) {
        EXPECT_EQ(orderAtClick, before);
    }
    auto sorted = column(form, 0);
    // Once the poll is over, the deferred click has taken effect and the names are sorted.
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_NE(sorted, before);
}
