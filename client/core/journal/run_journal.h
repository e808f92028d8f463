#pragma once
// The journal of one running test: the run's fixed part is made once, and
// every save replaces the file with it and the run's current state. A
// write that fails is not the pupil's concern (the records still reach the
// server); the next save tries again.

#include <cstdint>
#include <functional>
#include <string>

#include "journal/journal.h"
#include "testing/run_snapshot.h"
#include "testing/test_setup.h"

namespace quizora::cln {

class RunJournal : public RunJournalSink {
public:
    using Clock = std::function<std::int64_t()>;  // seconds since the epoch

    RunJournal(std::string folder, std::string server, std::string prefix, const TestSetup& setup,
               Clock clock = {});

    void save(const RunSnapshot& snapshot) override;
    // The records are final: the journal has done its work and goes.
    void finished() override;

    const std::string& path() const { return m_path; }
    // The last save reached the disk.
    bool lastSaveOk() const { return m_ok; }

private:
    std::string m_folder;
    std::string m_path;
    std::string m_setupPart;
    Clock m_clock;
    bool m_folderMade = false;
    bool m_ok = false;
};

}  // namespace quizora::cln
