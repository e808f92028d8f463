#pragma once
// The crash protocol: a copy of the running session's results report beside
// the program, rewritten on every poll with results, so a power cut or a
// killed program loses nothing; offered for the database at the next start.

#include <optional>
#include <string>
#include <vector>

#include "messages.h"

namespace quizora::srv {

// "__cur_test__." + N in the folder (with its trailing "/").
std::string crashProtocolPath(const std::string& folder, int session);

// Replaces the protocol with the report in one rename over it (written and
// flushed beside it first), so that a crash at any moment leaves the old
// protocol or the new one, never none. An empty report writes nothing.
//
// A protocol that could not be replaced (a full disk) no longer tells the
// run's results: it is set aside as ".stale" at once, so that it is never
// offered as the run's results, and the next poll tries again; a later
// write that succeeds removes the stale copy. False, with the system's
// reason in `error`, when not written.
bool rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report,
                          std::string* error = nullptr);
// The same on every poll of a run: a report that is what `written` holds
// (the last one this run wrote) is not written again while the protocol is
// there, since each write is flushed to disk and most polls change nothing.
bool rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report,
                          std::string& written, std::string* error = nullptr);

// The run a protocol belongs to: its session code, kept beside it
// (".run"), so that a protocol stored at the next start can be told from
// the results the same run's stations left in the exchange folder.
void noteCrashProtocolRun(const std::string& path, const std::string& code);

// A protocol that was added to the database at start-up, as it was added,
// with the code of its run: if the teacher then keeps that run's station
// files, the new collection replaces it in the database.
struct StoredProtocol {
    std::string code;
    std::vector<std::string> report;
};
std::optional<StoredProtocol> storedCrashProtocol(const std::string& path);
void forgetStoredCrashProtocol(const std::string& path);

// After the results reached the database: the protocol goes, with its
// ".stale", its ".run" and any ".bak" or ".tmp" an older build left of it.
void dropCrashProtocol(const std::string& path);

// At start-up: instance 0 takes every "__cur_test__." + number of the
// folder, other instances only their own. Older builds replaced the
// protocol through ".tmp" and ".bak" and could leave only those; the newest
// of them stands in for the protocol. Each is offered; Yes appends it to
// the database, No renames it to ".rejected". A stale protocol is not
// offered: the teacher is told where the results are, and it becomes
// ".rejected".
void recoverCrashProtocols(const std::string& folder, int instance, const std::string& databasePath,
                           Messages& messages);

}  // namespace quizora::srv
