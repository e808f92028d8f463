// The server's run windows under load, on the offscreen platform.
//
// SessionWindowStall: the session window polls a run of 500 stations (a
// result record and a 50-question answer log each) back to back while a
// 1 ms timer records the longest gap of the window thread's event loop;
// before each poll a quarter of the stations (or all of them) write their
// records anew, as pupils at work do. Target: the longest stall at most 50 ms.
// SessionPollOnWindowThread is the same poll done on the window thread, for
// comparison: the stall it would be without the poll thread.
//
// ArchiveFirstRows: the archive window opened on a database of 1,000,000
// participant lines, until its view has drawn the newest rows; the longest
// event-loop gap while it loads is reported too. Target: 1 s, and the
// window never blocks. ArchiveWindowSearch: "Найти!" for a surname over the
// loaded file, grid filled. Target: 200 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <random>

#include "active_tests.h"
#include "archive_form.h"
#include "cp1251.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "qt_pacer.h"
#include "quest.h"
#include "random_source.h"
#include "run_form.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/results_report.h"
#include "session/run_session.h"
#include "settings/server_settings.h"
#include "test_dir.h"
#include "text_util.h"
#include "text_viewer.h"

namespace {

using namespace quizora;
using namespace quizora::srv;

// The session benchmarks compare their argument with this count: an argument equal to it makes
// every station rewrite its records before a poll, and any other argument makes a quarter of them
// rewrite.
constexpr int kStations = 500;
constexpr int kQuestions = 50;
constexpr int kArchiveLines = 1000000;

// The longest wait of the window thread's event loop between two ticks of
// a 1 ms timer.
class GapRecorder {
public:
    // Each tick measures the time since the previous tick in nanoseconds and keeps the largest.
    // Ticks only fire while the event loop runs, so a long poll or draw shows up as one long gap.
    GapRecorder() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    // The clock restarts and the counters reset before the timer starts, so the first gap is
    // measured from this call rather than from an earlier round.
    void start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    // The gap from the last tick to now is counted too, so a stall at the end still counts even
    // though no tick follows it. For example, a last tick at 3 ms and a stop at 60 ms give 57 ms.
    // The value is returned in milliseconds.
    double stop() {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        return static_cast<double>(std::max(m_longest, now - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Makes a temporary folder named by the prefix plus the process id. The path ends in a slash so
// callers can append file names directly.
class Folder {
public:
    explicit Folder(const char* name)
        : m_path((std::filesystem::temp_directory_path() /
                  (std::string(name) + std::to_string(::getpid())))
                     .string() +
                 "/") {
        std::filesystem::create_directories(m_path);
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A started run of a 50-question test with 500 stations at work.
class Classroom {
public:
    // Members are built in declaration order, so the folder, pacer, messages, table and random
    // source all exist before m_env and m_settings take them here.
    Classroom()
        : m_folder("quizora-bench-runui-"),
          m_env(m_pacer, m_messages, m_table, nullptr, m_random),
          m_settings(ProgramFolders{m_folder.path(), m_folder.path(), m_folder.path(), "", true}) {
        // Writes 50 questions, each with three answers and the first one right. The question texts
        // differ only by the number i*7+3.
        const std::string testDir = m_folder.path() + "test/";
        std::filesystem::create_directories(testDir);
        std::vector<TQuest> questions;
        for (int i = 0; i < kQuestions; ++i) {
            TQuest q;
            q.Text = std::string("Вопрос о предмете и его свойствах, вариант номер "_cp) +
                     std::to_string(i * 7 + 3) + "?";
            q.Kind = 0;
            q.Count = 3;
            q.Answer[0] = std::string("Первый ответ"_cp);
            q.Answer[1] = std::string("Второй ответ"_cp);
            q.Answer[2] = std::string("Третий ответ"_cp);
            q.Right[0] = 1;
            questions.push_back(q);
        }
        writeFileAtomic(testDir + "test.dsc", std::string("Нагрузка"_cp) + "\r\n45\r\n");
        saveQuestions(testDir, questions, m_messages);
        m_panel.setUpForTest(kQuestions, 0, 45);
        std::filesystem::create_directories(m_folder.path() + "net/");
        m_env.exchangeDir = m_folder.path() + "net/";
        m_env.exchangeKey = exchangeKey();
        m_env.dataFolder = m_folder.path();
        RunRequest request;
        request.session = 9;
        request.testDir = testDir;
        request.title = std::string("Нагрузка"_cp);
        request.runTitle = std::string("Нагрузка (test)"_cp);
        request.minutes = 45;
        request.questionCount = kQuestions;
        request.scale = m_settings.marks;
        // The session is started before the form is made, because TRunForm takes the session by
        // reference.
        m_run = RunSession::start(m_env, request);
        RunFormHost host;
        // testDir is captured by value so the builder does not refer to this constructor's local
        // variable after the constructor returns.
        host.buildPool = [this, testDir] {
            return buildSingleTestList(testDir, std::string("Нагрузка"_cp), m_panel, true, m_random,
                                       m_messages);
        };
        host.settings = &m_settings;
        m_form = std::make_unique<TRunForm>(*m_run, host, m_messages, m_files);
        m_form->show();
        // The test is started by clicking the button, as the operator would. Then every station
        // writes once, so the first poll already finds all 500 stations.
        m_form->findChild<QPushButton*>(QStringLiteral("StartBtn"))->click();
        for (int s = 0; s < kStations; ++s) writeStation(s);
    }
    ~Classroom() {
        // The form goes first because it holds a reference to the session; only then is the
        // session closed.
        m_form.reset();
        m_run->close(true);
    }

    TRunForm& form() { return *m_form; }
    RunSession& run() { return *m_run; }

    // A quarter of the class answers again, or all of it.
    void nextAnswers(bool all) {
        // With all set, the loop visits stations 0 to 499. Otherwise it starts at m_turn % 4 and
        // steps by 4, which gives 125 stations. Turn 0 writes 0, 4, 8 and so on, turn 1 writes 1,
        // 5, 9 and so on, so four calls cover every station once. m_turn is shared by both session
        // benchmarks.
        for (int s = all ? 0 : m_turn % 4; s < kStations; s += all ? 1 : 4) writeStation(s);
        ++m_turn;
    }

private:
    // Writes one result record and one answer log per station, both enciphered with the run's key
    // and code. Stations with s % 4 == 0 get file names without the dotted number suffix; the
    // others get it.
    void writeStation(int s) {
        const auto& v = m_run->values();
        const std::string prefix =
            "WORK" + std::to_string(s) + "@" + std::to_string(45120377 + s * 13);
        const std::string suffix = s % 4 == 0 ? "" : "." + std::to_string(1804289383 + s);
        std::string pupil = std::string("Ученик "_cp) + std::to_string(s);
        std::vector<std::string> result{pupil, "12:34"};
        std::vector<std::string> log{"Bench", pupil};
        for (int q = 0; q < kQuestions; ++q) {
            // An answer is right unless (s + q) is divisible by 3, so about two answers in three
            // are right. For example, s=1 and q=2 give 3, which makes that answer wrong.
            const bool right = (s + q) % 3 != 0;
            result.push_back(right ? "100" : "0");
            // This needs the run's questionTexts to hold at least kQuestions entries.
            log.push_back(v.questionTexts[static_cast<std::size_t>(q)]);
            log.push_back(right ? std::string("  + (+)  Первый ответ"_cp)
                                : std::string("  + (-)  Второй ответ"_cp));
            // A wrong answer adds a third log line that names the right answer.
            if (!right) log.push_back(std::string("  - (+)  Первый ответ"_cp));
        }
        const std::string tail = std::to_string(v.session) + suffix;
        writeEncipheredFile(v.key, v.code, result, m_env.exchangeDir + prefix + ".res." + tail,
                            nullptr);
        writeEncipheredFile(v.key, v.code, log, m_env.exchangeDir + prefix + ".log." + tail,
                            nullptr);
    }

    Folder m_folder;
    QtPacer m_pacer;
    SilentMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random{3};
    RunEnvironment m_env;
    ServerSettings m_settings;
    SelectionPanel m_panel;
    ScriptedFileDialogs m_files;
    std::unique_ptr<RunSession> m_run;
    std::unique_ptr<TRunForm> m_form;
    int m_turn = 0;
};

// A function-local static is built on first use, after main has made the QApplication the widgets
// need. Both session benchmarks share the same run.
Classroom& classroom() {
    static Classroom c;
    return c;
}

// Timing pauses while the stations rewrite, so only the poll and the drawing that follows it are
// timed. stall_ms is the largest gap over all iterations, not an average.
void BM_SessionWindowStall(benchmark::State& state) {
    Classroom& c = classroom();
    GapRecorder gaps;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.nextAnswers(state.range(0) == kStations);
        state.ResumeTiming();
        gaps.start();
        c.form().pollNow();
        // The window draws what the poll brought.
        QApplication::processEvents();
        longest = std::max(longest, gaps.stop());
    }
    state.counters["stall_ms"] = longest;
    state.counters["stations"] = kStations;
}
BENCHMARK(BM_SessionWindowStall)
    ->Arg(kStations / 4)
    ->Arg(kStations)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The session's own poll is called directly on the calling thread, which is the window thread. Its
// duration is therefore the stall that thread would see.
void BM_SessionPollOnWindowThread(benchmark::State& state) {
    Classroom& c = classroom();
    for (auto _ : state) {
        state.PauseTiming();
        c.nextAnswers(state.range(0) == kStations);
        state.ResumeTiming();
        c.run().poll();
    }
    state.counters["stations"] = kStations;
}
BENCHMARK(BM_SessionPollOnWindowThread)
    ->Arg(kStations / 4)
    ->Arg(kStations)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- the archive ----

const std::string_view kSurnames[] = {
    "Иванов"_cp,   "Петров"_cp,  "Сидоров"_cp,  "Смирнов"_cp, "Кузнецов"_cp, "Попов"_cp,
    "Васильев"_cp, "Соколов"_cp, "Михайлов"_cp, "Новиков"_cp, "Фёдоров"_cp,  "Морозов"_cp,
    "Волков"_cp,   "Лебедев"_cp, "Егоров"_cp,   "Павлов"_cp,  "Козлов"_cp,   "Орлов"_cp,
};

// With 18 surnames picked at random, about one participant line in eighteen carries any given
// surname.
class Archive {
public:
    // The fixed seed makes the file the same on every run. The reserve assumes about 64 bytes per
    // line.
    Archive()
        : m_folder("quizora-bench-runui-archive-"),
          m_settings(ProgramFolders{m_folder.path(), m_folder.path(), m_folder.path(), "", true}) {
        std::mt19937 rng(2008);
        std::string out;
        out.reserve(static_cast<std::size_t>(kArchiveLines) * 64);
        int written = 0;
        // Each run holds 25 participants, so 1,000,000 lines take 40,000 runs, all of them full.
        // Titles cycle through ten tests.
        for (int run = 0; written < kArchiveLines; ++run) {
            ResultsReportInput in;
            in.runTitle = std::string("Контрольная работа № "_cp) + std::to_string(run % 10 + 1) +
                          " (test" + std::to_string(run % 10 + 1) + ")";
            // There are eight runs per day. The day of the month cycles from 1 to 25, the month
            // from 1 to 12, and the year advances every 300 days.
            const int day = run / 8;
            char now[32];
            std::snprintf(now, sizeof now, "%02d.%02d.%04d   %02d:%02d:00", day % 25 + 1,
                          day / 25 % 12 + 1, 2005 + day / 300, 8 + run % 8, run % 60);
            in.now = now;
            for (int p = 0; p < 25 && written < kArchiveLines; ++p, ++written) {
                // A score of 87 gives "87 (17 из 20)" and a time of "4:12:34".
                const int score = static_cast<int>(rng() % 101);
                in.rows.push_back({std::string(kSurnames[rng() % std::size(kSurnames)]),
                                   std::to_string(score) + " (" + std::to_string(score / 5) +
                                       std::string(" из 20"_cp) + ")",
                                   std::to_string(score / 20) + ":12:34"});
            }
            // Each report is preceded by two CRLF pairs.
            out += "\r\n\r\n";
            out += joinLinesCrLf(buildResultsReport(in));
        }
        writeFileAtomic(m_folder.path() + "alltests", out);
    }

    // Each call makes a new form, so every iteration loads the file from the start.
    std::unique_ptr<TArchiveForm> window() {
        return std::make_unique<TArchiveForm>(m_settings, m_messages, m_files);
    }

private:
    Folder m_folder;
    ServerSettings m_settings;
    SilentMessages m_messages;
    ScriptedFileDialogs m_files;
};

Archive& archive() {
    static Archive a;
    return a;
}

// Until the view shows the newest rows of the file.
void BM_ArchiveFirstRows(benchmark::State& state) {
    Archive& a = archive();
    GapRecorder gaps;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = a.window();
        state.ResumeTiming();
        gaps.start();
        form->show();
        form->waitLoaded();
        form->findChild<TextViewer*>(QStringLiteral("ArchiveMemo"))->repaint();
        longest = std::max(longest, gaps.stop());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = longest;
}
BENCHMARK(BM_ArchiveFirstRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The surname is set once before the loop. Each iteration runs the search and then processes
// events, so filling the grid is timed.
void BM_ArchiveWindowSearch(benchmark::State& state) {
    Archive& a = archive();
    auto form = a.window();
    form->show();
    form->waitLoaded();
    form->findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Иванов"));
    for (auto _ : state) {
        form->find();
        QApplication::processEvents();
    }
    // The hit count comes from the last search.
    state.counters["hits"] = static_cast<double>(form->engine().hits().size());
}
BENCHMARK(BM_ArchiveWindowSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The engine's part of it alone.
void BM_ArchiveEngineSearch(benchmark::State& state) {
    Archive& a = archive();
    auto form = a.window();
    form->show();
    form->waitLoaded();
    form->engine().setName(std::string("Иванов"_cp));
    for (auto _ : state) form->engine().find();
}
BENCHMARK(BM_ArchiveEngineSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The offscreen platform is set only when the variable is unset or empty, so a caller's choice
// still applies. QApplication must exist before the benchmarks run because the fixtures make
// widgets.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
