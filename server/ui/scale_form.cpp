/*
 * Edits a marks scale in a dialog whose values all live in a ScaleGrid. Each spin box, the
 * checkbox and each table cell passes its change to the grid, and fill then redraws every widget
 * from the grid. fill raises m_filling and blocks signals while it writes, so its own updates
 * never loop back into the grid. The grid's row 0 holds the column headings, so table row r is
 * grid row r + 1, and the window's height follows the grid's.
 */
#include "scale_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "dpi_scale.h"
#include "qt_text.h"

namespace quizora::srv {

TScaleForm::TScaleForm(const MarksScale& scale, Messages& messages, QWidget* parent)
    : QDialog(parent), m_grid(scale, messages) {
    setObjectName(QStringLiteral("ScaleForm"));
    setWindowTitle(toQt(ScaleGrid::title()));

    m_hiMarkEdit = new QSpinBox(this);
    m_hiMarkEdit->setObjectName(QStringLiteral("HiMarkEdit"));
    // The highest mark is kept within 1..kMaxMark, and the score needed for it within 1..100.
    m_hiMarkEdit->setRange(1, MarksScale::kMaxMark);
    m_hiScoreEdit = new QSpinBox(this);
    m_hiScoreEdit->setObjectName(QStringLiteral("HiScoreEdit"));
    m_hiScoreEdit->setRange(1, 100);
    m_standardCB = new QCheckBox(QStringLiteral("Стандартная шкала"), this);
    m_standardCB->setObjectName(QStringLiteral("StandardCB"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Максимальная отметка"), this), 0, 0);
    fields->addWidget(m_hiMarkEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("при наборе не менее"), this), 1, 0);
    fields->addWidget(m_hiScoreEdit, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("баллов"), this), 1, 2);
    fields->addWidget(m_standardCB, 2, 0, 1, 3);

    m_scaleSG = new QTableWidget(this);
    m_scaleSG->setObjectName(QStringLiteral("ScaleSG"));
    m_scaleSG->setColumnCount(ScaleGrid::kColumnCount);
    m_scaleSG->verticalHeader()->hide();
    m_scaleSG->setSelectionMode(QAbstractItemView::SingleSelection);
    m_scaleSG->setEditTriggers(QAbstractItemView::AllEditTriggers);
    int gridWidth = 0;
    for (int c = 0; c < ScaleGrid::kColumnCount; ++c) {
        m_scaleSG->setColumnWidth(c, dpiScaled(ScaleGrid::kColumnWidths[c]));
        gridWidth += dpiScaled(ScaleGrid::kColumnWidths[c]);
    }
    m_scaleSG->horizontalHeader()->setStretchLastSection(true);
    // The table's minimum width is the sum of the scaled column widths plus a scaled 24 px margin.
    m_scaleSG->setMinimumWidth(gridWidth + dpiScaled(24));

    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(m_scaleSG, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is emitted only on a user's click, not on setChecked, so fill's own update of the
    // box never comes back here.
    connect(m_standardCB, &QCheckBox::clicked, this, [this](bool on) {
        m_grid.setStandard(on);
        fill();
    });
    connect(m_hiMarkEdit, &QSpinBox::valueChanged, this, [this](int v) {
        // A second guard beside the signal blockers in fill: no value set while filling reaches
        // the grid.
        if (m_filling) return;
        m_grid.setHiMark(v);
        fill();
    });
    connect(m_hiScoreEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_filling) return;
        m_grid.setHiScore(v);
        fill();
    });
    // itemChanged also fires when fill writes texts and flags; the blocker on the table and the
    // m_filling check in cellEdited both keep those writes out of the grid.
    connect(m_scaleSG, &QTableWidget::itemChanged, this, &TScaleForm::cellEdited);
    fill();
}

void TScaleForm::fill() {
    // m_filling stays raised over the whole redraw, including the layout activation and the resize
    // at the end.
    m_filling = true;
    {
        const QSignalBlocker a(m_hiMarkEdit);
        const QSignalBlocker b(m_hiScoreEdit);
        const QSignalBlocker c(m_standardCB);
        m_hiMarkEdit->setValue(m_grid.hiMark());
        m_hiScoreEdit->setValue(m_grid.hiScore());
        m_standardCB->setChecked(m_grid.standard());
    }
    const QSignalBlocker block(m_scaleSG);
    // Grid row 0 is the heading row, so a grid of 6 rows gives a table of 5.
    const int rows = m_grid.rowCount() - 1;
    m_scaleSG->setRowCount(rows);
    QStringList heads;
    for (int c = 0; c < ScaleGrid::kColumnCount; ++c) heads << toQt(m_grid.cell(c, 0));
    m_scaleSG->setHorizontalHeaderLabels(heads);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < ScaleGrid::kColumnCount; ++c) {
            auto* item = m_scaleSG->item(r - 1, c);
            // Items are reused where they exist; a new one is made only in rows the table has just
            // gained.
            if (!item) {
                item = new QTableWidgetItem;
                m_scaleSG->setItem(r - 1, c, item);
            }
            item->setText(toQt(m_grid.cell(c, r)));
            item->setTextAlignment(Qt::AlignCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            // Cells the grid does not allow to be chosen stay enabled but can be neither selected
            // nor edited.
            if (m_grid.canSelect(c, r)) flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
            item->setFlags(flags);
        }
    }
    // The grid is only shown for a special scale, with room for the rows
    // of a five-mark scale and the blank ones below them.
    const int rowHeight = m_scaleSG->verticalHeader()->defaultSectionSize();
    // Beyond kMinMarkRows rows the table stops growing and scrolls; with fewer rows it is only as
    // tall as they need.
    m_scaleSG->setMinimumHeight(m_scaleSG->horizontalHeader()->sizeHint().height() +
                                std::min(rows, ScaleGrid::kMinMarkRows) * rowHeight +
                                2 * m_scaleSG->frameWidth());
    m_scaleSG->setVisible(!m_grid.standard());
    // Activating the layout first makes minimumSizeHint take in the table just shown or hidden.
    layout()->activate();
    // The height is fixed at the grid's scaled window height, but never below what the layout
    // needs.
    setFixedHeight(std::max(dpiScaled(m_grid.windowHeight()), minimumSizeHint().height()));
    m_filling = false;
}

void TScaleForm::cellEdited(QTableWidgetItem* item) {
    if (m_filling || !item) return;
    // A wrong value is reported and the cell gets its old value back.
    m_grid.editCell(item->column(), item->row() + 1, fromQt(item->text().trimmed()));
    // The grid decides what each cell holds after the edit, so the table is redrawn from it rather
    // than left as typed.
    fill();
}

}  // namespace quizora::srv
