/*
 * Turns the run's listed result records into result entries on each poll. A record is read again
 * only when the cache keeps nothing for its name and stamp. Changed records are read in groups and
 * stored in the cache, and entries are built from the summaries with the current question count
 * and scale. The summary pointers taken after beginPoll are used until the last loop, so endPoll
 * comes last.
 */
#include "results/result_collector.h"

#include <algorithm>

#include "exchange_names.h"
#include "key_xor_crypt.h"

namespace quizora::srv {

ResultCollector::ResultCollector(ServerExchange& exchange, const RunValues& run)
    : m_exchange(exchange), m_run(run) {}

void ResultCollector::collect() {
    auto listing = m_exchange.listRecordsAndLogs();
    collect(listing.records, listing.listedAfter);
}

void ResultCollector::collect(const std::vector<StampedFile>& records, std::int64_t listedAfter) {
    m_results.clear();
    m_results.reserve(records.size());
    m_cache.beginPoll();
    // Kept entries stay where they are until endPoll().
    std::vector<const std::optional<RecordSummary>*> summaries(records.size());
    std::vector<std::size_t> stale;
    // The backward walk fills stale with indices from last to first, so changed records are read
    // in that order too.
    for (std::size_t i = records.size(); i-- > 0;) {
        summaries[i] = m_cache.kept(records[i].name, records[i].stamp);
        if (!summaries[i]) stale.push_back(i);
    }
    // The changed records are read a group at a time, their digests checked
    // together.
    std::vector<const StampedFile*> group;
    // For example, 150 changed records are read in groups of 64, 64 and 22.
    for (std::size_t from = 0; from < stale.size(); from += kReadGroup) {
        const std::size_t to = std::min(stale.size(), from + kReadGroup);
        group.clear();
        for (std::size_t k = from; k < to; ++k) group.push_back(&records[stale[k]]);
        auto texts = m_exchange.readStationTexts(group);
        for (std::size_t k = from; k < to; ++k) {
            const StampedFile& record = records[stale[k]];
            std::optional<std::optional<RecordSummary>> summary;
            if (auto& text = texts[k - from]) summary = summarizeRecordText(*text);
            summaries[stale[k]] =
                m_cache.store(record.name, record.stamp, listedAfter, std::move(summary));
        }
    }
    for (std::size_t i = records.size(); i-- > 0;) {
        const auto* summary = summaries[i];
        // Skips records with no stored entry or with an empty summary, such as text of fewer than
        // two lines.
        if (!summary || !*summary) continue;
        // The question count and the scale are applied afresh on every poll.
        auto entry = resultFromSummary(records[i].name, **summary, m_exchange.session(),
                                       m_run.questionCount, m_run.scale);
        // An entry is left out when its file name does not match a result record of this session.
        if (entry) m_results.push_back(std::move(*entry));
    }
    m_cache.endPoll();
}

}  // namespace quizora::srv
