#pragma once
// The server's main window (the test catalog) without its drawing. Here the
// catalog, the question selection panel, the multi-test and the network run
// meet, together with the start-up of the program, the exchange controls
// and the exports and imports of the open test. The window binds each
// control to a call or a readable value of this class or of the engine
// classes it hands out, and forwards clicks and keys; it holds no rules.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "active_tests.h"
#include "banks/bank_export.h"
#include "catalog/catalog.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_port.h"
#include "log_sink.h"
#include "messages.h"
#include "pacer.h"
#include "platform/server_copies.h"
#include "random_source.h"
#include "selection/multi_test.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "settings/error_log.h"
#include "settings/server_settings.h"
#include "transfer/batch_export.h"
#include "transfer/text_import.h"
#include "transfer/web_export.h"

namespace quizora::srv {

// The exchange folder of TCP-only work, under the data folder.
inline constexpr std::string_view kDefaultExchangeFolder = "exchange/";

// The modal windows the main window opens on its own account.
class ConsoleWindows {
public:
    virtual ~ConsoleWindows() = default;
    // "Настройка мультитеста", bound to the multi-test; returns once the
    // window is hidden, which it does through MultiTest::close().
    virtual void showMultiTest(MultiTest& /*multiTest*/) {}
};

// The batch export window: shows an offer, waits for a button. The console
// selects each test in the catalog itself.
class BatchWindow {
public:
    virtual ~BatchWindow() = default;
    // The HTML export settings, shown once after the first test is selected.
    virtual void editPaths(WebExportPaths& /*paths*/) {}
    virtual BatchAnswer offer(const BatchOffer& offer) = 0;
};

// What the console works with. References must outlive the console.
struct ConsoleEnvironment {
    ConsoleEnvironment(ProgramFolders f, std::string runtime, Messages& m, QuestionEditor& e,
                       NewTestDialog& d, ConsoleWindows& w, Pacer& p, RandomSource& r)
        : folders(std::move(f)),
          runtimeDir(std::move(runtime)),
          messages(m),
          editor(e),
          newTestDialog(d),
          windows(w),
          pacer(p),
          random(r) {}

    ProgramFolders folders;
    // Locks and shared texts of the server copies of this computer.
    std::string runtimeDir;
    Messages& messages;
    QuestionEditor& editor;
    NewTestDialog& newTestDialog;
    ConsoleWindows& windows;
    Pacer& pacer;
    RandomSource& random;
    // The TCP exchange log window; may be null.
    LogSink* tcpLog = nullptr;
    ListenerOptions listenerOptions;
    // Start stamps of runs; tests fix them.
    std::function<std::string()> startClock;
};

// "name (folder)": the run title of a multi-test, with the last folder name
// of the tests root in the brackets.
std::string multiTestRunTitle(std::string_view name, std::string_view testsRoot);

// The variants window when it opens.
struct VariantsSetup {
    std::vector<MultiTestPool> pools;
    int allDifferent = 0;  // the number field starts with it
    std::string infoLine;  // "Можно построить ..."
    std::string title;     // "Название теста": the multi-test's name
};

class Console : private CatalogEvents {
public:
    explicit Console(ConsoleEnvironment env);
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // --- start-up and closing

    // The program starts: takes the instance number, reads the settings
    // (which selects the most recent root and opens its first test), joins
    // the copy list and the running-test table, opens the TCP listener when
    // this is the sole or first copy and TCP exchange is on, and offers the
    // crash protocols of interrupted runs. False, after its box, when the
    // program is to end without a window.
    bool start();
    bool started() const { return m_started; }
    int instance() const { return m_instanceNumber; }
    // The role at start-up; decides who owns the exchange settings.
    platform::Role startRole() const { return m_startRole; }
    // "Сессия " + the session number (the instance's, or the one of the
    // last run started from the hidden panel).
    std::string caption() const;

    // The program is asked to close (the window's close box). A first copy
    // with others running hides and calls closeTick() every second.
    platform::ServerCopies::CloseDecision closeRequested(bool windowVisible);
    // True once a waiting first copy may close for real.
    bool closeTick();
    // Closes for real: the listener, the copy list and the running-test
    // table are left, a pending order change is saved, the settings written.
    void shutdown();

    // --- the engines the window binds to

    ServerSettings& settings() { return m_settings; }
    Catalog& catalog() { return m_catalog; }
    SelectionPanel& panel() { return m_panel; }
    MultiTest& multiTest() { return m_multiTest; }
    SessionPanel& sessionPanel() { return m_sessionPanel; }
    WebExportPaths& webExportPaths() { return m_webPaths; }
    ErrorLog& errorLog() { return m_errorLog; }
    const std::string& resultsDatabase() const { return m_databasePath; }

    // --- multi-test

    // The "Мультитест" box.
    void setMultiTest(bool ticked);
    bool multiTestOn() const { return m_catalog.multiTest(); }
    // "Настроить выбор вопросов" and "Генератор вариантов (HTML)" are shown
    // and enabled only with the box ticked.
    bool multiTestButtonsShown() const { return multiTestOn(); }
    // "Настроить выбор вопросов".
    void configureMultiTest();

    // --- the selection panel

    // "Сохранить новое время": the open test's time and count, or the
    // multi-test's settings. The note for the status line saying what was
    // saved; empty when nothing was (the box has said why).
    std::string saveTimeAndCount();

    // --- exchange controls (TCP box, port field, exchange folder)

    // Enabled only in the sole or first copy.
    bool exchangeControlsEnabled() const;
    // The chosen folder; with TCP exchange on and none chosen, a folder
    // under the data folder (made when a run starts), since the stations
    // then reach the files through the server alone.
    std::string exchangeFolder() const;
    // A folder chosen with the folder dialog; used from then on.
    void chooseExchangeFolder(const std::string& folder);
    // "Обмен по протоколам TCP/IP" clicked.
    void setTcpConnect(bool on, bool windowVisible = true);
    // The port field: enabled only while TCP exchange is on.
    bool portFieldEnabled() const;
    // Enter in the port field.
    PortChange commitPort(std::string_view text);
    bool listening() const;
    // The port the listener uses (or will use).
    int listenerPort() const;

    // --- network run

    // The run's title line: the open test's catalog entry, or the
    // multi-test's name with the root's folder.
    std::string runTitle() const;
    // The test title, or the multi-test's name, trimmed.
    std::string shortTitle() const;
    // The questions a run or an export gets with the current selection.
    RunQuestionList buildQuestionPool(bool drawNow);
    // "Сетевое тестирование": the run, for the session window to show
    // modally; nothing, after its box, when none can start.
    std::unique_ptr<RunSession> startNetworkTest();
    bool runOpen() const { return m_runOpen; }
    // The session window closed: the restrictions chosen stay in force for
    // the next run.
    void runClosed(RunSession& run);
    // "Сохранить ограничения": the values in force become the stored ones
    // and the settings are written.
    bool saveRestrictions(const Restrictions& restrictions);
    // One button's share: only the restriction it stands next to.
    bool saveRestriction(const Restrictions& restrictions, SavedRestriction which);

    // --- exports and imports of the open test

    // "Экспорт теста в виде текстового файла или XML" (and any file name:
    // the format follows its extension). Saves unsaved changes first.
    bool exportTest(const std::string& file);
    // The same questions to another system's question bank (Moodle XML or
    // an IMS QTI 2.1 package); "exportTest" comes here for ".zip" and
    // ".moodle.xml" names.
    bool exportBank(const std::string& file, BankExportFormat format);
    // "Экспорт теста в виде веб-страницы": a name without ".htm" or ".html"
    // is warned about and exported by its extension.
    bool exportWebPage(const std::string& file);
    // "Импорт вопросов из текстового файла": asks, then `chooseFile` (the
    // open dialog; nothing when cancelled). The file is our text format or
    // a Moodle XML, GIFT, Aiken or QTI bank (banks/bank_import.h, by
    // extension and content); every question is confirmed in
    // the question editor, joins the list and is saved. The last one added
    // ends up selected and the counters are refreshed.
    ImportResult importQuestions(const std::function<std::optional<std::string>()>& chooseFile);

    // Ctrl+Alt+Shift+E: every test of the root, each selected as a click
    // would. Returns the number of pages saved.
    int batchExport(BatchWindow& window, const std::string& outputFolder);
    // "Генератор вариантов (HTML)".
    VariantsSetup variantsSetup();
    // "Построить": the pages with the HTML export settings.
    int generateVariants(VariantsRequest request);

private:
    // The catalog's events.
    void setUpForTest(int total, int questionsToAsk, int minutes) override;
    void resetToAllQuestions(int total) override;
    void refreshMultiTest() override;
    void multiTestOn(const std::string& root) override;
    void multiTestOff() override;

    void openListener();
    void publishExchangeFolder();
    bool mayChangeExchange() const;
    // The open test's directory when it has its question file; otherwise
    // the message and nothing.
    std::optional<std::string> questionFileDir();
    bool exportLines(const std::string& file, std::optional<bool> showWrong);

    ConsoleEnvironment m_env;
    std::string m_databasePath;
    ErrorLog m_errorLog;
    ServerSettings m_settings;
    SelectionPanel m_panel;
    MultiTest m_multiTest;
    Catalog m_catalog;
    WebExportPaths m_webPaths;

    bool m_started = false;
    bool m_shutDown = false;
    int m_instanceNumber = 0;
    int m_captionSession = 0;
    platform::Role m_startRole = platform::Role::Undecided;
    std::optional<platform::InstanceNumber> m_instance;
    std::unique_ptr<platform::ServerCopies> m_copies;
    std::unique_ptr<RunningTestTable> m_table;
    SessionPanel m_sessionPanel{0};
    std::unique_ptr<RunEnvironment> m_runEnv;
    bool m_runOpen = false;

    // Read by the listener's threads.
    mutable std::mutex m_exchangeMutex;
    std::string m_exchangeSnapshot;
    // Last, so that it goes first: its threads use the members above.
    std::unique_ptr<TcpListener> m_listener;
};

}  // namespace quizora::srv
