#pragma once
// QuestLB, the catalog's question list: one row per question of the open
// test, drawn by hand from the catalog's own selection (navy on light
// blue), so that Shift and Ctrl clicks and the arrow keys follow the
// catalog's rules rather than the toolkit's. Only the rows in view are
// drawn and every row has the same height, so a test of ten thousand
// questions scrolls as lightly as one of ten.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "catalog/catalog.h"

namespace quizora::srv {

class QuestionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit QuestionListModel(const Catalog& catalog, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The list was rebuilt (a test opened, questions added, removed, moved).
    void reload();
    // Labels changed in place (rows moved): repaint without a reset.
    void relabel();

private:
    const Catalog& m_catalog;
    int m_rows = 0;
};

class QuestionListView : public QListView {
    Q_OBJECT
public:
    QuestionListView(const Catalog& catalog, QWidget* parent = nullptr);

    // After the list's content changed: rows, the widest label.
    void reload();
    // After the selection changed: repaint, follow the focus row.
    void refreshSelection();
    // Rows in view; a row scrolled to the top or just into view.
    void scrollRowToTop(int row);
    void scrollRowIntoView(int row);
    int widestLabel() const { return m_widest; }

signals:
    void rowPressed(int row, KeyMods mods);
    void rowDoubleClicked(int row);
    void arrowReleased(bool up, bool shift);
    void focusLeft();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void measure();

    const Catalog& m_catalog;
    QuestionListModel* m_model;
    QStyledItemDelegate* m_delegate;
    int m_widest = 0;
};

// Keyboard modifiers as the catalog takes them.
KeyMods keyMods(Qt::KeyboardModifiers modifiers);

}  // namespace quizora::srv
