// The registration page's poll: read every registration record of the run
// and bring the sorted list up to date. Target: linear in the stations,
// 2,000 stations under 10 ms median.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "active_tests.h"
#include "cp1251.h"
#include "exchange_names.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "session/run_session.h"

namespace {

using namespace quizora;

// Session number used in the run request and in each record's file extension.
constexpr int kSession = 5;

// Cycled by station index and converted from UTF-8 to CP1251 before writing.
const char* const kSurnames[] = {"Иванов", "Петрова",  "Сидоров",  "Кузнецова", "Смирнов",
                                 "Попова", "Васильев", "Соколова", "Михайлов",  "Новикова"};

// A run on a one-question test with `stations` registrations in its folder.
class RegistrationRun {
public:
    // Builds a one-question test and an exchange folder and starts a run on them. It then writes
    // one enciphered registration record per station, with the key derived from the run's session
    // code.
    explicit RegistrationRun(int stations) {
        // Process id and station count keep folders of different runs and sizes apart.
        // BM_RegistrationFirstPoll reuses one name per iteration, so each fixture is removed
        // before the next is built.
        m_root =
            (std::filesystem::temp_directory_path() /
             ("quizora-bench-reg-" + std::to_string(::getpid()) + "-" + std::to_string(stations)))
                .string() +
            "/";
        std::filesystem::create_directories(m_root + "test");
        // The test file holds a single CR LF line.
        std::ofstream(m_root + "test/test.tst", std::ios::binary) << "\r\n";
        // Built from the members declared above it, which are therefore constructed before it and
        // destroyed after it.
        m_env =
            std::make_unique<srv::RunEnvironment>(m_pacer, m_messages, m_table, nullptr, m_random);
        m_env->exchangeDir = m_root + "exchange/";
        m_env->exchangeKey = exchangeKey();
        m_env->dataFolder = m_root;
        srv::RunRequest request;
        request.session = kSession;
        request.testDir = m_root + "test/";
        request.title = "Bench";
        request.questionCount = 1;
        // The session code and its key exist only once the run has started, so the records are
        // written after this.
        m_run = srv::RunSession::start(*m_env, request);
        const std::string code = m_run->values().code;
        const std::string key = keyFromSessionCode(code);
        for (int s = 0; s < stations; ++s) {
            // Mixed case, so that the case-blind comparison has work to do.
            std::string computer = (s % 2 ? "WORK" : "work") + std::to_string(s);
            std::string surname = utf8ToCp1251(kSurnames[s % 10]);
            surname += " " + std::to_string(s);
            writeEncipheredFile(key, code, {code, std::string(kProtocolVersion), surname},
                                m_env->exchangeDir + computer + "@" +
                                    std::to_string(40000000 + s * 37) + ".cli." +
                                    std::to_string(kSession),
                                nullptr);
        }
    }
    ~RegistrationRun() {
        // The run is released first, while its environment still exists, and before its folder is
        // removed.
        m_run.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    srv::RunSession& run() { return *m_run; }

private:
    std::string m_root;
    VirtualPacer m_pacer;
    SilentMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random;
    std::unique_ptr<srv::RunEnvironment> m_env;
    std::unique_ptr<srv::RunSession> m_run;
};

// A poll of a page that already lists everyone: what every tick costs.
void BM_RegistrationPoll(benchmark::State& state) {
    const int stations = static_cast<int>(state.range(0));
    RegistrationRun r(stations);
    // An untimed first poll lists every station, so the loop measures only polls over records
    // already known.
    r.run().poll();
    for (auto _ : state) {
        r.run().poll();
        benchmark::DoNotOptimize(r.run().registrations().data());
    }
    if (r.run().registrations().size() != static_cast<std::size_t>(stations))
        state.SkipWithError("not every registration listed");
    state.SetItemsProcessed(state.iterations() * stations);
}
BENCHMARK(BM_RegistrationPoll)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first poll, when every station is new to the page.
void BM_RegistrationFirstPoll(benchmark::State& state) {
    const int stations = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Building and tearing down the fixture, with thousands of file writes and a folder
        // removal, stays outside the timing.
        state.PauseTiming();
        auto r = std::make_unique<RegistrationRun>(stations);
        state.ResumeTiming();
        r->run().poll();
        benchmark::DoNotOptimize(r->run().registrations().data());
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * stations);
}
// Five fixed iterations, because each one rebuilds 2,000 record files.
BENCHMARK(BM_RegistrationFirstPoll)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
