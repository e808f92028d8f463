#pragma once
// Item statistics of a run from a results folder (an exchange folder, or a
// copy of one, still holding the stations' answer logs), without a server:
// the question lines come from the run's package when it is there, else
// the texts from the logs themselves.

#include <string>
#include <vector>

#include "stats/run_statistics.h"

namespace quizora::srv {

// Session numbers of the answer logs in the folder, ascending.
std::vector<int> logSessions(const std::string& dir);

// Reads the answer logs of run N in `dir` into `stats`; the number of logs
// read (a log that cannot be read or fails its check is left out).
int folderStatistics(const std::string& dir, int session, RunStatistics& stats);

}  // namespace quizora::srv
