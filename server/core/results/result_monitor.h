#pragma once
// The results and analysis pages of a running session without the screen:
// the poll that collects, sorts, fills and analyses, and the state of the
// pages' buttons.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exchange/server_exchange.h"
#include "messages.h"
#include "results/analysis.h"
#include "results/analysis_text.h"
#include "results/result_collector.h"
#include "results/result_grid.h"
#include "results/station_info_reader.h"
#include "session/run_values.h"

namespace quizora::srv {

// Enabled buttons of the two pages (both pages always agree).
struct PageButtons {
    bool copy = false;
    bool save = false;
    bool print = false;
    bool spreadsheet = false;
    bool close = true;  // the session window's close button
    bool operator==(const PageButtons&) const = default;
};

class ResultMonitor {
public:
    // All three are kept by reference and must outlive the monitor.
    ResultMonitor(ServerExchange& exchange, const RunValues& run, Messages& messages);

    // "Начать тест": the run's question lines in package order, numbered as
    // in the package; the analysis starts empty with nothing selected.
    void start(const std::vector<std::string>& questionLines);

    // One tick of the timer. Each step is guarded on its own: a failure
    // shows its box and the next step still runs.
    void poll();

    // Sorts by a clicked heading and refills the grid.
    void headerClick(int column);

    // The answer-log window of a row opens or closes: close, save and print
    // go at once, copy and spreadsheet from the next poll; all come back
    // when it closes.
    void setLogWindowOpen(bool open);
    bool logWindowOpen() const { return m_logOpen; }
    // Exchange folder + the row's answer-log name; nothing for rows without
    // a result and for "???".
    std::optional<std::string> answerLogPathAt(int row) const;

    bool analysisTabVisible() const { return m_analysisVisible; }
    const PageButtons& buttons() const { return m_buttons; }

    ResultCollector& collector() { return m_collector; }
    const std::vector<ResultEntry>& results() const { return m_collector.results(); }
    ResultGrid& grid() { return m_grid; }
    const ResultGrid& grid() const { return m_grid; }
    Analysis& analysis() { return m_analysis; }
    // The stations' info records as of the last poll.
    const StationInfoReader& stationInfo() const { return m_info; }
    // What the station of a row reported, as the hint and the answer-log
    // view show it; empty without a record.
    std::vector<std::string> stationNotesAt(int row) const;
    AnalysisView& view() { return m_view; }

    // Called inside their steps: after collecting a non-empty list (the crash
    // protocol is rewritten there), after the grid is filled, after the
    // analysis is refreshed (the window repaints).
    std::function<void(const std::vector<ResultEntry>&)> onCollected;
    std::function<void()> onGridFilled;
    std::function<void()> onAnalysed;

private:
    template <class Step>
    void guarded(std::string_view failText, Step&& step);
    void updateButtons();
    // `listing`: the poll's own listing, or nothing to list anew.
    void pollStationInfo(const ServerExchange::RecordsAndLogs* listing);

    ServerExchange& m_exchange;
    const RunValues& m_run;
    Messages& m_messages;
    ResultCollector m_collector;
    ResultGrid m_grid;
    Analysis m_analysis;
    AnalysisView m_view;
    StationInfoReader m_info;
    PageButtons m_buttons;
    bool m_logOpen = false;
    bool m_analysisVisible = false;
};

}  // namespace quizora::srv
