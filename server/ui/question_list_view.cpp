#include "question_list_view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "dpi_scale.h"
#include "qt_text.h"

namespace quizora::srv {

namespace {

const QColor kHighlight(212, 234, 255);
constexpr int kTextLeft = 5;
constexpr int kMarkLeft = 2;
// Rows whose width is measured as drawn; the others are summed.
constexpr std::size_t kMeasuredRows = 32;

// Rows as the catalog sees them: its selection, its focus row.
class QuestionDelegate : public QStyledItemDelegate {
public:
    QuestionDelegate(const Catalog& catalog, QObject* parent)
        : QStyledItemDelegate(parent), m_catalog(catalog) {}

    void setWidth(int width) { m_width = width; }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        const ListSelection& sel = m_catalog.selection();
        const bool selected = sel.contains(row);
        p->save();
        p->fillRect(option.rect, Qt::white);
        if (selected) p->fillRect(option.rect.adjusted(dpiScaled(kMarkLeft), 0, 0, 0), kHighlight);
        p->setPen(selected ? QColor(Qt::darkBlue) : QColor(Qt::black));
        p->setFont(option.font);
        const QRect text = option.rect.adjusted(dpiScaled(kTextLeft), 0, 0, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        if (row == sel.focus() && view && view->hasFocus()) {
            QPen pen(Qt::DotLine);
            pen.setColor(Qt::black);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics fm(option.font);
        return {m_width, fm.height() + dpiScaled(2)};
    }

private:
    const Catalog& m_catalog;
    int m_width = 0;
};

}  // namespace

KeyMods keyMods(Qt::KeyboardModifiers modifiers) {
    KeyMods mods;
    mods.shift = modifiers.testFlag(Qt::ShiftModifier);
    mods.ctrl = modifiers.testFlag(Qt::ControlModifier);
    mods.alt = modifiers.testFlag(Qt::AltModifier);
    return mods;
}

QuestionListModel::QuestionListModel(const Catalog& catalog, QObject* parent)
    : QAbstractListModel(parent), m_catalog(catalog) {}

int QuestionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant QuestionListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_catalog.questions().size())
        return {};
    // Converted as the row is drawn: only the rows in view pay for it.
    return toQt(m_catalog.questions().at(index.row()).label);
}

void QuestionListModel::reload() {
    beginResetModel();
    m_rows = m_catalog.questions().size();
    endResetModel();
}

void QuestionListModel::relabel() {
    if (m_rows > 0) emit dataChanged(index(0), index(m_rows - 1), {Qt::DisplayRole});
}

QuestionListView::QuestionListView(const Catalog& catalog, QWidget* parent)
    : QListView(parent), m_catalog(catalog) {
    m_model = new QuestionListModel(catalog, this);
    m_delegate = new QuestionDelegate(catalog, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
}

void QuestionListView::measure() {
    // The horizontal range: the widest row plus the width of an "x". Every
    // label is summed from a table of the code page's advances (as the
    // system's text width is: no kerning); the few widest by that sum are
    // then measured as drawn, so that shaping costs the same for ten rows
    // as for ten thousand.
    const QFontMetrics fm(font());
    int advance[256];
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        advance[c] = c < 32 ? 0 : fm.horizontalAdvance(toQt(std::string_view(&byte, 1)));
    }
    const auto& rows = m_catalog.questions().rows();
    std::vector<std::pair<int, std::size_t>> estimate(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int w = 0;
        for (unsigned char c : rows[i].label) w += advance[c];
        estimate[i] = {w, i};
    }
    const std::size_t measured = std::min<std::size_t>(estimate.size(), kMeasuredRows);
    std::partial_sort(estimate.begin(), estimate.begin() + static_cast<std::ptrdiff_t>(measured),
                      estimate.end(), std::greater<>());
    int widest = 0;
    for (std::size_t k = 0; k < measured; ++k)
        widest = std::max(widest, fm.horizontalAdvance(toQt(rows[estimate[k].second].label)));
    m_widest = widest;
    static_cast<QuestionDelegate*>(m_delegate)
        ->setWidth(widest + fm.horizontalAdvance(QLatin1Char('x')) + dpiScaled(kTextLeft));
}

void QuestionListView::reload() {
    measure();
    m_model->reload();
    refreshSelection();
}

void QuestionListView::refreshSelection() {
    const int focus = m_catalog.selection().focus();
    if (focus >= 0 && focus < m_model->rowCount()) {
        // Qt's own current row follows ours, for the keyboard and screen readers.
        const QModelIndex idx = m_model->index(focus);
        if (currentIndex() != idx)
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

void QuestionListView::scrollRowToTop(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    scrollTo(m_model->index(row), QAbstractItemView::PositionAtTop);
}

void QuestionListView::scrollRowIntoView(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

void QuestionListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex idx = indexAt(event->position().toPoint());
    // A click beside the rows selects nothing.
    if (idx.isValid()) emit rowPressed(idx.row(), keyMods(event->modifiers()));
}

void QuestionListView::mouseMoveEvent(QMouseEvent*) {
    // No drag selection: rows are chosen by clicks and keys only.
}

void QuestionListView::mouseReleaseEvent(QMouseEvent*) {}

void QuestionListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (idx.isValid()) emit rowDoubleClicked(idx.row());
}

void QuestionListView::keyPressEvent(QKeyEvent* event) {
    // The arrows act when they are released.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void QuestionListView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        emit arrowReleased(event->key() == Qt::Key_Up,
                           event->modifiers().testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    QListView::keyReleaseEvent(event);
}

void QuestionListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // Only a move to another control of the window takes the focus row; a
    // dialog or a menu over the window leaves it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit focusLeft();
}

void QuestionListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    viewport()->update();
}

}  // namespace quizora::srv
