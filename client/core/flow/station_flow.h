#pragma once
// The station program's flow, from start to end: one copy per computer,
// the registration window with its running-test list, the test with its
// clock and loader, the end window, and with Resume the next registration.
// The windows (StationWindows) draw what the engines hold and hand every
// click and key here as one call; the window's timer calls tick(), so the
// flow needs no clock of its own and tests need no real time. The
// simulator drives the same class without a screen.
//
// Waits for the server run on the window thread and keep the window alive
// through the pacer's idle step, where the window's loop runs: a call may
// arrive while another is waiting. Such calls are ignored (busy()), except
// closing the registration window, the log window and quit().

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "answer_check.h"
#include "flow/station_windows.h"
#include "journal/journal.h"
#include "journal/run_journal.h"
#include "log_sink.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "registration/registration.h"
#include "startup/station_settings.h"
#include "testing/media_loader.h"
#include "testing/station_extras.h"
#include "testing/test_run.h"

namespace quizora::cln {

class StationStartup;

// How often the window's timer calls tick().
inline constexpr Millis kFlowTickPeriod{100};
// One second of the test clock.
inline constexpr Millis kTestClockPeriod{1000};

// What the flow takes from the program's start.
struct StationStart {
    // One copy per computer: false when another copy runs, with the warning
    // to show before this one ends. Empty: no check (the simulator runs many
    // stations in one process).
    std::function<bool(std::string& warning)> claimSingleCopy;
    // The station prefix, asked for when the pupil registers.
    std::function<std::string()> prefix;
    // quizcln.ini, read afresh for every registration window.
    std::function<StationSettings()> readSettings;
    // Where the journals of running tests are kept; empty: no journal, and
    // nothing is offered to continue.
    std::string journalFolder = {};
};

// The program's own start: the single-copy lock, whose bring-forward
// request goes to `windows`, the prefix and the settings file.
StationStart stationStart(StationStartup& startup, StationWindows& windows);

struct FlowServices {
    Pacer& pacer;
    Messages& messages;
    RandomSource& random;
    // The TCP exchange log; may be null.
    LogSink* log = nullptr;
};

enum class FlowStage { NotStarted, Registration, Test, Ended };

class StationFlow {
public:
    StationFlow(StationStart start, FlowServices services, StationWindows& windows);
    ~StationFlow();
    StationFlow(const StationFlow&) = delete;
    StationFlow& operator=(const StationFlow&) = delete;

    // Program start: single copy, settings, exchange folder check, the
    // registration window. False when the program ends at once.
    bool start();

    // The window's timer (kFlowTickPeriod): the test list every 2000 ms,
    // the test clock every second, the loader's results.
    void tick();
    // One refresh of the running-test list, one second of the test clock:
    // what tick() does when they are due, for callers with timers of their
    // own.
    void refreshList();
    void clockTick();

    FlowStage stage() const { return m_stage; }
    bool ended() const { return m_stage == FlowStage::Ended; }
    // A call is waiting for the server.
    bool busy() const { return m_busy > 0; }

    // The registration window's engine; null outside registration.
    Registration* registration() { return m_registration.get(); }
    // The test shown, or after it the last one (its totals and end window).
    TestRun* test() { return m_test.get(); }
    // The loader of the question shown; null outside a test.
    MediaLoader* media() { return m_stage == FlowStage::Test ? m_loader.get() : nullptr; }
    bool logWindowShown() const { return m_logShown; }

    // ---- registration window ----
    // TestsCB changed.
    void selectTest(int index);
    // ConnectBtn or Enter in NameEdit. Registered: the registration window
    // has closed and the test window shows the first question.
    RegisterResult registerPupil(std::string_view surname);
    // Its close box or Alt+F4: the pupil confirms, and the program ends.
    void closeRegistration();

    // ---- test window ----
    RunOutcome answer(AnswerState state);
    RunOutcome later();
    // Its close box: with questions left the pupil confirms giving up.
    RunOutcome closeTest();
    bool fontLarger();
    bool fontSmaller();

    // ---- any window ----
    // Ctrl+Alt+Shift+P: the log window shows or hides; once shown, full
    // screen is off for the rest of the program run.
    void toggleLogWindow();
    // The program is told to end (the desktop session ends): waits stop and
    // the windows close.
    void quit();

private:
    class QuitPacer;
    class EndWindowCall;
    class NoticeCall;
    struct BusyScope;

    void tickNow(Millis now);
    bool openRegistration();
    // At start: the newest journal of a run still on at this station's
    // server is offered to continue, in one question.
    void offerToContinue();
    void beginTest(const Journal* continued = nullptr);
    RunOutcome afterRun(RunOutcome outcome, int shownBefore);
    void runClock();
    void loadMedia();
    // Extra time and the station info record for the test just made.
    void attachExtras();
    void endProgram();
    // A quit asked for during a wait takes effect once the wait is over.
    void settle();

    StationStart m_start;
    std::unique_ptr<QuitPacer> m_pacer;
    Messages& m_messages;
    RandomSource& m_random;
    LogSink* m_log;
    StationWindows& m_windows;
    std::unique_ptr<EndWindowCall> m_endWindow;
    std::unique_ptr<NoticeCall> m_notice;

    FlowStage m_stage = FlowStage::NotStarted;
    int m_busy = 0;
    bool m_logShown = false;
    bool m_fullScreenOff = false;
    bool m_testWindowMade = false;
    Millis m_nextList{0};
    Millis m_nextClock{0};

    std::unique_ptr<Registration> m_registration;
    // The test's exchange outlives its run and loader.
    std::unique_ptr<StationExchange> m_exchange;
    std::unique_ptr<RunJournal> m_journal;
    std::unique_ptr<TestRun> m_test;
    std::unique_ptr<MediaLoader> m_loader;
    std::unique_ptr<StationInfoWriter> m_info;
};

}  // namespace quizora::cln
