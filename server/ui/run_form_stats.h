#pragma once
// The item statistics of a live run for the session window: computed on
// the poller's thread right after each poll (the window keeps its hands off
// them until pollFinished), then drawn as red marks on the flagged bars and
// a line of figures and reasons under the chart.

#include <QObject>
#include <string>
#include <vector>

#include "stats/run_statistics.h"

namespace quizora::srv {

class RunSession;

class LiveStatistics : public QObject {
    Q_OBJECT
public:
    explicit LiveStatistics(QObject* parent);

    // On the poller's thread, after the run's poll: the run's answer logs,
    // a log unchanged since the last poll not read again.
    void refresh(RunSession& run);

    // On the window's thread, while no poll runs.
    const RunStatistics& statistics() const { return m_stats; }
    std::vector<int> flagged() const { return m_stats.statistics().flagged(); }
    // What the label under the chart says of question `index` (−1: none
    // selected): its figures and, for a flagged one, why.
    std::string describe(int index) const;

private:
    RunStatistics m_stats;
    bool m_started = false;
};

}  // namespace quizora::srv
