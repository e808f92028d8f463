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

// Writes the report as "<path>.tmp", then moves the old protocol to ".bak"
// and the new one into place. Failures are ignored (the next poll tries
// again); an empty report writes nothing.
void rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report);

// After the results reached the database: the protocol and its ".bak" go.
void dropCrashProtocol(const std::string& path);

// At start-up: instance 0 takes every "__cur_test__." + number of the
// folder, other instances only their own. Each is offered; Yes appends it to
// the database, No renames it to ".rejected".
void recoverCrashProtocols(const std::string& folder, int instance, const std::string& databasePath,
                           Messages& messages);

}  // namespace quizora::srv
