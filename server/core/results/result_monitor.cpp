/*
 * Drives a running session's results and analysis pages on each timer tick. One folder listing
 * feeds the collector, the station-info reader and the analysis, so all three see the same files.
 * poll collects, reads station info, sorts and fills the grid from the collector's list, then
 * refreshes the analysis, in that order. Every step except station info goes through guarded,
 * which turns an exception into an info message. The buttons follow the grid's result count and
 * whether the answer-log window is open.
 */
#include "results/result_monitor.h"

#include <exception>

#include "cp1251.h"

namespace quizora::srv {

ResultMonitor::ResultMonitor(ServerExchange& exchange, const RunValues& run, Messages& messages)
    : m_exchange(exchange),
      m_run(run),
      m_messages(messages),
      m_collector(exchange, run),
      m_grid(run.questionCount),
      m_view(m_analysis),
      m_info(exchange.dir(), exchange.session()) {}

void ResultMonitor::start(const std::vector<std::string>& questionLines) {
    // Reads the question count again, since it may differ from the count the grid was built with.
    m_grid.setQuestionCount(m_run.questionCount);
    m_analysis.start(m_run.questionTexts, questionLines);
    m_view.reset();
}

template <class Step>
void ResultMonitor::guarded(std::string_view failText, Step&& step) {
    // Both handlers show only the given text; the exception's own message is dropped.
    try {
        step();
    } catch (const std::exception&) {
        m_messages.info(std::string(failText));
    } catch (...) {
        m_messages.info(std::string(failText));
    }
}

void ResultMonitor::poll() {
    // One listing of the folder serves both the results and the analysis.
    std::optional<ServerExchange::RecordsAndLogs> listing;
    guarded("Ошибка в CreateResult"_cp, [&] {
        // listing is set before collect runs, so a failure in collect still leaves it for the
        // later steps; only a failed listing makes them list again.
        listing = m_exchange.listRecordsAndLogs();
        m_collector.collect(listing->records, listing->listedAfter);
        if (!m_collector.results().empty() && onCollected) onCollected(m_collector.results());
    });
    pollStationInfo(listing ? &*listing : nullptr);
    guarded("Ошибка в SortBy"_cp, [&] {
        m_grid.setQuestionCount(m_run.questionCount);
        // Sorts the collector's own list in place, so the order carries over to headerClick and
        // the next poll.
        m_grid.sortAndFill(m_collector.results());
        updateButtons();
        if (onGridFilled) onGridFilled();
    });
    // The analysis tab shows while at least one result is collected.
    m_analysisVisible = !m_collector.results().empty();
    guarded("Ошибка в DoAnalysis"_cp, [&] {
        if (listing)
            m_analysis.refresh(m_exchange, listing->logs, listing->listedAfter);
        else
            m_analysis.refresh(m_exchange);
        m_view.rebuild();
        if (onAnalysed) onAnalysed();
    });
}

void ResultMonitor::pollStationInfo(const ServerExchange::RecordsAndLogs* listing) {
    // The info records only add to the hints: a failure here is no reason
    // for a box on every poll.
    try {
        if (listing)
            m_info.poll(m_run.code, listing->infos, listing->listedAfter);
        else
            m_info.poll(m_run.code);
        std::map<std::string, std::vector<std::string>> notes;
        for (const auto& [prefix, info] : m_info.byPrefix()) {
            auto lines = stationInfoNotes(info);
            if (!lines.empty()) notes.emplace(prefix, std::move(lines));
        }
        m_grid.setStationNotes(std::move(notes));
    } catch (...) {
    }
}

std::vector<std::string> ResultMonitor::stationNotesAt(int row) const {
    const std::vector<std::string>* notes = m_grid.stationNotes(row);
    return notes ? *notes : std::vector<std::string>{};
}

void ResultMonitor::headerClick(int column) {
    m_grid.headerClick(column, m_collector.results());
}

void ResultMonitor::updateButtons() {
    // The four page buttons need at least one result and a closed answer-log window.
    const bool on = m_grid.resultCount() > 0 && !m_logOpen;
    m_buttons.copy = m_buttons.save = m_buttons.print = m_buttons.spreadsheet = on;
    m_buttons.close = !m_logOpen;
}

void ResultMonitor::setLogWindowOpen(bool open) {
    m_logOpen = open;
    if (open) {
        m_buttons.close = m_buttons.save = m_buttons.print = false;
    } else {
        updateButtons();
    }
}

std::optional<std::string> ResultMonitor::answerLogPathAt(int row) const {
    auto name = m_grid.answerLogNameAt(row);
    if (!name) return std::nullopt;
    return m_exchange.dir() + *name;
}

}  // namespace quizora::srv
