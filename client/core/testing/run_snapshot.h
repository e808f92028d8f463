#pragma once
// Everything of a running test that the station needs to go on with it
// after it stopped (a crash, a power cut, a killed window): taken after
// every accepted answer and given back to a fresh TestRun over the same
// setup.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/question_view.h"

namespace quizora::cln {

struct RunSnapshot {
    // Question lines not yet answered, in their order; position is the one
    // on screen.
    std::vector<std::string> queue;
    int position = 0;
    int answered = 0;
    int laterAllowance = 0;
    std::int64_t elapsed = 0;
    std::int64_t limit = 0;  // seconds, extra time included
    int fontScale = kMinFontScale;
    // Both records as sent so far.
    std::vector<std::string> resultLines;
    std::vector<std::string> logLines;
    // The random source before the question on screen was prepared, so the
    // same shuffles come again; empty when the source cannot tell.
    std::string randomState;
    int leaveCount = 0;
    std::int64_t awaySeconds = 0;
    int extraMinutes = 0;
    int resumeCount = 0;

    bool operator==(const RunSnapshot&) const = default;
};

// Told whenever the snapshot of a running test changes in a way worth
// keeping, and when the test has ended with its records sent.
class RunJournalSink {
public:
    virtual ~RunJournalSink() = default;
    virtual void save(const RunSnapshot& snapshot) = 0;
    virtual void finished() = 0;
};

}  // namespace quizora::cln
