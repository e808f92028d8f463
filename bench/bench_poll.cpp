// One poll of the session window: read every result record and answer log
// of a run, sort and fill the grid, recompute the per-question analysis
// (the lists of pupils are made when a question is shown: here, one).
// Targets: when every station has answered since the last poll, at most
// 1.5 x the floor (list the folder, read every record and log and take its
// MD5 with OpenSSL, nothing else), growing linearly with stations x
// questions; when a tenth of 1,000 stations has, at most 0.3 x that.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "active_tests.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "results/result_monitor.h"
#include "session/run_values.h"

namespace {

using namespace quizora;

constexpr int kSession = 7;
constexpr int kQuestions = 100;
const std::string kCode = "\x21\x32\x43\x54\x65\x76\x17\x28\x39\x4A";

std::string questionText(int i) {
    return std::to_string(i) + "." +
           std::string("Вопрос о предмете и его свойствах, вариант номер "_cp) +
           std::to_string(i * 7 + 3) + "?";
}

std::string questionLine(int i) {
    switch (i % 3) {
        case 0:
            return questionText(i) + "|||0|3|Первый ответ|1|Второй ответ|0|Третий ответ|0|";
        case 1:
            return questionText(i) + "|||1|4|A|1|B|1|C|0|D|0|";
        default:
            return questionText(i) + "|||3|1|слово$%$другое слово|1|";
    }
}

// A full answer log and result record of one station; `round` varies the
// pupil's time so that a rewrite changes the record.
void writeStation(const std::string& dir, int station, int round = 0) {
    const std::string prefix =
        "WORK" + std::to_string(station) + "@" + std::to_string(45120377 + station * 13);
    const std::string suffix = station % 4 == 0 ? "" : "." + std::to_string(1804289383 + station);
    const std::string_view word = "Ученик "_cp;
    std::string pupil(word);
    pupil += std::to_string(station % 97);
    std::vector<std::string> result{pupil, std::to_string(10 + round % 50) + ":34"};
    std::vector<std::string> log{"Bench test", pupil};
    const std::string key = keyFromSessionCode(kCode);
    for (int q = 0; q < kQuestions; ++q) {
        const bool right = (station + q) % 3 != 0;
        result.push_back(right ? "100" : "0");
        log.emplace_back(questionText(q));
        switch (q % 3) {
            case 0:
                log.emplace_back(right ? "  + (+)  Первый ответ"_cp : "  + (-)  Второй ответ"_cp);
                if (!right) log.emplace_back(std::string("  - (+)  Первый ответ"_cp));
                break;
            case 1:
                log.emplace_back(std::string("  + (+)  A"));
                log.emplace_back(right ? "  + (+)  B" : "  - (+)  B");
                log.emplace_back(std::string("  - (-)  C"));
                log.emplace_back(right ? "  - (-)  D" : "  + (-)  D");
                break;
            default:
                log.emplace_back(right ? "  слово (слово)  верно"_cp
                                       : "  слава (слово)  неверно"_cp);
                break;
        }
    }
    writeEncipheredFile(key, kCode, result,
                        dir + prefix + ".res." + std::to_string(kSession) + suffix, nullptr);
    writeEncipheredFile(key, kCode, log, dir + prefix + ".log." + std::to_string(kSession) + suffix,
                        nullptr);
}

// Exchange folders with 100, 300 and 1000 stations, made once and removed
// at exit.
class Folders {
public:
    ~Folders() {
        std::error_code ec;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
    }
    const std::string& forStations(int stations) {
        if (m_root.empty()) {
            m_root = (std::filesystem::temp_directory_path() /
                      ("quizora-bench-poll-" + std::to_string(::getpid())))
                         .string();
            std::filesystem::create_directories(m_root);
        }
        auto it = m_dirs.find(stations);
        if (it != m_dirs.end()) return it->second;
        std::string dir = m_root + "/" + std::to_string(stations) + "/";
        std::filesystem::create_directories(dir);
        for (int s = 0; s < stations; ++s) writeStation(dir, s);
        return m_dirs[stations] = dir;
    }

private:
    std::string m_root;
    std::map<int, std::string> m_dirs;
};

Folders& folders() {
    static Folders f;
    return f;
}

// The session window's engine over one of the folders.
struct Monitor {
    explicit Monitor(const std::string& dir)
        : exchange(dir, kSession, exchangeKey(), pacer, messages, table, nullptr) {
        run.session = kSession;
        run.code = kCode;
        run.questionCount = kQuestions;
        std::vector<std::string> lines;
        for (int q = 0; q < kQuestions; ++q) {
            run.questionTexts.push_back(questionText(q));
            lines.push_back(questionLine(q));
        }
        monitor = std::make_unique<srv::ResultMonitor>(exchange, run, messages);
        monitor->start(lines);
        monitor->view().setBox(600);
    }
    bool readAll(int stations) {
        return monitor->results().size() == static_cast<std::size_t>(stations) &&
               monitor->analysis().questions()[0].data.count == stations;
    }

    VirtualPacer pacer;
    SilentMessages messages;
    LocalTestTable table;
    srv::ServerExchange exchange;
    srv::RunValues run;
    std::unique_ptr<srv::ResultMonitor> monitor;
};

// Marks every file of the folder as changed, as a rewrite would, without
// the cost of writing.
void touchAll(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ::utimensat(AT_FDCWD, (dir + e->d_name).c_str(), nullptr, 0);
    ::closedir(d);
}

// Every station has answered since the last poll: every record and log is
// read, deciphered and counted again.
void BM_Poll(benchmark::State& state) {
    const int stations = static_cast<int>(state.range(0));
    const std::string& dir = folders().forStations(stations);
    Monitor m(dir);
    m.monitor->poll();
    std::size_t reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touchAll(dir);
        state.ResumeTiming();
        m.monitor->poll();
        benchmark::DoNotOptimize(m.monitor->analysis().question(0).data.byPupil.data());
        state.PauseTiming();
        reads = m.monitor->collector().cache().reads() + m.monitor->analysis().cache().reads();
        state.ResumeTiming();
    }
    if (!m.readAll(stations) || reads != 2 * static_cast<std::size_t>(stations))
        state.SkipWithError("poll did not read every station");
    state.SetItemsProcessed(state.iterations() * stations * kQuestions);
    state.counters["stations"] = stations;
}
BENCHMARK(BM_Poll)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same poll followed by every question's lists of pupils, as a workbook
// or report of the run asks for them.
void BM_PollAllLists(benchmark::State& state) {
    const int stations = static_cast<int>(state.range(0));
    const std::string& dir = folders().forStations(stations);
    Monitor m(dir);
    m.monitor->poll();
    for (auto _ : state) {
        state.PauseTiming();
        touchAll(dir);
        state.ResumeTiming();
        m.monitor->poll();
        benchmark::DoNotOptimize(m.monitor->analysis().questions().data());
    }
    if (!m.readAll(stations) || m.monitor->analysis().questions()[0].data.byPupil.empty())
        state.SkipWithError("poll did not list every station");
    state.counters["stations"] = stations;
}
BENCHMARK(BM_PollAllLists)->Arg(1000)->Unit(benchmark::kMillisecond);

// The floor of a poll: list the folder, read every record and log, MD5 each
// with OpenSSL. No deciphering, no parsing, no counting.
void BM_PollFloor(benchmark::State& state) {
    const int stations = static_cast<int>(state.range(0));
    const std::string& dir = folders().forStations(stations);
    std::vector<char> buffer(1 << 20);
    int files = 0;
    for (auto _ : state) {
        files = 0;
        DIR* d = ::opendir(dir.c_str());
        unsigned char digest[MD5_DIGEST_LENGTH];
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            int fd = ::open((dir + e->d_name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            ::close(fd);
            if (n < 0) continue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            MD5(reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<size_t>(n),
                digest);
#pragma GCC diagnostic pop
            benchmark::DoNotOptimize(digest);
            ++files;
        }
        ::closedir(d);
    }
    if (files != 2 * stations) state.SkipWithError("floor did not read every file");
    state.SetItemsProcessed(state.iterations() * stations * kQuestions);
    state.counters["stations"] = stations;
}
BENCHMARK(BM_PollFloor)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// A tenth of 1,000 stations has answered since the last poll, the rest
// have not: only those are read again. The changed records are a second
// old or more when the poll comes, as they are two seconds after a tick.
void BM_PollTenthChanged(benchmark::State& state) {
    constexpr int kStations = 1000;
    constexpr int kChanged = kStations / 10;
    const std::string dir = folders().forStations(kStations);
    Monitor m(dir);
    m.monitor->poll();
    int round = 0;
    std::size_t reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int k = 0; k < kChanged; ++k)
            writeStation(dir, (round * 37 + k * 10) % kStations, round);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        state.ResumeTiming();
        m.monitor->poll();
        benchmark::DoNotOptimize(m.monitor->analysis().question(0).data.byPupil.data());
        state.PauseTiming();
        reads = m.monitor->collector().cache().reads();
        state.ResumeTiming();
    }
    if (!m.readAll(kStations) || reads != static_cast<std::size_t>(kChanged))
        state.SkipWithError("the poll did not read exactly the changed records");
    state.counters["records_read"] = static_cast<double>(reads);
}
BENCHMARK(BM_PollTenthChanged)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
