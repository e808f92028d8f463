#pragma once
// The results grid of the session window ("ResultGrid"): draws a copy of
// the engine's grid taken after each poll, so that it paints and hints
// while the next poll runs elsewhere. Icons, grey rows, bold finished
// pupils, the sort arrow right of the heading, hints of cut texts.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include "results/result_grid.h"

namespace quizora::srv {

class ResultGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultGridModel(QObject* parent = nullptr);

    // The grid as the engine filled it; rows keep their selection.
    void setGrid(const ResultGrid& grid);
    const ResultGrid& grid() const { return m_grid; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display: the cell's shown text (with its grey part); UserRole: the
    // cell's whole text as the reports read it.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ResultGrid m_grid{0};
};

class ResultGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ResultGridHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class ResultGridView : public QTableView {
    Q_OBJECT
public:
    explicit ResultGridView(QWidget* parent = nullptr);

    ResultGridModel& gridModel() { return m_model; }
    // The copy of the engine's grid and its column widths.
    void showGrid(const ResultGrid& grid);
    // The engine's row (from 1) of the selected row; 0 without one.
    int selectedRow() const;
    // The hint shown at a point of the viewport; empty for none.
    QString hintAt(const QPoint& point) const;

signals:
    // A data row, numbered as the engine numbers it (from 1).
    void rowDoubleClicked(int row);
    void headingClicked(int column);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    ResultGridModel m_model;
};

}  // namespace quizora::srv
