// Opening a large test in the catalog: read, unscramble and parse a
// test.tst of 10,000 questions. Target: under 20 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cp1251.h"
#include "line_mask.h"
#include "messages.h"
#include "test_dir.h"
#include "text_util.h"

namespace {

using namespace quizora;

// Number of lines written to the file, and the count each load must return; any other size marks
// the run as failed.
constexpr int kQuestions = 10000;

// Question lines of every kind, 150 to 300 bytes, with markup and symbols
// as teachers write them.
std::string questionLine(int i, std::mt19937& rng) {
    const std::string n = std::to_string(i);
    // Padding of 40 to 159 bytes, since rng() % 120 gives 0 to 119.
    std::string padding(static_cast<std::size_t>(40 + rng() % 120), ' ');
    // rng() % 19 picks one of the 18 letters or the space of the encoded literal, indexes 0 to 18.
    for (auto& c : padding) c = "абвгдежзиклмнопрст "_cp[rng() % 19];
    // i % 6 cycles through six line layouts, so each layout appears about 1,667 times in 10,000
    // questions.
    switch (i % 6) {
        case 0:
            return std::string("Вопрос "_cp) + n +
                   std::string(". Какое из чисел [b]наибольшее[/]? Выберите один ответ "_cp) +
                   padding + "|||0|4|" + n + "|0|" + n + "0|1|-" + n + "|0|0," + n + "|0|";
        case 1:
            return std::string("Отметьте все верные утверждения о треугольнике ABC ("_cp) + n +
                   std::string("): "_cp) + padding +
                   std::string(
                       "|abc.bmp||1|4|угол A &ge; 90&deg;|0|AB + BC &gt; AC|1|"
                       "сумма углов 180&deg;|1|&alpha; = &beta;|0|"_cp);
        case 2:
            return std::string("Найдите $a &times; $b. "_cp) + padding +
                   "%%$a=2, 3, 4&#&$b=5, 6, 7&#&$s=10, 18, 28|||2|1|$s|1|";
        case 3:
            return std::string("Как называется результат деления? [i]Одно слово[/] "_cp) + padding +
                   std::string("||||3|1|частное$%$Частное|1|"_cp);
        case 4:
            return std::string(
                       "Назовите любой химический элемент группы 1, например H[sub]"
                       "2[/]: "_cp) +
                   padding +
                   std::string("|||4|4|литий$%$Li|1|натрий$%$Na|1|калий$%$K|1|водород|1|"_cp);
        default:
            return std::string("Установите соответствие "_cp) + n + " " + padding +
                   std::string(
                       "||zvuk.wav|5|4|Сила&#&ньютон|1|Работа&#&джоуль|1|Мощность&#&"
                       "ватт|1|&#&паскаль|1|"_cp);
    }
}

class LargeTest {
public:
    // Builds the file once: every question line is scrambled and the lines are joined with CR LF
    // into test.tst.
    LargeTest() {
        // A random suffix keeps concurrent runs out of each other's folder. The trailing slash is
        // needed because file names are appended to m_dir directly.
        m_dir = (std::filesystem::temp_directory_path() /
                 ("quizora-bench-" + std::to_string(std::random_device{}())))
                    .string() +
                "/";
        std::filesystem::create_directories(m_dir);
        // Fixed seed 7 gives the same padding, so the same file size, on every run, and timings
        // stay comparable.
        std::mt19937 rng(7);
        std::vector<std::string> lines;
        for (int i = 0; i < kQuestions; ++i) lines.push_back(scrambleLine(questionLine(i, rng)));
        std::ofstream(m_dir + "test.tst", std::ios::binary) << joinLinesCrLf(lines);
    }
    // The error_code overload of remove_all reports failures without throwing during cleanup at
    // exit.
    ~LargeTest() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
};

void BM_LoadQuestions10000(benchmark::State& state) {
    // Function-local static: the file is built on the first call, outside the timed loop, and
    // removed at program exit.
    static const LargeTest test;
    SilentMessages messages;
    // Read once, then multiplied by the iteration count to give a bytes-per-second rate.
    std::size_t bytes = std::filesystem::file_size(test.dir() + "test.tst");
    for (auto _ : state) {
        // Each iteration loads the whole file anew. The result is checked so that a failed load
        // cannot pass as a fast one.
        auto questions = loadQuestions(test.dir(), messages);
        if (!questions || questions->size() != kQuestions) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(questions);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
// Five repetitions, of which only the aggregates are reported, in milliseconds.
BENCHMARK(BM_LoadQuestions10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
