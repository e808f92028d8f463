/*
 * This dialog edits the multi-tests held by a MultiTest object. The user picks or renames one,
 * sets per-test counts and ranges in a grid, and uses three checkboxes whose chosen value is read
 * back from the grid's box state. bind stores the object and fill redraws everything from it.
 * Every user action calls a MultiTest method and then redraws through fill or fillGrid, so the
 * widgets always mirror the model. Signal blockers and m_filling keep those redraws from reaching
 * cellCommitted again. showFor runs the dialog modally, and reject lets it close only when
 * MultiTest::close agrees.
 */
#include "multi_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "qt_text.h"

namespace quizora::srv {

namespace {

const QColor kHighlight(212, 234, 255);
constexpr int kColumns = 5;
// Maps table column indexes to grid columns; index 0 is the title, which cellCommitted never
// commits.
const GridColumn kColumnOf[kColumns] = {GridColumn::Title, GridColumn::Count, GridColumn::From,
                                        GridColumn::To, GridColumn::Total};

// Only digits and backspace can be typed into a cell.
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The validator allows at most nine digits, so any typed number stays below 1,000,000,000 and
    // fits an int. An empty cell is also accepted. The validator is parented to the editor and
    // goes with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,9}")), line));
        return editor;
    }
};

// The list's highlighted entry: navy on light blue.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        // A hovered entry is drawn exactly like the selected one, because it is marked as selected
        // with the same colours.
        if (o.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            o.palette.setColor(QPalette::Highlight, kHighlight);
            o.palette.setColor(QPalette::HighlightedText, Qt::darkBlue);
            o.state |= QStyle::State_Selected;
        }
        QStyledItemDelegate::paint(p, o, index);
    }
};

}  // namespace

TMultiForm::TMultiForm(Messages& messages, QWidget* parent)
    : QDialog(parent), m_messages(messages) {
    setObjectName(QStringLiteral("MultiForm"));
    setWindowTitle(QStringLiteral("Настройка мультитеста"));
    resize(dpiScaled(640), dpiScaled(460));

    m_nameStack = new QStackedWidget(this);
    m_multiTestsCB = new QComboBox(m_nameStack);
    m_multiTestsCB->setObjectName(QStringLiteral("MultiTestsCB"));
    m_multiTestsCB->setItemDelegate(new EntryDelegate(m_multiTestsCB));
    m_nameEdit = new QLineEdit(m_nameStack);
    m_nameEdit->setObjectName(QStringLiteral("NameEdit"));
    m_nameStack->addWidget(m_multiTestsCB);
    m_nameStack->addWidget(m_nameEdit);
    // The stack is pinned to the combo's height so switching to the name field does not move the
    // layout.
    m_nameStack->setFixedHeight(m_multiTestsCB->sizeHint().height());

    m_newBtn = new QPushButton(QStringLiteral("Новый мультитест (Ins)"), this);
    m_newBtn->setObjectName(QStringLiteral("NewBtn"));
    m_editNameBtn = new QPushButton(QStringLiteral("Редактировать название мультитеста"), this);
    m_editNameBtn->setObjectName(QStringLiteral("EditNameBtn"));
    m_editNameBtn->setCheckable(true);
    m_delBtn = new QPushButton(QStringLiteral("Удалить мультитест (Del)"), this);
    m_delBtn->setObjectName(QStringLiteral("DelBtn"));
    // These buttons never become default on focus, so Enter does not trigger them; the close
    // button stays the default.
    for (QPushButton* b : {m_newBtn, m_editNameBtn, m_delBtn}) b->setAutoDefault(false);

    m_testsSG = new QTableWidget(this);
    m_testsSG->setObjectName(QStringLiteral("TestsSG"));
    m_testsSG->setColumnCount(kColumns);
    m_testsSG->setHorizontalHeaderLabels({QStringLiteral("Название теста"),
                                          QStringLiteral("Выбрать"), QStringLiteral("От"),
                                          QStringLiteral("До"), QStringLiteral("Всего")});
    m_testsSG->verticalHeader()->hide();
    m_testsSG->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < kColumns; ++c) {
        m_testsSG->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        m_testsSG->setColumnWidth(c, dpiScaled(kNumberColumnWidth));
    }
    m_testsSG->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any click or typed key opens a cell editor at once, and only digits get through the
    // delegate.
    m_testsSG->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_testsSG->setItemDelegate(new DigitsDelegate(m_testsSG));
    // The grid's own keys pass through eventFilter, where Ins, Del and Enter are handled.
    m_testsSG->installEventFilter(this);

    m_allZeroCB = new QCheckBox(QStringLiteral("Все в 0"), this);
    m_allZeroCB->setObjectName(QStringLiteral("AllZeroCB"));
    m_onePerTestCB = new QCheckBox(QStringLiteral("По одному вопросу из теста"), this);
    m_onePerTestCB->setObjectName(QStringLiteral("OnePerTestCB"));
    m_allCB = new QCheckBox(QStringLiteral("Выбрать все"), this);
    m_allCB->setObjectName(QStringLiteral("AllCB"));
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("CountLabel"));
    m_closeBtn = new QPushButton(QStringLiteral("Закрыть"), this);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    m_closeBtn->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_nameStack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_newBtn);
    buttons->addWidget(m_editNameBtn);
    buttons->addWidget(m_delBtn);
    buttons->addStretch();
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(m_allZeroCB);
    boxes->addWidget(m_onePerTestCB);
    boxes->addWidget(m_allCB);
    boxes->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_countLabel);
    bottom->addStretch();
    bottom->addWidget(m_closeBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(m_testsSG, 1);
    layout->addLayout(boxes);
    layout->addLayout(bottom);

    // activated fires only on a user choice, and fill's blocked rebuild does not trigger it; a
    // negative index is ignored.
    connect(m_multiTestsCB, &QComboBox::activated, this, [this](int i) {
        if (!m_multi || i < 0) return;
        m_multi->select(static_cast<std::size_t>(i));
        fill();
    });
    // textEdited fires only for typing, so the setText calls in fill and toggleNameEdit are not
    // sent back to the model.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_multi) m_multi->setNameFieldText(fromQt(t));
    });
    // Enter there ends the name editing only; the dialog's default button
    // must not see it.
    m_nameEdit->installEventFilter(this);
    connect(m_editNameBtn, &QPushButton::clicked, this, &TMultiForm::toggleNameEdit);
    connect(m_newBtn, &QPushButton::clicked, this, &TMultiForm::createMultiTest);
    connect(m_delBtn, &QPushButton::clicked, this, &TMultiForm::removeMultiTest);
    connect(m_testsSG, &QTableWidget::itemChanged, this, &TMultiForm::cellCommitted);
    connect(m_allZeroCB, &QCheckBox::clicked, this,
            [this](bool on) { setBox(GridBox::AllZero, on); });
    connect(m_onePerTestCB, &QCheckBox::clicked, this,
            [this](bool on) { setBox(GridBox::OnePerTest, on); });
    connect(m_allCB, &QCheckBox::clicked, this,
            [this](bool on) { setBox(GridBox::AllSelected, on); });
    // Close goes through reject and can be refused.
    connect(m_closeBtn, &QPushButton::clicked, this, &TMultiForm::reject);

    // Ins and Del act as their buttons wherever the focus is in the window;
    // a text being typed (the name, a cell) takes them for itself first.
    auto key = [this](Qt::Key k, void (TMultiForm::*act)(), QPushButton* button) {
        auto* s = new QShortcut(QKeySequence(k), this);
        s->setContext(Qt::WindowShortcut);
        // The shortcut does nothing while a cell or the name field is being edited, or while the
        // matching button is disabled, so typed text keeps these keys.
        connect(s, &QShortcut::activated, this, [this, act, button] {
            if (m_multi && button->isEnabled() && !editingCell() &&
                QApplication::focusWidget() != m_nameEdit)
                (this->*act)();
        });
    };
    key(Qt::Key_Insert, &TMultiForm::createMultiTest, m_newBtn);
    key(Qt::Key_Delete, &TMultiForm::removeMultiTest, m_delBtn);
}

bool TMultiForm::editingCell() const {
    const QWidget* focus = QApplication::focusWidget();
    // Any focused widget inside the viewport is an open cell editor.
    return focus && m_testsSG->viewport()->isAncestorOf(focus);
}

void TMultiForm::bind(MultiTest& multiTest) {
    // Only a pointer is kept, so the MultiTest must outlive every later call on this dialog.
    m_multi = &multiTest;
    fill();
}

void TMultiForm::showFor(MultiTest& multiTest) {
    bind(multiTest);
    // Focus starts in the grid before the modal loop begins.
    m_testsSG->setFocus();
    exec();
}

void TMultiForm::reject() {
    // The window goes only when the multi-test has a name; hiding saves it.
    if (m_multi) {
        // When close refuses, the dialog stays open with the name field focused so a name can be
        // entered.
        if (!m_multi->close()) {
            fill();
            m_nameEdit->setFocus();
            return;
        }
    }
    QDialog::reject();
}

void TMultiForm::fill() {
    if (!m_multi) return;
    m_filling = true;
    {
        const QSignalBlocker block(m_multiTestsCB);
        // The combo is rebuilt on every fill with its signals blocked, so activated is not fired.
        m_multiTestsCB->clear();
        for (const MultiTestEntry& e : m_multi->entries()) m_multiTestsCB->addItem(toQt(e.name));
        m_multiTestsCB->setCurrentIndex(m_multi->selected());
    }
    const bool editing = m_multi->nameEditing();
    m_nameStack->setCurrentWidget(editing ? static_cast<QWidget*>(m_nameEdit) : m_multiTestsCB);
    // The text is replaced only when it differs, so the cursor and selection survive a redraw
    // while typing.
    if (editing && m_nameEdit->text() != toQt(m_multi->nameFieldText()))
        m_nameEdit->setText(toQt(m_multi->nameFieldText()));
    {
        const QSignalBlocker block(m_editNameBtn);
        m_editNameBtn->setChecked(editing);
    }
    m_newBtn->setEnabled(m_multi->canCreateOrDelete());
    m_delBtn->setEnabled(m_multi->canCreateOrDelete());
    const GridBox box = m_multi->grid().box();
    for (auto [cb, which] :
         {std::pair{m_allZeroCB, GridBox::AllZero}, std::pair{m_onePerTestCB, GridBox::OnePerTest},
          std::pair{m_allCB, GridBox::AllSelected}}) {
        const QSignalBlocker block(cb);
        // At most one box is checked, because each is compared with the grid's single box value.
        cb->setChecked(box == which);
    }
    m_filling = false;
    // fillGrid runs last and sets and clears m_filling itself.
    fillGrid();
}

void TMultiForm::fillGrid() {
    if (!m_multi) return;
    m_filling = true;
    const QSignalBlocker block(m_testsSG);
    const MultiTestGrid& grid = m_multi->grid();
    const int rows = static_cast<int>(grid.rowCount());
    // At least one row, empty when the root has no tests.
    m_testsSG->setRowCount(std::max(rows, 1));
    const QColor grey(224, 224, 224);
    for (int r = 0; r < std::max(rows, 1); ++r) {
        for (int c = 0; c < kColumns; ++c) {
            auto* item = m_testsSG->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                m_testsSG->setItem(r, c, item);
            }
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (r < rows) {
                const auto row = static_cast<std::size_t>(r);
                item->setText(c == 0 ? toQt(grid.title(row))
                                     : QString::number(grid.value(row, kColumnOf[c])));
                if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // Only cells the grid allows to be edited become selectable and editable; the rest
                // are only enabled.
                if (grid.canEdit(row, kColumnOf[c]))
                    flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
            } else {
                item->setText(QString());
            }
            item->setFlags(flags);
            // Only the count column can be greyed, and the whole column changes at once.
            const bool greyed = c == 1 && grid.countColumnGrey();
            item->setBackground(greyed ? QBrush(grey) : QBrush());
        }
    }
    m_countLabel->setText(QStringLiteral("Выбрано вопросов: %1 из %2")
                              .arg(grid.chosenTotal())
                              .arg(grid.questionTotal()));
    m_filling = false;
}

void TMultiForm::cellCommitted(QTableWidgetItem* item) {
    // The blank placeholder row and the title column are never committed.
    if (m_filling || !m_multi || !item) return;
    const int r = item->row();
    const int c = item->column();
    if (r >= static_cast<int>(m_multi->grid().rowCount()) || c <= 0) return;
    const bool ok = m_multi->grid().commitCell(static_cast<std::size_t>(r), kColumnOf[c],
                                               fromQt(item->text()), m_messages);
    // The grid is redrawn whether or not the commit succeeded, so a refused value is replaced by
    // the model's value.
    fillGrid();
    if (!ok) {
        // Back to the cell that was refused.
        QTimer::singleShot(0, this, [this, r, c] {
            m_testsSG->setCurrentCell(r, c);
            m_testsSG->setFocus();
        });
    }
}

void TMultiForm::setBox(GridBox box, bool on) {
    if (!m_multi) return;
    // Unchecking any box sets None. Because of this, and the single comparison in fill, the three
    // boxes act as one optional choice.
    m_multi->grid().setBox(on ? box : GridBox::None);
    fill();
}

void TMultiForm::createMultiTest() {
    // A new multi-test is not created while a cell editor is open.
    if (!m_multi || editingCell()) return;
    m_multi->create();
    fill();
    // A new multi-test that needs a name opens the name field with its text selected for
    // overwriting.
    if (m_multi->nameEditing()) {
        m_nameEdit->setText(toQt(m_multi->nameFieldText()));
        m_nameEdit->selectAll();
        m_nameEdit->setFocus();
    }
}

void TMultiForm::removeMultiTest() {
    if (!m_multi) return;
    m_multi->remove();
    fill();
}

void TMultiForm::toggleNameEdit(bool on) {
    if (!m_multi) return;
    if (on) {
        // Starting the edit seeds the field from the model before fill shows it.
        m_multi->startNameEdit();
        m_nameEdit->setText(toQt(m_multi->nameFieldText()));
        fill();
        m_nameEdit->setFocus();
        m_nameEdit->selectAll();
        return;
    }
    // The field's final text is sent to the model before the edit is finished, even if no
    // textEdited was sent.
    m_multi->setNameFieldText(fromQt(m_nameEdit->text()));
    // An empty name keeps the field open.
    m_multi->finishNameEdit();
    fill();
    // Focus returns to the field only while the model keeps the edit open.
    if (m_multi->nameEditing()) m_nameEdit->setFocus();
}

bool TMultiForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_nameEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in the name field commits the name and is consumed here, so the default Close
        // button never gets it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            toggleNameEdit(false);
            return true;
        }
    }
    if (watched == m_testsSG && event->type() == QEvent::KeyPress && m_multi) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ins and Del on the grid itself work only when no cell is being edited.
        if (!editingCell()) {
            if (key->key() == Qt::Key_Insert) {
                createMultiTest();
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                removeMultiTest();
                return true;
            }
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on the grid moves focus to Close instead of closing the dialog straight away.
            m_closeBtn->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quizora::srv
