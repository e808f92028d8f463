/*
 * Shows the archive engine's hits as a table whose model reads each cell from ArchiveWindow on
 * demand, so a refresh only resets the model and refits the columns. Engine row 0 holds the
 * headings, so grid row r reads engine row r + 1 and the header reads row 0. ArrowHeader draws the
 * stock heading first, then adds a sort arrow on the column the engine names, pointing the
 * engine's way. fitColumns gives each column its designed width and hands what is left of the
 * viewport to the "Тест" column. ArchiveTextLines hands a loaded file's view lines and their
 * styles to the text viewer.
 */
#include "archive_form_grid.h"

#include <QPainter>
#include <array>

#include "archive/archive_view.h"
#include "dpi_scale.h"
#include "qt_text.h"
#include "run_form_art.h"

namespace quizora::srv {

namespace {

constexpr int kRowHeight = 20;

// The sort arrow right of a centred heading.
class ArrowHeader : public QHeaderView {
public:
    ArrowHeader(const ArchiveWindow& engine, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), m_engine(engine) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // The painter is restored before this, so the stock drawing's state does not carry over to
        // the pixmap; columns without the engine's arrow stay plain.
        if (!m_engine.arrowOn(logicalIndex)) return;
        const QPixmap pm = runBitmap(m_engine.descending() ? "IMGDOWN" : "IMGUP");
        const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
        // The arrow sits 4 scaled pixels right of the centred heading text, e.g. centre 100 and
        // text 40 wide give x = 124. The next line clamps x so the arrow stays inside the section
        // when the heading is wide.
        const int x = rect.center().x() + fontMetrics().horizontalAdvance(text) / 2 + dpiScaled(4);
        painter->drawPixmap(std::min(x, rect.right() - pm.width() - 1),
                            rect.top() + (rect.height() - pm.height()) / 2, pm);
    }

private:
    const ArchiveWindow& m_engine;
};

Qt::Alignment alignment(CellAlign a) {
    switch (a) {
        case CellAlign::Left:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case CellAlign::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case CellAlign::Centre:
            break;
    }
    return Qt::AlignCenter;
}

}  // namespace

HitGridModel::HitGridModel(const ArchiveWindow& engine, QObject* parent)
    : QAbstractTableModel(parent), m_engine(engine) {}

void HitGridModel::refresh() {
    beginResetModel();
    endResetModel();
}

int HitGridModel::rowCount(const QModelIndex& parent) const {
    // Engine rows include heading row 0, so data rows number rowCount() - 1. The grid never shows
    // fewer than one row: an engine count of 1 still gives one grid row.
    return parent.isValid() ? 0 : std::max(1, m_engine.rowCount() - 1);
}

int HitGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ArchiveWindow::kColumns;
}

QVariant HitGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row() + 1;
    switch (role) {
        case Qt::DisplayRole:
            // The shown text and the stored cell can differ; UserRole gives the stored one to
            // callers that need the value rather than its display form.
            return toQt(m_engine.shownCell(index.column(), row));
        case Qt::UserRole:
            return toQt(m_engine.cell(index.column(), row));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                alignment(ArchiveWindow::kAlign[static_cast<std::size_t>(index.column())]));
        case Qt::ForegroundRole:
            // A run whose web-page report exists.
            return m_engine.blueRow(row) ? QColor(0, 0, 255) : QColor(0, 0, 0);
        case Qt::BackgroundRole:
            return QColor(Qt::white);
        default:
            return {};
    }
}

QVariant HitGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return toQt(m_engine.cell(section, 0));
    return QAbstractTableModel::headerData(section, orientation, role);
}

HitGridView::HitGridView(const ArchiveWindow& engine, QWidget* parent)
    : QTableView(parent), m_model(engine), m_engine(engine) {
    setObjectName(QStringLiteral("ResultGrid"));
    setModel(&m_model);
    setHorizontalHeader(new ArrowHeader(engine, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(dpiScaled(kRowHeight));
    // Text 5 pixels in from each side.
    setStyleSheet(QStringLiteral("QTableView::item { padding-left: %1px; padding-right: %1px; }")
                      .arg(dpiScaled(ArchiveWindow::kCellPadding)));
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row() + 1); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { emit headingClicked(column); });
    // Sets the column widths from the start, before any resize event arrives.
    refresh();
}

void HitGridView::refresh() {
    m_model.refresh();
    fitColumns();
    // Repaints the heading so the arrow follows a new sort column or direction.
    horizontalHeader()->viewport()->update();
}

void HitGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The viewport width changed, so the "Тест" column takes the new room.
    fitColumns();
}

void HitGridView::fitColumns() {
    // Column 2 is the one that stretches.
    constexpr int kTest = 2;
    std::array<int, ArchiveWindow::kColumns> widths{};
    for (int c = 0; c < ArchiveWindow::kColumns; ++c)
        widths[static_cast<std::size_t>(c)] = dpiScaled(m_engine.columnWidth(c));
    // The widths are designed for a small system font; a date must still
    // fit whole in the font the grid has here.
    const int date = fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) +
                     2 * dpiScaled(ArchiveWindow::kCellPadding) + dpiScaled(6);
    widths[0] = std::max(widths[0], date);
    int others = 0;
    for (int c = 0; c < ArchiveWindow::kColumns; ++c)
        if (c != kTest) others += widths[static_cast<std::size_t>(c)];
    // Room can be negative when the other columns already fill the viewport; the floor on the next
    // lines then holds the test column at three widths of "Тест".
    const int room = viewport()->width() - others;
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("Тест")) * 3;
    widths[kTest] = std::max(room, least);
    // Columns are set only when their width changes, so repeated resizes do not relayout columns
    // that already fit.
    for (int c = 0; c < ArchiveWindow::kColumns; ++c)
        if (columnWidth(c) != widths[static_cast<std::size_t>(c)])
            setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

QString ArchiveTextLines::text(int line) const {
    // The line must lie in 0..count()-1; the index is not checked here.
    return toQt(m_file.view()[static_cast<std::size_t>(line)].text);
}

TextLineStyle ArchiveTextLines::style(int line) const {
    // Titles are drawn dark blue and stamped titles lighter blue, both with the style's two flags
    // set. Plain lines keep the default style.
    switch (m_file.view()[static_cast<std::size_t>(line)].style) {
        case ArchiveLineStyle::Title:
            return {QColor(0, 0, 128), true, true};
        case ArchiveLineStyle::StampedTitle:
            return {QColor(0, 0, 255), true, true};
        case ArchiveLineStyle::Plain:
            break;
    }
    return {};
}

}  // namespace quizora::srv
