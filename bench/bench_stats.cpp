// Item statistics of a class: they are recomputed on every poll of a run,
// so 500 pupils × 100 questions must stay far inside the poll's two seconds
// (target: 20 ms for the figures).

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "cp1251.h"
#include "stats/item_statistics.h"
#include "stats/run_statistics.h"

namespace quizora::srv {
namespace {

constexpr int kPupils = 500;
constexpr int kQuestions = 100;

// Single-choice and all-right-options questions with four options, and
// typed answers; pupils of graded strength, so groups and alarms do work.
struct ClassRun {
    std::vector<std::string> texts;
    std::vector<std::string> lines;
    std::vector<std::string> logs;
};

ClassRun makeClassRun() {
    ClassRun run;
    for (int q = 0; q < kQuestions; ++q) {
        const std::string text = std::to_string(q) + ".Question number " + std::to_string(q);
        run.texts.push_back(text);
        const int kind = q % 3;
        run.lines.push_back(kind == 2
                                ? text + "|||2|1|42|1|"
                                : text + "|||" + std::to_string(kind) + "|4|option A|1|option B|" +
                                      (kind == 1 ? "1" : "0") + "|option C|0|option D|0|");
    }
    std::mt19937 random(7);
    for (int p = 0; p < kPupils; ++p) {
        std::string log = "Test\r\nPupil " + std::to_string(p);
        const double strength = static_cast<double>(p) / kPupils;
        for (int q = 0; q < kQuestions; ++q) {
            const bool right = std::uniform_real_distribution<double>(0, 1)(random) < strength;
            log += "\r\n" + run.texts[static_cast<std::size_t>(q)];
            switch (q % 3) {
                case 0:
                    log += right ? "\r\n  + (+)  option A"
                                 : "\r\n  + (-)  option C\r\n  - (+)  option A";
                    break;
                case 1:
                    log += right ? "\r\n  + (+)  option A\r\n  + (+)  option B\r\n  - (-)  option C"
                                   "\r\n  - (-)  option D"
                                 : "\r\n  + (+)  option A\r\n  - (+)  option B\r\n  + (-)  option C"
                                   "\r\n  - (-)  option D";
                    break;
                default:
                    log += right ? std::string("\r\n  42 (42)  верно"_cp)
                                 : std::string("\r\n  41 (42)  неверно"_cp);
            }
        }
        run.logs.push_back(std::move(log));
    }
    return run;
}

const ClassRun& classRun() {
    static const ClassRun run = makeClassRun();
    return run;
}

// The figures alone, from the parsed logs: what every poll does once the
// logs are read (unchanged logs are not parsed again).
void BM_StatsFromParsedLogs(benchmark::State& state) {
    const ClassRun& run = classRun();
    RunStatistics stats;
    stats.start(run.texts, run.lines);
    std::vector<LogItems> parsed;
    for (const auto& log : run.logs) parsed.push_back(stats.parseLog(log));
    std::vector<const LogItems*> logs;
    for (const auto& p : parsed) logs.push_back(&p);
    for (auto _ : state) {
        stats.compute(logs);
        benchmark::DoNotOptimize(stats.statistics().run.reliability);
    }
}
BENCHMARK(BM_StatsFromParsedLogs)->Unit(benchmark::kMillisecond);

// Parsing every log and computing: a poll where every pupil has answered
// since the last one.
void BM_StatsParseAndCompute(benchmark::State& state) {
    const ClassRun& run = classRun();
    RunStatistics stats;
    stats.start(run.texts, run.lines);
    for (auto _ : state) {
        std::vector<LogItems> parsed;
        parsed.reserve(run.logs.size());
        for (const auto& log : run.logs) parsed.push_back(stats.parseLog(log));
        std::vector<const LogItems*> logs;
        for (const auto& p : parsed) logs.push_back(&p);
        stats.compute(logs);
        benchmark::DoNotOptimize(stats.statistics().run.reliability);
    }
}
BENCHMARK(BM_StatsParseAndCompute)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quizora::srv
