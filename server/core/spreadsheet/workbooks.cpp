/*
 * Lays out three kinds of worksheet on a TXlsFile: the results list, the per-question table and
 * the search hits. It also builds the archive file name and folder for question workbooks. Each
 * export* function hands its layout to saveWorkbook as a callback; saveWorkbook opens the file,
 * runs the layout, always closes the file and maps the outcome to a WorkbookStatus, and reported
 * turns a failure into a message. The question sheet takes each result's percentage per question
 * from percentTable and section averages from sectionRows, and uses TRPNFormula for class averages
 * that the file computes itself. Every sheet sets the code page that matches the cp1251 labels
 * made by the _cp literals.
 */
#include "spreadsheet/workbooks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "cp1251.h"
#include "disk_path.h"
#include "file_util.h"
#include "markup.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Code page written into each sheet, matching the cp1251 label bytes.
constexpr int kCodePage = 1251;
// Answered questions per block of the question sheet; further questions go into more blocks
// stacked below.
constexpr int kBlockQuestions = 100;
// Longest file name most file systems take.

// Style bytes of the layouts.
constexpr std::uint8_t kLeft = kXlsLeft;                               // 1
constexpr std::uint8_t kCentre = kXlsCentre;                           // 2
constexpr std::uint8_t kRight = kXlsRight;                             // 3
constexpr std::uint8_t kLeftSides = kXlsLeft | 8 | 16;                 // 25
constexpr std::uint8_t kCentreSides = kXlsCentre | 8 | 16;             // 26
constexpr std::uint8_t kCentreTopBottom = kXlsCentre | 32 | 64;        // 98
constexpr std::uint8_t kCentreTopBottomRight = kCentreTopBottom | 16;  // 114
constexpr std::uint8_t kLeftBoxed = kXlsLeft | 8 | 16 | 32 | 64;       // 121
constexpr std::uint8_t kCentreBoxed = kXlsCentre | 8 | 16 | 32 | 64;   // 122
// ORed into a row's style only on the last row of a table, to close it at the bottom.
constexpr std::uint8_t kBottom = kXlsBorderBottom;
// Added only on the last question column of a block (see edge in writeQuestionSheet).
constexpr std::uint8_t kRightSide = kXlsBorderRight;

// The part before '@'; the whole text when there is no '@' or it comes first, so "@x" is never cut
// down to nothing.
std::string_view beforeAt(std::string_view s) {
    const auto at = s.find('@');
    return at == std::string_view::npos || at == 0 ? s : s.substr(0, at);
}

// Up to the first c, or all of s when c is absent, since substr takes npos as "to the end".
std::string_view beforeChar(std::string_view s, char c) {
    return s.substr(0, s.find(c));
}

// Leading integer up to stop; 0 when that text does not parse.
std::int64_t leadingInt(std::string_view s, char stop) {
    return strToIntDef(beforeChar(s, stop), 0);
}

// The text between "(" and ")"; to the end without ")", all without "(".
std::string_view bracketed(std::string_view s) {
    // "A (B) C" gives "B", "A (B" gives "B", "AB" gives "AB".
    const auto open = s.find('(');
    if (open == std::string_view::npos) return s;
    const auto close = s.find(')', open + 1);
    return close == std::string_view::npos ? s.substr(open + 1)
                                           : s.substr(open + 1, close - open - 1);
}

// Date in A1, time in B1 and the short title in bold in A2, shared by the results and question
// sheets.
void writeStamp(TXlsFile& xls, const WorkbookTime& now, std::string_view shortTitle) {
    xls.writeLabel(1, 1, now.date(), kLeft, kXlsNormal);
    xls.writeLabel(1, 2, now.time(), kLeft, kXlsNormal);
    xls.writeLabel(2, 1, shortTitle, kLeft, kXlsBold);
}

// ROUND(AVERAGE(column over rows first..last), digits)
TRPNFormula roundedAverage(int firstRow, int lastRow, int column, int digits) {
    // Reverse Polish: the area, AVERAGE of one argument, then the digit count and ROUND of two,
    // which makes 16 bytes of parsed expression.
    TRPNFormula f;
    f.addArea(firstRow, column, lastRow, column);
    f.addFunction("AVERAGE", 1);
    f.addInteger(digits);
    f.addFunction("ROUND", 2);
    return f;
}

// The number a by-computer line starts with (" 67% (...)").
int lineNumber(std::string_view line) {
    // Skips leading spaces, then takes an optional '-' and digits, at most ten characters counted
    // from the sign or first digit: " 67% (PC1)" gives 67, and a line without digits gives 0.
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    if (j < line.size() && line[j] == '-') ++j;
    while (j < line.size() && isDigit(line[j]) && j - i < 10) ++j;
    return strToIntDef(line.substr(i, j - i), 0);
}

// Marks a result that no line of a question's list names; written as a blank cell.
constexpr int kNoLine = -1;

// Each result's percentage on each answered question, found through the
// question's by-computer list as the line holding "(" + match key + ")".
// Indexed by answered position, then result; kNoLine when the list has none.
std::vector<std::vector<int>> percentTable(const QuestionSheetData& data,
                                           const std::vector<int>& answered) {
    const int n = static_cast<int>(data.results.size());
    // Results sharing a match key read the same line: map each to the first.
    std::unordered_map<std::string_view, int> byKey;
    // emplace leaves an existing key alone, so first[r] is the lowest result index with r's key:
    // keys A, B, A give first = {0, 1, 0}.
    std::vector<int> first(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        first[static_cast<std::size_t>(r)] =
            byKey.emplace(data.results[static_cast<std::size_t>(r)].data.matchKey, r).first->second;

    std::vector<std::vector<int>> table;
    table.reserve(answered.size());
    for (int q : answered) {
        std::vector<int> row(static_cast<std::size_t>(n), kNoLine);
        std::string_view list = data.questions[static_cast<std::size_t>(q)].data.byComputer;
        while (!list.empty()) {
            // Lines end in CRLF; the last one may have no ending.
            const auto end = list.find("\r\n");
            std::string_view line = list.substr(0, end);
            list = end == std::string_view::npos ? std::string_view() : list.substr(end + 2);
            // The key lies between the first '(' and the last ')', so a key that itself holds
            // brackets still matches; lines without such a pair are skipped.
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string_view::npos || close == std::string_view::npos || close < open)
                continue;
            auto it = byKey.find(line.substr(open + 1, close - open - 1));
            if (it == byKey.end()) continue;
            // Only the first line naming a key counts, and its number lands on the key's first
            // result index.
            int& cell = row[static_cast<std::size_t>(it->second)];
            if (cell == kNoLine) cell = lineNumber(line);
        }
        // Copies each key's number to every result sharing it: with first = {0, 1, 0}, result 2
        // gets row[0].
        for (int r = 0; r < n; ++r)
            row[static_cast<std::size_t>(r)] = row[static_cast<std::size_t>(first[r])];
        table.push_back(std::move(row));
    }
    return table;
}

}  // namespace

// Local time via localtime_r; tm_year counts from 1900 and tm_mon from 0, hence the additions.
WorkbookTime WorkbookTime::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string WorkbookTime::date() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
    return buf;
}

std::string WorkbookTime::time() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

// Year first, with only '_' and '-' as separators, so archive names sort by time and hold no ':';
// 19 characters for a four-digit year.
std::string WorkbookTime::fileStamp() const {
    char buf[60];
    std::snprintf(buf, sizeof buf, "%04d_%02d_%02d_%02d-%02d-%02d", year, month, day, hour, minute,
                  second);
    return buf;
}

// One GridRow per grid row 1..resultCount (row 0 is skipped), from the first four columns, in the
// order the GridRow fields take them.
std::vector<GridRow> gridRows(const ResultGrid& grid) {
    std::vector<GridRow> rows;
    for (int r = 1; r <= grid.resultCount(); ++r)
        rows.push_back({grid.cell(0, r), grid.cell(1, r), grid.cell(2, r), grid.cell(3, r)});
    return rows;
}

std::vector<SectionRow> sectionRows(std::span<const AnalysisQuestion> questions,
                                    std::span<const RunSection> sections) {
    std::vector<SectionRow> out;
    std::size_t q = 0;
    int first = 1;
    for (const auto& s : sections) {
        const int lines = std::max(0, s.lines);
        std::int64_t total = 0;
        std::int64_t count = 0;
        for (int i = 0; i < lines && q < questions.size(); ++i, ++q) {
            total += questions[q].data.total;
            count += questions[q].data.count;
        }
        if (count > 0)
            out.push_back(
                {s.title, static_cast<int>(roundHalfEven(total, count)), first, first + lines - 1});
        first += lines;
    }
    return out;
}

// Line breaks are stored as "&#&"; the leading number is 0-based and shown plus one, so number 0
// gives "1. " and then the plain rendering of the rest.
std::string questionCaption(std::string_view entryText) {
    const std::string text = replaceAll(entryText, "&#&", "\r\n");
    const NumberPrefix prefix = splitNumberPrefix(text);
    return std::to_string(static_cast<std::int64_t>(prefix.number) + 1) + ". " +
           renderPlain(prefix.rest);
}

// Headings go in row 3 and participants start at row 4; only the last row gets the bottom border.
// Values are split out of the grid text: result "67 (10/15)" gives "10/15" in column 3 and 67 in
// column 4, and mark "5:12:30" gives 5 in column 5 and "12:30" in column 6.
void writeResultsSheet(TXlsFile& xls, std::span<const GridRow> rows, std::string_view shortTitle,
                       const WorkbookTime& now) {
    xls.setColWidth(1, 1, 15);
    xls.setColWidth(2, 2, 12);
    xls.setColWidth(3, 3, 17);
    xls.setColWidth(4, 6, 9);
    xls.setCodePage(kCodePage);
    writeStamp(xls, now, shortTitle);

    const std::string_view heads[] = {"Участник"_cp,  "Компьютер"_cp, "Верных ответов"_cp,
                                      "Результат"_cp, "Отметка"_cp,   "Время"_cp};
    for (int c = 0; c < 6; ++c) xls.writeLabel(3, c + 1, heads[c], kCentreBoxed, kXlsBold);

    int row = 4;
    for (std::size_t i = 0; i < rows.size(); ++i, ++row) {
        const GridRow& g = rows[i];
        const std::uint8_t b = i + 1 == rows.size() ? kBottom : 0;
        // A mark without ':' gives only its leading number and an empty column 6.
        const auto colon = g.mark.find(':');
        xls.writeLabel(row, 1, g.name, kLeftSides | b, kXlsItalic);
        xls.writeLabel(row, 2, beforeAt(g.computer), kLeftSides | b, kXlsNormal);
        xls.writeLabel(row, 3, bracketed(g.result), kCentreSides | b, kXlsNormal);
        xls.writeNumber(row, 4, leadingInt(g.result, ' '), kCentreSides | b, kXlsNormal);
        xls.writeNumber(row, 5, leadingInt(g.mark, ':'), kCentreSides | b, kXlsNormal);
        xls.writeLabel(row, 6,
                       colon == std::string::npos ? std::string_view()
                                                  : std::string_view(g.mark).substr(colon + 1),
                       kCentreSides | b, kXlsNormal);
    }
}

void writeQuestionSheet(TXlsFile& xls, const QuestionSheetData& data, const WorkbookTime& now) {
    std::vector<int> answered;
    for (std::size_t q = 0; q < data.questions.size(); ++q)
        if (data.questions[q].data.count > 0) answered.push_back(static_cast<int>(q));
    // Column 1 holds names, then one column per question of a block, then total and mark after the
    // widest block: with 250 answered questions total is 102 and mark 103.
    const int a = static_cast<int>(answered.size());
    const int n = static_cast<int>(data.results.size());
    const int total = 2 + std::min(a, kBlockQuestions);  // "Итог"
    const int mark = total + 1;                          // "Отметка"

    xls.setColWidth(1, 1, 15);
    // Skipped when nothing is answered (total is 2), which leaves no question columns.
    if (total - 1 >= 2) xls.setColWidth(2, total - 1, 4);
    xls.setColWidth(total, total, 9);
    xls.setColWidth(mark, mark, 9);
    xls.setCodePage(kCodePage);
    writeStamp(xls, now, data.shortTitle);

    const auto percents = percentTable(data, answered);
    // Where each answered question's class average ends up.
    std::vector<std::pair<int, int>> averageCell(answered.size());

    // h is the heading row of the current block; lastClassRow stays 2 when there is no block, so
    // the lists below then start at row 4.
    int h = 3;
    int lastClassRow = 2;
    // Ceiling division: 250 answered questions give three blocks of 100, 100 and 50; none gives no
    // block.
    const int blocks = (a + kBlockQuestions - 1) / kBlockQuestions;
    for (int b = 0; b < blocks; ++b) {
        const int from = b * kBlockQuestions;
        const int count = std::min(kBlockQuestions, a - from);
        const bool lastBlock = b + 1 == blocks;
        // Right border only on the block's last question column.
        auto edge = [&](int j) -> std::uint8_t { return j + 1 == count ? kRightSide : 0; };

        xls.writeLabel(h, 1, "Участник"_cp, kCentreBoxed, kXlsBold);
        // Headings are 1-based question numbers, so unanswered questions leave gaps in the count.
        for (int j = 0; j < count; ++j)
            xls.writeNumber(h, 2 + j, answered[static_cast<std::size_t>(from + j)] + 1,
                            kCentreTopBottom | edge(j), kXlsNormal);
        if (lastBlock) {
            xls.writeLabel(h, total, "Итог"_cp, kCentreBoxed, kXlsBold);
            xls.writeLabel(h, mark, "Отметка"_cp, kCentreTopBottomRight, kXlsBold);
        }

        for (int r = 0; r < n; ++r) {
            const int row = h + 1 + r;
            const std::uint8_t bottom = r + 1 == n ? kBottom : 0;
            const ResultEntry& result = data.results[static_cast<std::size_t>(r)];
            xls.writeLabel(row, 1, result.name, kLeftSides | bottom, kXlsItalic);
            for (int j = 0; j < count; ++j) {
                const std::uint8_t style = kCentre | edge(j) | bottom;
                const int p =
                    percents[static_cast<std::size_t>(from + j)][static_cast<std::size_t>(r)];
                // Blank when no line was found; 0 and 100 go in as the integers 0 and 1 by integer
                // division; other values become a fraction with one decimal: 67 gives
                // nearbyint(6.7)/10 = 0.7, and 45 gives 0.4 because the half goes to even.
                if (p == kNoLine)
                    xls.writeLabel(row, 2 + j, " ", style, kXlsNormal);
                else if (p == 0 || p == 100)
                    xls.writeNumber(row, 2 + j, p / 100, style, kXlsNormal);
                else
                    xls.writeReal(row, 2 + j, std::nearbyint(p / 10.0) / 10, style, kXlsNormal);
            }
            // Score and mark appear only in the last block, whose columns reach total and mark.
            if (lastBlock) {
                xls.writeNumber(row, total, result.data.score, kCentreSides | bottom, kXlsNormal);
                xls.writeNumber(row, mark, result.data.mark, kCentreSides | bottom, kXlsNormal);
            }
        }

        // Without results the area is the empty row under the heading, so
        // the average shows as an error instead of taking in the heading.
        const int first = h + 1;
        const int last = h + std::max(n, 1);
        // One blank row between the results and the class row; h += n + 5 then leaves two more
        // blank rows before the next heading.
        const int classRow = h + n + 2;
        xls.writeLabel(classRow, 1, "По классу"_cp, kLeftBoxed, kXlsBold);
        for (int j = 0; j < count; ++j) {
            xls.writeFormula(classRow, 2 + j, roundedAverage(first, last, 2 + j, 2),
                             kCentreTopBottom | edge(j), kXlsNormal);
            // Kept so the per-question list can refer back to this average.
            averageCell[static_cast<std::size_t>(from + j)] = {classRow, 2 + j};
        }
        if (lastBlock) {
            // Total rounded to whole points, mark to two decimals.
            xls.writeFormula(classRow, total, roundedAverage(first, last, total, 0), kCentreBoxed,
                             kXlsBold);
            xls.writeFormula(classRow, mark, roundedAverage(first, last, mark, 2), kCentreBoxed,
                             kXlsBold);
        }
        lastClassRow = classRow;
        h += n + 5;
    }

    // Each line is ROUND(average * 100, 0), the class average as a whole percentage (0.67 gives
    // 67), next to the question caption.
    int row = lastClassRow + 2;
    xls.writeLabel(row, 1, "Результаты по вопросам:"_cp, kLeft, kXlsBold);
    for (std::size_t i = 0; i < answered.size(); ++i) {
        ++row;
        TRPNFormula f;
        f.addReference(averageCell[i].first, averageCell[i].second);
        f.addInteger(100);
        f.addOperator(kRpnMultiply);
        f.addInteger(0);
        f.addFunction("ROUND", 2);
        xls.writeFormula(row, 1, f, kRight, kXlsBold);
        xls.writeLabel(row, 2,
                       questionCaption(data.questions[static_cast<std::size_t>(answered[i])].text),
                       kLeft, kXlsNormal);
    }

    // Section captions count every question, answered or not, because sectionRows walks all of
    // data.questions; a single question and a range get different wording.
    row += 2;
    xls.writeLabel(row, 1, "Результаты по разделам теста:"_cp, kLeft, kXlsBold);
    for (const auto& s : sectionRows(data.questions, data.sections)) {
        ++row;
        xls.writeNumber(row, 1, s.average, kRight, kXlsBold);
        std::string text = s.title;
        if (s.first == s.last)
            text += std::string("(вопрос "_cp) + std::to_string(s.first) + ")";
        else
            text += std::string("(вопросы с "_cp) + std::to_string(s.first) +
                    std::string(" по "_cp) + std::to_string(s.last) + ")";
        xls.writeLabel(row, 2, text, kLeft, kXlsNormal);
    }
}

// No date stamp here: headings are in row 1 and hits start at row 2; the whole mark text is parsed
// as an integer, 0 when it does not parse.
void writeSearchSheet(TXlsFile& xls, std::span<const HitRow> hits) {
    xls.setColWidth(1, 1, 15);
    xls.setColWidth(2, 3, 12);
    xls.setColWidth(4, 4, 9);
    xls.setCodePage(kCodePage);

    const std::string_view heads[] = {"Дата"_cp, "Участник"_cp, "Тест"_cp, "Результат"_cp,
                                      "Отметка"_cp};
    for (int c = 0; c < 5; ++c) xls.writeLabel(1, c + 1, heads[c], kCentreBoxed, kXlsBold);

    int row = 2;
    for (std::size_t i = 0; i < hits.size(); ++i, ++row) {
        const HitRow& h = hits[i];
        const std::uint8_t b = i + 1 == hits.size() ? kBottom : 0;
        xls.writeLabel(row, 1, h.date, kCentreSides | b, kXlsNormal);
        xls.writeLabel(row, 2, beforeAt(h.name), kLeftSides | b, kXlsItalic);
        xls.writeLabel(row, 3, h.title, kLeftSides | b, kXlsNormal);
        xls.writeNumber(row, 4, leadingInt(h.result, ' '), kCentreSides | b, kXlsNormal);
        xls.writeNumber(row, 5, strToIntDef(h.mark, 0), kCentreSides | b, kXlsNormal);
    }
}

// CannotCreate only when open fails, and then body never runs. Any exception from body is
// swallowed into WriteFailed, and close runs in every other case, with its failure also giving
// WriteFailed.
WorkbookStatus saveWorkbook(const std::string& path, const std::function<void(TXlsFile&)>& body) {
    TXlsFile xls;
    if (!xls.open(path)) return WorkbookStatus::CannotCreate;
    bool ok = true;
    try {
        body(xls);
    } catch (...) {
        ok = false;
    }
    // Closing writes what there is, EOF included, whatever happened above.
    if (!xls.close()) ok = false;
    return ok ? WorkbookStatus::Written : WorkbookStatus::WriteFailed;
}

// Empty for Written; otherwise a cp1251 message with the path in quotes.
std::string workbookErrorText(WorkbookStatus status, const std::string& path) {
    switch (status) {
        case WorkbookStatus::Written:
            return {};
        case WorkbookStatus::CannotCreate:
            return std::string("Не удалось создать файл \""_cp) + path + "\"";
        case WorkbookStatus::WriteFailed:
            return std::string("Не удалось записать файл \""_cp) + path + "\"";
    }
    return {};
}

namespace {

// Sends a failure to messages once, so the export functions' callers need only test the bool.
bool reported(WorkbookStatus status, const std::string& path, Messages& messages) {
    if (status == WorkbookStatus::Written) return true;
    messages.error(workbookErrorText(status, path));
    return false;
}

}  // namespace

bool exportResultsWorkbook(const std::string& path, std::span<const GridRow> rows,
                           std::string_view shortTitle, const WorkbookTime& now,
                           Messages& messages) {
    return reported(
        saveWorkbook(path, [&](TXlsFile& x) { writeResultsSheet(x, rows, shortTitle, now); }), path,
        messages);
}

bool exportQuestionWorkbook(const std::string& path, const QuestionSheetData& data,
                            const WorkbookTime& now, Messages& messages) {
    return reported(saveWorkbook(path, [&](TXlsFile& x) { writeQuestionSheet(x, data, now); }),
                    path, messages);
}

bool exportSearchWorkbook(const std::string& path, std::span<const HitRow> hits,
                          Messages& messages) {
    return reported(saveWorkbook(path, [&](TXlsFile& x) { writeSearchSheet(x, hits); }), path,
                    messages);
}

std::string xlsArchiveName(std::string_view shortTitle, const WorkbookTime& now) {
    std::string title(shortTitle);
    for (char& c : title) {
        switch (c) {
            case ' ':
            case '"':
            case '*':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|':
                c = '_';
                break;
            default:
                break;
        }
    }
    title = trim(title);
    const std::string stamp = now.fileStamp() + "_";
    const std::string ext = ".xls";
    // A long title is cut so that the name stays one the file system takes,
    // counted as the disk writes it (a Russian letter takes two bytes there).
    const std::size_t room = kMaxDiskName - stamp.size() - ext.size();
    while (diskNameLength(title) > room) title.pop_back();
    return stamp + title + ext;
}

// Creates the folder when it is missing; an empty folder name or one that cannot be made gives one
// message and nothing back. Otherwise the path comes back only when the export reported success.
std::optional<std::string> storeXlsArchive(const std::string& folder, const QuestionSheetData& data,
                                           const WorkbookTime& now, Messages& messages) {
    if (folder.empty() || !(dirExists(folder) || makeDir(folder))) {
        messages.error(std::string("Не удалось найти или создать каталог "_cp) + folder +
                       std::string(" для сохранения XLS-отчётов."_cp));
        return std::nullopt;
    }
    const std::string path = withSlash(folder) + xlsArchiveName(data.shortTitle, now);
    if (!exportQuestionWorkbook(path, data, now, messages)) return std::nullopt;
    return path;
}

}  // namespace quizora::srv
