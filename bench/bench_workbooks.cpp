// The per-question workbook of a large run: every pupil's result on every
// question looked up in the analysis lists, three blocks of columns, the
// class-average formulas, written to a file.
// Target: 500 pupils x 300 questions under 1 s.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cp1251.h"
#include "messages.h"
#include "spreadsheet/workbooks.h"

namespace {

using namespace quizora;
using namespace quizora::srv;

struct LargeRun {
    std::vector<AnalysisQuestion> questions;
    std::vector<ResultEntry> results;
    std::vector<RunSection> sections;
};

LargeRun largeRun(int pupils, int questionCount) {
    LargeRun run;
    for (int p = 0; p < pupils; ++p) {
        ResultEntry r;
        r.name = std::string("Ученик "_cp) + std::to_string(p);
        r.data.computer = "WORK" + std::to_string(p) + "@" + std::to_string(45120377 + p * 13);
        r.data.matchKey = r.data.computer + ".3." + std::to_string(1804289383 + p);
        r.data.score = p % 101;
        r.data.mark = 2 + p % 4;
        run.results.push_back(r);
    }
    for (int q = 0; q < questionCount; ++q) {
        AnalysisQuestion a;
        a.text = std::to_string(q) + "." +
                 std::string("Вопрос о [b]предмете[/] и его свойствах, вариант "_cp) +
                 std::to_string(q);
        // Pupils reach the questions in their own order; the log names come
        // in directory order, not in result order.
        for (int i = 0; i < pupils; ++i) {
            const int p = (i * 7 + q) % pupils;
            if ((p + q) % 11 == 0) continue;  // not reached
            const int percent = (p * 37 + q * 11) % 101;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%3d%%", percent);
            a.data.byComputer += "\r\n" + std::string(buf) + " (" +
                                 run.results[static_cast<std::size_t>(p)].data.matchKey + ")";
            a.data.total += percent;
            a.data.count += 1;
        }
        run.questions.push_back(std::move(a));
    }
    for (int s = 0; s < questionCount / 30; ++s)
        run.sections.push_back({std::string("Раздел "_cp) + std::to_string(s), 30});
    return run;
}

void BM_QuestionWorkbook(benchmark::State& state) {
    const LargeRun run =
        largeRun(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string dir = std::filesystem::temp_directory_path().string() +
                            "/quizora-bench-xls-" + std::to_string(::getpid());
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/book.xls";
    SilentMessages quiet;
    const QuestionSheetData data{"Bench", run.questions, run.results, run.sections};
    const WorkbookTime now{2024, 5, 17, 10, 15, 0};
    for (auto _ : state) {
        if (!exportQuestionWorkbook(path, data, now, quiet)) state.SkipWithError("not written");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_QuestionWorkbook)->Args({100, 50})->Args({500, 300})->Unit(benchmark::kMillisecond);

}  // namespace
