#include "results/result_collector.h"

#include "exchange_names.h"

namespace quizora::srv {

ResultCollector::ResultCollector(ServerExchange& exchange, const RunValues& run)
    : m_exchange(exchange), m_run(run) {}

void ResultCollector::collect() {
    m_results.clear();
    const std::vector<std::string> names = m_exchange.listStationFiles(kResultKind);
    m_results.reserve(names.size());
    for (std::size_t i = names.size(); i-- > 0;) {
        auto lines = m_exchange.readStationFile(names[i]);
        if (!lines) continue;
        auto entry = resultFromRecord(names[i], *lines, m_exchange.session(), m_run.questionCount,
                                      m_run.scale);
        if (entry) m_results.push_back(std::move(*entry));
    }
}

}  // namespace quizora::srv
