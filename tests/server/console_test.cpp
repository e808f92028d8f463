// The server's main window driven as the teacher drives it, over a copy of
// the sample tests in a temporary program folder, with private locks and
// shared texts for the server copies.

#include "console/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "../temp_dir.h"
#include "cp1251.h"
#include "exchange_names.h"
#include "file_util.h"
#include "ini_file.h"
#include "line_mask.h"
#include "net/frame_client.h"
#include "quest.h"
#include "test_dir.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = RecordingMessages::Entry::Kind;

namespace {

// Copies a view into an owned std::string, so the results of the `_cp` literals can be compared
// with std::string values and handed to matchers such as HasSubstr.
std::string str(std::string_view v) {
    return std::string(v);
}

// The start of a question text, free of markup and XML escapes in the
// sample tests.
std::string head(const std::string& text) {
    // substr clamps the count, so a text shorter than 12 characters comes back whole. The prefix
    // serves as a search key in exported files, where the full text may be laid out differently.
    return text.substr(0, 12);
}

// Answers the question editor from a script; with none left it takes the
// question as shown.
class ScriptedEditor : public QuestionEditor {
public:
    // Every call records the question, then takes the next script step. An empty script accepts
    // the question unchanged. A null step means the user cancelled, so nullopt comes back. A set
    // step returns its edited copy. For example, the script {keep, nullptr, change} answers the
    // first three questions as kept, cancelled and changed, and accepts every later one as shown.
    std::optional<TQuest> edit(const TQuest& quest, const std::string&) override {
        shown.push_back(quest);
        if (script.empty()) return quest;
        auto answer = script.front();
        script.pop_front();
        return answer ? std::optional<TQuest>(answer(quest)) : std::nullopt;
    }
    // Consumed from the front, one step per edit call.
    std::deque<std::function<TQuest(const TQuest&)>> script;
    // Holds every question passed to edit, in order, including the cancelled ones. The import
    // tests use it to check whether the editor was ever opened.
    std::vector<TQuest> shown;
};

// Declining the dialog means no test is ever created through it.
struct NoNewTest : NewTestDialog {
    bool show(NewTestFields&) override { return false; }
};

// The multi-test window: runs the test's action while it is "shown", then
// hides through close() as the real window does.
class ScriptedWindows : public ConsoleWindows {
public:
    // The hook runs while the window counts as open. close() is called after it in every case,
    // even with no hook, so the console always sees the window dismissed.
    void showMultiTest(MultiTest& multiTest) override {
        ++multiTestShown;
        if (onMultiTest) onMultiTest(multiTest);
        multiTest.close();
    }
    // Lets tests check that configureMultiTest opens the window only while multi-test mode is on.
    int multiTestShown = 0;
    std::function<void(MultiTest&)> onMultiTest;
};

// Remembers what the catalog had open when each question was asked.
class WatchingMessages : public RecordingMessages {
public:
    // Records the watched value at the moment of asking, or -2 when no watch is set. It then
    // delegates, so the answer and the recorded entry behave as in the plain recorder.
    bool ask(const std::string& text) override {
        openWhenAsked.push_back(watch ? watch() : -2);
        return RecordingMessages::ask(text);
    }
    std::function<int()> watch;
    std::vector<int> openWhenAsked;
};

// One server copy: its boxes, dialogs and console, over shared folders.
struct Copy {
    // The console is the last member, so the messages, editor, dialogs, pacer and random source it
    // receives through the environment are already built when it is constructed.
    Copy(const ProgramFolders& folders, const std::string& runtime)
        : console(makeEnvironment(folders, runtime)) {}

    // Runs while the console member is initialized. Replacing startClock with a fixed string makes
    // whatever the console derives from its start time the same on every run.
    ConsoleEnvironment makeEnvironment(const ProgramFolders& folders, const std::string& runtime) {
        ConsoleEnvironment env(folders, runtime, messages, editor, newTest, windows, pacer, random);
        env.startClock = [] { return std::string("2026-12-16_10-45-00"); };
        return env;
    }

    WatchingMessages messages;
    ScriptedEditor editor;
    NoNewTest newTest;
    ScriptedWindows windows;
    VirtualPacer pacer;
    StdRandom random{11};
    // Must stay declared after the fakes above; members are initialized in declaration order.
    Console console;
};

class ConsoleTest : public ::testing::Test {
protected:
    // Each fixture gets its own copy of the sample tests under Tests/ and an empty prog/. TestDir
    // and NetDir are written before any copy starts, so start() reads them from the ini file.
    ConsoleTest() {
        std::filesystem::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests", root(),
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(program());
        m_folders = {program(), program(), program(), "", true};
        ini("TestDir", root());
        ini("NetDir", m_dir.path() + "net/");
    }

    // All folder paths end in a slash, so file names can be appended directly.
    std::string program() const { return m_dir.path() + "prog/"; }
    std::string root() const { return m_dir.path() + "Tests/"; }
    std::string runtime() const { return m_dir.path() + "run/"; }
    std::string testDir(const std::string& folder) const { return root() + folder + "/"; }
    // Each call reopens the ini file and writes one key of the General section. Tests call it
    // before startCopy to shape what the copy reads at start.
    void ini(const std::string& key, const std::string& value) {
        IniFile file(program() + "quizsrv.ini");
        ASSERT_TRUE(file.writeString("General", key, value));
    }
    // Reads the file afresh, so it shows what the console actually wrote to disk rather than its
    // in-memory settings.
    std::string iniValue(const std::string& key) const {
        return IniFile(program() + "quizsrv.ini").readString("General", key);
    }

    // defaultAnswer set to true answers any unscripted question with yes, such as the
    // crash-protocol offer. A failed start is reported but does not stop the test.
    std::unique_ptr<Copy> startCopy() {
        auto copy = std::make_unique<Copy>(m_folders, runtime());
        copy->messages.defaultAnswer = true;
        EXPECT_TRUE(copy->console.start());
        return copy;
    }

    // Loads the questions straight from the folder with silent messages, independent of the
    // console's catalog. A folder that fails to load yields an empty list.
    std::vector<std::string> questionTexts(const std::string& folder) {
        SilentMessages quiet;
        std::vector<std::string> out;
        for (const auto& q : loadQuestions(testDir(folder), quiet).value_or(std::vector<TQuest>{}))
            out.push_back(q.Text);
        return out;
    }
    // Opens every catalog entry whose text ends in "(folder)". The two assertions then catch both
    // the case where nothing matched and the case where a different test stayed open.
    void openFolder(Console& c, const std::string& folder) {
        const auto& tests = c.catalog().tests();
        for (std::size_t i = 0; i < tests.size(); ++i)
            if (endsWith(tests[i].text, "(" + folder + ")"))
                c.catalog().openTest(static_cast<int>(i));
        ASSERT_TRUE(c.catalog().openTest().has_value());
        ASSERT_EQ(c.catalog().openTest()->folder, folder);
    }
    // Returns the question texts in the order the catalog's list shows them, for comparison with
    // what questionTexts reads from disk.
    std::vector<std::string> listTexts(Console& c) {
        std::vector<std::string> out;
        for (const auto& row : c.catalog().questions().rows()) out.push_back(row.quest.Text);
        return out;
    }

    // Parent of prog/, Tests/, run/, net/ and the export targets. Each test gets a fresh one.
    TempDir m_dir;
    ProgramFolders m_folders;
};

// --- start-up

TEST_F(ConsoleTest, StartUpOpensTheMostRecentRootThenOffersTheCrashProtocol) {
    // A crash protocol for copy number 0, encoded with the cp1251 helpers, written before the copy
    // exists so start() finds it.
    m_dir.write("prog/__cur_test__.0", str("Арифметика (01-arifmetika)\r\n-----\r\n"_cp));
    Copy copy(m_folders, runtime());
    Console& c = copy.console;
    // Makes openWhenAsked record which catalog entry was open when each question came up.
    copy.messages.watch = [&c] { return c.catalog().openIndex(); };
    // Accepts the crash-protocol offer.
    copy.messages.answers = {true};

    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.instance(), 0);
    EXPECT_EQ(c.caption(), str("Сессия 0"_cp));
    EXPECT_EQ(c.startRole(), platform::Role::Sole);
    EXPECT_TRUE(c.exchangeControlsEnabled());
    EXPECT_EQ(c.catalog().rootDir(), root());
    ASSERT_TRUE(c.catalog().openTest().has_value());
    EXPECT_EQ(c.catalog().openTest()->folder, "01-arifmetika");
    // The selection panel was set up for the first test: 7 questions, 15 min.
    EXPECT_EQ(c.panel().total(), 7);
    EXPECT_EQ(c.panel().count(), 7);
    EXPECT_EQ(c.panel().minutes(), 15);
    EXPECT_TRUE(c.panel().startEnabled());
    EXPECT_FALSE(c.listening());

    // The offer came once the catalog was up, as a warning with Yes and No.
    ASSERT_EQ(copy.messages.entries.size(), 1u);
    EXPECT_EQ(copy.messages.entries[0].kind, Kind::Question);
    EXPECT_THAT(copy.messages.entries[0].text,
                HasSubstr(str("Обнаружен файл с протоколом последнего аварийного запуска"_cp)));
    // 0 means the first catalog entry was already open when the offer came, so the catalog loads
    // before the offer is made.
    EXPECT_THAT(copy.messages.openWhenAsked, ElementsAre(0));
    // Accepting appends the protocol to prog/alltests and removes the per-copy file.
    EXPECT_THAT(m_dir.read("prog/alltests"), HasSubstr(str("Арифметика (01-arifmetika)"_cp)));
    EXPECT_FALSE(m_dir.exists("prog/__cur_test__.0"));
}

TEST_F(ConsoleTest, OnlyTheFirstCopyOwnsTheExchangeAndTheListener) {
    ini("TCPIPConnect", "1");
    ini("TCPPort", "0");  // any free port
    // With TCPIPConnect on, the first copy opens the listener at start.
    auto first = startCopy();
    EXPECT_TRUE(first->console.listening());

    // A second copy: its own number and caption, the exchange is not its own,
    // and of the crash protocols it is offered only its own.
    m_dir.write("prog/__cur_test__.0", "A (a)\r\n---\r\n");
    // Protocols for both numbers exist. The second copy takes number 1, so only the file ending in
    // .1 is offered, and the .0 file is left in place.
    m_dir.write("prog/__cur_test__.1", "B (b)\r\n---\r\n");
    auto second = startCopy();
    Console& c = second->console;
    EXPECT_EQ(c.instance(), 1);
    EXPECT_EQ(c.caption(), str("Сессия 1"_cp));
    EXPECT_EQ(c.startRole(), platform::Role::Other);
    EXPECT_FALSE(c.exchangeControlsEnabled());
    EXPECT_FALSE(c.listening());
    ASSERT_EQ(second->messages.entries.size(), 1u);
    EXPECT_THAT(second->messages.entries[0].text, HasSubstr("B (b)"));
    EXPECT_TRUE(m_dir.exists("prog/__cur_test__.0"));

    // Its exchange controls do nothing.
    c.setTcpConnect(true);
    EXPECT_FALSE(c.listening());
    c.chooseExchangeFolder(m_dir.path() + "elsewhere");
    EXPECT_EQ(c.exchangeFolder(), m_dir.path() + "net/");
    EXPECT_EQ(first->console.startRole(), platform::Role::Sole);
    EXPECT_TRUE(first->console.exchangeControlsEnabled());

    // Closing: the first copy waits while the second runs.
    EXPECT_EQ(first->console.closeRequested(true),
              platform::ServerCopies::CloseDecision::HideAndWait);
    EXPECT_FALSE(first->console.closeTick());
    second->console.shutdown();
    EXPECT_TRUE(first->console.closeTick());
    first->console.shutdown();
    EXPECT_FALSE(first->console.listening());

    // Both numbers are free again.
    auto third = startCopy();
    EXPECT_EQ(third->console.instance(), 0);
}

TEST_F(ConsoleTest, ProgramEndsWhenTheCopiesCannotBeCoordinated) {
    // A plain file named run stands where the runtime folder belongs, so the copies cannot be
    // coordinated.
    m_dir.write("run", "a file where the folder should be");
    Copy copy(m_folders, runtime());
    // The failed start shows exactly one error box. The console stays unstarted and refuses a
    // network run.
    EXPECT_FALSE(copy.console.start());
    EXPECT_THAT(copy.messages.kinds(), ElementsAre(Kind::Error));
    EXPECT_FALSE(copy.console.started());
    EXPECT_FALSE(copy.console.startNetworkTest());
}

TEST_F(ConsoleTest, ListenerServesTheRunningTestsFromTheChosenExchangeFolder) {
    ini("TCPIPConnect", "1");
    ini("TCPPort", "0");
    auto copy = startCopy();
    Console& c = copy->console;
    ASSERT_TRUE(c.listening());
    // Real timing is needed here because the station talks to the listener over an actual socket.
    RealPacer pacer;
    // listenerPort() reports the port actually bound, since TCPPort 0 let the system choose it.
    net::FrameClient station("127.0.0.1", c.listenerPort(), pacer);

    // Stations are served from the folder chosen while the program runs.
    c.chooseExchangeFolder(m_dir.path() + "share");
    auto run = c.startNetworkTest();
    ASSERT_TRUE(run);
    EXPECT_FALSE(m_dir.exists("net/" + announcementName(0)));
    const auto list = station.request("LIST");
    ASSERT_TRUE(list.has_value());
    EXPECT_THAT(*list, HasSubstr(str("Арифметика"_cp)));
    // The file served over TCP must match byte for byte the one written into the chosen folder.
    const auto announcement = station.requestFile("FGET" + announcementName(0));
    ASSERT_TRUE(announcement.has_value());
    EXPECT_EQ(*announcement, m_dir.read("share/" + announcementName(0)));
    // The run is closed first, and only then reported to the console.
    ASSERT_TRUE(run->close());
    c.runClosed(*run);
}

TEST_F(ConsoleTest, TcpBoxAndPortFieldOpenTheListenerAndSaveTheSettings) {
    auto copy = startCopy();
    Console& c = copy->console;
    // The port field stays disabled until TCP exchange is switched on.
    EXPECT_FALSE(c.portFieldEnabled());
    // Set before enabling, so the listener binds to any free port.
    c.settings().tcpPortText = "0";
    c.setTcpConnect(true);
    EXPECT_TRUE(c.listening());
    EXPECT_TRUE(c.portFieldEnabled());
    EXPECT_EQ(iniValue("TCPIPConnect"), "1");

    // A non-numeric port keeps the old listener, shows an error box and sends focus back to the
    // field.
    const PortChange bad = c.commitPort("abc");
    EXPECT_EQ(bad.focus, PortChange::Focus::PortField);
    EXPECT_EQ(copy->messages.entries.back().kind, Kind::Error);
    EXPECT_TRUE(c.listening());

    c.setTcpConnect(false);
    EXPECT_FALSE(c.listening());
    EXPECT_EQ(iniValue("TCPIPConnect"), "0");
    // The field is disabled now: nothing changes.
    const std::size_t boxes = copy->messages.entries.size();
    // With TCP off the field is disabled, so the commit neither opens a listener nor shows a box;
    // the entry count stays the same.
    c.commitPort("4000");
    EXPECT_FALSE(c.listening());
    EXPECT_EQ(copy->messages.entries.size(), boxes);
}

TEST_F(ConsoleTest, ShutdownWritesTheSettings) {
    auto copy = startCopy();
    copy->console.chooseExchangeFolder(m_dir.path() + "share");
    copy->console.settings().stayOnTop = true;
    copy->console.shutdown();
    // Folders beside the program's are stored relative to it.
    EXPECT_EQ(iniValue("NetDir"), "../share/");
    EXPECT_EQ(iniValue("StayOnTop"), "1");
    EXPECT_EQ(iniValue("TestDir"), "../Tests/");
}

// --- catalog, selection panel and multi-test

TEST_F(ConsoleTest, MultiTestBoxWiresThePanelAndTheRunTitle) {
    auto copy = startCopy();
    Console& c = copy->console;
    EXPECT_EQ(c.runTitle(), str("Арифметика (01-arifmetika)"_cp));
    EXPECT_EQ(c.shortTitle(), str("Арифметика"_cp));

    // 7 + 6 + 8 + 6 questions in the root; everything taken.
    copy->windows.onMultiTest = [](MultiTest& m) { m.grid().setBox(GridBox::AllSelected); };
    c.setMultiTest(true);
    EXPECT_EQ(copy->windows.multiTestShown, 1);
    EXPECT_TRUE(c.multiTestOn());
    EXPECT_TRUE(c.multiTestButtonsShown());
    EXPECT_TRUE(c.panel().multiTest());
    EXPECT_FALSE(c.panel().countEnabled());
    EXPECT_EQ(c.panel().total(), 27);
    EXPECT_EQ(c.panel().count(), 27);
    EXPECT_EQ(c.runTitle(), str("Мультитест (Tests)"_cp));
    EXPECT_EQ(c.shortTitle(), str("Мультитест"_cp));
    // Turning multi-test on writes its settings file into the root of the tests.
    EXPECT_TRUE(m_dir.exists("Tests/multitest.tst"));

    // The pool for a run: one group per test, each with its marker.
    const RunQuestionList pool = c.buildQuestionPool(false);
    EXPECT_EQ(pool.sections.size(), 4u);
    // 27 question lines plus one marker line per group, one group for each of the 4 tests.
    EXPECT_EQ(pool.lines.size(), 27u + 4u);
    // The first group's marker carries 7, the question count of the first test.
    EXPECT_EQ(pool.lines.front(), "<?>7");

    // "Настроить выбор вопросов": one test only.
    copy->windows.onMultiTest = [](MultiTest& m) {
        SilentMessages quiet;
        m.grid().setBox(GridBox::AllZero);
        m.grid().setBox(GridBox::None);
        m.grid().commitCell(1, GridColumn::Count, "2", quiet);
    };
    c.configureMultiTest();
    EXPECT_EQ(copy->windows.multiTestShown, 2);
    EXPECT_EQ(c.panel().count(), 2);

    // Clearing the box reopens the test with its own values.
    c.setMultiTest(false);
    EXPECT_FALSE(c.panel().multiTest());
    EXPECT_TRUE(c.panel().countEnabled());
    EXPECT_EQ(c.panel().total(), 7);
    EXPECT_EQ(c.runTitle(), str("Арифметика (01-arifmetika)"_cp));
    // With multi-test off, configureMultiTest shows no window, so the counter stays at 2.
    c.configureMultiTest();
    EXPECT_EQ(copy->windows.multiTestShown, 2);
}

TEST_F(ConsoleTest, AddedAndDeletedQuestionsResetThePanel) {
    auto copy = startCopy();
    Console& c = copy->console;
    // This test asks 4 of its 6 questions, so count starts below total.
    openFolder(c, "02-geografiya");  // 6 questions, 4 asked
    EXPECT_EQ(c.panel().total(), 6);
    EXPECT_EQ(c.panel().count(), 4);

    // The one script step turns the question offered by the editor into a one-answer question, so
    // the add goes through.
    copy->editor.script = {[](const TQuest& q) {
        TQuest n = q;
        n.Text = "New";
        n.Count = 1;
        n.Answer[0] = "x";
        n.Right[0] = 1;
        return n;
    }};
    // After an add the panel count and the upper bound reset to the new total, 7, instead of
    // staying at the 4 that were asked before.
    c.catalog().addQuestion();
    EXPECT_EQ(c.panel().total(), 7);
    EXPECT_EQ(c.panel().count(), 7);
    EXPECT_EQ(c.panel().to(), 7);

    // Selects the first row, so deleteQuestions removes exactly one question and the total drops
    // back to 6.
    c.catalog().press(0, {});
    ASSERT_TRUE(c.catalog().deleteQuestions());
    EXPECT_EQ(c.panel().total(), 6);
    EXPECT_EQ(c.panel().count(), 6);
}

TEST_F(ConsoleTest, SaveTimeAndCountStoresTheTestOrTheMultiTest) {
    auto copy = startCopy();
    Console& c = copy->console;
    c.panel().setMinutes(25);
    c.panel().commitCount(3);
    // The status line says what was saved.
    EXPECT_EQ(c.saveTimeAndCount(), str("Сохранено: время 25 мин, вопросов 3."_cp));
    auto d = readDescription(testDir("01-arifmetika"));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->minutes, 25);
    EXPECT_EQ(d->questionsToAsk, 3);
    // Another test and back: the saved values, not the ones it was opened with.
    openFolder(c, "02-geografiya");
    openFolder(c, "01-arifmetika");
    EXPECT_EQ(c.panel().count(), 3);
    EXPECT_EQ(c.panel().minutes(), 25);

    c.setMultiTest(true);
    c.panel().setMinutes(40);
    // In multi-test mode the same command writes multitest.tst instead of the test's description.
    EXPECT_EQ(c.saveTimeAndCount(), str("Настройки мультитеста сохранены."_cp));
    EXPECT_THAT(splitLines(m_dir.read("Tests/multitest.tst")), ::testing::Contains("40"));
}

// --- network run

// With no exchange folder chosen a run needs TCP exchange; then the files
// go to a folder under the data folder, made when the run starts.
TEST_F(ConsoleTest, TcpAloneNeedsNoChosenExchangeFolder) {
    // Starts with no exchange folder and TCP off, so a run has nowhere to send its files.
    ini("NetDir", "");
    ini("TCPIPConnect", "0");
    auto copy = startCopy();
    Console& c = copy->console;
    EXPECT_EQ(c.exchangeFolder(), "");
    copy->messages.entries.clear();
    // The refusal is a single message naming both ways out.
    EXPECT_FALSE(c.startNetworkTest());
    ASSERT_EQ(copy->messages.entries.size(), 1u);
    EXPECT_EQ(copy->messages.entries[0].text,
              str("Не выбран каталог для обмена данными. Выберите его кнопкой у поля «Каталог "
                  "для обмена данными» или включите «Обмен по протоколам TCP/IP»."_cp));

    c.settings().tcpPortText = "0";
    c.setTcpConnect(true);
    const std::string folder = program() + "exchange/";
    // With TCP on and no folder chosen, the exchange folder falls back to exchange/ under the
    // program folder. The folder does not exist yet; starting the run creates it.
    EXPECT_EQ(c.exchangeFolder(), folder);
    EXPECT_FALSE(std::filesystem::exists(folder));
    auto run = c.startNetworkTest();
    ASSERT_TRUE(run);
    EXPECT_TRUE(std::filesystem::exists(folder + announcementName(run->values().session)));
    // The chosen folder is not written for it.
    EXPECT_EQ(iniValue("NetDir"), "");
    run->close();
    c.runClosed(*run);

    // A chosen folder wins.
    c.chooseExchangeFolder(m_dir.path() + "share");
    EXPECT_EQ(c.exchangeFolder(), m_dir.path() + "share/");
}

TEST_F(ConsoleTest, NetworkRunUsesTheSelectionAndTheHiddenSessionPanel) {
    auto copy = startCopy();
    Console& c = copy->console;
    // Consecutive mode from question 2 for 3 questions. The session panel is toggled open, then
    // set to session 7 with auto-increment.
    c.panel().setMode(SelectionMode::Consecutive);
    c.panel().commitFrom(2);
    c.panel().commitCount(3);
    c.sessionPanel().toggle();
    c.sessionPanel().setSessionNo(7);
    c.sessionPanel().setAutoIncrement(true);

    auto run = c.startNetworkTest();
    ASSERT_TRUE(run);
    // The caption follows the session number the run uses.
    EXPECT_EQ(c.caption(), str("Сессия 7"_cp));
    EXPECT_EQ(run->values().session, 7);
    EXPECT_EQ(run->values().title, str("Арифметика"_cp));
    EXPECT_EQ(run->values().questionCount, 3);
    EXPECT_EQ(run->values().minutes, 15);
    EXPECT_TRUE(m_dir.exists("net/" + announcementName(7)));
    // One run at a time.
    EXPECT_FALSE(c.startNetworkTest());

    // startTest receives the pool builder as a callback and writes the package named after the
    // session. The one section holds just the 3 selected lines.
    ASSERT_TRUE(run->startTest([&c] { return c.buildQuestionPool(false); }));
    EXPECT_TRUE(m_dir.exists("net/" + packageName(7)));
    ASSERT_EQ(run->values().sections.size(), 1u);
    EXPECT_EQ(run->values().sections[0].lines, 3);
    EXPECT_EQ(run->values().questionTexts.size(), 3u);

    // The session window changes the restrictions in force; they stay for
    // the next run without reaching the file.
    run->restrictions().limitLater = true;
    run->restrictions().forbidLater = true;
    run->restrictions().strict = true;
    ASSERT_TRUE(run->close());
    c.runClosed(*run);
    EXPECT_EQ(c.settings().maxLaterInForce, 0);
    EXPECT_TRUE(c.settings().strictInForce);
    EXPECT_EQ(c.settings().maxLaterStored, -1);

    auto next = c.startNetworkTest();
    ASSERT_TRUE(next);
    // Auto-increment moves the next run from session 7 to 8, and the restrictions in force carry
    // over to it.
    EXPECT_EQ(next->values().session, 8);
    EXPECT_EQ(next->restrictions().maxLater(), 0);
    EXPECT_TRUE(next->restrictions().strict);
    // Each session-window button stores only its own restriction.
    ASSERT_TRUE(c.saveRestriction(next->restrictions(), SavedRestriction::Strict));
    EXPECT_EQ(iniValue("Strict"), "1");
    EXPECT_EQ(iniValue("MaxLater"), "-1");
    EXPECT_EQ(c.settings().maxLaterStored, -1);
    next->restrictions().strict = false;
    // Saving the later limit writes MaxLater only. Strict stays 1 on disk even though it is now
    // false in memory. saveRestrictions then writes both.
    ASSERT_TRUE(c.saveRestriction(next->restrictions(), SavedRestriction::LaterLimit));
    EXPECT_EQ(iniValue("MaxLater"), "0");
    EXPECT_EQ(iniValue("Strict"), "1");
    ASSERT_TRUE(c.saveRestrictions(next->restrictions()));
    EXPECT_EQ(iniValue("MaxLater"), "0");
    EXPECT_EQ(iniValue("Strict"), "0");
    next->close();
    c.runClosed(*next);
}

TEST_F(ConsoleTest, MultiTestRunTakesTheMultiTestsNameAndRootFolder) {
    auto copy = startCopy();
    Console& c = copy->console;
    // One question per test gives a question count of 4.
    copy->windows.onMultiTest = [](MultiTest& m) { m.grid().setBox(GridBox::OnePerTest); };
    c.setMultiTest(true);
    auto run = c.startNetworkTest();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->values().title, str("Мультитест"_cp));
    EXPECT_EQ(run->values().questionCount, 4);
    ASSERT_TRUE(run->startTest([&c] { return c.buildQuestionPool(false); }));
    // Each station draws its one question per test from the whole test.
    EXPECT_EQ(run->values().sections.size(), 4u);
    // Every question of all four tests goes into the package, 27 in all, and the "<?>1" markers
    // tell each station to draw one from each group.
    EXPECT_EQ(run->values().questionTexts.size(), 27u);
    EXPECT_THAT(run->package(), ::testing::Contains("<?>1"));
    run->close();
    c.runClosed(*run);
}

TEST(MultiTestRunTitle, LastFolderOfTheRoot) {
    // The name is trimmed, and the last folder of the root is appended in parentheses, whether or
    // not the path ends in a slash and whether it is absolute or relative.
    EXPECT_EQ(multiTestRunTitle(" Итог ", "/home/t/Tests/"), "Итог (Tests)");
    EXPECT_EQ(multiTestRunTitle("M", "/a/b"), "M (b)");
    EXPECT_EQ(multiTestRunTitle("M", "rel/"), "M (rel)");
}

// --- exports

TEST_F(ConsoleTest, ExportFollowsTheExtensionAndTheSelection) {
    auto copy = startCopy();
    Console& c = copy->console;
    // Selection from 2, count 2: only questions 2 and 3 (indices 1 and 2) may appear in an export.
    c.panel().setMode(SelectionMode::Consecutive);
    c.panel().commitFrom(2);
    c.panel().commitCount(2);
    const std::vector<std::string> all = questionTexts("01-arifmetika");

    struct Case {
        std::string file;
        std::string mark;  // something only that format writes
    };
    // The format is chosen by the extension. Each case checks for a marker that only that format
    // writes.
    for (const Case& k : {Case{"out/q.txt", ".selected 2"}, Case{"out/q.xml", "<test title="},
                          Case{"out/q.dat", ".question"}}) {
        SCOPED_TRACE(k.file);
        copy->messages.entries.clear();
        ASSERT_TRUE(c.exportTest(m_dir.file(k.file)));
        const std::string text = m_dir.read(k.file);
        EXPECT_THAT(text, HasSubstr(k.mark));
        EXPECT_THAT(text, HasSubstr(str("Арифметика"_cp)));
        // Questions 2 and 3 only.
        EXPECT_THAT(text, HasSubstr(head(all[1])));
        EXPECT_THAT(text, HasSubstr(head(all[2])));
        EXPECT_THAT(text, Not(HasSubstr(head(all[0]))));
        EXPECT_THAT(text, Not(HasSubstr(head(all[3]))));
        EXPECT_THAT(copy->messages.kinds(), ElementsAre(Kind::Info));
    }
    copy->messages.entries.clear();
    // An unknown extension is refused with a single error box.
    EXPECT_FALSE(c.exportTest(m_dir.file("out/q.sql")));
    EXPECT_THAT(copy->messages.kinds(), ElementsAre(Kind::Error));
}

TEST_F(ConsoleTest, ExportSavesPendingOrderChangesFirst) {
    auto copy = startCopy();
    Console& c = copy->console;
    const std::vector<std::string> before = questionTexts("01-arifmetika");
    // Selecting the first row and moving it down swaps questions 1 and 2 without saving the
    // change.
    c.catalog().press(0, {});
    c.catalog().moveDown();
    ASSERT_TRUE(c.catalog().orderChanged());

    // The export first saves the pending order, so the disk file and the exported text both show
    // the swapped order and no change is left pending.
    ASSERT_TRUE(c.exportTest(m_dir.file("q.txt")));
    EXPECT_FALSE(c.catalog().orderChanged());
    const std::vector<std::string> after = questionTexts("01-arifmetika");
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    const std::string text = m_dir.read("q.txt");
    ASSERT_NE(text.find(head(before[0])), std::string::npos);
    EXPECT_LT(text.find(head(before[1])), text.find(head(before[0])));
}

TEST_F(ConsoleTest, WebExportAsksWithCancelAndCancelSavesNothing) {
    auto copy = startCopy();
    Console& c = copy->console;
    c.catalog().press(0, {});
    c.catalog().moveDown();
    const std::string questionsBefore = m_dir.read("Tests/01-arifmetika/test.tst");

    // A pending order change makes the web export ask Yes/No/Cancel. Cancel writes no page or
    // files folder, leaves the questions file as it was and keeps the change pending.
    copy->messages.choices = {Reply::Cancel};
    EXPECT_FALSE(c.exportWebPage(m_dir.file("page.htm")));
    EXPECT_THAT(copy->messages.kinds(), ElementsAre(Kind::QuestionWithCancel));
    EXPECT_FALSE(m_dir.exists("page.htm"));
    EXPECT_FALSE(m_dir.exists("page_files"));
    EXPECT_EQ(m_dir.read("Tests/01-arifmetika/test.tst"), questionsBefore);
    EXPECT_TRUE(c.catalog().orderChanged());

    copy->messages.entries.clear();
    // With No the export goes on. The upper-case .HTML extension is accepted, and the files folder
    // gets the script and the question's picture.
    copy->messages.choices = {Reply::No};
    ASSERT_TRUE(c.exportWebPage(m_dir.file("page.HTML")));
    EXPECT_THAT(copy->messages.kinds(), ElementsAre(Kind::QuestionWithCancel, Kind::Info));
    EXPECT_THAT(m_dir.read("page.HTML"), HasSubstr("name=\"showans\" value=\"0\""));
    EXPECT_TRUE(m_dir.exists("page_files/quizora.js"));
    // The picture of question 1 went with it.
    EXPECT_TRUE(m_dir.exists("page_files/kletki.bmp"));
}

TEST_F(ConsoleTest, WebExportToAnotherExtensionWarnsAndWritesText) {
    auto copy = startCopy();
    Console& c = copy->console;
    // A non-page extension brings a warning first, and then the test is written in the text
    // format, which the .question marker shows.
    ASSERT_TRUE(c.exportWebPage(m_dir.file("page.txt")));
    EXPECT_THAT(copy->messages.kinds(), ElementsAre(Kind::Warning, Kind::Info));
    EXPECT_THAT(copy->messages.entries[0].text,
                HasSubstr(str("Текущий тест будет экспортирован в текстовом формате."_cp)));
    EXPECT_THAT(m_dir.read("page.txt"), HasSubstr(".question"));
}

TEST_F(ConsoleTest, ExportWithoutQuestionFileSaysSo) {
    // A folder with a description but no questions file, so the export has nothing to read.
    m_dir.write("Tests/00-empty/test.dsc", "Пустой\r\n10\r\n");
    auto copy = startCopy();
    Console& c = copy->console;
    openFolder(c, "00-empty");
    EXPECT_FALSE(c.exportTest(m_dir.file("e.txt")));
    EXPECT_THAT(copy->messages.kinds(), ElementsAre(Kind::Error));
    EXPECT_FALSE(m_dir.exists("e.txt"));
}

// --- import

TEST_F(ConsoleTest, ImportAddsConfirmedQuestionsToTheOpenTest) {
    auto copy = startCopy();
    Console& c = copy->console;
    // Exports all 7 arithmetic questions as the import source.
    ASSERT_TRUE(c.exportTest(m_dir.file("arith.txt")));
    const std::vector<std::string> exported = questionTexts("01-arifmetika");

    openFolder(c, "04-informatika");  // 6 questions
    const std::vector<std::string> own = questionTexts("04-informatika");
    c.catalog().press(0, {});
    // The swap of the first two questions is still unsaved when the import starts; the import must
    // save it too.
    c.catalog().moveDown();  // a pending order change must survive
    copy->messages.entries.clear();
    // Confirms adding the imported questions to the current test.
    copy->messages.answers = {true};
    // The editor drops the second question and changes the third.
    copy->editor.script = {[](const TQuest& q) { return q; }, nullptr,
                           [](const TQuest& q) {
                               TQuest e = q;
                               e.Text = "Changed";
                               return e;
                           }};

    int chooserCalls = 0;
    const ImportResult r = c.importQuestions([&] {
        ++chooserCalls;
        return std::optional<std::string>(m_dir.file("arith.txt"));
    });
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.added, 6);
    EXPECT_EQ(r.cancelled, 1);
    ASSERT_EQ(copy->messages.entries.size(), 1u);
    EXPECT_EQ(copy->messages.entries[0].text,
              str("Новые вопросы будут добавлены к текущему тесту 'Информатика'."_cp));

    // Expected result: the own questions with the first two swapped, then the imported ones
    // without the cancelled second one.
    std::vector<std::string> expected = own;
    std::swap(expected[0], expected[1]);
    expected.push_back(exported[0]);
    expected.push_back("Changed");
    for (std::size_t i = 3; i < exported.size(); ++i) expected.push_back(exported[i]);
    EXPECT_EQ(questionTexts("04-informatika"), expected);
    EXPECT_EQ(listTexts(c), expected);
    EXPECT_FALSE(c.catalog().orderChanged());
    // The last one selected, the counters refreshed.
    EXPECT_THAT(c.catalog().selection().sorted(), ElementsAre(11));
    EXPECT_EQ(c.catalog().selection().focus(), 11);
    EXPECT_EQ(c.panel().total(), 12);
    EXPECT_EQ(c.panel().count(), 12);
}

TEST_F(ConsoleTest, ImportStopsAtNoAndAtACancelledFileChoice) {
    auto copy = startCopy();
    Console& c = copy->console;
    const std::string before = m_dir.read("Tests/01-arifmetika/test.tst");
    int chooserCalls = 0;
    auto chooser = [&]() -> std::optional<std::string> {
        ++chooserCalls;
        return std::nullopt;
    };
    // No at the confirmation stops before the file chooser.
    copy->messages.answers = {false};
    EXPECT_EQ(c.importQuestions(chooser).added, 0);
    EXPECT_EQ(chooserCalls, 0);
    copy->messages.answers = {true};
    // Yes followed by a cancelled file choice adds nothing and never opens the editor, and the
    // questions file stays untouched.
    EXPECT_EQ(c.importQuestions(chooser).added, 0);
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(m_dir.read("Tests/01-arifmetika/test.tst"), before);
    EXPECT_TRUE(copy->editor.shown.empty());
}

// --- batch export and variants

class ScriptedBatchWindow : public BatchWindow {
public:
    // Accepts every offer as an .htm page under the suggested name, or "t" when none is suggested.
    // Each offer is recorded.
    BatchAnswer offer(const BatchOffer& offer) override {
        offers.push_back(offer);
        return {BatchAnswer::Ok,
                offer.suggestedName.empty() ? "t" : offer.suggestedName,
                PageExtension::Htm,
                {}};
    }
    std::vector<BatchOffer> offers;
};

TEST_F(ConsoleTest, BatchExportSelectsEachTestInTheCatalog) {
    auto copy = startCopy();
    Console& c = copy->console;
    ScriptedBatchWindow window;
    std::filesystem::create_directory(m_dir.file("pages"));
    // One page per catalog test; the result is the count of pages written.
    EXPECT_EQ(c.batchExport(window, m_dir.file("pages")), 4);
    ASSERT_EQ(window.offers.size(), 4u);
    // The catalog followed the export to the last test.
    EXPECT_EQ(c.catalog().openIndex(), 3);
    EXPECT_THAT(copy->messages.kinds(), ElementsAre(Kind::Info));
    // 02-geografiya asks 4 of its 6 questions: its page holds 4.
    const auto geo = std::find_if(window.offers.begin(), window.offers.end(), [](const auto& o) {
        return endsWith(o.entry, "(02-geografiya)");
    });
    ASSERT_NE(geo, window.offers.end());
    const std::string page = m_dir.read("pages/" + geo->suggestedName + ".htm");
    EXPECT_THAT(page, HasSubstr("name=\"code\" value=\""));
    // 19 is the length of the searched prefix `name="code" value="`, so start points at the first
    // character of the value.
    const auto start = page.find("name=\"code\" value=\"") + 19;
    // The value is as long as the number of questions the page holds, 4 for this test.
    EXPECT_EQ(page.find('"', start) - start, 4u);
}

TEST_F(ConsoleTest, VariantsOfTheMultiTest) {
    auto copy = startCopy();
    Console& c = copy->console;
    // Outside multi-test mode there are no pools to build variants from.
    EXPECT_TRUE(c.variantsSetup().pools.empty());
    copy->windows.onMultiTest = [](MultiTest& m) { m.grid().setBox(GridBox::OnePerTest); };
    c.setMultiTest(true);
    const VariantsSetup setup = c.variantsSetup();
    ASSERT_EQ(setup.pools.size(), 4u);
    // The reported 6 equals the smallest of the four test sizes (7, 6, 8, 6).
    EXPECT_EQ(setup.allDifferent, 6);
    EXPECT_EQ(setup.infoLine, str("Можно построить 6 вариантов, где все задания разные."_cp));
    EXPECT_EQ(setup.title, str("Мультитест"_cp));

    VariantsRequest request;
    request.pools = setup.pools;
    request.variants = 2;
    request.name = setup.title;
    request.folder = m_dir.file("var/");
    std::filesystem::create_directory(request.folder);
    // With a style-sheet path set, pages link to it instead of copying the style sheet beside each
    // variant.
    c.webExportPaths().styleSheet = "/css";
    // Answers the question asked before writing the variants.
    copy->messages.choices = {Reply::Yes};
    EXPECT_EQ(c.generateVariants(request), 2);
    EXPECT_THAT(m_dir.read("var/var2.htm"), HasSubstr("/css/quizora.css"));
    EXPECT_FALSE(m_dir.exists("var/var1_files/quizora.css"));

    // With Cancel no variant is written and the target folder stays empty.
    copy->messages.choices = {Reply::Cancel};
    request.folder = m_dir.file("none/");
    std::filesystem::create_directory(request.folder);
    EXPECT_EQ(c.generateVariants(request), 0);
    EXPECT_TRUE(std::filesystem::is_empty(request.folder));
}

}  // namespace
