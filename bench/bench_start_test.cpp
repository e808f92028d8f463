// "Начать тест" with a 1,000-question pool whose questions name 200 media
// files: variables, staging, numbering and the package.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "active_tests.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "messages.h"
#include "pacer.h"
#include "quest.h"
#include "random_source.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// Every fifth question names a picture, so the pool has 200 pictured questions.
constexpr int kQuestions = 1000;
constexpr int kMedia = 200;

struct StartFixture {
    std::string base;
    std::string testDir;
    StartFixture() {
        // A random number in the folder name keeps runs that happen at the same time apart.
        base = (std::filesystem::temp_directory_path() /
                ("quizora-bench-start-" + std::to_string(std::random_device{}())))
                   .string() +
               "/";
        testDir = base + "test/";
        std::filesystem::create_directories(testDir);
        std::filesystem::create_directories(base + "data");
        // Each picture file is 20 KB of filler.
        const std::string picture(20 * 1024, 'p');
        for (int m = 0; m < kMedia; ++m)
            writeFileAtomic(testDir + "pic" + std::to_string(m) + ".bmp", picture);
        std::vector<std::string> lines;
        for (int i = 0; i < kQuestions; ++i) {
            TQuest q;
            q.Text = "Question " + std::to_string(i) + " with [b]markup[/] and $a%%$a=1, 2, 3";
            // i/5 ranges from 0 to 199, so pictures pic0 to pic199 are each named exactly once.
            if (i % 5 == 0) q.Picture = "pic" + std::to_string(i / 5 % kMedia) + ".bmp";
            q.Kind = kKindOne;
            q.Count = 4;
            for (int a = 0; a < 4; ++a) q.Answer[a] = "answer " + std::to_string(a);
            q.Right[1] = 1;
            // Each question is stored as one scrambled line, and the lines are joined with CRLF
            // into test.tst.
            lines.push_back(scrambleLine(q.toLine()));
        }
        writeFileAtomic(testDir + "test.tst", joinLinesCrLf(lines));
        writeFileAtomic(testDir + "test.dsc", "Bench\r\n20\r\n");
    }
    ~StartFixture() {
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }
};

// The fixture is built once. Each iteration builds a new table, environment and session with
// timing paused, so only startTest is timed.
void BM_StartTest1000Questions200Media(benchmark::State& state) {
    StartFixture f;
    RealPacer pacer;
    SilentMessages messages;
    StdRandom random(1);
    SelectionPanel panel;
    panel.setUpForTest(kQuestions, 0, 20);
    for (auto _ : state) {
        state.PauseTiming();
        LocalTestTable table;
        RunEnvironment env{pacer, messages, table, nullptr, random};
        env.exchangeDir = f.base + "net/";
        env.exchangeKey = exchangeKey();
        env.dataFolder = f.base + "data/";
        RunRequest request;
        request.testDir = f.testDir;
        request.title = "Bench";
        request.questionCount = kQuestions;
        auto run = RunSession::start(env, request);
        state.ResumeTiming();
        run->startTest(
            [&] { return buildSingleTestList(f.testDir, "Bench", panel, true, random, messages); });
        state.PauseTiming();
        // The run is closed and the exchange folder removed outside timing, so the next iteration
        // starts with an empty exchange folder.
        run->close(true);
        std::error_code ec;
        std::filesystem::remove_all(env.exchangeDir, ec);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_StartTest1000Questions200Media)->Unit(benchmark::kMillisecond)->Iterations(10);
