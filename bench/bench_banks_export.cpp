// Export of a 10,000-question test to another system's question bank:
// Moodle XML and an IMS QTI 2.1 package, from the session lines the export
// takes (unscramble, read, convert, write into memory). Target: about as
// fast as the import of such a bank, under a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "banks/bank_export.h"
#include "banks/moodle/moodle_xml_export.h"
#include "banks/qti/qti_export.h"
#include "cp1251.h"
#include "line_mask.h"
#include "quest.h"

namespace {

using namespace quizora;
using namespace quizora::srv;

// The number of questions in the test handed to both exports.
constexpr int kQuestions = 10000;

// Every kind in turn, with markup, symbols and a picture on some.
std::string questionLine(int i) {
    // Each line is text|picture|empty|kind|count, followed by count pairs of answer and flag. The
    // kind equals i % 6, and count matches the pairs that follow. For i = 6 the tail reads
    // |||0|4|6|0|60|1|-6|0|0,6|0|, with only the second answer flagged. The picture field names
    // pic.gif only on kind-0 lines where i % 12 == 0, which is every other one.
    const std::string n = std::to_string(i);
    switch (i % 6) {
        case 0:
            return std::string("Вопрос "_cp) + n +
                   std::string(". Какое из чисел [b]наибольшее[/]? Выберите один ответ.|"_cp) +
                   (i % 12 == 0 ? "pic.gif" : "") + "||0|4|" + n + "|0|" + n + "0|1|-" + n +
                   "|0|0," + n + "|0|";
        case 1:
            return std::string("Отметьте верные утверждения о треугольнике ("_cp) + n +
                   std::string(
                       "):|||1|4|угол A &ge; 90&deg;|0|AB + BC &gt; AC|1|"
                       "сумма углов 180&deg;|1|&alpha; = &beta;|0|"_cp);
        case 2:
            return std::string("Сколько будет "_cp) + n + " + 1?|||2|1|" + std::to_string(i + 1) +
                   "|1|";
        case 3:
            return std::string(
                "Столица России &mdash; это...|||3|1|Москва$%$г. Москва$%$до\\_свидания|1|"_cp);
        case 4:
            return std::string(
                "Назовите любой из океанов.|||4|3|Тихий$%$Тихий океан|1|Атлантический|1|Индийский|1|"_cp);
        default:
            return std::string("Установите соответствие ("_cp) + n +
                   std::string(
                       "):|||5|4|Сила&#&ньютон|1|Работа&#&джоуль|1|"
                       "Мощность&#&ватт|1|&#&паскаль|1|"_cp);
    }
}

class BankExportFixture : public benchmark::Fixture {
public:
    // Google Benchmark calls SetUp before each run. The check on m_lines builds the folder and
    // lines only once per fixture object.
    void SetUp(const benchmark::State&) override {
        if (!m_lines.empty()) return;
        m_dir = (std::filesystem::temp_directory_path() / "quizora-bench-banks").string() + "/";
        std::filesystem::create_directories(m_dir);
        // A 20,000-byte file, so the pic.gif references on kind-0 lines point to a real file.
        std::ofstream(m_dir + "pic.gif", std::ios::binary) << std::string(20000, 'G');
        for (int i = 0; i < kQuestions; ++i)
            m_lines.push_back(m_dir + "|" + scrambleLine(questionLine(i)));
    }

protected:
    std::string m_dir;
    std::vector<std::string> m_lines;
};

BENCHMARK_DEFINE_F(BankExportFixture, MoodleXml10k)(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        BankExportReport report;
        // Collecting from the session lines is inside the timed loop because it is part of the
        // export. A fresh report each iteration keeps notes from piling up.
        const BankSource source = collectBankSource("T", m_lines, false, report);
        std::string xml = formatMoodleXml(source, report);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_REGISTER_F(BankExportFixture, MoodleXml10k)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(BankExportFixture, QtiPackage10k)(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        BankExportReport report;
        const BankSource source = collectBankSource("T", m_lines, false, report);
        std::string zip = buildQtiPackage(source, report);
        bytes = zip.size();
        benchmark::DoNotOptimize(zip);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_REGISTER_F(BankExportFixture, QtiPackage10k)->Unit(benchmark::kMillisecond);

}  // namespace
