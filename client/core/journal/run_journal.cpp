#include "journal/run_journal.h"

#include <chrono>
#include <utility>

#include "file_util.h"

namespace quizora::cln {

RunJournal::RunJournal(std::string folder, std::string server, std::string prefix,
                       const TestSetup& setup, Clock clock)
    : m_folder(withSlash(folder)),
      m_paths{m_folder + journalFileName(prefix, setup.session, 0),
              m_folder + journalFileName(prefix, setup.session, 1)},
      m_setupPart(encodeJournalSetup(server, prefix, setup)),
      m_clock(std::move(clock)) {
    // A continued run keeps the newer slot (the save it goes on from) until
    // its own first save is there.
    m_last = 1;
    for (int slot = 0; slot < 2; ++slot) {
        const JournalRead read = readJournalFile(m_paths[slot]);
        if (read.journal && read.journal->sequence >= m_sequence) {
            m_sequence = read.journal->sequence;
            m_last = slot;
        }
    }
}

void RunJournal::save(const RunSnapshot& snapshot) {
    if (!m_folderMade) m_folderMade = makeDirs(m_folder);
    const std::int64_t now = m_clock ? m_clock()
                                     : std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count();
    // The first save of a run is flushed, then one every few seconds.
    const bool flush = m_lastFlush < 0 || now - m_lastFlush >= kJournalFlushSeconds;
    const int slot = 1 - m_last;
    removeFile(m_paths[slot]);
    m_ok = m_folderMade &&
           writeJournalFile(
               m_paths[slot],
               journalBytes(m_setupPart, encodeJournalRun(now, m_sequence + 1, snapshot)), flush);
    if (!m_ok) return;
    m_last = slot;
    ++m_sequence;
    if (flush) m_lastFlush = now;
}

void RunJournal::finished() {
    removeFile(m_paths[0]);
    removeFile(m_paths[1]);
}

}  // namespace quizora::cln
