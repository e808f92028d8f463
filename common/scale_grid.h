#pragma once
// The rules of the marks-scale window TScaleForm, without the window: the
// two spin edits (highest mark, score needed for it), the "Стандартная
// шкала" box and the grid of marks with their "от"/"до" score ranges. The
// window binds its controls to this class and redraws from it.

#include <string>
#include <string_view>
#include <vector>

#include "marks_scale.h"

namespace quizora {

class Messages;

class ScaleGrid {
public:
    // Grid columns; row 0 is the header, row r >= 1 holds mark HiMark - r + 1.
    static constexpr int kMarkColumn = 0;
    static constexpr int kFromColumn = 1;
    static constexpr int kToColumn = 2;
    static constexpr int kColumnCount = 3;
    static constexpr int kColumnWidths[kColumnCount] = {80, 50, 50};
    // The grid always shows at least this many mark rows.
    static constexpr int kMinMarkRows = 8;
    // Window height with the grid hidden (standard scale) and shown.
    static constexpr int kStandardHeight = 122;
    static constexpr int kSpecialHeight = 304;

    static std::string_view title();

    // Opens on the scale: the spin edits take HiMark and HiPercent, the grid
    // shows the special scale when it is in force, else the standard one.
    ScaleGrid(const MarksScale& scale, Messages& messages);

    int hiMark() const { return m_hiMark; }
    int hiScore() const { return m_hiScore; }
    bool standard() const { return m_standard; }
    int windowHeight() const { return m_standard ? kStandardHeight : kSpecialHeight; }

    // Header row included.
    int rowCount() const { return static_cast<int>(m_rows.size()) + 1; }
    std::string cell(int column, int row) const;
    // Only the editable "от"/"до" cells of mark rows, and only while the grid
    // is shown.
    bool canSelect(int column, int row) const;

    // "Стандартная шкала" ticked or unticked by the user.
    void setStandard(bool ticked);
    // HiMarkEdit / HiScoreEdit changed; values outside 1..100 are not taken
    // (false).
    bool setHiMark(int value);
    bool setHiScore(int value);

    // The user leaves an edited cell with this text. A wrong value is
    // reported and the cell keeps its previous value (false); a good one is
    // stored and the neighbouring ranges follow it.
    bool editCell(int column, int row, std::string_view text);

    // ОК: stores the edits into the scale. (Отмена: drop the object.)
    void apply(MarksScale& scale) const;

private:
    struct Row {
        bool blank = true;
        long long from = 0;
        long long to = 0;
    };

    int markRows() const { return m_hiMark + 1; }
    // 1-based mark row r (1..markRows()).
    Row& row(int r) { return m_rows[static_cast<std::size_t>(r - 1)]; }
    void rebuildRows();
    void fillStandard();
    void fillFrom(const MarksThresholds& thresholds);

    void fromLowered(int r, long long v);
    void fromRaised(int r, long long v);
    void toLowered(int r, long long v);
    void toRaised(int r, long long v);

    Messages& m_messages;
    int m_hiMark;
    int m_hiScore;
    bool m_standard = true;
    std::vector<Row> m_rows;
};

}  // namespace quizora
