#pragma once
// Item statistics of a run from its answer logs: each log is parsed once
// (kept while its file is unchanged) into the points and ticked options of
// every question it answers, and the figures are recomputed from those on
// every poll, or once for a results folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/server_exchange.h"
#include "parsed_file_cache.h"
#include "results/analysis.h"
#include "stats/item_statistics.h"

namespace quizora::srv {

// What one answer log gives the statistics.
struct LogItems {
    std::string pupil;  // line 1, trimmed
    struct Item {
        int question = 0;
        int points = 0;           // as the analysis counts the block, 0..100
        std::uint32_t ticks = 0;  // bit i: option i of the question ticked
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;  // in log order, each question once
    bool operator==(const LogItems&) const = default;
};

// The answer logs of run N in a folder, as the poll lists them: in byte
// order, an interim log left out once its final one is there.
struct RunLogs {
    std::vector<StampedFile> logs;
    std::int64_t listedAfter = 0;  // wallClockNs() before the listing
};
RunLogs listRunLogs(const std::string& dir, int session);

class RunStatistics {
public:
    // The run's questions as the analysis takes them: the texts as stations
    // show them and the question lines (kind and options). Forgets every
    // log read before.
    void start(const std::vector<std::string>& questionTexts,
               const std::vector<std::string>& questionLines);

    // Reads every answer log of the run (a log unchanged since it was read
    // is not read again) and recomputes the figures.
    void refresh(ServerExchange& exchange);
    void refresh(ServerExchange& exchange, const std::vector<StampedFile>& logs,
                 std::int64_t listedAfter);
    // The same with another reader: the log's text (lines joined by CR LF),
    // or nothing when it is not read on this poll.
    using LogReader = std::function<std::optional<std::string>(const StampedFile&)>;
    void refresh(const std::vector<StampedFile>& logs, std::int64_t listedAfter,
                 const LogReader& read);

    // In parts: what a log's text (lines joined by CR LF) gives, then the
    // figures of a set of logs.
    LogItems parseLog(std::string_view text);
    void compute(const std::vector<const LogItems*>& logs);

    const ItemStatistics& statistics() const { return m_stats; }
    int size() const { return m_index.size(); }
    // "n. " + the question's plain text on one line, n counting from 1.
    std::string caption(int question) const;

    using Cache = ParsedFileCache<LogItems>;
    Cache& cache() { return m_cache; }

private:
    // The option of `question` named `text` (the log line after its mark),
    // added when the question line does not have it; -1 beyond the limit.
    int optionIndex(int question, std::string_view text, bool right);

    Analysis m_index;  // finds a log's question lines, as the analysis does
    std::vector<StatsQuestion> m_questions;
    std::vector<bool> m_kindKnown;  // from the question line, else from the logs
    Cache m_cache;
    ItemStatistics m_stats;
};

}  // namespace quizora::srv
