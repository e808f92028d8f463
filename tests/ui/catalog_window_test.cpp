// The catalog window: start-up on the sample tests, the question list's
// selection, the keys, the exchange controls, a second copy of the program,
// help and About.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTcpServer>
#include <QToolButton>

#include "archive/answer_log_view.h"
#include "catalog_fixture.h"
#include "help_form.h"
#include "log_form.h"
#include "log_tcp_form.h"
#include "print_preview.h"
#include "qt_text.h"
#include "run_form.h"
#include "server_art.h"
#include "stay_on_top.h"
#include "text_util.h"

namespace quizora::testing {
namespace {

// The fixture's ini points TestDir at the copied samples, so the combo lists the four sample
// tests, opens the first, and the first copy running gets session 0 in its title.
TEST(CatalogWindow, StartsOnTheMostRecentRootWithItsFirstTestOpen) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сессия 0"));
    auto* tests = child<QComboBox>(form, "TestsCB");
    ASSERT_EQ(tests->count(), 4);
    EXPECT_EQ(tests->itemText(0), QStringLiteral("Арифметика (01-arifmetika)"));
    EXPECT_EQ(tests->currentIndex(), 0);
    // Every question of the first test, numbered from 1.
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    // The expected row count is read back from disk through loadQuestions, so this check follows
    // whatever the sample files hold rather than a fixed number.
    const auto saved = f.saved(f.root + "01-arifmetika/");
    ASSERT_EQ(list->model()->rowCount(), static_cast<int>(saved.size()));
    EXPECT_TRUE(list->model()->index(0, 0).data().toString().startsWith(QStringLiteral("1. ")));
    EXPECT_EQ(child<QLabel>(form, "QTotalLabel")->text(), QString::number(saved.size()));
    // The time and the marks label are compared with fixed values, so changing the first sample
    // test or the default scale breaks these two lines.
    EXPECT_EQ(child<QSpinBox>(form, "TimeSE")->value(), 15);
    EXPECT_EQ(child<QLabel>(form, "MarksLabel")->text(), QStringLiteral("«5» = 95 баллов"));
    // The only copy owns the exchange settings.
    EXPECT_TRUE(child<QCheckBox>(form, "DirectNetCB")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(form, "NetDirBtn")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(form, "NetTestBtn")->isEnabled());
    EXPECT_FALSE(child<QWidget>(form, "LocalPanel")->isVisible());
    EXPECT_GE(form->width(), srv::TMainForm::kMinWidth);
    EXPECT_TRUE(f.messages.entries.empty());
}

TEST(CatalogWindow, ChoosingAnotherTestShowsItsQuestionsAndTime) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    auto* tests = child<QComboBox>(form, "TestsCB");
    // QComboBox emits activated only on user interaction, so after setCurrentIndex the signal is
    // emitted by hand to run the window's handler for choosing a test.
    tests->setCurrentIndex(1);
    emit tests->activated(1);
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    EXPECT_EQ(list->model()->rowCount(),
              static_cast<int>(f.saved(f.root + "02-geografiya/").size()));
    // 02-geografiya stores 4 questions to ask and 10 minutes.
    EXPECT_EQ(child<QSpinBox>(form, "QActualSE")->value(), 4);
    EXPECT_EQ(child<QSpinBox>(form, "TimeSE")->value(), 10);
}

TEST(CatalogWindow, ShiftAndCtrlClicksSelectAsTheCatalogSays) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    auto* edit = child<QToolButton>(form, "EditBtn");
    auto* up = child<QToolButton>(form, "UpBtn");
    const auto& selection = form->console().catalog().selection();
    // Each step is a click on a row with modifiers, the selection expected afterwards in sorted
    // order, and whether Edit is enabled, which in these steps holds only when exactly one row is
    // selected.
    struct Step {
        int row;
        Qt::KeyboardModifiers mods;
        std::vector<int> selected;
        bool editable;
    };
    // Traced: click 1 gives {1}; Shift on 3 ranges from the anchor 1 to {1,2,3}; Ctrl on 2 drops
    // it to {1,3}; Ctrl on 5 adds it to {1,3,5}; a plain click on 0 leaves {0}.
    const Step steps[] = {
        {1, Qt::NoModifier, {1}, true},          {3, Qt::ShiftModifier, {1, 2, 3}, false},
        {2, Qt::ControlModifier, {1, 3}, false}, {5, Qt::ControlModifier, {1, 3, 5}, false},
        {0, Qt::NoModifier, {0}, true},
    };
    // The steps must run in this order, because Shift ranges from the anchor the previous click
    // left and Ctrl toggles against the current selection.
    for (const Step& s : steps) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, s.mods, rowCentre(list, s.row));
        EXPECT_EQ(selection.sorted(), s.selected) << "after a click on row " << s.row;
        EXPECT_EQ(edit->isEnabled(), s.editable) << "after a click on row " << s.row;
    }
    // The first row alone cannot go up.
    EXPECT_FALSE(up->isEnabled());
    // Released arrows move the selection; with Shift they extend it.
    QTest::keyRelease(list, Qt::Key_Down);
    EXPECT_EQ(selection.sorted(), std::vector<int>{1});
    QTest::keyRelease(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection.sorted(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(up->isEnabled());
}

TEST(CatalogWindow, TheWidestRowSetsTheHorizontalRange) {
    // No samples are copied, so the only test in the root is the one built below.
    CatalogFixture f(false);
    // Many narrow letters against fewer wide ones: the longer text is not
    // the wider one.
    TQuest narrow;
    // Two hundred 'i' characters against ninety 'Ш' characters: the narrow text is longer in
    // bytes, but the Cyrillic one is wider on screen.
    narrow.Text = std::string(200, 'i');
    TQuest wide;
    for (int i = 0; i < 90; ++i) wide.Text += cp("Ш");
    std::vector<TQuest> questions(30, narrow);
    // Row 17 carries the wide text, so its label is numbered "18. " as the list counts from 1.
    questions[17] = wide;
    std::filesystem::create_directories(f.root + "wide");
    ASSERT_TRUE(writeNewDescription(f.root + "wide/", cp("Широкий"), 10));
    SilentMessages quiet;
    ASSERT_TRUE(saveQuestions(f.root + "wide/", questions, quiet));
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    ASSERT_EQ(list->model()->rowCount(), 30);
    // The list's own font is used, so the measured widths match how the view lays out its labels.
    const QFontMetrics fm(list->font());
    int widest = 0;
    for (int r = 0; r < 30; ++r)
        widest =
            std::max(widest, fm.horizontalAdvance(list->model()->index(r, 0).data().toString()));
    // widestLabel must equal the largest advance of any label, not the advance of the longest
    // string.
    EXPECT_EQ(list->widestLabel(), widest);
    EXPECT_EQ(widest, fm.horizontalAdvance(QStringLiteral("18. ") + toQt(wide.Text)));
    // A positive scroll maximum shows that the widest label has set the horizontal range.
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
}

TEST(CatalogWindow, HiddenKeysToggleTheSessionPanelAndTheTcpLog) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    list->setFocus();
    // All three modifiers are required together; the same chord toggles, so a second press undoes
    // the first.
    const auto ctrlAltShift = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    QTest::keyClick(list, Qt::Key_L, ctrlAltShift);
    EXPECT_TRUE(child<QWidget>(form, "LocalPanel")->isVisible());
    // Showing the panel ticks "Не удалять тест после завершения".
    EXPECT_TRUE(child<QCheckBox>(form, "NoDeleteCB")->isChecked());
    EXPECT_EQ(child<QSpinBox>(form, "SessionNoEdit")->value(), 0);
    QTest::keyClick(list, Qt::Key_L, ctrlAltShift);
    EXPECT_FALSE(child<QWidget>(form, "LocalPanel")->isVisible());

    // Ctrl+Alt+Shift+P toggles the window's TCP log form the same way.
    QTest::keyClick(list, Qt::Key_P, ctrlAltShift);
    EXPECT_TRUE(form->logForm().isVisible());
    QTest::keyClick(list, Qt::Key_P, ctrlAltShift);
    EXPECT_FALSE(form->logForm().isVisible());
}

// "Поверх всех окон" keeps the window on top, except while a box or
// dialog of the program is open over it.
TEST(CatalogWindow, OnTopTheWindowStillStepsDownForABox) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    // The window must be exposed before the stay-on-top state is toggled and read back.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    child<QToolButton>(form, "StayOnTopBtn")->click();
    ASSERT_TRUE(staysOnTop(form));
    {
        // While the guard lives the catalog drops its on-top flag yet stays visible; leaving the
        // scope restores the flag.
        StayOnTopGuard box;
        EXPECT_FALSE(staysOnTop(form));
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_TRUE(staysOnTop(form));
}

TEST(CatalogWindow, DeleteKeyAsksBeforeDeletingButNotInANumberField) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    const std::string testDir = f.root + "01-arifmetika/";
    const auto before = f.saved(testDir);
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    // A plain click on row 2 makes it the only selected question, the one the Delete key acts on.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(list, 2));
    // In the count field Delete edits the text.
    auto* count = child<QSpinBox>(form, "QActualSE");
    count->setFocus();
    // Delete in the spin box edits its text and raises no question.
    QTest::keyClick(count, Qt::Key_Delete);
    EXPECT_TRUE(f.messages.entries.empty());
    // In the list it deletes, after the question; No keeps the question.
    list->setFocus();
    // RecordingMessages answers the next question with false, so the question stays on disk.
    f.messages.answers = {false};
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].kind, RecordingMessages::Entry::Question);
    // The question quotes the row's full label, number included, as the list shows it.
    EXPECT_EQ(f.messages.entries[0].text, cp("Вы действительно хотите удалить вопрос '") +
                                              fromQt(list->model()->index(2, 0).data().toString()) +
                                              "'?");
    EXPECT_EQ(f.saved(testDir).size(), before.size());
    // With a true answer the question is deleted; the rows after it move up by one, so the old
    // fourth question is now at index 2.
    f.messages.answers = {true};
    QTest::keyClick(list, Qt::Key_Delete);
    const auto after = f.saved(testDir);
    ASSERT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(after[2], before[3]);
    EXPECT_EQ(list->model()->rowCount(), static_cast<int>(after.size()));
}

TEST(CatalogWindow, TcpBoxOpensTheListenerAndSavesTheSetting) {
    CatalogFixture f;
    // Listening on port 0 lets the system pick a free port; the probe is closed so the window can
    // take that port, written as TCPPort.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    f.writeIni("[General]\r\nTestDir=" + f.root + "\r\nTCPPort=" + std::to_string(port) + "\r\n");
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    auto* tcp = child<QCheckBox>(form, "DirectNetCB");
    auto* portEdit = child<QLineEdit>(form, "PortEdit");
    // The port field is disabled until the box is ticked and the listener runs.
    EXPECT_FALSE(portEdit->isEnabled());
    EXPECT_EQ(portEdit->text(), QString::number(port));
    tcp->click();
    EXPECT_TRUE(form->console().listening());
    EXPECT_EQ(form->console().listenerPort(), port);
    EXPECT_TRUE(portEdit->isEnabled());
    // Each toggle of the box is saved to quizsrv.ini at once, so the test reads the file without
    // closing the window.
    EXPECT_NE(f.ini().find("TCPIPConnect=1"), std::string::npos);
    // A port out of range is refused and the field gets the old one back.
    portEdit->setFocus();
    // 70000 is above 65535, so Return brings the old port back and a message names the allowed
    // range.
    portEdit->setText(QStringLiteral("70000"));
    QTest::keyClick(portEdit, Qt::Key_Return);
    EXPECT_EQ(portEdit->text(), QString::number(port));
    ASSERT_FALSE(f.messages.entries.empty());
    EXPECT_EQ(f.messages.entries.back().text,
              cp("Неверный номер порта 70000. Номер порта должен лежать в диапазоне 1-65535."));
    tcp->click();
    EXPECT_FALSE(form->console().listening());
    EXPECT_NE(f.ini().find("TCPIPConnect=0"), std::string::npos);
}

TEST(CatalogWindow, SecondCopyTakesTheNextSessionNumberWithoutTheExchangeSettings) {
    CatalogFixture f;
    srv::TMainForm* first = f.open();
    ASSERT_TRUE(first);
    // The second window shares the fixture's runtime folder, so it finds the first copy's lock and
    // takes session 1 without the exchange controls.
    srv::TMainForm* second = f.open();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Сессия 1"));
    EXPECT_FALSE(child<QCheckBox>(second, "DirectNetCB")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(second, "NetDirBtn")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(second, "PortEdit")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(first, "DirectNetCB")->isEnabled());
    // The first copy, asked to close while the second runs, only hides.
    first->close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->ended());
    second->close();
    EXPECT_TRUE(second->ended());
    // Once alone, the first one closes at its next tick.
    QTRY_VERIFY_WITH_TIMEOUT(first->ended(), 5000);
}

TEST(CatalogWindow, HelpShowsTheProgramsOwnPagesAndAboutItsVersion) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    child<QToolButton>(form, "HelpBtn")->click();
    auto* help = form->findChild<srv::THelpForm*>(QStringLiteral("HelpForm"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->shownPage(), QStringLiteral("qrc:/help/catalog.html"));
    // Each named page must map to a non-empty URL among the program's own resources.
    for (const char* page : {"catalog", "editor", "network", "results"})
        EXPECT_FALSE(srv::THelpForm::pageUrl(QString::fromLatin1(page)).isEmpty()) << page;
    // A page the program does not carry is a clear message, not a blank window.
    form->dialogs().showHelp(QStringLiteral("nothing"));
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].kind, RecordingMessages::Entry::Error);
    help->close();

    QString version;
    // F1 in the question list opens the About box as a QDialog; its version label carries the
    // "9.9" the fixture passes in its options.
    f.onDialog<QDialog>(form, [&](QDialog* about) {
        version = child<QLabel>(about, "VersionLabel")->text();
        about->accept();
    });
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F1);
    EXPECT_EQ(version, QStringLiteral("Версия 9.9"));
}

TEST(CatalogWindow, ListingShowsTheSavedQuestionsWithTheirAnswers) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    const auto saved = f.saved(f.root + "01-arifmetika/");
    std::vector<srv::LogLine> lines;
    QString caption;
    QString printTitle;
    f.onDialog<srv::TLogForm>(form, [&](srv::TLogForm* log) {
        caption = log->windowTitle();
        lines = log->view().lines();
        // The preview hook is replaced so that printing only records the job's title instead of
        // showing a preview.
        log->preview = [&](const PrintJob& job) { printTitle = job.title; };
        child<QPushButton>(log, "PrintBtn")->click();
        log->accept();
    });
    // The single recorded question asks whether answers go into the listing; answering true makes
    // Answer lines appear.
    f.messages.answers = {true};
    child<QToolButton>(form, "ListBtn")->click();
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].text, cp("Включать в список ответы на вопросы?"));
    EXPECT_EQ(caption, QStringLiteral("Вопросы и ответы"));
    // The listing prints under its own title, not a pupil's protocol's.
    EXPECT_EQ(printTitle, QStringLiteral("Печать вопросов и ответов теста"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].style, srv::LogStyle::Question);
    EXPECT_TRUE(startsWith(lines[0].text, " 1. ")) << lines[0].text;
    // Every question and, below it, every one of its answers.
    int questions = 0;
    int answers = 0;
    for (const auto& l : lines) {
        if (l.style == srv::LogStyle::Answer) ++answers;
        // Question lines are counted when ". " sits at index 2, as in " 1. " or "12. "; other
        // lines in Question style may also match, hence the lower bound below.
        if (l.style == srv::LogStyle::Question && l.text.find(". ") == 2) ++questions;
    }
    int expectedAnswers = 0;
    // Every answer of every saved question must appear, so the expected total is the sum of the
    // questions' Count values.
    for (const TQuest& q : saved) expectedAnswers += q.Count;
    EXPECT_EQ(answers, expectedAnswers);
    EXPECT_GE(questions, static_cast<int>(saved.size()));
}

TEST(CatalogWindow, NetworkTestOpensTheSessionWindowInPlaceOfTheCatalog) {
    CatalogFixture f;
    const std::string exchange = f.dir().path() + "net/";
    std::filesystem::create_directories(exchange);
    // NetDir names the exchange folder, so the network test writes its files there.
    f.writeIni("[General]\r\nTestDir=" + f.root + "\r\nNetDir=" + exchange + "\r\n");
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    QString caption;
    bool catalogHidden = false;
    bool announced = false;
    f.onDialog<srv::TRunForm>(form, [&](srv::TRunForm* run) {
        caption = run->windowTitle();
        catalogHidden = !form->isVisible();
        // srvready.0 is looked for while the run window is open, when the run has announced itself
        // in the folder.
        announced = fileExists(exchange + "srvready.0");
        // Closing asks first; Yes ends the run.
        f.messages.answers = {true};
        run->reject();
    });
    // defaultAnswer covers any further questions beyond the queued answers.
    f.messages.defaultAnswer = true;
    child<QPushButton>(form, "NetTestBtn")->click();
    EXPECT_EQ(caption, QStringLiteral("Quizora Server: сессия 0"));
    EXPECT_TRUE(catalogHidden);
    EXPECT_TRUE(announced);
    EXPECT_TRUE(form->isVisible());
    // Once the run window has closed, the catalog is shown again and the console no longer has a
    // run open.
    EXPECT_FALSE(form->console().runOpen());
    // The run cleaned the exchange folder when it closed.
    EXPECT_FALSE(fileExists(exchange + "srvready.0"));
}

// The program's name appears once in a title, as the captions give it: no
// display name for the desktop to add to every window's title.
TEST(CatalogWindow, TitlesNameTheProgramOnce) {
    // nameServerProgram must leave the display name equal to the application name, so window
    // titles carry only the captions' own text.
    srv::nameServerProgram();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сессия 0"));
}

// "Сохранить новое время" says in the status line what it saved.
TEST(CatalogWindow, SavingTheTimeIsConfirmedInTheStatusLine) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    auto* status = child<QLabel>(form, "StatusLabel");
    EXPECT_TRUE(status->text().isEmpty());
    // Minutes and count are read from the panel before the click, so the expected status text uses
    // exactly the values that were saved.
    const int minutes = form->console().panel().minutes();
    const int count = form->console().panel().count();
    child<QToolButton>(form, "SaveTimeBtn")->click();
    EXPECT_EQ(status->text(),
              QStringLiteral("Сохранено: время %1 мин, вопросов %2.").arg(minutes).arg(count));
    EXPECT_TRUE(f.messages.entries.empty());
}

// With TCP exchange and no folder chosen, the run goes through a folder
// under the data folder, which the folder field shows.
TEST(CatalogWindow, TcpAloneNeedsNoExchangeFolder) {
    CatalogFixture f;
    // TCP exchange is on with no NetDir entry; the console still has to produce a non-empty
    // exchange folder.
    f.writeIni("[General]\r\nTestDir=" + f.root + "\r\nTCPIPConnect=1\r\nTCPPort=0\r\n");
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    const std::string folder = form->console().exchangeFolder();
    EXPECT_FALSE(folder.empty());
    EXPECT_EQ(child<QLineEdit>(form, "NetDirEdit")->text(), toQt(folder));
    bool announced = false;
    f.onDialog<srv::TRunForm>(form, [&](srv::TRunForm* run) {
        announced = fileExists(folder + "srvready.0");
        f.messages.answers = {true};
        run->reject();
    });
    f.messages.defaultAnswer = true;
    child<QPushButton>(form, "NetTestBtn")->click();
    EXPECT_TRUE(announced);
    // Passing through the run window must not raise any Error-kind message.
    for (const auto& e : f.messages.entries)
        EXPECT_NE(e.kind, RecordingMessages::Entry::Error) << e.text;
}

}  // namespace
}  // namespace quizora::testing
