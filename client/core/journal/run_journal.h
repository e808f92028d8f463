#pragma once
// The journal of one running test: the run's fixed part is made once, and
// every save writes it with the run's current state into the older of the
// run's two slots (the newer one is the save before, read should this one
// be damaged). A write that fails is not the pupil's concern (the records
// still reach the server); the next save tries again. A crash of the
// program never loses a save; against a power cut a save is flushed to the
// disk at most every kJournalFlushSeconds, since a flush costs more than an
// answer may wait.

#include <cstdint>
#include <functional>
#include <string>

#include "journal/journal.h"
#include "testing/run_snapshot.h"
#include "testing/test_setup.h"

namespace quizora::cln {

inline constexpr std::int64_t kJournalFlushSeconds = 10;

class RunJournal : public RunJournalSink {
public:
    using Clock = std::function<std::int64_t()>;  // seconds since the epoch

    RunJournal(std::string folder, std::string server, std::string prefix, const TestSetup& setup,
               Clock clock = {});

    void save(const RunSnapshot& snapshot) override;
    // The records are final: the journal has done its work and goes.
    void finished() override;

    // The slot the last save went to.
    const std::string& path() const { return m_paths[m_last]; }
    // The last save reached the disk.
    bool lastSaveOk() const { return m_ok; }

private:
    std::string m_folder;
    std::string m_paths[2];
    int m_last = 0;
    std::string m_setupPart;
    Clock m_clock;
    bool m_folderMade = false;
    std::int64_t m_lastFlush = -1;
    std::int64_t m_sequence = 0;
    bool m_ok = false;
};

}  // namespace quizora::cln
