#include "scale_grid.h"

#include <algorithm>
#include <climits>

#include "cp1251.h"
#include "messages.h"
#include "text_util.h"

namespace quizora {

std::string_view ScaleGrid::title() {
    return " Настройка шкалы отметок"_cp;
}

ScaleGrid::ScaleGrid(const MarksScale& scale, Messages& messages)
    : m_messages(messages), m_hiMark(scale.hiMark()), m_hiScore(scale.hiPercent()) {
    rebuildRows();
    fillStandard();
    if (scale.specScale()) {
        m_standard = false;
        fillFrom(scale.thresholds());
    }
}

void ScaleGrid::rebuildRows() {
    m_rows.assign(static_cast<std::size_t>(std::max(markRows(), kMinMarkRows)), Row{});
    for (int r = 1; r <= markRows(); ++r) row(r).blank = false;
}

void ScaleGrid::fillStandard() {
    const int n = markRows();
    for (int r = 1; r <= n; ++r) {
        Row& cur = row(r);
        int mark = m_hiMark - r + 1;
        cur.from = r == n ? 0 : MarksScale::standardThreshold(mark, m_hiMark, m_hiScore);
        cur.to = r == 1 ? 100 : row(r - 1).from - 1;
        if (cur.to < cur.from) cur.from = cur.to;
        if (cur.from < 0) cur.from = cur.to = 0;
    }
}

void ScaleGrid::fillFrom(const MarksThresholds& thresholds) {
    const int n = markRows();
    for (int r = 1; r <= n; ++r) {
        // Thresholds come from the settings file and may be any integer;
        // the cells hold 64 bits so that "threshold - 1" cannot overflow.
        long long t = thresholds[static_cast<std::size_t>(m_hiMark - r + 1)];
        row(r).from = t;
        if (r < n) row(r + 1).to = t - 1;
    }
    row(1).to = 100;
    row(n).from = 0;
}

std::string ScaleGrid::cell(int column, int r) const {
    if (r == 0) {
        switch (column) {
            case kMarkColumn:
                return std::string("отметка"_cp);
            case kFromColumn:
                return std::string("от"_cp);
            case kToColumn:
                return std::string("до"_cp);
            default:
                return {};
        }
    }
    if (r < 0 || r > static_cast<int>(m_rows.size())) return {};
    const Row& cur = m_rows[static_cast<std::size_t>(r - 1)];
    if (cur.blank) return {};
    switch (column) {
        case kMarkColumn:
            return std::to_string(m_hiMark - r + 1);
        case kFromColumn:
            return std::to_string(cur.from);
        case kToColumn:
            return std::to_string(cur.to);
        default:
            return {};
    }
}

bool ScaleGrid::canSelect(int column, int r) const {
    // The grid is out of sight while the standard scale is ticked.
    if (m_standard || r < 1 || r > markRows()) return false;
    if (column == kFromColumn) return r != markRows();  // mark 0 starts at 0
    if (column == kToColumn) return r != 1;             // the top mark ends at 100
    return false;                                       // marks are fixed
}

void ScaleGrid::setStandard(bool ticked) {
    if (ticked == m_standard) return;
    m_standard = ticked;
    if (ticked) fillStandard();
}

bool ScaleGrid::setHiMark(int value) {
    if (value < 1 || value > MarksScale::kMaxMark) return false;
    if (value == m_hiMark) return true;
    m_hiMark = value;
    m_standard = true;
    rebuildRows();
    fillStandard();
    return true;
}

bool ScaleGrid::setHiScore(int value) {
    if (value < 1 || value > 100) return false;
    if (value == m_hiScore) return true;
    m_hiScore = value;
    fillStandard();
    return true;
}

bool ScaleGrid::editCell(int column, int r, std::string_view text) {
    if (!canSelect(column, r)) return false;
    Row& cur = row(r);
    long long& target = column == kFromColumn ? cur.from : cur.to;

    auto value = parseInt(trimView(text));
    std::string_view problem;
    if (!value)
        problem = "надо вводить целое число от 1 до 99!"_cp;
    else if (*value <= 0)
        problem = "число должно быть положительным!"_cp;
    else if (*value >= 100)
        problem = "число должно быть меньше 100!"_cp;
    if (!problem.empty()) {
        // The cell was never changed, so it still shows its previous value.
        m_messages.error(std::string("Ошибочное значение: "_cp) + std::string(problem));
        return false;
    }

    const long long v = *value;
    const long long w = target;
    if (v == w) return true;
    target = v;
    if (column == kFromColumn) {
        // Set from here, the spin edit does not refill the grid: that would
        // throw away the special scale being typed in.
        if (r == 1) m_hiScore = static_cast<int>(v);
        if (v < w)
            fromLowered(r, v);
        else
            fromRaised(r, v);
    } else {
        if (v < w)
            toLowered(r, v);
        else
            toRaised(r, v);
    }
    return true;
}

// "от" of row r is now v, lower than before: the range below ends under it,
// and where that range would turn over its start follows, row by row.
void ScaleGrid::fromLowered(int r, long long v) {
    const int n = markRows();
    while (r < n) {
        long long end = v <= 0 ? 0 : v - 1;
        Row& below = row(r + 1);
        below.to = end;
        if (r + 1 == n || below.from <= end) break;
        below.from = end;
        ++r;
        v = end;
    }
}

// "от" of row r is now v, higher than before.
void ScaleGrid::fromRaised(int r, long long v) {
    if (r < markRows()) row(r + 1).to = v - 1;
    if (r > 1 && row(r).to < v) {
        row(r).to = v;
        toRaised(r, v);
    }
}

// "до" of row r (below the top) is now v, lower than before.
void ScaleGrid::toLowered(int r, long long v) {
    row(r - 1).from = v + 1;
    if (r == markRows()) return;
    if (row(r).from > v) {
        row(r).from = v;
        fromLowered(r, v);
    }
}

// "до" of row r (below the top) is now v, higher than before: the range
// above starts over it, and ranges that would turn over follow upwards.
void ScaleGrid::toRaised(int r, long long v) {
    while (r >= 2) {
        long long start = std::min(v + 1, 100LL);
        Row& above = row(r - 1);
        above.from = start;
        if (r - 1 < 2 || above.to >= start) break;
        above.to = start;
        --r;
        v = start;
    }
}

void ScaleGrid::apply(MarksScale& scale) const {
    if (m_standard) {
        scale.setStandard(m_hiMark, m_hiScore);
        return;
    }
    MarksThresholds thresholds = scale.thresholds();
    for (int r = 1; r <= markRows(); ++r) {
        long long from = m_rows[static_cast<std::size_t>(r - 1)].from;
        thresholds[static_cast<std::size_t>(m_hiMark - r + 1)] =
            static_cast<int>(std::clamp<long long>(from, INT_MIN, INT_MAX));
    }
    scale.setSpecial(m_hiMark, m_hiScore, thresholds);
}

}  // namespace quizora
