// One poll of the session window: read every result record and answer log
// of a run, sort and fill the grid, recompute the per-question analysis.
// Target: 300 stations of a 100-question test well under 50 ms, growing
// linearly with stations x questions.

#include <benchmark/benchmark.h>
#include <unistd.h>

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

// A full answer log and result record of one station.
void writeStation(const std::string& dir, int station) {
    const std::string prefix =
        "WORK" + std::to_string(station) + "@" + std::to_string(45120377 + station * 13);
    const std::string suffix = station % 4 == 0 ? "" : "." + std::to_string(1804289383 + station);
    const std::string_view word = "Ученик "_cp;
    std::string pupil(word);
    pupil += std::to_string(station % 97);
    std::vector<std::string> result{pupil, "12:34"};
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

void BM_Poll(benchmark::State& state) {
    const int stations = static_cast<int>(state.range(0));
    const std::string& dir = folders().forStations(stations);

    VirtualPacer pacer;
    SilentMessages messages;
    LocalTestTable table;
    srv::ServerExchange exchange(dir, kSession, exchangeKey(), pacer, messages, table, nullptr);
    srv::RunValues run;
    run.session = kSession;
    run.code = kCode;
    run.questionCount = kQuestions;
    std::vector<std::string> lines;
    for (int q = 0; q < kQuestions; ++q) {
        run.questionTexts.push_back(questionText(q));
        lines.push_back(questionLine(q));
    }
    srv::ResultMonitor monitor(exchange, run, messages);
    monitor.start(lines);
    monitor.view().setBox(600);

    for (auto _ : state) {
        monitor.poll();
        benchmark::DoNotOptimize(monitor.analysis().questions().data());
    }
    if (monitor.results().size() != static_cast<std::size_t>(stations) ||
        monitor.analysis().questions()[0].data.count != stations)
        state.SkipWithError("poll did not read every station");
    state.SetItemsProcessed(state.iterations() * stations * kQuestions);
    state.counters["stations"] = stations;
}
BENCHMARK(BM_Poll)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
