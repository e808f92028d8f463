#pragma once
// The registration window's engine: the pupil types a surname, picks a
// running test and registers; the station reads the announcement, sends
// its registration record, waits for the test package and turns it into
// the run's settings and question queue (a TestSetup). The window binds
// its controls to this class and redraws when onChanged is called; every
// wait goes through the Pacer, so the window stays alive and closing the
// program ends the wait.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/station_exchange.h"
#include "log_sink.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "registration/test_list.h"
#include "startup/station_settings.h"
#include "testing/test_setup.h"

namespace quizora::cln {

class ListPoller;
class TcpStationClient;

// The surname field takes at most this many characters.
inline constexpr std::size_t kMaxSurnameLength = 100;

// The package's lines after the protocol and marks lines, made ready.
struct QuestionList {
    int restrictionWord = 255;
    std::vector<std::string> questions;  // unmasked, in the order asked
};

// Line 0 is the restriction word (255 when not a number). Every group
// marker "<?>" + k keeps k of the lines after it, up to the next marker,
// drawn at random (all of them when k is not a number or not below their
// count); markers are read on the masked lines, from the last to the
// first. The rest is unmasked and, with `shuffle`, mixed by 200 exchanges.
QuestionList prepareQuestionList(std::vector<std::string> lines, bool shuffle,
                                 RandomSource& random);

// The group-marker step alone, on masked lines.
void keepGroupShares(std::vector<std::string>& lines, RandomSource& random);
// 200 exchanges of two positions, each (random below 1000) mod the count.
void shuffleQuestions(std::vector<std::string>& lines, RandomSource& random);

// How the test window runs: the restriction word's choice, or the
// station's own setting where the word leaves it to the station.
struct TestModes {
    bool fullScreen = false;
    bool stayOnTop = true;
    bool showResult = true;
};
TestModes testModes(const Restriction& restriction, const StationSettings& settings);

// In full screen every control of the registration window moves by this
// much to sit in the middle of the work area.
struct Shift {
    int dx = 0;
    int dy = 0;
};
Shift fullScreenShift(int workWidth, int workHeight);

enum class RegisterResult {
    Registered,   // the window closes with success; setup() is ready
    Failed,       // the window stays; the focus goes back to the surname
    ProgramEnds,  // a station too old for the server, or the program is closing
};

// What the engine needs from the program.
struct StationServices {
    Pacer& pacer;
    Messages& messages;
    RandomSource& random;
    // The station prefix, asked for when the pupil registers.
    std::function<std::string()> prefix;
    // The TCP exchange log; may be null.
    LogSink* log = nullptr;
};

class Registration {
public:
    Registration(StationSettings settings, StationServices services);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // The window is being created. In directory mode an unusable exchange
    // folder shows its error box and gives false: the program ends. In TCP
    // mode the list thread starts. The test list is filled once.
    bool open();

    // The 2000 ms timer; nothing once registration has read an
    // announcement.
    void refreshList() { m_tests.refresh(); }
    bool listRunning() const { return m_tests.running(); }
    TestList& tests() { return m_tests; }
    const TestList& tests() const { return m_tests; }

    // Register button or Enter in the surname field.
    RegisterResult registerPupil(std::string_view surnameText);

    // A test the station had begun before it stopped: the pupil is not asked
    // again and nothing is downloaded; the run goes on under its journaled
    // prefix, so the server sees the same pupil continue. Always Registered.
    RegisterResult continueRun(TestSetup setup, std::string prefix);

    // Closing the window asks the pupil; true (Yes) ends the program.
    bool confirmClose();
    // The TCP log window was shown: no full screen for the rest of this run.
    void logWindowShown() { m_settings.fullScreen = false; }

    const StationSettings& settings() const { return m_settings; }
    const std::string& status() const { return m_status; }
    // NameEdit and ConnectBtn.
    bool inputEnabled() const { return m_inputEnabled; }
    bool waitPanelShown() const { return m_waitPanel; }
    // The title over the wait panel.
    const std::string& testName() const { return m_testName; }

    // After Registered: the run's values and its question queue.
    const TestSetup& setup() const { return m_setup; }
    TestModes modes() const { return testModes(m_setup.restriction, m_settings); }
    // After Registered: the exchange, for the test's records and media.
    std::unique_ptr<StationExchange> takeExchange() { return std::move(m_exchange); }

    // The list thread in TCP mode (null in directory mode or before open).
    ListPoller* listPoller() const { return m_poller.get(); }

    // Called whenever a shown value changes.
    std::function<void()> onChanged;

private:
    StationExchange& exchange();
    std::vector<TestEntry> currentEntries() const;
    void setStatus(std::string_view text);
    void changed();
    void stopList();
    // Back to waiting for input after a failed download.
    void resetAfterWait();
    RegisterResult failed();

    StationSettings m_settings;
    Pacer& m_pacer;
    Messages& m_messages;
    RandomSource& m_random;
    std::function<std::string()> m_prefix;
    std::string m_continuedPrefix;
    LogSink* m_log;

    std::shared_ptr<ListPoller> m_poller;
    std::unique_ptr<StationExchange> m_exchange;
    TestList m_tests;

    std::string m_status;
    bool m_inputEnabled = true;
    bool m_waitPanel = false;
    std::string m_testName;
    TestSetup m_setup;
};

}  // namespace quizora::cln
