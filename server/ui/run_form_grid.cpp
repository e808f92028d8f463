/*
 * Shows a copy of the engine's ResultGrid in a Qt table. The grid's row 0 is never a data row, so
 * view row r is engine row r+1 throughout. ResultGridModel holds the copy. The file-local delegate
 * paints each cell from grid.view(column, row): icon, bold, indent, centring and a grey tail.
 * ResultGridHeader draws the sort-arrow bitmap named in the model's UserRole header data beside
 * the heading. ResultGridView wires these together, takes column widths from the grid in designed
 * pixels, and answers tooltip events with hints the grid computes in designed pixels.
 */
#include "run_form_grid.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "cp1251.h"
#include "dpi_scale.h"
#include "qt_text.h"
#include "run_form_art.h"

namespace quizora::srv {

namespace {

// Background of grey rows, then the colour of a cell's grey tail; the row height is in designed
// pixels.
const QColor kGreyRowColour(246, 246, 246);
const QColor kGreyTextColour(128, 128, 128);
constexpr int kRowHeight = 20;

// Any column past 2 falls to the last heading.
QString headingText(int column) {
    switch (column) {
        case 0:
            return QStringLiteral("Участник");
        case 1:
            return QStringLiteral("Компьютер");
        case 2:
            return QStringLiteral("Результат");
        default:
            return QStringLiteral("Отметка");
    }
}

class CellDelegate : public QStyledItemDelegate {
public:
    // The delegate reads the grid through the model at paint time, so it always paints the model's
    // current copy.
    CellDelegate(const ResultGridModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ResultGrid& grid = m_model.grid();
        // The engine numbers data rows from 1, so view row 0 is engine row 1.
        const int row = index.row() + 1;
        const int column = index.column();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Grey is decided by the engine's row number, not the view's.
        const bool grey = ResultGrid::greyRow(row);
        p->save();
        // Selection colour wins over grey, and grey over white.
        p->fillRect(option.rect, selected ? option.palette.color(QPalette::Highlight)
                                 : grey   ? kGreyRowColour
                                          : QColor(Qt::white));
        const CellView cell = grid.view(column, row);
        if (!cell.icon.empty()) {
            const QPixmap icon = runBitmap(cell.icon);
            // The icon sits 2 designed pixels from the left edge, centred vertically.
            p->drawPixmap(option.rect.left() + dpiScaled(2),
                          option.rect.top() + (option.rect.height() - icon.height()) / 2, icon);
        }
        QFont f = option.font;
        f.setBold(cell.bold);
        p->setFont(f);
        const QColor ink =
            selected ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black);
        // Text is inset by the cell's own indent on the left and by 2 on the right, both scaled.
        QRect text = option.rect.adjusted(dpiScaled(cell.indent), 0, -dpiScaled(2), 0);
        const QString main = toQt(cell.text);
        p->setPen(ink);
        if (cell.centred) {
            p->drawText(text, Qt::AlignCenter, main);
        } else {
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, main);
            // The grey tail starts right where the main text ends: its measured width shifts the
            // rect's left edge. Selected rows keep the highlight ink for both parts.
            if (!cell.greyText.empty()) {
                const int w = p->fontMetrics().horizontalAdvance(main);
                p->setPen(selected ? ink : kGreyTextColour);
                p->drawText(text.adjusted(w, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                            toQt(cell.greyText));
            }
        }
        // Restoring hands the next cell the painter as it was, free of this cell's font and pen.
        p->restore();
    }

private:
    const ResultGridModel& m_model;
};

}  // namespace

ResultGridModel::ResultGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultGridModel::setGrid(const ResultGrid& grid) {
    // Engine row 0 is excluded from the count; max guards a grid with no rows. E.g. 3 shown rows
    // and a new grid of 6 rows give after 5, so rows 3 to 4 are inserted.
    const int before = rowCount();
    const int after = std::max(0, grid.rowCount() - 1);
    if (after > before) {
        // The copy is replaced between begin and end so views see the new count at the matching
        // moment. Rows are inserted or removed rather than the model reset, which keeps rows that
        // stay selected.
        beginInsertRows({}, before, after - 1);
        m_grid = grid;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_grid = grid;
        endRemoveRows();
    } else {
        m_grid = grid;
    }
    // Rows whose count did not change may still have new text, so the whole range is marked
    // changed; the header is refreshed for its arrows.
    if (after > 0) emit dataChanged(index(0, 0), index(after - 1, ResultGrid::kColumns - 1));
    emit headerDataChanged(Qt::Horizontal, 0, ResultGrid::kColumns - 1);
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, m_grid.rowCount() - 1);
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ResultGrid::kColumns;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row() + 1;
    if (role == Qt::DisplayRole) {
        const CellView cell = m_grid.view(index.column(), row);
        // The display text joins the main part and its grey part.
        return toQt(cell.text + cell.greyText);
    }
    // UserRole gives cell(column, row), the text the reports use.
    if (role == Qt::UserRole) return toQt(m_grid.cell(index.column(), row));
    return {};
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return headingText(section);
    // UserRole carries the arrow bitmap's resource name, read as Latin-1; an empty string means no
    // arrow.
    if (orientation == Qt::Horizontal && role == Qt::UserRole)
        return QString::fromLatin1(m_grid.headerArrow(section).data(),
                                   static_cast<int>(m_grid.headerArrow(section).size()));
    return QAbstractTableModel::headerData(section, orientation, role);
}

ResultGridHeader::ResultGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void ResultGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    // The default section is painted with the painter saved and restored, so the arrow is drawn
    // from the painter's prior state.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const QString arrow =
        model()->headerData(logicalIndex, Qt::Horizontal, Qt::UserRole).toString();
    if (arrow.isEmpty()) return;
    const QPixmap pm = runBitmap(arrow.toStdString());
    const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    const int textWidth = fontMetrics().horizontalAdvance(text);
    // Just right of the centred heading.
    const int x = rect.center().x() + textWidth / 2 + dpiScaled(4);
    // The clamp keeps the arrow inside the section; e.g. with rect right 199 and a 9-pixel bitmap,
    // x is at most 189.
    painter->drawPixmap(std::min(x, rect.right() - pm.width() - 1),
                        rect.top() + (rect.height() - pm.height()) / 2, pm);
}

ResultGridView::ResultGridView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("ResultGrid"));
    // The model is a member, so it lives exactly as long as the view.
    setModel(&m_model);
    setHorizontalHeader(new ResultGridHeader(this));
    setItemDelegate(new CellDelegate(m_model, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(dpiScaled(kRowHeight));
    horizontalHeader()->setStretchLastSection(false);
    setWordWrap(false);
    setShowGrid(true);
    setMouseTracking(true);
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row() + 1); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { emit headingClicked(column); });
    // Starting from an empty grid gives the columns widths before the first real grid arrives.
    showGrid(ResultGrid(0));
}

void ResultGridView::showGrid(const ResultGrid& grid) {
    m_model.setGrid(grid);
    // An empty grid still shows one empty data row.
    for (int c = 0; c < ResultGrid::kColumns; ++c)
        setColumnWidth(c, dpiScaled(grid.columnWidth(c)));
    // Both the header and the cells are repainted explicitly.
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

int ResultGridView::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // 0 means nothing is selected; otherwise the engine row.
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

QString ResultGridView::hintAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return {};
    const QRect cell = visualRect(index);
    const QFontMetrics fm(font());
    const double scale = dpiFactor();
    // Measured widths are device pixels; dividing by the scale converts them back, since the
    // grid's rules use designed pixels.
    const auto width = [&](std::string_view text) {
        // The engine's rules are in designed pixels.
        return static_cast<int>(fm.horizontalAdvance(toQt(text)) / scale);
    };
    const auto hint =
        m_model.grid().hintAt(index.column(), index.row() + 1,
                              static_cast<int>((point.x() - cell.left()) / scale), width);
    return hint ? toQt(*hint) : QString();
}

bool ResultGridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = hintAt(help->pos());
        // With no hint, any tooltip still showing is hidden.
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport());
        // The event is consumed, so the table's own tooltip handling never runs.
        return true;
    }
    return QTableView::viewportEvent(event);
}

}  // namespace quizora::srv
