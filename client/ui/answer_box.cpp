/*
 * A Qt group box that shows one question's answer rows and reads back what the pupil chose. Each
 * row has a radio button, a check box and a list, and showQuestion shows at most the one its
 * QuestionView asks for. Each row also has the answer text and a band drawn behind the row while
 * its button is on. Text clicks, arrow keys and pickRow act on the row's button, and a radio
 * turned on clears every other row. layoutFor sizes the rows to the window, and placeLists sets
 * the matching lists' place from the widest texts.
 */
#include "answer_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "dpi_scale.h"
#include "qt_text.h"
#include "rich_text_view.h"

namespace quizora::cln {

namespace {

// Colour of the band behind a chosen row, also the lit button's background.
const QColor kBand(255, 255, 189);
// Layout values in 96-dpi pixels, scaled with dpiScaled when placed.
constexpr int kButtonLeft = 10;
constexpr int kButtonSide = 18;
constexpr int kTextLeft = 34;
constexpr int kBandLeft = 6;
constexpr int kValueTop = 26;
constexpr int kValueHeight = 44;

// Names are numbered from 1, e.g. base "RB" with index 0 gives "RB1".
QString rowName(const char* base, int index) {
    return QString::fromLatin1(base) + QString::number(index + 1);
}

// An exclusive button refuses to be unchecked; a new question clears it.
void uncheckRadio(QRadioButton* button) {
    if (!button->isChecked()) return;
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

// Answer text is for display only: no copying, scrolling, wrapping or focus, and the cursor shows
// it can be clicked.
void setUpRowText(RichTextView* view, const QColor& base) {
    view->setCopyEnabled(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::NoWrap);
    view->setFocusPolicy(Qt::NoFocus);
    view->viewport()->setCursor(Qt::PointingHandCursor);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, base);
    view->setPalette(pal);
}

}  // namespace

AnswerBox::AnswerBox(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("AnswerGB"));
    const QColor boxColour = palette().color(QPalette::Window);
    QFont listFont = pixelFont(QStringLiteral("Courier New"), 15);
    // The point size is set after pixelFont, so the lists end up at 15 points.
    listFont.setPointSize(15);
    listFont.setStyleHint(QFont::Monospace);
    for (int i = 0; i < kMaxAnswers; ++i) {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        row.aLabel = new RichTextView(this);
        row.aLabel->setObjectName(rowName("ALabel", i));
        setUpRowText(row.aLabel, boxColour);
        row.sPanel = new QFrame(this);
        row.sPanel->setObjectName(rowName("SPanel", i));
        row.sPanel->setAutoFillBackground(true);
        QPalette band = row.sPanel->palette();
        band.setColor(QPalette::Window, kBand);
        row.sPanel->setPalette(band);
        row.sPanel->hide();
        // A child of the band, so this copy of the text shows over the band colour only while the
        // band is shown.
        row.sLabel = new RichTextView(row.sPanel);
        row.sLabel->setObjectName(rowName("SLabel", i));
        setUpRowText(row.sLabel, kBand);

        row.rb = new QRadioButton(this);
        row.rb->setObjectName(rowName("RB", i));
        // Exclusive: a chosen answer stays chosen until another is chosen.
        row.rb->setAutoExclusive(true);
        row.rb->setAutoFillBackground(true);
        // Lets eventFilter handle the arrow keys on the buttons.
        row.rb->installEventFilter(this);
        row.cb = new QCheckBox(this);
        row.cb->setObjectName(rowName("CB", i));
        row.cb->setAutoFillBackground(true);
        row.cb->installEventFilter(this);
        row.combo = new QComboBox(this);
        row.combo->setObjectName(rowName("BCombo", i));
        row.combo->setToolTip(QStringLiteral("Выберите нужный вариант"));
        row.combo->setFont(listFont);
        row.combo->hide();

        // A click on either copy of the text acts as a click on the row's button.
        connect(row.aLabel, &RichTextView::clicked, this, [this, i] { rowClicked(i); });
        connect(row.sLabel, &RichTextView::clicked, this, [this, i] { rowClicked(i); });
        // The flag tells buttonToggled which of the row's two buttons fired.
        connect(row.rb, &QRadioButton::toggled, this,
                [this, i](bool on) { buttonToggled(i, on, true); });
        connect(row.cb, &QCheckBox::toggled, this,
                [this, i](bool on) { buttonToggled(i, on, false); });
    }
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setObjectName(QStringLiteral("ValueEdit"));
    QFont valueFont(QStringLiteral("Courier New"));
    valueFont.setStyleHint(QFont::Monospace);
    valueFont.setPointSize(24);
    valueFont.setBold(true);
    m_valueEdit->setFont(valueFont);
    m_valueEdit->hide();
}

int AnswerBox::designedHeight() const {
    // Room for every row plus 8 pixels, scaled for the screen.
    return dpiScaled(kTop + kMaxAnswers * kRowHeight + 8);
}

void AnswerBox::showQuestion(const QuestionView& view) {
    m_kind = view.quest.Kind;
    setTitle(toQt(view.caption));
    m_widestItem = 0;
    m_widestMatch = 0;
    // Every list gets all offered matches; the widest one feeds placeLists.
    QStringList offered;
    const QFontMetrics listMetrics(m_rows[0].combo->font());
    for (const std::string& match : view.matching.offered) {
        offered << toQt(match);
        m_widestMatch = std::max(m_widestMatch, listMetrics.horizontalAdvance(offered.back()));
    }
    for (int i = 0; i < kMaxAnswers; ++i) {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        const AnswerRow& shown = view.rows[static_cast<std::size_t>(i)];
        row.control = shown.control;
        {
            // Blocked so clearing does not run buttonToggled; the band and colours are reset
            // directly below.
            const QSignalBlocker b1(row.rb);
            const QSignalBlocker b2(row.cb);
            uncheckRadio(row.rb);
            row.cb->setChecked(false);
        }
        colourButton(row.rb, false);
        colourButton(row.cb, false);
        row.sPanel->hide();
        row.rb->setVisible(shown.control == RowControl::Radio);
        row.cb->setVisible(shown.control == RowControl::Check);
        const bool text = shown.control != RowControl::Hidden;
        row.aLabel->setVisible(text);
        if (text) {
            const std::string rtf = view.rowRtf(i + 1, kRowBaseSize);
            row.aLabel->setRtf(rtf);
            row.sLabel->setRtf(rtf);
            // Only matching questions need the widest answer text, to place the lists.
            if (m_kind == kKindMatching)
                m_widestItem =
                    std::max(m_widestItem, static_cast<int>(row.aLabel->document()->idealWidth()));
        }
        // Blocked so clearing and refilling the list emits no change signals.
        const QSignalBlocker block(row.combo);
        row.combo->clear();
        if (shown.control == RowControl::List) {
            row.combo->addItems(offered);
            // Index -1 leaves nothing chosen, so the pupil has to choose.
            row.combo->setCurrentIndex(-1);
        }
        row.combo->setVisible(shown.control == RowControl::List);
    }
    m_valueEdit->setVisible(view.valueEdit);
    m_valueEdit->clear();
    // Numbers take only digits and the minus sign.
    if (m_kind == kKindNumber)
        m_valueEdit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9-]*")), m_valueEdit));
    else
        m_valueEdit->setValidator(nullptr);
    // Lists are placed once the widths are known, then the focus goes to the first visible
    // control.
    placeLists();
    focusFirst();
}

void AnswerBox::focusFirst() {
    // A visible value field takes the focus before any row control.
    if (!m_valueEdit->isHidden()) {
        m_valueEdit->setFocus();
        return;
    }
    for (Row& row : m_rows) {
        for (QWidget* w : {static_cast<QWidget*>(row.rb), static_cast<QWidget*>(row.cb),
                           static_cast<QWidget*>(row.combo)}) {
            // The first visible control in row order: radio, check box, then list.
            if (!w->isHidden()) {
                w->setFocus();
                return;
            }
        }
    }
}

void AnswerBox::focusList(int row) {
    // The row is 0-based here, unlike pickRow's 1-based row.
    if (row < 0 || row >= kMaxAnswers) return;
    QComboBox* combo = m_rows[static_cast<std::size_t>(row)].combo;
    if (!combo->isHidden()) combo->setFocus();
}

// Tab order runs through all three controls of every row, hidden ones included, then the value
// field, which is returned so the caller can chain on.
QWidget* AnswerBox::chainFocus(QWidget* before) {
    QWidget* last = before;
    for (Row& row : m_rows) {
        for (QWidget* w : {static_cast<QWidget*>(row.rb), static_cast<QWidget*>(row.cb),
                           static_cast<QWidget*>(row.combo)}) {
            setTabOrder(last, w);
            last = w;
        }
    }
    setTabOrder(last, m_valueEdit);
    return m_valueEdit;
}

AnswerState AnswerBox::state() const {
    AnswerState s;
    for (int i = 0; i < kMaxAnswers; ++i) {
        const Row& row = m_rows[static_cast<std::size_t>(i)];
        // Hidden controls read as unchosen, whatever their checked state.
        s.radio[static_cast<std::size_t>(i)] = !row.rb->isHidden() && row.rb->isChecked();
        s.checked[static_cast<std::size_t>(i)] = !row.cb->isHidden() && row.cb->isChecked();
        ChoiceList& list = s.lists[static_cast<std::size_t>(i)];
        list.visible = !row.combo->isHidden();
        // currentIndex is -1 while nothing is chosen.
        list.chosen = list.visible ? row.combo->currentIndex() : -1;
    }
    s.value = fromQt(m_valueEdit->text());
    return s;
}

void AnswerBox::pickRow(int row) {
    // 1-based, e.g. pickRow(1) acts on the first row; values out of range do nothing.
    if (row < 1 || row > kMaxAnswers) return;
    Row& r = m_rows[static_cast<std::size_t>(row - 1)];
    switch (r.control) {
        case RowControl::Radio:
            r.rb->setChecked(true);
            r.rb->setFocus();
            break;
        case RowControl::Check:
            // A check box flips, so picking the same row twice clears it.
            r.cb->toggle();
            r.cb->setFocus();
            break;
        case RowControl::List:
            r.combo->setFocus();
            break;
        default:
            break;
    }
}

void AnswerBox::rowClicked(int index) {
    Row& row = m_rows[static_cast<std::size_t>(index)];
    if (row.control == RowControl::Radio) {
        row.rb->setChecked(true);  // a checked one stays checked
        row.rb->setFocus();
    } else if (row.control == RowControl::Check) {
        row.cb->toggle();
        row.cb->setFocus();
    }
    // Removes any text selection the click made.
    row.aLabel->clearSelection();
    row.sLabel->clearSelection();
}

void AnswerBox::colourButton(QWidget* button, bool lit) {
    QPalette pal = button->palette();
    pal.setColor(QPalette::Window, lit ? kBand : palette().color(QPalette::Window));
    button->setPalette(pal);
}

void AnswerBox::buttonToggled(int index, bool on, bool radio) {
    Row& row = m_rows[static_cast<std::size_t>(index)];
    QWidget* button = radio ? static_cast<QWidget*>(row.rb) : static_cast<QWidget*>(row.cb);
    // A hidden button never lights its band, even when toggled on.
    const bool lit = on && !button->isHidden();
    row.sPanel->setVisible(lit);
    colourButton(button, lit);
    // The band overlaps the button's left edge, so the button is raised above it.
    if (lit) button->raise();
    // Only a radio turned on clears the other rows; a check box, or a radio turned off, stops
    // here.
    if (!(radio && on)) return;
    // One answer only: every other row is cleared.
    for (int j = 0; j < kMaxAnswers; ++j) {
        if (j == index) continue;
        Row& other = m_rows[static_cast<std::size_t>(j)];
        // Blocked so clearing the other rows does not call back into buttonToggled.
        const QSignalBlocker b1(other.rb);
        const QSignalBlocker b2(other.cb);
        uncheckRadio(other.rb);
        other.cb->setChecked(false);
        other.sPanel->hide();
        colourButton(other.rb, false);
        colourButton(other.cb, false);
    }
}

void AnswerBox::moveAmongButtons(int from, int step) {
    // Walks from the next (or previous) row to the first radio or check row; at the first or last
    // row nothing moves.
    for (int i = from + step; i >= 0 && i < kMaxAnswers; i += step) {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        if (row.control == RowControl::Radio) {
            row.rb->setFocus();
            // Moving onto a radio also chooses it, while a check box only takes the focus.
            row.rb->setChecked(true);
            return;
        }
        if (row.control == RowControl::Check) {
            row.cb->setFocus();
            return;
        }
    }
}

bool AnswerBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left ||
            key == Qt::Key_Right) {
            for (int i = 0; i < kMaxAnswers; ++i) {
                const Row& row = m_rows[static_cast<std::size_t>(i)];
                // Only the row buttons are handled; any other watched object passes through.
                if (watched != row.rb && watched != row.cb) continue;
                // Up and left go back a row, down and right go forward, and the key is consumed
                // even when no row is found.
                moveAmongButtons(i, key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1);
                return true;
            }
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void AnswerBox::layoutFor(int windowWidth) {
    m_windowWidth = windowWidth;
    const int s1 = dpiScaled(1);
    const int W = windowWidth;
    const int rowH = dpiScaled(kRowHeight);
    for (int i = 0; i < kMaxAnswers; ++i) {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        const int top = dpiScaled(kTop) + i * rowH;
        const int side = dpiScaled(kButtonSide);
        const QRect button(dpiScaled(kButtonLeft), top + (rowH - side) / 2, side, side);
        row.rb->setGeometry(button);
        row.cb->setGeometry(button);
        // The text width stays at least one pixel in narrow windows; the band starts left of the
        // button and is wider than the text.
        const int textWidth = std::max(s1, W - dpiScaled(83));
        row.aLabel->setGeometry(dpiScaled(kTextLeft), top + s1, textWidth, rowH - 2 * s1);
        row.sPanel->setGeometry(dpiScaled(kBandLeft), top + s1, std::max(s1, W - dpiScaled(54)),
                                rowH - 2 * s1);
        // Placed relative to the band, so it lines up with aLabel.
        row.sLabel->setGeometry(dpiScaled(kTextLeft - kBandLeft), 0, textWidth, rowH - 2 * s1);
    }
    m_valueEdit->setGeometry(dpiScaled(kButtonLeft), dpiScaled(kValueTop),
                             std::max(dpiScaled(60), W - dpiScaled(291)), dpiScaled(kValueHeight));
    placeLists();
}

void AnswerBox::placeLists() {
    if (m_kind != kKindMatching) return;
    // The placement rule is given for a 96-dpi window.
    const double f = dpiFactor();
    // Screen pixels are turned back into 96-dpi units, e.g. 300 px at factor 1.5 become 200.
    auto design = [f](int px) { return static_cast<int>(px / f); };
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ListPlace place = placeMatchingList(kTextLeft, design(m_widestItem), design(m_widestMatch),
                                        design(scrollBar), design(m_windowWidth));
    // Scaled back to screen pixels for setGeometry.
    place.left = static_cast<int>(place.left * f);
    place.width = static_cast<int>(place.width * f);
    const int rowH = dpiScaled(kRowHeight);
    for (int i = 0; i < kMaxAnswers; ++i) {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        const int top = dpiScaled(kTop) + i * rowH;
        // The left edge stays inside the box and the width is at least 60 scaled pixels, whatever
        // placeMatchingList returned.
        row.combo->setGeometry(std::max(0, place.left), top + dpiScaled(1),
                               std::max(dpiScaled(60), place.width), rowH - dpiScaled(2));
        // Raised so the list stays above the row's text, which it may overlap.
        row.combo->raise();
    }
}

}  // namespace quizora::cln
