#pragma once
// The analysis page without the screen: which bar is selected or pinned,
// the text shown for it, and the picture button.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/analysis.h"
#include "results/analysis_chart.h"

namespace quizora::srv {

enum class TextStyle {
    Question,  // the question's lines
    Rule,      // the line of dashes
    Detail,    // answers or per-pupil results
};

struct TextAreaLine {
    std::string text;
    TextStyle style = TextStyle::Question;
    bool operator==(const TextAreaLine&) const = default;
};

inline constexpr std::size_t kTextAreaWidth = 69;

// Breaks a line longer than `width` at a blank or after a comma; each
// continuation starts with `indent` blanks. A line without such a place is
// cut at the width.
std::vector<std::string> wrapLine(std::string_view line, std::size_t indent,
                                  std::size_t width = kTextAreaWidth);

// The text area for question `index` (0-based): its number and plain text,
// 20 dashes, then `below` (CR LF separated) indented by two blanks; empty
// lines dropped, long ones wrapped, an answer's continuation aligned under
// the text after its "(+)" or "(-)".
std::vector<TextAreaLine> analysisText(int index, std::string_view questionText,
                                       std::string_view below);

// What the picture button loads: the media copy in the exchange folder.
struct MediaRequest {
    std::string path;       // exchange folder + name + "." + N, as text: read it
                            // with readFile, or give the loader diskPath(path)
    bool richText = false;  // ".rtf": shown as rich text, else a picture
    std::string failText;   // the box when it cannot be loaded
};

class AnalysisView {
public:
    // The analysis is kept by reference and must outlive the view.
    explicit AnalysisView(const Analysis& analysis);

    // Client width of the chart's scroll box and the bitmap's height.
    void setBox(int boxWidth, int bitmapHeight = kChartHeight);
    // Recomputes the layout (every poll); selection and pin stay.
    void rebuild();
    // "Начать тест": no selection, no pin, empty text.
    void reset();

    const ChartLayout& layout() const { return m_layout; }
    const ChartLevels& levels() const { return m_levels; }
    ChartAxes axes() const { return chartAxes(m_layout, m_levels); }
    // Bar i as drawn now (blue background when selected).
    std::vector<ChartRect> bar(int i) const;

    int selected() const { return m_selected; }
    bool pinned() const { return m_pinned; }
    bool details() const { return m_details; }

    // Ignored while pinned. Selecting another bar fills the text; true then
    // (the chart and the text need repainting).
    bool mouseMove(int x, int y);
    // On the selected bar toggles the pin; on another selects and pins it.
    void click(int x, int y);
    // "личные результаты (F2)": drops selection and pin, then acts as a
    // mouse move at the last position.
    void setDetails(bool on);

    const std::vector<TextAreaLine>& text() const { return m_text; }
    bool pictureVisible() const;
    // Left edge of a button of `buttonWidth` under the selected bar's centre,
    // kept inside the scroll box (scrolled by `scrollX`).
    int pictureButtonLeft(int buttonWidth, int scrollX) const;
    // The selected question's media copy; nothing without one.
    std::optional<MediaRequest> picture(const std::string& exchangeDir, int session) const;

private:
    void select(int bar, int x, int y);
    void fillText();

    const Analysis& m_analysis;
    int m_boxWidth = 0;
    ChartLayout m_layout;
    ChartLevels m_levels;
    int m_selected = -1;
    bool m_pinned = false;
    bool m_details = false;
    int m_mouseX = -1;
    int m_mouseY = -1;
    std::string m_picture;
    std::vector<TextAreaLine> m_text;
};

}  // namespace quizora::srv
