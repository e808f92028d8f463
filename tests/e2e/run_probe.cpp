// A headless server copy for crash tests: starts a run of one test, then
// polls whenever a line arrives on stdin and reports the result count.
// Usage: run_probe TESTDIR EXCHANGEDIR DATADIR

#include <iostream>
#include <string>

#include "active_tests.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "test_dir.h"

using namespace quizora;
using namespace quizora::srv;

// Exit codes: 2 for the wrong number of arguments, 3 when the description or questions cannot be
// loaded, 4 when the run does not start, and 0 when stdin ends.
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string testDir = argv[1];
    RealPacer pacer;
    SilentMessages messages;
    LocalTestTable table;
    StdRandom random;
    RunEnvironment env{pacer, messages, table, nullptr, random};
    env.exchangeDir = argv[2];
    env.exchangeKey = exchangeKey();
    env.dataFolder = argv[3];

    auto description = readDescription(testDir);
    auto questions = loadQuestions(testDir, messages);
    if (!description || !questions) return 3;
    SelectionPanel panel;
    // The panel count set up here becomes the run's questionCount and is printed in "started".
    panel.setUpForTest(static_cast<int>(questions->size()), 0, description->minutes);

    RunRequest request;
    request.testDir = testDir;
    request.title = description->title;
    request.runTitle = description->title + " (probe)";
    request.minutes = description->minutes;
    request.questionCount = panel.count();
    auto run = RunSession::start(env, request);
    if (!run) return 4;
    // startTest receives a builder that produces the single-test question list.
    run->startTest([&] {
        return buildSingleTestList(testDir, description->title, panel, true, random, messages);
    });
    std::cout << "started " << panel.count() << std::endl;
    std::string line;
    // Any input line, whatever it says, causes exactly one poll and one "results" line. This lets
    // the driving process choose when the server reads the exchange.
    while (std::getline(std::cin, line)) {
        run->poll();
        std::cout << "results " << run->monitor()->grid().resultCount() << std::endl;
    }
    return 0;
}
