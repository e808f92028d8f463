#pragma once
// Geometry and colours of the analysis bar chart: one bar per question,
// its height the average percentage. The window draws from these.

#include <optional>
#include <vector>

namespace quizora::srv {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

// A filled rectangle; right and bottom are exclusive.
struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Rgb colour;
    bool operator==(const ChartRect&) const = default;
};

inline constexpr int kChartMargin = 32;  // axis and labels
inline constexpr int kChartHeight = 177;
inline constexpr int kMaxShrunkBars = 50;  // more bars keep full width and scroll
inline constexpr Rgb kChartWhite{255, 255, 255};
inline constexpr Rgb kChartSelected{0, 0, 255};

struct ChartLayout {
    int bars = 0;
    int spacing = 4;           // s: even, 4..16
    int barWidth = 8;          // w
    int width = kChartMargin;  // of the whole chart
    bool scrolls = false;      // wider than the box

    // Left edge of bar i.
    int barLeft(int i) const { return kChartMargin + i * barWidth + (i + 1) * spacing; }
};

// `boxWidth` is the client width of the chart's scroll box.
ChartLayout layoutChart(int bars, int boxWidth);

struct ChartLevels {
    int height = kChartHeight;
    int full = kChartHeight - 11;                               // height of 100%
    int base = kChartHeight / 2 + (kChartHeight - 11) / 2 + 2;  // the 0% line

    // y of a percentage.
    int level(int percent) const { return base - full * percent / 100; }
};
ChartLevels chartLevels(int bitmapHeight);

// Lines and labels of the frame, for the window's painter.
struct ChartAxes {
    int verticalX = kChartMargin, verticalTop = 2, verticalBottom = 0;
    int horizontalY = 0, horizontalLeft = 30, horizontalRight = 0;
    int tickLeft = 30, tickRight = 34, tick100 = 0, tick50 = 0;
    int label100Y = 2, label50Y = 81, label0Y = 162;  // right-aligned in the margin
};
ChartAxes chartAxes(const ChartLayout& layout, const ChartLevels& levels);

// Colour of a band ending at v%, below the average (greens) and above it
// (reds).
Rgb lowerBandColour(int v);
Rgb upperBandColour(int v);

// Rectangles of bar i in drawing order: its background (white, or blue when
// selected), then, when `average` is known, the coloured bands.
std::vector<ChartRect> barRects(const ChartLayout& layout, const ChartLevels& levels, int i,
                                std::optional<int> average, bool selected);

// The bar whose zone holds x (each zone reaches half a spacing past its
// bar), or -1.
int barAt(const ChartLayout& layout, int x);

}  // namespace quizora::srv
