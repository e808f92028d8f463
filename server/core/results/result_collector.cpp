#include "results/result_collector.h"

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
    for (std::size_t i = records.size(); i-- > 0;) {
        const std::string& name = records[i].name;
        const auto* summary = m_cache.get(
            name, records[i].stamp, listedAfter, [&](std::optional<RecordSummary>& out) {
                auto text = m_exchange.readStationText(name, records[i].stamp.size);
                if (!text) return false;
                out = summarizeRecordText(*text);
                return true;
            });
        if (!summary || !*summary) continue;
        // The question count and the scale are applied afresh on every poll.
        auto entry = resultFromSummary(name, **summary, m_exchange.session(), m_run.questionCount,
                                       m_run.scale);
        if (entry) m_results.push_back(std::move(*entry));
    }
    m_cache.endPoll();
}

}  // namespace quizora::srv
