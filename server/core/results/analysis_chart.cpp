/*
 * Computes the pixel geometry and colours of the analysis bar chart. layoutChart fixes the spacing
 * and bar width from the box width, and chartLevels maps percentages to rows. chartAxes and
 * barRects build on both, and barAt maps a mouse x back to the bar painted there.
 */
#include "results/analysis_chart.h"

#include <algorithm>
#include <cmath>

namespace quizora::srv {

namespace {

// Rounds toward negative infinity, unlike plain division: -7 by 2 gives -4, not -3.
int floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}

// The colour steps are written as decimal factors; they are computed in
// double and rounded half to even, as written.
int roundFactor(int steps, double factor) {
    return static_cast<int>(std::nearbyint(steps * factor));
}

}  // namespace

ChartLayout layoutChart(int bars, int boxWidth) {
    ChartLayout c;
    c.bars = std::max(bars, 0);
    const long long n = c.bars;
    const long long available = static_cast<long long>(boxWidth) - kChartMargin;

    // Since a bar starts out twice the spacing wide, n bars take (3n+1)*s pixels. For 10 bars in
    // 400 pixels, s = 400/31 = 12 and w = 24.
    long long s = available / (3 * n + 1);
    if (s % 2 != 0) s += 1;
    s = std::clamp<long long>(s, 4, 16);
    long long w = 2 * s;
    // For 40 bars in 400 pixels, s = 400/121 = 3 is raised to 4 and w = 8. The bar is then shrunk
    // to floor(235/40) = 5, the bars use 364 pixels, and nothing scrolls.
    if (n > 0 && n <= kMaxShrunkBars) {
        // The widest bar with n*w + (n+1)*s < available; never below one
        // pixel, so a narrow window cannot drive the width negative.
        long long widest = floorDiv(available - (n + 1) * s - 1, n);
        w = std::max<long long>(std::min(w, widest), 1);
    }
    c.spacing = static_cast<int>(s);
    c.barWidth = static_cast<int>(w);
    const long long used = n * w + (n + 1) * s;
    // The chart is never narrower than the box, so a short chart still fills it.
    c.width = static_cast<int>(kChartMargin + std::max(used, available));
    c.scrolls = used > available;
    return c;
}

ChartLevels chartLevels(int bitmapHeight) {
    ChartLevels l;
    l.height = bitmapHeight;
    // For the default 177 rows, full = 166 and base = 88 + 83 + 2 = 173, so 100% lies at row 7.
    l.full = bitmapHeight - 11;
    l.base = bitmapHeight / 2 + l.full / 2 + 2;
    return l;
}

ChartAxes chartAxes(const ChartLayout& layout, const ChartLevels& levels) {
    ChartAxes a;
    a.verticalBottom = levels.base + 2;
    a.horizontalY = levels.base - 1;
    a.horizontalRight = layout.width - 5;
    a.tick100 = levels.base - levels.full;
    a.tick50 = levels.base - levels.full / 2;
    return a;
}

Rgb lowerBandColour(int v) {
    // For v = 100 this gives (0, 186, 0); lower values raise all three parts toward white.
    const int rb = std::max(0, roundFactor(90 - v, 2.55));
    const int g = std::min(255, 192 + roundFactor(90 - v, 0.63));
    return {std::min(rb, 255), std::max(g, 0), std::min(rb, 255)};
}

Rgb upperBandColour(int v) {
    const int gb = std::clamp(roundFactor(v - 10, 2.55), 0, 255);
    return {255, gb, gb};
}

std::vector<ChartRect> barRects(const ChartLayout& layout, const ChartLevels& levels, int i,
                                std::optional<int> average, bool selected) {
    std::vector<ChartRect> rects;
    if (i < 0 || i >= layout.bars) return rects;
    const int s = layout.spacing;
    const int w = layout.barWidth;
    const int x = layout.barLeft(i);
    // The background reaches half a spacing past each side of the bar, 4 rows above the 100% line
    // and 3 below the 0% line.
    rects.push_back({x - s / 2, levels.level(100) - 4, x + w + s / 2 + 1, levels.base + 3,
                     selected ? kChartSelected : kChartWhite});
    if (!average) return rects;

    // Each band is 5% tall except the one meeting the average. An average of 37 gives 8 green
    // bands, the last from 35 to 37, and 13 red bands down to 37.
    const int a = std::clamp(*average, 0, 100);
    // Up to the average in greens, from the bottom.
    for (int from = 0; from < a;) {
        const int to = std::min(from + 5, a);
        rects.push_back({x, levels.level(to), x + w, levels.level(from), lowerBandColour(to)});
        from = to;
    }
    // Above it in reds, from the top.
    for (int from = 100; from > a;) {
        const int to = std::max(from - 5, a);
        rects.push_back({x, levels.level(from), x + w, levels.level(to), upperBandColour(to)});
        from = to;
    }
    return rects;
}

int barAt(const ChartLayout& layout, int x) {
    if (x < kChartMargin || layout.bars <= 0) return -1;
    const int s = layout.spacing;
    const int w = layout.barWidth;
    // first is the exclusive end of bar 0's zone, which starts right at the margin; every later
    // zone is s + w wide. With s = 12 and w = 24, first = 74, x = 109 falls in bar 1 and x = 110
    // in bar 2.
    const int first = kChartMargin + s + s / 2 + w;
    const int i = x < first ? 0 : 1 + (x - first) / (s + w);
    return i < layout.bars ? i : -1;
}

}  // namespace quizora::srv
