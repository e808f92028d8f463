/*
 * Drives the station program through its stages (not started, registration, test, ended), turning
 * each window call into work on the registration engine, the test run, the media loader and the
 * journal, and telling the windows what to redraw. Most window calls check busy() first, and work
 * that may wait for the server holds a BusyScope, so a call arriving from the window loop during
 * such a wait is ignored. Afterwards settle() ends the program if a quit came in during the wait.
 * QuitPacer sits between the flow and the program's pacer, so quit() cuts every later pause short.
 * Control runs from start() through openRegistration() and offerToContinue(), into beginTest()
 * from a registration or a continued journal, and afterRun() sends each test outcome back to
 * registration or to the end.
 */
#include "flow/station_flow.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "cp1251.h"
#include "journal/run_check.h"
#include "startup/station_startup.h"

namespace quizora::cln {

// The flow's waits: the program's own, ended early once the program is to
// end.
class StationFlow::QuitPacer : public Pacer {
public:
    explicit QuitPacer(Pacer& inner) : m_inner(inner) {}
    Millis now() override { return m_inner.now(); }
    // Once quit() was called or the inner pacer is closing, a pause returns at once instead of
    // waiting.
    void pause(Millis d) override {
        if (!closing()) m_inner.pause(d);
    }
    bool closing() override { return m_quit || m_inner.closing(); }
    void quit() { m_quit = true; }

private:
    Pacer& m_inner;
    std::atomic<bool> m_quit{false};
};

// Lets the test run show its modal end window without knowing StationWindows.
class StationFlow::EndWindowCall : public EndWindow {
public:
    explicit EndWindowCall(StationWindows& windows) : m_windows(windows) {}
    void show(const EndWindowModel& model) override { m_windows.showEndWindow(model); }

private:
    StationWindows& m_windows;
};

// Lets the test run show and hide the transfer notice through StationWindows.
class StationFlow::NoticeCall : public TransferNotice {
public:
    explicit NoticeCall(StationWindows& windows) : m_windows(windows) {}
    void show() override { m_windows.showTransferNotice(); }
    void hide() override { m_windows.hideTransferNotice(); }

private:
    StationWindows& m_windows;
};

// A counter rather than a flag, so scopes may nest and busy() stays true until the outermost one
// ends.
struct StationFlow::BusyScope {
    explicit BusyScope(StationFlow& f) : flow(f) { ++flow.m_busy; }
    ~BusyScope() { --flow.m_busy; }
    StationFlow& flow;
};

// The lambdas hold `startup` and `windows` by reference, so both must outlive every use of the
// returned StationStart. The warning is read after the claim, so it reflects that claim's result.
StationStart stationStart(StationStartup& startup, StationWindows& windows) {
    StationStart s;
    s.claimSingleCopy = [&startup, &windows](std::string& warning) {
        const bool only = startup.claimSingleCopy([&windows] { windows.bringForward(); });
        warning = startup.warning();
        return only;
    };
    s.prefix = [&startup] { return startup.prefix(); };
    s.readSettings = [&startup] { return startup.readSettings(); };
    s.journalFolder = startup.journalFolder();
    return s;
}

// The flow's pacer wraps the services' one, so the flow's quit() and the program's own closing
// both end its waits.
StationFlow::StationFlow(StationStart start, FlowServices services, StationWindows& windows)
    : m_start(std::move(start)),
      m_pacer(std::make_unique<QuitPacer>(services.pacer)),
      m_messages(services.messages),
      m_random(services.random),
      m_log(services.log),
      m_windows(windows),
      m_endWindow(std::make_unique<EndWindowCall>(windows)),
      m_notice(std::make_unique<NoticeCall>(windows)) {}

StationFlow::~StationFlow() {
    m_pacer->quit();
    // The loader's threads first, then what they read.
    m_loader.reset();
    // The run holds pointers to the journal and the exchange, so it goes before them.
    m_test.reset();
    m_journal.reset();
    m_exchange.reset();
    m_registration.reset();
}

bool StationFlow::start() {
    // start() runs once; a second call does nothing and reports false.
    if (m_stage != FlowStage::NotStarted) return false;
    if (m_start.claimSingleCopy) {
        std::string warning;
        if (!m_start.claimSingleCopy(warning)) {
            if (!warning.empty()) m_messages.warning(warning);
            endProgram();
            return false;
        }
    }
    if (!openRegistration()) return false;
    offerToContinue();
    // offerToContinue may have gone on to a test, which can itself end the program at once; only
    // the Ended stage makes start report false.
    return m_stage != FlowStage::Ended;
}

void StationFlow::offerToContinue() {
    const std::string& folder = m_start.journalFolder;
    // No journal folder: journals are off and nothing is offered.
    if (folder.empty()) return;
    // Expired journals are removed before listing, so they are never offered.
    removeOldJournals(folder, std::chrono::system_clock::now());
    const StationSettings settings = m_registration->settings();
    const std::string server = journalServerOf(settings);
    // A damaged journal, or one of another server's run, stays for the
    // teacher until it is old.
    std::vector<Journal> journals;
    for (const auto& file : listJournals(folder)) {
        JournalRead read = readJournalFile(file.path);
        if (read.journal && read.journal->server == server)
            journals.push_back(std::move(*read.journal));
    }
    // The newest first; of a run's two slots the later save.
    std::stable_sort(journals.begin(), journals.end(), [](const Journal& a, const Journal& b) {
        // Example: saves at 500 and 480 put 500 first; two saved at 500 with sequences 7 and 8 put
        // 8 first; ties in both keep the listing's order, newest file first, as the sort is
        // stable.
        return a.savedAt != b.savedAt ? a.savedAt > b.savedAt : a.sequence > b.sequence;
    });
    for (const Journal& journal : journals) {
        bool on = false;
        {
            BusyScope scope(*this);
            // The server check is a wait, so window calls during it are ignored.
            on = runStillOn(settings, journal.setup.session, journal.setup.code, *m_pacer, m_log);
        }
        // A quit during that wait stops the offer before any question is asked.
        if (m_pacer->closing()) return;
        // A journal whose run is over is passed by and left in its folder.
        if (!on) continue;
        const std::string question = std::string("Тест «"_cp) + journal.setup.title +
                                     std::string("» ("_cp) + journal.setup.surname +
                                     std::string(
                                         ") не был закончен.\r\nПродолжить тест с того "
                                         "места, где он прервался?"_cp);
        // Only the first journal whose run is still on is offered; once it is answered, older ones
        // are not asked about.
        if (!m_messages.ask(question)) {
            // Asked once: the journal stays for the teacher, set aside.
            setJournalAside(folder, journal.prefix, journal.setup.session);
            return;
        }
        // continueRun comes first because beginTest takes the exchange and the setup out of the
        // registration.
        m_registration->continueRun(journal.setup, journal.prefix);
        // The pointer is into the local vector, which lives until beginTest returns.
        beginTest(&journal);
        return;
    }
}

bool StationFlow::openRegistration() {
    // Without a reader the default settings are used; settings are read afresh at start and on
    // every return to registration.
    StationSettings settings = m_start.readSettings ? m_start.readSettings() : StationSettings{};
    // The log window, once shown, keeps full screen off for the whole run.
    if (m_fullScreenOff) settings.fullScreen = false;
    m_registration = std::make_unique<Registration>(
        std::move(settings),
        StationServices{*m_pacer, m_messages, m_random, m_start.prefix, m_log});
    // The stage is set before open(), so an endProgram() from a failed open moves it from
    // Registration to Ended.
    m_stage = FlowStage::Registration;
    if (!m_registration->open()) {
        endProgram();
        return false;
    }
    m_registration->onChanged = [this] {
        // Changes reported outside the registration stage are not drawn.
        if (m_stage == FlowStage::Registration) m_windows.refreshRegistration();
    };
    // The first list refresh from tick() comes one period after the window opens.
    m_nextList = m_pacer->now() + kTestListPeriod;
    m_windows.showRegistration(*m_registration);
    return true;
}

void StationFlow::tick() {
    // A tick during a wait, or with no registration or test on screen, does nothing.
    if (busy() || (m_stage != FlowStage::Registration && m_stage != FlowStage::Test)) return;
    {
        BusyScope scope(*this);
        tickNow(m_pacer->now());
    }
    settle();
}

void StationFlow::tickNow(Millis now) {
    if (m_stage == FlowStage::Registration) {
        if (now >= m_nextList) {
            // The next refresh counts from now, so refreshes missed while the window was blocked
            // are not made up.
            m_nextList = now + kTestListPeriod;
            if (m_registration->listRunning()) {
                m_registration->refreshList();
                m_windows.refreshRegistration();
            }
        }
    } else {
        m_loader->deliver();
        // Seconds lost to a box are made up; a send restarts the clock.
        while (m_stage == FlowStage::Test && m_test->running() && now >= m_nextClock) {
            m_nextClock += kTestClockPeriod;
            runClock();
        }
    }
}

void StationFlow::refreshList() {
    if (busy() || m_stage != FlowStage::Registration) return;
    m_registration->refreshList();
    m_windows.refreshRegistration();
}

void StationFlow::clockTick() {
    // Unlike tick(), this leaves m_nextClock as it is.
    if (busy() || m_stage != FlowStage::Test) return;
    {
        BusyScope scope(*this);
        runClock();
    }
    settle();
}

void StationFlow::runClock() {
    // Counted before the tick, so afterRun can tell whether the clock put a new question on
    // screen.
    const int shown = m_test->shownCount();
    // Time the teacher added shows in this very second.
    applyExtraTime(*m_test, *m_exchange);
    afterRun(m_test->tick(), shown);
}

void StationFlow::attachExtras() {
    m_info = std::make_unique<StationInfoWriter>(*m_exchange);
    m_exchange->setAfterRecords([this] {
        // Both pointers are checked, as the exchange outlives the run it was set up for.
        if (m_test && m_info) m_info->afterRecords(*m_test);
    });
}

void StationFlow::selectTest(int index) {
    if (busy() || m_stage != FlowStage::Registration) return;
    m_registration->tests().select(index);
    m_windows.refreshRegistration();
}

RegisterResult StationFlow::registerPupil(std::string_view surname) {
    if (busy() || m_stage != FlowStage::Registration) return RegisterResult::Failed;
    RegisterResult result;
    {
        BusyScope scope(*this);
        result = m_registration->registerPupil(surname);
    }
    // A quit during the registration's waits turns any result into ProgramEnds, unless the program
    // has already ended.
    if (m_pacer->closing() && m_stage != FlowStage::Ended) result = RegisterResult::ProgramEnds;
    switch (result) {
        case RegisterResult::Registered:
            beginTest();
            break;
        case RegisterResult::Failed:
            m_windows.refreshRegistration();
            break;
        case RegisterResult::ProgramEnds:
            endProgram();
            break;
    }
    settle();
    return result;
}

void StationFlow::closeRegistration() {
    if (m_stage != FlowStage::Registration) return;
    // The pupil may refuse, and the registration stays open.
    if (!m_registration->confirmClose()) return;
    // During a wait the waiting call ends the program once it returns.
    m_pacer->quit();
    if (!busy()) endProgram();
}

void StationFlow::beginTest(const Journal* continued) {
    // Everything needed is taken out of the registration before it is reset, since it owns the
    // exchange.
    auto exchange = m_registration->takeExchange();
    TestSetup setup = m_registration->setup();
    const TestModes modes = m_registration->modes();
    const StationSettings settings = m_registration->settings();
    m_windows.closeRegistration();
    m_registration.reset();

    // The previous test's loader, run and journal go in this order, before the exchange they use
    // is replaced.
    m_loader.reset();
    m_test.reset();
    m_journal.reset();
    m_exchange = std::move(exchange);
    if (!m_start.journalFolder.empty())
        m_journal = std::make_unique<RunJournal>(m_start.journalFolder, journalServerOf(settings),
                                                 m_exchange->prefix(), setup);
    // The window's modes come from the first test of the program run; later tests keep them.
    if (!m_testWindowMade) {
        m_windows.createTestWindow({modes.fullScreen, modes.stayOnTop});
        m_testWindowMade = true;
    }
    m_test = std::make_unique<TestRun>(
        std::move(setup), *m_exchange, m_messages, m_random, m_endWindow.get(), m_notice.get(),
        TestRunOptions{settings.scaleFont, settings.resume, m_journal.get()});
    m_loader = std::make_unique<MediaLoader>(*m_exchange, m_messages, m_windows);
    attachExtras();
    m_stage = FlowStage::Test;
    m_windows.showTest(*m_test);
    m_nextClock = m_pacer->now() + kTestClockPeriod;
    // The scope lasts to the end of the function, so the start or resume below runs as busy.
    BusyScope scope(*this);
    // A test without questions ends at once; a continued one whose questions
    // were all answered sends its final records.
    afterRun(continued ? m_test->resume(continued->run) : m_test->start(), 0);
}

RunOutcome StationFlow::answer(AnswerState state) {
    if (busy() || m_stage != FlowStage::Test) return RunOutcome::Ignored;
    RunOutcome outcome;
    {
        BusyScope scope(*this);
        // Counted before the answer, so afterRun can tell whether a new question went on screen.
        const int shown = m_test->shownCount();
        outcome = m_test->answer(std::move(state));
        // The clock stood while the answer was sent; it starts again now.
        if (outcome != RunOutcome::Refused && outcome != RunOutcome::Ignored)
            m_nextClock = m_pacer->now() + kTestClockPeriod;
        afterRun(outcome, shown);
    }
    settle();
    return outcome;
}

RunOutcome StationFlow::later() {
    if (busy() || m_stage != FlowStage::Test) return RunOutcome::Ignored;
    BusyScope scope(*this);
    const int shown = m_test->shownCount();
    return afterRun(m_test->later(), shown);
}

RunOutcome StationFlow::closeTest() {
    if (busy() || m_stage != FlowStage::Test) return RunOutcome::Ignored;
    RunOutcome outcome;
    {
        BusyScope scope(*this);
        const int shown = m_test->shownCount();
        outcome = afterRun(m_test->close(), shown);
    }
    settle();
    return outcome;
}

bool StationFlow::fontLarger() {
    // False during a wait, outside a test, or when the run refuses the change; the window is
    // redrawn only on a change.
    if (busy() || m_stage != FlowStage::Test || !m_test->fontLarger()) return false;
    m_windows.refreshTest();
    return true;
}

bool StationFlow::fontSmaller() {
    if (busy() || m_stage != FlowStage::Test || !m_test->fontSmaller()) return false;
    m_windows.refreshTest();
    return true;
}

RunOutcome StationFlow::afterRun(RunOutcome outcome, int shownBefore) {
    switch (outcome) {
        case RunOutcome::Continue:
        case RunOutcome::Refused:
            // The question is on screen before its loader may ask anything.
            m_windows.refreshTest();
            // Media are loaded only when the run goes on and a different number of questions has
            // been shown, that is, a new question appeared.
            if (m_test->running() && m_test->shownCount() != shownBefore) loadMedia();
            break;
        case RunOutcome::Ignored:
            break;
        case RunOutcome::ToRegistration:
            // The loader stops before registration reopens; m_test stays, so test() still shows
            // the last run's totals.
            m_loader->stop();
            m_windows.hideTest();
            openRegistration();
            break;
        case RunOutcome::CloseWindow:
        case RunOutcome::QuitProgram:
            endProgram();
            break;
    }
    return outcome;
}

void StationFlow::loadMedia() {
    m_loader->load(m_test->current().quest, m_test->setup().session);
}

void StationFlow::toggleLogWindow() {
    m_logShown = !m_logShown;
    m_windows.showLogWindow(m_logShown);
    if (!m_logShown) return;
    // Never cleared, so every later registration window opens without full screen.
    m_fullScreenOff = true;
    if (m_stage != FlowStage::Registration) return;
    m_registration->logWindowShown();
    m_windows.refreshRegistration();
}

void StationFlow::quit() {
    m_pacer->quit();
    // During a wait the waiting call's settle() ends the program once the wait returns.
    if (!busy()) endProgram();
}

void StationFlow::settle() {
    if (m_pacer->closing() && !busy()) endProgram();
}

void StationFlow::endProgram() {
    // Repeat calls do nothing.
    if (m_stage == FlowStage::Ended) return;
    m_stage = FlowStage::Ended;
    m_pacer->quit();
    if (m_loader) m_loader->stop();
    m_windows.programEnds();
    // The list thread stops with its window.
    if (!busy()) m_registration.reset();
}

}  // namespace quizora::cln
