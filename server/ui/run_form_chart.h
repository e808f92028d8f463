#pragma once
// The bar chart of the analysis page ("ChartImage"): one bar per question,
// drawn from the rectangles the engine computes, taken after each poll and
// after each move of the selection. Mouse moves and clicks go back to the
// engine through the window.

#include <QWidget>
#include <vector>

#include "results/analysis_chart.h"

namespace quizora::srv {

class AnalysisView;

// What the chart draws: a copy, so that painting never reads the engine.
struct ChartPicture {
    ChartLayout layout;
    ChartLevels levels;
    ChartAxes axes;
    std::vector<std::vector<ChartRect>> bars;
};
ChartPicture chartPicture(const AnalysisView& view);

class AnalysisChart : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisChart(QWidget* parent = nullptr);

    void setPicture(ChartPicture picture);
    // Questions whose key looks wrong: a red mark above their bars.
    void setFlagged(std::vector<int> flagged);
    const std::vector<int>& flagged() const { return m_flagged; }
    const ChartPicture& picture() const { return m_picture; }
    // The centre of bar i, in the chart's coordinates (for tests and keys).
    QPoint barCentre(int i) const;

signals:
    // Chart coordinates, in designed pixels.
    void mouseMoved(int x, int y);
    void clicked(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ChartPicture m_picture;
    std::vector<int> m_flagged;
};

}  // namespace quizora::srv
