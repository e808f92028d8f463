/*
 * Writes the item statistics onto one BIFF sheet. Rows 1 and 2 hold date, time and title. From row
 * 3 come a boxed header and one row per question, unseen ones included, with alarm reasons on
 * extra rows in column 7. Below follow the option table and the run figures, each after a blank
 * row. A single `row` counter carries the position through all three blocks, so each starts after
 * whatever the one before wrote. Figures go in as numbers rounded like the text report, and a
 * missing figure becomes the dash as a label.
 */
#include "stats/stats_workbook.h"

#include <cmath>

#include "cp1251.h"
#include "markup.h"
#include "stats/stats_text.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Set on the sheet because every label written here is cp1251 text.
constexpr int kCodePage = 1251;
// Side borders alone make the columns run on unbroken from row to row, while the boxed style
// frames the header cells.
constexpr std::uint8_t kLeftSides = kXlsLeft | kXlsBorderLeft | kXlsBorderRight;
constexpr std::uint8_t kCentreSides = kXlsCentre | kXlsBorderLeft | kXlsBorderRight;
constexpr std::uint8_t kCentreBoxed =
    kXlsCentre | kXlsBorderLeft | kXlsBorderRight | kXlsBorderTop | kXlsBorderBottom;

// A figure as a number, or the dash as a label where there is none.
void writeFigure(TXlsFile& xls, int row, int column, const std::optional<double>& value,
                 int decimals = 2) {
    if (!value || !std::isfinite(*value)) {
        xls.writeLabel(row, column, kNoFigure, kCentreSides, kXlsNormal);
        return;
    }
    // The places the reports show, so that the sheet agrees with them.
    const double scale = std::pow(10.0, decimals);
    // Rounding to the report's places: 0.1234 with 2 decimals gives 12.34, then 12, then 0.12.
    // Adding 0.0 turns a -0.0, such as -0.003 rounded, into 0.
    xls.writeReal(row, column, std::round(*value * scale) / scale + 0.0, kCentreSides, kXlsNormal);
}

}  // namespace

std::string statisticsWorkbookName(std::string_view questionWorkbook) {
    std::string name(questionWorkbook);
    // Only the last four characters are compared, lower-cased. "Test.XLS" gives "Test_stat.xls",
    // and "Test" also gives "Test_stat.xls".
    if (name.size() >= 4 && cp1251Lower(name.substr(name.size() - 4)) == ".xls")
        name.resize(name.size() - 4);
    return name + "_stat.xls";
}

void writeStatisticsSheet(TXlsFile& xls, const RunStatistics& stats, std::string_view shortTitle,
                          const WorkbookTime& now) {
    const ItemStatistics& s = stats.statistics();
    // Column 1 is the question number, columns 2–6 the figures and column 7 the wide text.
    xls.setColWidth(1, 1, 9);
    xls.setColWidth(2, 6, 10);
    xls.setColWidth(7, 7, 70);
    xls.setCodePage(kCodePage);
    xls.writeLabel(1, 1, now.date(), kXlsLeft, kXlsNormal);
    xls.writeLabel(1, 2, now.time(), kXlsLeft, kXlsNormal);
    xls.writeLabel(2, 1, shortTitle, kXlsLeft, kXlsBold);

    int row = 3;
    const char* const heads[] = {"Вопрос", "Ответили", "Лёгкость",        "Откл.",
                                 "Дискр.", "Корр.",    "Вопрос и тревога"};
    // These heads are UTF-8 literals and are converted here, unlike the _cp literals elsewhere.
    for (int c = 0; c < 7; ++c)
        xls.writeLabel(row, c + 1, utf8ToCp1251(heads[c]), kCentreBoxed, kXlsBold);
    // Unlike the text report, every question gets a row, seen or not.
    for (std::size_t i = 0; i < s.questions.size(); ++i) {
        const QuestionStats& q = s.questions[i];
        ++row;
        xls.writeNumber(row, 1, static_cast<std::int64_t>(i) + 1, kCentreSides, kXlsNormal);
        xls.writeNumber(row, 2, q.seen, kCentreSides, kXlsNormal);
        writeFigure(xls, row, 3, q.facility);
        writeFigure(xls, row, 4, q.deviation);
        writeFigure(xls, row, 5, q.discrimination);
        writeFigure(xls, row, 6, q.pointBiserial);
        // The caption is bold when the question raised an alarm.
        xls.writeLabel(row, 7, stats.caption(static_cast<int>(i)), kLeftSides,
                       q.flagged() ? kXlsBold : kXlsNormal);
        for (const auto& reason : q.alarms) {
            ++row;
            xls.writeLabel(row, 7, reason, kLeftSides, kXlsItalic);
        }
    }

    bool optionsTitle = false;
    for (std::size_t i = 0; i < s.questions.size(); ++i) {
        const QuestionStats& q = s.questions[i];
        if (q.seen <= 0 || q.options.empty()) continue;
        if (!optionsTitle) {
            // Going two rows down leaves one blank row before the block.
            row += 2;
            xls.writeLabel(row, 1, "Выбор вариантов:"_cp, kXlsLeft, kXlsBold);
            ++row;
            const char* const optionHeads[] = {"Вопрос", "Верный", "Выбрали", "Сильные",
                                               "Слабые", "",       "Вариант"};
            // The sixth head is empty, so column 6 gets no header cell, and the option rows leave
            // it empty too.
            for (int c = 0; c < 7; ++c)
                if (*optionHeads[c])
                    xls.writeLabel(row, c + 1, utf8ToCp1251(optionHeads[c]), kCentreBoxed,
                                   kXlsBold);
            optionsTitle = true;
        }
        for (const auto& o : q.options) {
            ++row;
            xls.writeNumber(row, 1, static_cast<std::int64_t>(i) + 1, kCentreSides, kXlsNormal);
            xls.writeLabel(row, 2, o.right ? "+" : "-", kCentreSides, kXlsNormal);
            xls.writeNumber(row, 3, o.chosen, kCentreSides, kXlsNormal);
            xls.writeNumber(row, 4, o.chosenTop, kCentreSides, kXlsNormal);
            xls.writeNumber(row, 5, o.chosenBottom, kCentreSides, kXlsNormal);
            xls.writeLabel(row, 7, renderPlain(o.text), kLeftSides, kXlsNormal);
        }
    }

    const RunStats& run = s.run;
    row += 2;
    xls.writeLabel(row, 1, "По тесту в целом:"_cp, kXlsLeft, kXlsBold);
    // Each run figure takes the next row, with its name in column 7 and its value in column 3.
    auto figure = [&](std::string_view name, const std::optional<double>& value, int decimals) {
        ++row;
        xls.writeLabel(row, 7, name, kXlsLeft, kXlsNormal);
        writeFigure(xls, row, 3, value, decimals);
    };
    ++row;
    // The pupil count is a plain int, so it is written directly rather than through writeFigure.
    xls.writeLabel(row, 7, "Участников"_cp, kXlsLeft, kXlsNormal);
    xls.writeNumber(row, 3, run.pupils, kCentreSides, kXlsNormal);
    figure("Средняя сумма баллов"_cp, run.mean, 1);
    figure("Стандартное отклонение"_cp, run.deviation, 1);
    figure(reliabilityName(run) + std::string(" (учеников, ответивших на все вопросы: "_cp) +
               std::to_string(run.reliabilityPupils) + ")",
           run.reliability, 2);
    figure("Стандартная ошибка измерения"_cp, run.standardError, 1);
}

bool exportStatisticsWorkbook(const std::string& path, const RunStatistics& stats,
                              std::string_view shortTitle, const WorkbookTime& now,
                              Messages& messages) {
    // Any status other than Written reports an error naming the path and returns false.
    const WorkbookStatus status =
        saveWorkbook(path, [&](TXlsFile& x) { writeStatisticsSheet(x, stats, shortTitle, now); });
    if (status == WorkbookStatus::Written) return true;
    messages.error(workbookErrorText(status, path));
    return false;
}

}  // namespace quizora::srv
