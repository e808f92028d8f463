#pragma once
// Reads the result records of a run on every poll and turns each into an
// entry of the result list.

#include <optional>
#include <vector>

#include "exchange/server_exchange.h"
#include "parsed_file_cache.h"
#include "results/result_data.h"
#include "session/run_values.h"

namespace quizora::srv {

class ResultCollector {
public:
    // Both are kept by reference and must outlive the collector.
    ResultCollector(ServerExchange& exchange, const RunValues& run);

    // Changed records read at a time on a poll.
    static constexpr std::size_t kReadGroup = 64;

    // Rebuilds the list from scratch. Records are walked from the last
    // listed to the first; a record that is not read on this poll, or has
    // no name or time line, is left out and tried again on the next one. A
    // record unchanged since it was read is not read again.
    void collect();
    // The same over a listing already made (ServerExchange::listRecordsAndLogs).
    void collect(const std::vector<StampedFile>& records, std::int64_t listedAfter);

    // The list of the last poll, in the order the sort left it.
    std::vector<ResultEntry>& results() { return m_results; }
    const std::vector<ResultEntry>& results() const { return m_results; }

    // What the records said when they were last read.
    using Cache = ParsedFileCache<std::optional<RecordSummary>>;
    Cache& cache() { return m_cache; }

private:
    ServerExchange& m_exchange;
    const RunValues& m_run;
    std::vector<ResultEntry> m_results;
    Cache m_cache;
};

}  // namespace quizora::srv
