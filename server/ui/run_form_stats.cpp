/*
 * Keeps a live run's item statistics up to date and words one question's figures for the label
 * under the chart. The first refresh after the run has started seeds the statistics with the
 * question texts and each analysed question's line. Every refresh then hands over the run's listed
 * answer logs, with a reader that returns a station file's lines as one text.
 */
#include "run_form_stats.h"

#include "cp1251.h"
#include "session/run_session.h"
#include "stats/stats_text.h"

namespace quizora::srv {

LiveStatistics::LiveStatistics(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("LiveStatistics"));
}

void LiveStatistics::refresh(RunSession& run) {
    ResultMonitor* monitor = run.monitor();
    // Before the run starts, or while it has no monitor, nothing is seeded, so seeding waits for
    // the first call that gets past this check.
    if (!run.started() || !monitor) return;
    // The statistics are a help to the teacher: a failure here must not
    // cost the poll its results, so it only leaves the last figures.
    try {
        if (!m_started) {
            const Analysis& analysis = monitor->analysis();
            std::vector<std::string> lines;
            for (int i = 0; i < analysis.size(); ++i)
                lines.push_back(analysis.question(i).data.questionLine);
            m_stats.start(run.values().questionTexts, lines);
            m_started = true;
        }
        const RunLogs logs = listRunLogs(run.exchangeDir(), run.values().session);
        // listedAfter goes along with the logs; the reader gives nullopt for a station file the
        // run cannot read, instead of any text.
        m_stats.refresh(logs.logs, logs.listedAfter,
                        [&](const StampedFile& log) -> std::optional<std::string> {
                            auto lines = run.readStationFile(log.name);
                            if (!lines) return std::nullopt;
                            std::string text;
                            for (std::size_t i = 0; i < lines->size(); ++i) {
                                // Lines are joined with CRLF and no trailing break: {"a", "b"}
                                // becomes "a\r\nb".
                                if (i > 0) text += "\r\n";
                                text += (*lines)[i];
                            }
                            return text;
                        });
    } catch (...) {
    }
}

std::string LiveStatistics::describe(int index) const {
    const auto& questions = m_stats.statistics().questions;
    // Any index out of range, −1 for no selection among them, gives an empty string, and so does a
    // question with no answers seen yet.
    if (index < 0 || static_cast<std::size_t>(index) >= questions.size()) return {};
    const QuestionStats& q = questions[static_cast<std::size_t>(index)];
    if (q.seen <= 0) return {};
    std::string text = questionFiguresLine(q);
    for (const auto& reason : q.alarms) text += "\n" + reason;
    return text;
}

}  // namespace quizora::srv
