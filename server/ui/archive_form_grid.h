#pragma once
// The hit grid of the archive window ("ResultGrid" on "Поиск") and the
// whole-file view of "Просмотр": both draw what the archive engine holds;
// neither reads a file.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <memory>

#include "archive/archive.h"
#include "text_viewer.h"

namespace quizora::srv {

class ArchiveWindow;

class HitGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HitGridModel(const ArchiveWindow& engine, QObject* parent = nullptr);

    // The engine's grid changed (a search, a sort, a new file).
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ArchiveWindow& m_engine;
};

class HitGridView : public QTableView {
    Q_OBJECT
public:
    explicit HitGridView(const ArchiveWindow& engine, QWidget* parent = nullptr);

    HitGridModel& gridModel() { return m_model; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // A data row, numbered as the engine numbers it (from 1).
    void rowDoubleClicked(int row);
    void headingClicked(int column);

private:
    // The designed widths, the "Тест" column taking what the view has more
    // or less, so every column shows whole and no side scroll appears.
    void fitColumns();

    HitGridModel m_model;
    const ArchiveWindow& m_engine;
};

// The lines of a loaded archive as the text view shows them. The file
// must stay alive (and unchanged) as long as the view shows these lines.
class ArchiveTextLines : public TextLines {
public:
    ArchiveTextLines(const ArchiveFile& file, int longest) : m_file(file), m_longest(longest) {}
    int count() const override { return static_cast<int>(m_file.view().size()); }
    QString text(int line) const override;
    TextLineStyle style(int line) const override;
    int longest() const override { return m_longest; }

private:
    const ArchiveFile& m_file;
    int m_longest;
};

}  // namespace quizora::srv
