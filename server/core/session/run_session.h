#pragma once
// One network run from "Сетевое тестирование" to the closing of its session
// window: the hidden session panel, the start, the registration page with
// its restriction controls, "Начать тест" and the package, result
// collection with the crash protocol, and closing with storing and
// cleaning. The session window binds its controls to this class.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "active_tests.h"
#include "exchange/server_exchange.h"
#include "exchange_names.h"
#include "extra_time.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "results/result_monitor.h"
#include "selection/run_question_list.h"
#include "session/results_report.h"
#include "session/run_values.h"
#include "settings/error_log.h"

namespace quizora::srv {

class RunStatistics;

// The main window's hidden panel (Ctrl+Alt+Shift+L).
class SessionPanel {
public:
    explicit SessionPanel(int instance) : m_instance(instance), m_sessionNo(instance) {}

    bool shown() const { return m_shown; }
    // Showing ticks "Не удалять тест после завершения"; hiding unticks it and
    // the auto-increment and resets the number to the instance number.
    void toggle();

    int sessionNo() const { return m_sessionNo; }
    void setSessionNo(int n) { m_sessionNo = n < 0 ? 0 : n; }
    bool autoIncrement() const { return m_autoIncrement; }
    void setAutoIncrement(bool on) { m_autoIncrement = on; }
    bool noDelete() const { return m_noDelete; }
    void setNoDelete(bool on) { m_noDelete = on; }

    // The session number of the next run (the instance number while the
    // panel is hidden); with auto-increment the field moves on by one.
    int takeSessionNumber();

private:
    int m_instance;
    int m_sessionNo;
    bool m_shown = false;
    bool m_autoIncrement = false;
    bool m_noDelete = false;
};

// A check box that starts greyed ("the station's own setting").
enum class TriState { Off = 0, On = 1, Greyed = 2 };

// The restriction controls of the registration page.
struct Restrictions {
    bool stopRegistration = false;  // "Прекратить регистрацию"
    bool strict = false;            // "Строгое оценивание вопросов"
    bool limitLater = false;        // "Ограничить использование"
    bool forbidLater = false;       // "запретить совсем" (else "не более")
    int laterCount = 1;             // LaterSE, 1..254
    bool showResult = true;         // "итоговую сумму баллов"
    bool showMark = true;           // "итоговую отметку"
    bool showCurrent = false;       // "текущий результат"
    TriState stayOnTop = TriState::Greyed;
    TriState fullScreen = TriState::Greyed;

    // From the values in force: MaxLater -1 unticked, 0 forbidden, n "не более".
    static Restrictions fromValues(int maxLater, bool strict, bool showResult, bool showMark,
                                   bool showCurrent);
    // The MaxLater now chosen: -1, 0 or 1..254.
    int maxLater() const;
    // The word sent to the stations.
    int word() const;
    // A click on a greyed or ticked box: it never returns to greyed.
    static void click(TriState& box) { box = box == TriState::On ? TriState::Off : TriState::On; }
};

struct RunEnvironment {
    RunEnvironment(Pacer& p, Messages& m, RunningTestTable& t, ErrorLog* log, RandomSource& r)
        : pacer(p), messages(m), table(t), errorLog(log), random(r) {}

    Pacer& pacer;
    Messages& messages;
    RunningTestTable& table;
    ErrorLog* errorLog;
    RandomSource& random;
    std::string exchangeDir;
    std::string exchangeKey;
    std::string dataFolder;  // crash protocols and the results database
    // "dd.mm.yyyy   hh:nn:ss" for reports; "yyyy-mm-dd_hh-nn-ss" for the start.
    std::function<std::string()> reportClock = reportStamp;
    std::function<std::string()> startClock;
};

struct RunRequest {
    int session = 0;
    std::string testDir;              // the current test's folder
    std::function<void()> saveEdits;  // saves unsaved question changes, if any
    std::string title;                // test title or the multi-test's name
    std::string runTitle;             // the report's title line
    int minutes = 10;
    int questionCount = 0;
    MarksScale scale;
    bool multiTest = false;
    bool noDelete = false;
    bool fullArchive = false;  // the web-page archive, in archiveDir
    std::string archiveDir;
    bool xlsArchive = false;  // the spreadsheet archive, in xlsDir
    std::string xlsDir;
    Restrictions restrictions;
};

class RunSession {
public:
    // Starts a network test: checks the test file, saves edits, cleans the
    // exchange folder (asking about crashed results), draws the code and
    // announces the run. Nothing, after its box, when no run can start.
    static std::unique_ptr<RunSession> start(RunEnvironment& env, RunRequest request);

    const RunValues& values() const { return m_values; }
    // "Quizora Server: сессия " + N.
    std::string caption() const;
    // Title + " («H» = P балл…)".
    std::string resultsTabCaption() const;

    // Registration page.
    void pollRegistrations();
    const std::vector<std::string>& registrations() const { return m_registrations; }
    Restrictions& restrictions() { return m_request.restrictions; }
    // The full-archive button of both pages; it starts from the FullArchive
    // setting and decides, when the window closes, whether the run's web
    // page is written (and the "@" start stamp goes into the report).
    bool fullArchive() const { return m_request.fullArchive; }
    void setFullArchive(bool on) { m_request.fullArchive = on; }
    bool started() const { return m_started; }

    // "Начать тест": `buildPool` gives the run's question list (the main
    // window owns the selection and the multi-test).
    bool startTest(const std::function<RunQuestionList()>& buildPool);
    // The run's package as published (for tests and the log).
    const std::vector<std::string>& package() const { return m_package; }

    // The timer: registrations before the start, results after it.
    void poll();
    ResultMonitor* monitor() { return m_monitor.get(); }

    // The results report of the grid as it stands.
    std::vector<std::string> resultsReport() const;

    // The report's title line (the test's catalog entry, or the multi-test's
    // name with the root's folder).
    const std::string& runTitle() const { return m_request.runTitle; }
    const std::string& exchangeDir() const { return m_env.exchangeDir; }
    // A station file of the run, such as a pupil's answer log, read with the
    // exchange's retries; nothing when it cannot be read.
    std::optional<std::vector<std::string>> readStationFile(const std::string& name);

    // "Добавить время…": `minutes` (1..600) more for the stations with these
    // prefixes, or for every station when there are none. The totals so far
    // go to "extra." N, replaced whole; a station applies them within a tick
    // of its clock. False, after the write-failure box, when not written.
    bool grantExtraTime(const std::vector<std::string>& prefixes, int minutes);
    const ExtraTimeGrants& extraTime() const { return m_extraTime; }

    // Closing the window; false when the teacher answers No. When the desktop
    // session ends nothing is asked and the folder is left as it is.
    //
    // Results that cannot be stored are never dropped: the teacher is told
    // the file and the system's reason and may try again; given up, the
    // crash protocol holds the final results (or is set aside as stale) and
    // the stations' files stay in the exchange folder.
    bool close(bool desktopEnding = false);
    // After close: false when the run's results did not reach the database.
    bool resultsStored() const { return m_resultsStored; }

    // What keeps the run's results from being safe right now (a full exchange
    // or data folder, a crash protocol that cannot be written), as the
    // session window's status line and the runner show it; empty when all
    // is well. Refreshed on every poll; each problem goes to the error log
    // once.
    const std::string& storageProblem() const { return m_storageProblem; }

    // Where the last close stored the run's web page and workbook.
    const std::string& storedWebPage() const { return m_webPage; }
    const std::string& storedWorkbook() const { return m_workbook; }

    // The item statistics the window keeps of this run, put into the stored
    // web page and, as a workbook of their own, beside the stored one. The
    // object must outlive the closing; null leaves them out.
    void setStatistics(const RunStatistics* stats) { m_statistics = stats; }

private:
    RunSession(RunEnvironment& env, RunRequest request);
    void storeWebArchive();
    void storeXlsArchive();
    bool storeResults(const std::vector<std::string>& report);
    void checkStorage();
    void protocolWritten(bool ok, const std::string& why);

    RunEnvironment& m_env;
    RunRequest m_request;
    RunValues m_values;
    std::string m_keptCode;
    std::string m_keptKey;
    std::string m_protocolWritten;  // the crash protocol as last written
    std::unique_ptr<ServerExchange> m_exchange;
    std::unique_ptr<ResultMonitor> m_monitor;
    std::vector<std::string> m_registrations;
    std::vector<std::string> m_package;
    bool m_started = false;
    bool m_closed = false;
    std::string m_webPage;
    std::string m_workbook;
    const RunStatistics* m_statistics = nullptr;
    ExtraTimeGrants m_extraTime;
    bool m_resultsStored = true;
    bool m_runNoted = false;
    std::string m_protocolProblem;
    std::string m_storageProblem;
    // The rows a crash protocol of this run put into the database at the
    // start-up, replaced by this collection when the run's files were kept.
    std::optional<std::vector<std::string>> m_storedEarlier;
};

// Free space the exchange and data folders should keep: below it the
// session window warns, and the TCP listener refuses station records.
inline constexpr std::uint64_t kFreeSpaceReserve =
    std::uint64_t{64} * 1024 * 1024 + kMaxRecordBytes;

// The question asked while the results cannot be stored (Yes tries again).
std::string resultsNotStoredText(const std::string& database, const std::string& why);

// "yyyy-mm-dd_hh-nn-ss" of now, local time.
std::string startStampNow();

}  // namespace quizora::srv
