#pragma once
// Reads the result records of a run on every poll and turns each into an
// entry of the result list.

#include <vector>

#include "exchange/server_exchange.h"
#include "results/result_data.h"
#include "session/run_values.h"

namespace quizora::srv {

class ResultCollector {
public:
    // Both are kept by reference and must outlive the collector.
    ResultCollector(ServerExchange& exchange, const RunValues& run);

    // Rebuilds the list from scratch. Records are walked from the last
    // listed to the first; a record that is not read on this poll, or has
    // no name or time line, is left out and tried again on the next one.
    void collect();

    // The list of the last poll, in the order the sort left it.
    std::vector<ResultEntry>& results() { return m_results; }
    const std::vector<ResultEntry>& results() const { return m_results; }

private:
    ServerExchange& m_exchange;
    const RunValues& m_run;
    std::vector<ResultEntry> m_results;
};

}  // namespace quizora::srv
