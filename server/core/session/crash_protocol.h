#pragma once
// The crash protocol: a copy of the running session's results report beside
// the program, rewritten on every poll with results, so a power cut or a
// killed program loses nothing; offered for the database at the next start.

#include <string>
#include <vector>

#include "messages.h"

namespace quizora::srv {

// "__cur_test__." + N in the folder (with its trailing "/").
std::string crashProtocolPath(const std::string& folder, int session);

// Replaces the protocol with the report in one rename over it (written and
// flushed beside it first), so that a crash at any moment leaves the old
// protocol or the new one, never none. Failures are ignored (the next poll
// tries again); an empty report writes nothing.
void rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report);
// The same on every poll of a run: a report that is what `written` holds
// (the last one this run wrote) is not written again while the protocol is
// there, since each write is flushed to disk and most polls change nothing.
void rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report,
                          std::string& written);

// After the results reached the database: the protocol goes, with any
// ".bak" or ".tmp" an older build left of it.
void dropCrashProtocol(const std::string& path);

// At start-up: instance 0 takes every "__cur_test__." + number of the
// folder, other instances only their own. Older builds replaced the
// protocol through ".tmp" and ".bak" and could leave only those; the newest
// of them stands in for the protocol. Each is offered; Yes appends it to
// the database, No renames it to ".rejected".
void recoverCrashProtocols(const std::string& folder, int instance, const std::string& databasePath,
                           Messages& messages);

}  // namespace quizora::srv
