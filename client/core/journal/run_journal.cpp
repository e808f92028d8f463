#include "journal/run_journal.h"

#include <chrono>
#include <utility>

#include "file_util.h"

namespace quizora::cln {

RunJournal::RunJournal(std::string folder, std::string server, std::string prefix,
                       const TestSetup& setup, Clock clock)
    : m_folder(withSlash(folder)),
      m_path(m_folder + journalFileName(prefix, setup.session)),
      m_setupPart(encodeJournalSetup(server, prefix, setup)),
      m_clock(std::move(clock)) {}

void RunJournal::save(const RunSnapshot& snapshot) {
    if (!m_folderMade) m_folderMade = makeDirs(m_folder);
    const std::int64_t now = m_clock ? m_clock()
                                     : std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count();
    m_ok = m_folderMade &&
           writeJournalFile(m_path, journalBytes(m_setupPart, encodeJournalRun(now, snapshot)));
}

void RunJournal::finished() {
    removeFile(m_path);
}

}  // namespace quizora::cln
