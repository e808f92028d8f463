#pragma once
// The station's journal of its running test: a small file in the per-user
// data folder, replaced after every accepted answer and every few seconds
// of the clock, from which a station started again after a crash continues
// the same test under the same prefix. Its first line is plain
// ("QUIZORA-JOURNAL", version, body length, MD5 of the body); the body is
// "key=value" lines, each line masked like a question line so that the
// answers are not read in a text editor. A file cut short or changed
// anywhere is refused as a whole.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marks_scale.h"
#include "testing/run_snapshot.h"
#include "testing/test_setup.h"

namespace quizora::cln {

inline constexpr int kJournalVersion = 1;
// A journal beyond this is no pupil's test and is not read.
inline constexpr std::size_t kMaxJournalBytes = 32u * 1024u * 1024u;
// Journals of runs no longer on are kept this long for the teacher.
inline constexpr std::chrono::hours kJournalKeep{24 * 7};
inline constexpr std::string_view kJournalExtension = ".jnl";

struct Journal {
    // The run and where it is served: "dir:" + exchange folder or
    // "tcp:" + address + ":" + port.
    std::string server;
    std::string prefix;
    TestSetup setup;
    RunSnapshot run;
    // Seconds since the epoch when it was written, and the number of the
    // save within its run: of a run's two slots the higher one is newer.
    std::int64_t savedAt = 0;
    std::int64_t sequence = 0;

    bool operator==(const Journal&) const;
};

// The file's bytes.
std::string encodeJournal(const Journal& journal);
// The same in parts: the run's fixed part once, the changing part after
// every answer.
std::string encodeJournalSetup(std::string_view server, std::string_view prefix,
                               const TestSetup& setup);
std::string encodeJournalRun(std::int64_t savedAt, std::int64_t sequence, const RunSnapshot& run);
std::string journalBytes(std::string_view setupPart, std::string_view runPart);

// The journal, or the reason it is refused.
struct JournalRead {
    std::optional<Journal> journal;
    std::string problem;  // empty when read
};
JournalRead decodeJournal(std::string_view bytes);

// "dir:" + folder or "tcp:" + address + ":" + port.
std::string journalServer(bool tcp, std::string_view folderOrAddress, int port);

// The file names of a run's journal: prefix + "." + session + "." + slot +
// ".jnl", the prefix kept to letters, digits, "-", "_" and "@". A run
// writes its two slots in turn, so a save never replaces a file by a rename
// (which ext4 flushes to the disk, several milliseconds) and the slot not
// being written always holds the save before.
std::string journalFileName(std::string_view prefix, int session, int slot);

// Written through a temporary file and renamed, so a crash of the program
// never leaves a half-written journal under its name. With `flush` the data
// reaches the disk before the rename (so does a power cut); that costs
// several milliseconds, too much for every answer.
bool writeJournalFile(const std::string& path, std::string_view bytes, bool flush = true);
JournalRead readJournalFile(const std::string& path);

struct JournalFile {
    std::string path;
    std::chrono::system_clock::time_point written;
};
// The journals of a folder, newest first.
std::vector<JournalFile> listJournals(const std::string& folder);
// Removes journals last written before `now - kJournalKeep`, those set
// aside included.
void removeOldJournals(const std::string& folder, std::chrono::system_clock::time_point now);

// Journals a pupil chose not to continue move to this subfolder under
// their own names: kept for the teacher like any other, never offered again.
inline constexpr std::string_view kDeclinedJournalFolder = "declined/";
// Moves both slots of the run's journal there; false when a slot that
// exists could not be moved.
bool setJournalAside(const std::string& folder, std::string_view prefix, int session);

// Where the journals live: the program's folder in a portable install, else
// $XDG_DATA_HOME/quizora/journal/ (~/.local/share/quizora/journal/).
std::string stationJournalFolder();

}  // namespace quizora::cln
