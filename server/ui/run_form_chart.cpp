/*
 * Copies the engine's analysis view into a standalone picture and paints it as a fixed-size bar
 * chart. chartPicture copies the layout, levels, axes and each bar's rectangles. setPicture stores
 * that copy, sizes the widget from it and asks for a repaint. Painting scales the painter by
 * dpiFactor, so every coordinate from the engine is used in designed pixels unchanged. Mouse
 * positions are divided by the same factor before they are emitted. setFlagged only adds red marks
 * over the bars and never alters the picture.
 */
#include "run_form_chart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "dpi_scale.h"
#include "results/analysis_text.h"

namespace quizora::srv {

// layout.bars sets how many bars are read; bar(i) is asked for each index from 0 to bars-1. The
// reserve avoids regrowing the outer vector.
ChartPicture chartPicture(const AnalysisView& view) {
    ChartPicture picture;
    picture.layout = view.layout();
    picture.levels = view.levels();
    picture.axes = view.axes();
    picture.bars.reserve(static_cast<std::size_t>(picture.layout.bars));
    for (int i = 0; i < picture.layout.bars; ++i) picture.bars.push_back(view.bar(i));
    return picture;
}

// Mouse tracking makes mouseMoveEvent fire with no button held. The opaque flag holds because
// paintEvent fills its whole area first. The empty picture sizes the widget before any real
// picture arrives.
AnalysisChart::AnalysisChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChartImage"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPicture({});
}

void AnalysisChart::setPicture(ChartPicture picture) {
    m_picture = std::move(picture);
    // The stored picture stays in designed pixels; only the widget's size is converted to device
    // pixels.
    setFixedSize(dpiScaled(m_picture.layout.width), dpiScaled(m_picture.levels.height));
    update();
}

void AnalysisChart::setFlagged(std::vector<int> flagged) {
    // An identical list returns early and skips the repaint.
    if (flagged == m_flagged) return;
    m_flagged = std::move(flagged);
    update();
}

QPoint AnalysisChart::barCentre(int i) const {
    const ChartLayout& l = m_picture.layout;
    // x is the middle of bar i and y the 50% level; e.g. barLeft 40 and barWidth 10 give designed
    // x 45, which is then scaled.
    return QPoint(dpiScaled(l.barLeft(i) + l.barWidth / 2), dpiScaled(m_picture.levels.level(50)));
}

void AnalysisChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double scale = dpiFactor();
    p.scale(scale, scale);
    const int w = m_picture.layout.width;
    const int h = m_picture.levels.height;
    p.fillRect(0, 0, w, h, Qt::white);
    p.setPen(Qt::black);
    // Width-1 and height-1 keep the one-pixel outline inside the widget.
    p.drawRect(0, 0, w - 1, h - 1);

    // A ChartRect's right and bottom edges are exclusive, while a QRect built from two corners is
    // inclusive, hence the -1. E.g. left 10 and right 20 fill columns 10 to 19.
    for (const auto& bar : m_picture.bars)
        for (const ChartRect& r : bar)
            p.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)),
                       QColor(r.colour.r, r.colour.g, r.colour.b));

    // A deep red triangle with a black edge at the top of the bar marks a
    // question whose key looks wrong (the bar's top is pale red at most).
    const ChartLayout& l = m_picture.layout;
    // Each triangle hangs downward from the 100% level.
    const int markTop = m_picture.levels.level(100);
    for (int q : m_flagged) {
        // Indices outside 0..bars-1 are skipped instead of drawn.
        if (q < 0 || q >= l.bars) continue;
        const int centre = l.barLeft(q) + l.barWidth / 2;
        // The half-width is clamped to 2..4. barWidth 3 gives 1, raised to 2; barWidth 12 gives 6,
        // cut to 4. The tip lies 2*half below the top edge.
        const int half = std::max(2, std::min(4, l.barWidth / 2));
        const QPoint mark[3] = {QPoint(centre - half, markTop), QPoint(centre + half, markTop),
                                QPoint(centre, markTop + 2 * half)};
        p.setPen(Qt::black);
        p.setBrush(QColor(200, 0, 0));
        p.drawPolygon(mark, 3);
    }
    // Without this reset, the axis drawing below would keep the red fill.
    p.setBrush(Qt::NoBrush);
    const ChartAxes& a = m_picture.axes;
    p.setPen(Qt::black);
    p.drawLine(a.verticalX, a.verticalTop, a.verticalX, a.verticalBottom);
    p.drawLine(a.horizontalLeft, a.horizontalY, a.horizontalRight, a.horizontalY);
    p.drawLine(a.tickLeft, a.tick100, a.tickRight, a.tick100);
    p.drawLine(a.tickLeft, a.tick50, a.tickRight, a.tick50);
    // Labels are right-aligned into the space left of the ticks, less a 2-pixel gap.
    const int labelWidth = a.tickLeft - 2;
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // 8 points at the designed 96 dpi, smaller where the font is wider.
    for (int px = 11; px > 6; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(QStringLiteral("100%")) <= labelWidth) break;
    }
    p.setFont(f);
    // Each label box is 13 designed pixels high and is top-aligned at its label's Y.
    const int labelHeight = 13;
    p.drawText(QRect(0, a.label100Y, labelWidth, labelHeight), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("100%"));
    p.drawText(QRect(0, a.label50Y, labelWidth, labelHeight), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("50%"));
    p.drawText(QRect(0, a.label0Y, labelWidth, labelHeight), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("0%"));
}

// Dividing by the scale and rounding returns designed pixels; e.g. x 151 at scale 1.5 gives
// 100.67, rounded to 101.
void AnalysisChart::mouseMoveEvent(QMouseEvent* event) {
    const double scale = dpiFactor();
    emit mouseMoved(static_cast<int>(std::lround(event->position().x() / scale)),
                    static_cast<int>(std::lround(event->position().y() / scale)));
}

void AnalysisChart::mousePressEvent(QMouseEvent* event) {
    // Only left-button presses emit clicked; other buttons are ignored.
    if (event->button() != Qt::LeftButton) return;
    const double scale = dpiFactor();
    emit clicked(static_cast<int>(std::lround(event->position().x() / scale)),
                 static_cast<int>(std::lround(event->position().y() / scale)));
}

}  // namespace quizora::srv
