/*
 * Formats ItemStatistics as text. statFigure turns each optional figure into fixed-point text or
 * the dash, questionFiguresLine puts one question's figures on a line, and statisticsReportLines
 * builds the report section from a RunStatistics. The section has four blocks, each opened by an
 * empty line: the question table, the option choices, the alarms and the run figures. Questions
 * nobody saw are left out of the table and the option block, but the rest keep their run numbers.
 */
#include "stats/stats_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cp1251.h"
#include "markup.h"

namespace quizora::srv {

namespace {

// Shorter text is right-aligned. Longer text is not cut, so a wide figure shifts the later columns
// of its line.
std::string padLeft(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string counts(const OptionStats& o) {
    char buf[64];
    // Widths 4, 3 and 3 with two spaces after: chosen 12, top 5, bottom 2 give "  12 /  5 /  2  ".
    std::snprintf(buf, sizeof buf, "%4d /%3d /%3d  ", o.chosen, o.chosenTop, o.chosenBottom);
    return buf;
}

}  // namespace

std::string statFigure(const std::optional<double>& value, int decimals) {
    // An empty optional, NaN or infinity all give the dash.
    if (!value || !std::isfinite(*value)) return std::string(kNoFigure);
    double v = *value;
    // With 2 decimals half is 0.005, so a value such as -0.003, which would print as "-0.00", is
    // set to zero first.
    const double half = 0.5 * std::pow(10.0, -decimals);
    if (std::fabs(v) < half) v = 0.0;
    char buf[64];
    // std::to_chars always writes a point whatever the locale. An error, such as the buffer
    // running out, also gives the dash.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return std::string(kNoFigure);
    return std::string(buf, end);
}

std::string reliabilityName(const RunStats& run) {
    return run.kr20 ? std::string("KR-20") : std::string("Альфа Кронбаха"_cp);
}

std::string questionFiguresLine(const QuestionStats& q) {
    return std::string("Ответили: "_cp) + std::to_string(q.seen) + std::string(", лёгкость "_cp) +
           statFigure(q.facility) + std::string(", откл. "_cp) + statFigure(q.deviation) +
           std::string(", дискр. "_cp) + statFigure(q.discrimination) + std::string(", корр. "_cp) +
           statFigure(q.pointBiserial);
}

std::vector<std::string> statisticsReportLines(const RunStatistics& stats) {
    const ItemStatistics& s = stats.statistics();
    bool any = false;
    for (const auto& q : s.questions) any = any || q.seen > 0;
    // No seen question means no section at all, not an empty table.
    if (!any) return {};

    std::vector<std::string> out;
    out.emplace_back();
    out.push_back(std::string("Статистика вопросов:"_cp));
    out.push_back(std::string("  №  Ответили  Лёгкость  Откл.  Дискр.  Корр."_cp));
    for (std::size_t i = 0; i < s.questions.size(); ++i) {
        const QuestionStats& q = s.questions[i];
        if (q.seen <= 0) continue;
        std::string line =
            padLeft(std::to_string(i + 1), 3) + padLeft(std::to_string(q.seen), 10) +
            padLeft(statFigure(q.facility), 10) + padLeft(statFigure(q.deviation), 7) +
            padLeft(statFigure(q.discrimination), 8) + padLeft(statFigure(q.pointBiserial), 7);
        // A flagged question is marked at the end of its row, and its reasons come in the alarm
        // block below.
        if (q.flagged()) line += "  !";
        out.push_back(std::move(line));
    }
    // The legend line for the table's columns.
    out.push_back(std::string(
        "Лёгкость - средний балл за вопрос / 100; Откл. - его стандартное отклонение; "
        "Дискр. - лёгкость для 27 % лучших по сумме баллов минус лёгкость для 27 % "
        "худших; Корр. - корреляция баллов за вопрос с суммой баллов за остальные."_cp));

    bool optionsTitle = false;
    for (std::size_t i = 0; i < s.questions.size(); ++i) {
        const QuestionStats& q = s.questions[i];
        if (q.seen <= 0 || q.options.empty()) continue;
        if (!optionsTitle) {
            out.emplace_back();
            out.push_back(
                std::string("Выбор вариантов (всего / сильная группа / слабая группа):"_cp));
            optionsTitle = true;
        }
        out.push_back(std::string("Вопрос "_cp) + std::to_string(i + 1) + ":");
        for (const auto& o : q.options)
            out.push_back(counts(o) + (o.right ? "(+) " : "(-) ") + renderPlain(o.text));
    }

    out.emplace_back();
    const auto flagged = s.flagged();
    if (flagged.empty()) {
        out.push_back(std::string("Вопросов с подозрением на ошибку в ключе нет."_cp));
    } else {
        out.push_back(std::string("Возможна ошибка в ключе:"_cp));
        // Flagged questions come in run order, each as its caption followed by its reasons
        // indented two spaces.
        for (int q : flagged) {
            out.push_back(stats.caption(q));
            for (const auto& reason : s.questions[static_cast<std::size_t>(q)].alarms)
                out.push_back("  " + reason);
        }
    }

    const RunStats& run = s.run;
    out.emplace_back();
    out.push_back(std::string("По тесту в целом:"_cp));
    out.push_back(std::string("Участников: "_cp) + std::to_string(run.pupils));
    // Sums of points show one place, and the reliability keeps the default two.
    out.push_back(std::string("Средняя сумма баллов: "_cp) + statFigure(run.mean, 1));
    out.push_back(std::string("Стандартное отклонение: "_cp) + statFigure(run.deviation, 1));
    out.push_back(reliabilityName(run) + ": " + statFigure(run.reliability) +
                  std::string(" (учеников, ответивших на все вопросы: "_cp) +
                  std::to_string(run.reliabilityPupils) + ")");
    out.push_back(std::string("Стандартная ошибка измерения: "_cp) +
                  statFigure(run.standardError, 1));
    return out;
}

}  // namespace quizora::srv
