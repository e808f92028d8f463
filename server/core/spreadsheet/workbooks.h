#pragma once
// The three spreadsheet workbooks of the server: the results of a run, each
// pupil's result on each question (with class averages as live formulas,
// also kept in the spreadsheet archive), and the hits of an archive search.
// The builders take plain data so that any caller (or test) can feed them.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "results/analysis.h"
#include "results/result_data.h"
#include "results/result_grid.h"
#include "session/run_values.h"
#include "spreadsheet/xls_file.h"

namespace quizora::srv {

// A local moment; workbooks print it, archive names carry it.
struct WorkbookTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    static WorkbookTime now();
    std::string date() const;       // "dd.mm.yyyy"
    std::string time() const;       // "hh:nn:ss"
    std::string fileStamp() const;  // "yyyy_mm_dd_hh-nn-ss"
};

// A data row of the results grid: participant, computer, «score (right из
// count)», «mark:time».
struct GridRow {
    std::string name;
    std::string computer;
    std::string result;
    std::string mark;
};

// The grid's data rows in grid order.
std::vector<GridRow> gridRows(const ResultGrid& grid);

// A row of the archive window's hit grid: date, participant, test title as
// stored, result, mark.
struct HitRow {
    std::string date;
    std::string name;
    std::string title;
    std::string result;
    std::string mark;
};

// What the per-question workbook reads: the run's questions with their
// analysis records in run order, the results in list order, the run's
// sections.
struct QuestionSheetData {
    std::string_view shortTitle;
    std::span<const AnalysisQuestion> questions;
    std::span<const ResultEntry> results;
    std::span<const RunSection> sections;
};

// A section's average over its answered questions, with its first and last
// question numbers in the run (1-based).
struct SectionRow {
    std::string title;
    int average = 0;
    int first = 0;
    int last = 0;
};

// One entry per section with at least one answer, in section order.
std::vector<SectionRow> sectionRows(std::span<const AnalysisQuestion> questions,
                                    std::span<const RunSection> sections);

// "n. " + the question's plain text: the entry text with line break marks
// as CR LF, its number prefix taken off (n = prefix + 1, 1 without one) and
// its markup reduced.
std::string questionCaption(std::string_view entryText);

// The layouts, written into an open file.
void writeResultsSheet(TXlsFile& xls, std::span<const GridRow> rows, std::string_view shortTitle,
                       const WorkbookTime& now);
void writeQuestionSheet(TXlsFile& xls, const QuestionSheetData& data, const WorkbookTime& now);
void writeSearchSheet(TXlsFile& xls, std::span<const HitRow> hits);

enum class WorkbookStatus { Written, CannotCreate, WriteFailed };

// Opens the file, lets `body` write the cells and closes it; the file is
// closed with its EOF record also when `body` fails half-way.
WorkbookStatus saveWorkbook(const std::string& path, const std::function<void(TXlsFile&)>& body);
// The error box of a failed save; empty for Written.
std::string workbookErrorText(WorkbookStatus status, const std::string& path);

// The exports of the windows: write the workbook and show the error box on
// failure. True when written.
bool exportResultsWorkbook(const std::string& path, std::span<const GridRow> rows,
                           std::string_view shortTitle, const WorkbookTime& now,
                           Messages& messages);
bool exportQuestionWorkbook(const std::string& path, const QuestionSheetData& data,
                            const WorkbookTime& now, Messages& messages);
bool exportSearchWorkbook(const std::string& path, std::span<const HitRow> hits,
                          Messages& messages);

// The spreadsheet archive's file name: "yyyy_mm_dd_hh-nn-ss_" + the short
// title made safe for a file name + ".xls".
std::string xlsArchiveName(std::string_view shortTitle, const WorkbookTime& now);

// Writes the per-question workbook into the spreadsheet archive folder,
// creating its last level when missing. Gives the path written, or nothing
// after showing why.
std::optional<std::string> storeXlsArchive(const std::string& folder, const QuestionSheetData& data,
                                           const WorkbookTime& now, Messages& messages);

}  // namespace quizora::srv
