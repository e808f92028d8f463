#pragma once
// The answer-log window "Ответы на вопросы теста" without the screen: a
// pupil's answer log prepared for it, the lines it shows, the order by
// question number, the saved web page and text, and the printed pages.
// Also shows a test's questions for the catalog window.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"

namespace quizora::srv {

class ServerSettings;

enum class LogStyle {
    Question,  // navy, bold
    Plain,     // black: the catalog's lines that are not answers
    Answer,    // black: an answer judged right
    Error,     // red, bold: an answer judged wrong
};

struct LogLine {
    std::string text;
    LogStyle style = LogStyle::Question;
    bool operator==(const LogLine&) const = default;
};

// Width and continuation indent of the prepared log, the view and print.
inline constexpr std::size_t kPreparedLogWidth = 65;
inline constexpr std::size_t kPreparedLogIndent = 4;
inline constexpr std::size_t kLogViewWidth = 69;
inline constexpr std::size_t kLogViewIndent = 4;
inline constexpr std::size_t kLogPrintWidth = 73;
inline constexpr std::size_t kLogPrintIndent = 3;

struct PreparedLog {
    std::string title;  // the log's first line
    std::string pupil;
    std::string computer;  // the station prefix before "@"
    std::vector<LogLine> lines;
    // What the station reported beside its records (leaving the test window,
    // extra time, continuing), shown above the answers.
    std::vector<std::string> notes;
};

// A pupil's answer log as read (title, surname, then per answer a question
// line and its answer lines): styled, questions numbered from 1, markup
// reduced to plain text, wrapped at 65 columns.
PreparedLog prepareAnswerLog(const std::vector<std::string>& log, std::string pupil,
                             std::string_view stationPrefix);
// The error box when the log cannot be read.
std::string answerLogReadError(std::string_view name);

// Wraps every line (continuations keep its style) and drops lines that are
// blank.
std::vector<LogLine> wrapLogLines(const std::vector<LogLine>& lines, std::size_t width,
                                  std::size_t indent);

// The number before a line's first "." (0 for none, and for lines that
// start with two blanks).
int logQuestionNumber(std::string_view line);
// Each question from 1 up with the lines after it, in number order; lines
// before the first numbered one and numbers that recur are left out.
std::vector<LogLine> orderByQuestionNumber(const std::vector<LogLine>& lines);

class AnswerLogView {
public:
    static constexpr int kFirstPageLines = 64;
    static constexpr int kPageLines = 66;

    // `byNumber` from the LogSort setting; `now` gives "dd.mm.yyyy hh:nn:ss".
    explicit AnswerLogView(bool byNumber = false, std::function<std::string()> now = {});

    // The test title of the header, the page and the print.
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& title() const { return m_title; }
    // Empty for the catalog's use.
    void setPupil(std::string pupil, std::string computer);
    // «pupil (computer)», or empty.
    std::string nameLabel() const;

    // Shows a list: kept as handed over, reordered when by number, line
    // break marks as blanks, markup converted when asked, wrapped at 69
    // columns, answers indented.
    void showLines(std::vector<LogLine> lines, bool convertMarkup, bool fromCatalog = false);
    // A prepared pupil's log: title, pupil and lines.
    void showPrepared(const PreparedLog& log);

    // "по номерам вопросов" and its save button are the session's only.
    bool sortControlsVisible() const { return !m_fromCatalog; }
    bool byNumber() const { return m_byNumber; }
    // Shows the kept list again in the other order.
    void setByNumber(bool on);
    // "Сохранить настройки в файле": LogSort with the other settings.
    bool storeSortSetting(ServerSettings& settings, Messages& messages) const;

    const std::vector<LogLine>& lines() const { return m_lines; }
    // The whole text, for the copy button.
    std::string text() const;

    // The web page (Windows-1251 lines; written as UTF-8). Every text is
    // escaped, so a name or an answer always shows as text.
    std::vector<std::string> webPage() const;
    std::vector<std::string> textFile() const;
    // ".html" or ".htm" (any case): the web page as UTF-8, else the text in
    // Windows-1251; CR LF, whole or not at all. False when not written.
    bool save(const std::string& path) const;

    // Print: the view's lines wrapped at 73 columns; page 1 holds 64 lines,
    // every later one 66.
    void preparePrint();
    const std::vector<LogLine>& printLines() const { return m_print; }
    int printPageCount() const;
    std::vector<LogLine> printPage(int page) const;
    // The header of every page: the title + " (Quizora)".
    std::string printHeader() const;

private:
    void redisplay();

    std::function<std::string()> m_now;
    std::string m_title;
    std::string m_pupil;
    std::string m_computer;
    std::vector<LogLine> m_kept;
    std::vector<std::string> m_notes;
    bool m_convert = false;
    bool m_fromCatalog = false;
    bool m_byNumber = false;
    std::vector<LogLine> m_lines;
    std::vector<LogLine> m_print;
};

// Fixed texts of the window's dialogs for a pupil's log.
std::string_view answerLogSaveTitle();
std::string_view answerLogSaveFilter();
std::string_view answerLogPrintTitle();

}  // namespace quizora::srv
