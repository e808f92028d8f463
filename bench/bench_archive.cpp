// The results archive of a school that has used the server for years:
// 1,000,000 participant lines in runs of about 25 pupils.
// Targets: loading with the index under 2 s, a name search under 200 ms,
// sorting 100,000 hits under 100 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_search.h"
#include "cp1251.h"
#include "file_util.h"
#include "session/results_report.h"
#include "text_util.h"

namespace {

using namespace quizora;
using namespace quizora::srv;

// Participant lines across all runs. generate() stops mid-run once this many rows are written, so
// the last run may be shorter than its drawn size.
constexpr int kParticipantLines = 1000000;
// Runs cycle through this many test titles (run % kTests), so each title gets about a tenth of the
// lines, near 100,000.
constexpr int kTests = 10;

// Each surname is drawn with equal chance, so about 1,000,000 / 30, near 33,000 lines, carry any
// one of them, the first included.
const std::string_view kSurnames[] = {
    "Иванов"_cp,   "Петров"_cp,   "Сидоров"_cp,  "Смирнов"_cp,  "Кузнецов"_cp, "Попов"_cp,
    "Васильев"_cp, "Соколов"_cp,  "Михайлов"_cp, "Новиков"_cp,  "Фёдоров"_cp,  "Морозов"_cp,
    "Волков"_cp,   "Алексеев"_cp, "Лебедев"_cp,  "Семёнов"_cp,  "Егоров"_cp,   "Павлов"_cp,
    "Козлов"_cp,   "Степанов"_cp, "Николаев"_cp, "Орлов"_cp,    "Андреев"_cp,  "Макаров"_cp,
    "Никитин"_cp,  "Захаров"_cp,  "Зайцев"_cp,   "Соловьёв"_cp, "Борисов"_cp,  "Яковлев"_cp,
};
const std::string_view kFirstNames[] = {"Иван"_cp,    "Пётр"_cp,   "Анна"_cp,    "Мария"_cp,
                                        "Сергей"_cp,  "Ольга"_cp,  "Дмитрий"_cp, "Елена"_cp,
                                        "Алексей"_cp, "Наталья"_cp};

// Written once per benchmark program, removed at its end.
class ArchiveFixture {
public:
    // Writes the archive once into a folder named by process id, so two benchmark programs running
    // at once do not share a file. writeFileAtomic puts the whole generated text in place.
    ArchiveFixture() {
        m_dir = std::filesystem::temp_directory_path() /
                ("quizora-bench-archive-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "alltests").string();
        writeFileAtomic(m_path, generate());
    }
    // Removal errors go into ec instead of being thrown, so the destructor cannot throw when it
    // runs at program exit.
    ~ArchiveFixture() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& path() const { return m_path; }

private:
    // The fixed seed makes every run of the program produce the same archive, so hit counts and
    // timings compare between runs. Pupils per run are 20 + rng() % 11, that is 20 to 30 and about
    // 25 on average, so roughly 40,000 runs reach kParticipantLines.
    static std::string generate() {
        std::mt19937 rng(2008);
        std::string out;
        // Reserves 64 bytes per participant line as a size estimate, to limit reallocation of the
        // multi-megabyte string.
        out.reserve(static_cast<std::size_t>(kParticipantLines) * 64);
        int written = 0;
        for (int run = 0; written < kParticipantLines; ++run) {
            ResultsReportInput in;
            const int test = run % kTests;
            in.runTitle = std::string("Контрольная работа № "_cp) + std::to_string(test + 1) +
                          " (test" + std::to_string(test + 1) + ")";
            const int day = run / 8;  // eight runs a school day
            char stamp[32];
            // A year here is 300 days of twelve 25-day months. For run 2407, day is 300, which
            // gives year 2006, month 300 / 25 % 12 + 1 = 1, day 1, hour 8 + 7 = 15 and minute 7,
            // so the stamp is 2006-01-01_15-07-00.
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-00", 2005 + day / 300,
                          day / 25 % 12 + 1, day % 25 + 1, 8 + run % 8, run % 60);
            // Every third run, starting with run 0, is marked full archive.
            in.fullArchive = run % 3 == 0;
            in.startStamp = stamp;
            char now[32];
            // Same date and time as the stamp, in day.month.year order with three spaces before
            // the time.
            std::snprintf(now, sizeof now, "%02d.%02d.%04d   %02d:%02d:00", day % 25 + 1,
                          day / 25 % 12 + 1, 2005 + day / 300, 8 + run % 8, run % 60);
            in.now = now;
            const int pupils = 20 + static_cast<int>(rng() % 11);
            for (int p = 0; p < pupils && written < kParticipantLines; ++p, ++written) {
                // Score 73 with count 20 gives 73 * 20 / 100 = 14 by integer division, so the
                // second column reads 73 (14 из 20). The third column joins score / 20, a number
                // from 10 to 39 and one from 10 to 59, for example 3:25:41.
                const int score = static_cast<int>(rng() % 101);
                const int count = 20;
                std::string name(kSurnames[rng() % std::size(kSurnames)]);
                name += ' ';
                name += kFirstNames[rng() % std::size(kFirstNames)];
                in.rows.push_back(
                    {name,
                     std::to_string(score) + " (" + std::to_string(score * count / 100) +
                         std::string(" из "_cp) + std::to_string(count) + ")",
                     std::to_string(score / 20) + ":" + std::to_string(10 + rng() % 30) + ":" +
                         std::to_string(10 + rng() % 50)});
            }
            // Two CRLF pairs come before each report, the first one included, so the file begins
            // with them.
            out += "\r\n\r\n";
            out += joinLinesCrLf(buildResultsReport(in));
        }
        return out;
    }

    std::filesystem::path m_dir;
    std::string m_path;
};

const ArchiveFixture& fixture() {
    // As a function-local static, the archive is generated on the first call and removed when the
    // program ends, after all benchmarks.
    static const ArchiveFixture f;
    return f;
}

const ArchiveFile& loaded() {
    // Loaded once and shared by the search and sort benchmarks, so their timings leave out
    // loading.
    static const ArchiveFile file = *ArchiveFile::load(fixture().path());
    return file;
}

void BM_ArchiveLoad(benchmark::State& state) {
    const std::string& path = fixture().path();
    for (auto _ : state) {
        // Each iteration does a fresh load. Reading tests().size() keeps the result in use.
        auto file = ArchiveFile::load(path);
        benchmark::DoNotOptimize(file->tests().size());
    }
    // Counters are set after the timed loop, so a load that loaded() may run here is not timed.
    state.counters["lines"] = static_cast<double>(loaded().lines().size());
    state.counters["MiB"] =
        static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}
// Three fixed iterations, because each load takes on the order of the 2 s target.
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArchiveSearchName(benchmark::State& state) {
    const ArchiveFile& file = loaded();
    ArchiveQuery q;
    q.name = std::string("Иванов"_cp);
    // Arg 0 runs the search with strict off and Arg 1 with it on. The hits counter reports the
    // count from the last iteration.
    q.strict = state.range(0) != 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        auto found = searchArchive(file.lines(), q);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ArchiveSearchName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ArchiveSearchTest(benchmark::State& state) {
    const ArchiveFile& file = loaded();
    ArchiveQuery q;
    q.test = std::string("Контрольная работа № 3"_cp);
    // The bounds are written as yyyymmdd integers.
    q.from = 20060101;
    q.to = 20081231;
    std::size_t hits = 0;
    for (auto _ : state) {
        auto found = searchArchive(file.lines(), q);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ArchiveSearchTest)->Unit(benchmark::kMillisecond);

// 100,000 hits: every run of one test.
const std::vector<ArchiveHit>& hundredThousandHits() {
    static const std::vector<ArchiveHit> hits = [] {
        ArchiveQuery q;
        q.test = std::string("Контрольная работа № 3"_cp);
        auto found = searchArchive(loaded().lines(), q);
        // Capped at 100,000 so the sort benchmarks work at the stated size. A smaller result is
        // kept whole.
        found.resize(std::min<std::size_t>(found.size(), 100000));
        return found;
    }();
    return hits;
}

// What a header click of the window does: the grid's order of the hits,
// which stay in place.
void BM_ArchiveSortOrder(benchmark::State& state) {
    const auto& hits = hundredThousandHits();
    std::vector<std::size_t> current(hits.size());
    // The identity order 0..n-1 stands for the grid's present order, which sortedOrder takes as
    // input.
    std::iota(current.begin(), current.end(), std::size_t{0});
    // DenseRange(0, 3) gives keys 0 to 3, with one benchmark each.
    const int key = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto order = sortedOrder(hits, current, key, true);
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_ArchiveSortOrder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The hits themselves moved into order.
void BM_ArchiveSortHits(benchmark::State& state) {
    const auto& hits = hundredThousandHits();
    const int key = static_cast<int>(state.range(0));
    std::vector<ArchiveHit> work;
    for (auto _ : state) {
        // Copying and freeing the list is not the sort's time.
        state.PauseTiming();
        // Copying the unsorted hits each iteration makes every sort start from the same input.
        // Without it, later iterations would sort an already sorted list, which is a different
        // case.
        work = hits;
        state.ResumeTiming();
        sortHits(work, key, true);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_ArchiveSortHits)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
