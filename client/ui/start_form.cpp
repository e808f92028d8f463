/*
 * Runs the registration window: a surname field, a test list, a register button, a status bar, a
 * grey prompt laid over the empty list, and a wait panel with a busy indicator. refresh() copies
 * the current Registration state into these controls, then applies the window mode and places
 * every control by hand. What the pupil does (choosing a test, registering, closing, the
 * log-window keys) goes to StationFlow, each call inside guarded(). After closeByProgram() the
 * Registration pointer is null, so refresh and every handler do nothing, and a later close is
 * accepted.
 */
#include "start_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "busy_indicator.h"
#include "dpi_scale.h"
#include "flow/station_flow.h"
#include "guarded.h"
#include "qt_text.h"
#include "registration/registration.h"
#include "station_art.h"
#include "stay_on_top.h"

namespace quizora::cln {

namespace {

// The designed client area, and the block of controls that full screen
// centres on the work area.
constexpr int kWidth = 700;
constexpr int kHeight = 160;
constexpr int kLabelLeft = 8;
constexpr int kLabelWidth = 90;
constexpr int kFieldLeft = 104;
constexpr int kNameTop = 12;
constexpr int kTestTop = 46;
constexpr int kFieldHeight = 24;
constexpr int kButtonWidth = 170;
constexpr int kButtonHeight = 58;
constexpr int kGap = 10;
constexpr int kRightMargin = 14;
// The prompt lies this far into the list's corner.
constexpr int kPromptDx = 5;
constexpr int kPromptDy = 4;

// Background of a lit row in the test list's popup.
const QColor kHighlight(212, 234, 255);

// TestsCB's rows: 16 pixels, black on white; the highlighted row navy on
// light blue, in a rectangle two pixels narrower on each side; the text
// five pixels in.
class TestsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row is lit when it is selected or under the mouse; the hover state only arrives because
    // mouse tracking is switched on for the popup view in the constructor. save/restore keeps the
    // pen and font changes out of the next row's painting.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        p->save();
        p->fillRect(option.rect, Qt::white);
        const bool lit = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        if (lit) p->fillRect(option.rect.adjusted(2, 0, -2, 0), kHighlight);
        p->setPen(lit ? QColor(Qt::darkBlue) : QColor(Qt::black));
        p->setFont(option.font);
        p->drawText(option.rect.adjusted(dpiScaled(5), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }

    // Keeps the width the base delegate works out but fixes the height, so the rows do not grow
    // with the font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(dpiScaled(TStartForm::kRowHeight));
        return s;
    }
};

}  // namespace

// The controls have no layout; layoutControls() sets their geometry on every refresh and resize.
// Only the wait panel's contents use layouts. With WA_DeleteOnClose off, an accepted close does
// not destroy the object.
TStartForm::TStartForm(StationFlow& flow, Registration& registration, QWidget* parent)
    : QWidget(parent, Qt::Window), m_flow(flow), m_registration(&registration) {
    setObjectName(QStringLiteral("StartForm"));
    setWindowIcon(stationIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("NameLabel"));
    m_nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("NameEdit"));
    // setMaxLength takes an int, so the limit is cast.
    m_nameEdit->setMaxLength(static_cast<int>(kMaxSurnameLength));
    // Makes a shortcut letter in the label's text, which comes from the settings, focus the
    // surname field.
    m_nameLabel->setBuddy(m_nameEdit);

    m_testLabel = new QLabel(QStringLiteral("Тест"), this);
    m_testLabel->setObjectName(QStringLiteral("TestLabel"));
    m_testLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_testsCB = new QComboBox(this);
    m_testsCB->setObjectName(QStringLiteral("TestsCB"));
    m_testsCB->setItemDelegate(new TestsDelegate(m_testsCB));
    // Without mouse tracking the view sends no hover state, and TestsDelegate would light only the
    // selected row.
    m_testsCB->view()->setMouseTracking(true);
    m_testLabel->setBuddy(m_testsCB);

    m_connectBtn = new QPushButton(this);
    m_connectBtn->setObjectName(QStringLiteral("ConnectBtn"));
    m_connectBtn->setDefault(true);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);

    m_promptPanel = new QLabel(QStringLiteral("Выберите тест"), this);
    m_promptPanel->setObjectName(QStringLiteral("PromptPanel"));
    m_promptPanel->setAutoFillBackground(true);
    QPalette prompt = m_promptPanel->palette();
    prompt.setColor(QPalette::Window, Qt::white);
    prompt.setColor(QPalette::WindowText, Qt::gray);
    m_promptPanel->setPalette(prompt);
    m_promptPanel->setCursor(Qt::PointingHandCursor);
    // Clicks on the prompt go to eventFilter(), which opens the list beneath it.
    m_promptPanel->installEventFilter(this);

    // Covers everything above the status bar while Registration reports waiting; refresh() shows
    // and hides it.
    m_waitPanel = new QWidget(this);
    m_waitPanel->setObjectName(QStringLiteral("WaitPanel"));
    m_waitPanel->setAutoFillBackground(true);
    m_testNameLabel = new QLabel(m_waitPanel);
    m_testNameLabel->setObjectName(QStringLiteral("TestNameLabel"));
    m_testNameLabel->setTextFormat(Qt::PlainText);
    QFont bold = m_testNameLabel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_testNameLabel->setFont(bold);
    m_testNameLabel->setAlignment(Qt::AlignCenter);
    auto* waitLabel = new QLabel(QStringLiteral("Ожидание данных с сервера ..."), m_waitPanel);
    waitLabel->setObjectName(QStringLiteral("WaitLabel"));
    m_waitAnimation = new BusyIndicator(m_waitPanel);
    m_waitAnimation->setObjectName(QStringLiteral("WaitAnimation"));
    m_waitAnimation->setFixedSize(dpiScaled(36), dpiScaled(36));
    auto* wait = new QVBoxLayout(m_waitPanel);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_waitAnimation);
    row->addWidget(waitLabel);
    row->addStretch();
    wait->addStretch();
    wait->addWidget(m_testNameLabel);
    wait->addLayout(row);
    wait->addStretch();
    m_waitPanel->hide();

    setTabOrder(m_nameEdit, m_testsCB);
    setTabOrder(m_testsCB, m_connectBtn);

    // Enter in the surname field reaches the window, which registers.
    connect(m_connectBtn, &QPushButton::clicked, this, &TStartForm::registerPupil);
    // activated fires only on a choice the pupil makes, not on the setCurrentIndex calls in
    // fillList(). The m_registration check makes the handler do nothing after closeByProgram().
    connect(m_testsCB, &QComboBox::activated, this, [this](int index) {
        if (m_registration) guarded("TestsCBChange", [&] { m_flow.selectTest(index); });
    });
    // Ctrl+Alt+Shift+P toggles the log window. Once the log window is shown, staysOnTopWanted()
    // turns false, and the next applyWindowMode() drops the on-top flag.
    auto* log = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P), this);
    connect(log, &QShortcut::activated, this,
            [this] { guarded("FormKeyDown", [&] { m_flow.toggleLogWindow(); }); });

    setMinimumSize(dpiScaled(kWidth), dpiScaled(kHeight));
    resize(dpiScaled(kWidth), dpiScaled(kHeight));
    refresh();
    m_nameEdit->setFocus();
}

// Does nothing once closeByProgram() has run. m_labelExtra must be up to date before the
// layoutControls() call at the end. Example: if dpiScaled(kLabelWidth) is 90 and the label text is
// 120 pixels wide, extra is 120 + 4 - 90 = 34, so the label widens by 34 and the surname field
// moves 34 right and shrinks by 34.
void TStartForm::refresh() {
    if (!m_registration) return;
    const Registration& r = *m_registration;
    setWindowTitle(toQt(r.settings().caption));
    const QString name = toQt(r.settings().nameLabel);
    if (m_nameLabel->text() != name) {
        m_nameLabel->setText(name);
        // A label text wider than the label takes room from the field.
        m_labelExtra = std::max(
            0, m_nameLabel->fontMetrics().horizontalAdvance(name) + 4 - dpiScaled(kLabelWidth));
    }
    m_statusBar->showMessage(toQt(r.status()));
    fillList();
    const TestList& tests = r.tests();
    m_connectBtn->setText(toQt(tests.registerText()));
    m_connectBtn->setEnabled(r.inputEnabled() && tests.registerEnabled());
    m_nameEdit->setEnabled(r.inputEnabled());
    m_testsCB->setEnabled(r.inputEnabled());
    // The prompt must not show through the wait panel.
    m_promptPanel->setVisible(tests.promptVisible() && !r.waitPanelShown());

    const bool waiting = r.waitPanelShown();
    m_testNameLabel->setText(toQt(r.testName()));
    // Acts only when the panel's visibility changes, so the animation is not restarted on every
    // refresh.
    if (waiting != m_waitPanel->isVisible()) {
        m_waitPanel->setVisible(waiting);
        if (waiting) {
            m_waitPanel->raise();
            m_waitAnimation->start();
        } else {
            m_waitAnimation->stop();
        }
    }
    // Focus moves to the surname field only when none of the three input controls already has it.
    if (r.inputEnabled() && !m_nameEdit->hasFocus() && !m_testsCB->hasFocus() &&
        !m_connectBtn->hasFocus())
        m_nameEdit->setFocus();
    // The mode goes first because it can change the window size and m_fullScreen, and
    // layoutControls() reads both.
    applyWindowMode();
    layoutControls();
}

// The items are rebuilt only when the titles differ, so an unchanged list keeps its items. The
// blocker silences the list's signals until the function returns, so the clear, the add and the
// index change notify nothing.
void TStartForm::fillList() {
    const TestList& tests = m_registration->tests();
    QStringList titles;
    for (const TestEntry& e : tests.entries()) titles << toQt(e.title);
    QStringList shown;
    for (int i = 0; i < m_testsCB->count(); ++i) shown << m_testsCB->itemText(i);
    const QSignalBlocker block(m_testsCB);
    if (titles != shown) {
        m_testsCB->clear();
        m_testsCB->addItems(titles);
    }
    if (m_testsCB->currentIndex() != tests.selectedIndex())
        m_testsCB->setCurrentIndex(tests.selectedIndex());
}

// Returns early when the mode has already been applied for the same full-screen setting, and
// either full screen is on, the on-top flag already matches what is wanted, or a StayOnTopGuard
// box is open. setWindowFlags hides a visible window, so the visibility is saved first and the
// window is shown again at the end.
void TStartForm::applyWindowMode() {
    const bool full = m_registration->settings().fullScreen;
    // While a box is open the window stays stepped down; the box's guard
    // puts it back on top when the box closes.
    if (m_modeApplied && full == m_fullScreen &&
        (full || staysOnTopWanted() == onTop() || StayOnTopGuard::anyOpen()))
        return;
    m_modeApplied = true;
    m_fullScreen = full;
    const bool shown = isVisible();
    Qt::WindowFlags flags = Qt::Window;
    if (full) {
        flags |= Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    } else if (staysOnTopWanted()) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    setWindowFlags(flags);
    if (full) {
        // Lifts the maximum width that windowed mode may have set.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
        setWindowState(Qt::WindowMaximized);
    } else {
        setWindowState(Qt::WindowNoState);
        // The window's height is fixed and its width can grow up to the work area. It returns to
        // the designed size, centred: for a 1920x1040 work area at the origin and 700x160, the
        // centre is (959,519) and the window goes to (609,439).
        setFixedHeight(dpiScaled(kHeight));
        setMinimumWidth(dpiScaled(kWidth));
        if (const QScreen* s = screen()) {
            const QRect work = s->availableGeometry();
            setMaximumWidth(std::max(work.width(), dpiScaled(kWidth)));
            resize(dpiScaled(kWidth), dpiScaled(kHeight));
            move(work.center() - QPoint(width() / 2, height() / 2));
        }
    }
    if (shown) show();
}

bool TStartForm::staysOnTopWanted() const {
    // The log window, once shown, must be seen beside this one.
    return !m_flow.logWindowShown();
}

bool TStartForm::onTop() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Non-full-screen example at scale 1 and width 700: field = 700 - (104+10+170+14) = 402, and the
// button starts at 104+10+402 = 516 and ends at 686, leaving the 14-pixel margin. The surname
// field never gets narrower than dpiScaled(40), however large m_labelExtra is.
void TStartForm::layoutControls() {
    const int statusHeight = m_statusBar->sizeHint().height();
    m_statusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
    m_waitPanel->setGeometry(0, 0, width(), height() - statusHeight);

    // Full screen keeps the designed block and centres it; otherwise the
    // fields and the button widen with the window.
    int blockWidth = width();
    int dx = 0;
    int dy = 0;
    if (m_fullScreen) {
        const Shift shift = fullScreenShift(width(), height());
        dx = shift.dx;
        dy = shift.dy;
        // fullScreenShift() supplies the offset for the block, which keeps its designed width.
        blockWidth = dpiScaled(kWidth);
    }
    const int field = blockWidth - dpiScaled(kFieldLeft + kGap + kButtonWidth + kRightMargin);
    const int extra = m_labelExtra;
    m_nameLabel->setGeometry(dx + dpiScaled(kLabelLeft), dy + dpiScaled(kNameTop),
                             dpiScaled(kLabelWidth) + extra, dpiScaled(kFieldHeight));
    m_nameEdit->setGeometry(dx + dpiScaled(kFieldLeft) + extra, dy + dpiScaled(kNameTop),
                            std::max(dpiScaled(40), field - extra), dpiScaled(kFieldHeight));
    m_testLabel->setGeometry(dx + dpiScaled(kLabelLeft), dy + dpiScaled(kTestTop),
                             dpiScaled(kLabelWidth), dpiScaled(kFieldHeight));
    m_testsCB->setGeometry(dx + dpiScaled(kFieldLeft), dy + dpiScaled(kTestTop), field,
                           dpiScaled(kFieldHeight));
    m_connectBtn->setGeometry(dx + dpiScaled(kFieldLeft + kGap) + field, dy + dpiScaled(kNameTop),
                              dpiScaled(kButtonWidth), dpiScaled(kButtonHeight));
    // Over the list, leaving its arrow free.
    const QRect cb = m_testsCB->geometry();
    const int arrow = dpiScaled(24);
    // For a 402x24 list at (104,46) at scale 1, the prompt is 402-5-24 = 373 by 24-8 = 16 pixels,
    // at (109,50).
    m_promptPanel->setGeometry(cb.x() + dpiScaled(kPromptDx), cb.y() + dpiScaled(kPromptDy),
                               cb.width() - dpiScaled(kPromptDx) - arrow,
                               cb.height() - 2 * dpiScaled(kPromptDy));
    // The prompt must sit above the list. The wait panel is then raised again, so it stays above
    // the prompt.
    m_promptPanel->raise();
    if (m_waitPanel->isVisible()) m_waitPanel->raise();
}

void TStartForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

// A press on the prompt is consumed and opens the list's popup; while the list is disabled, it
// passes through to the default handling.
bool TStartForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_promptPanel && event->type() == QEvent::MouseButtonPress &&
        m_testsCB->isEnabled()) {
        m_testsCB->setFocus();
        m_testsCB->showPopup();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// With the button disabled, Enter goes to the default handling and registers nothing.
void TStartForm::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_connectBtn->isEnabled()) {
        registerPupil();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The flow may close or destroy this window during the call; QPointer detects destruction, and
// m_closedByProgram detects closing. If the lambda does not finish, result stays Failed, and focus
// returns to the surname field so the pupil can correct it.
void TStartForm::registerPupil() {
    if (!m_registration || !m_connectBtn->isEnabled()) return;
    QPointer<TStartForm> self(this);
    RegisterResult result = RegisterResult::Failed;
    guarded("ConnectBtnClick", [&] { result = m_flow.registerPupil(fromQt(m_nameEdit->text())); });
    if (!self || m_closedByProgram) return;
    if (result == RegisterResult::Failed && m_nameEdit->isEnabled()) m_nameEdit->setFocus();
}

// Nulling m_registration turns refresh(), the list handler and registerPupil() into no-ops, and it
// lets closeEvent() accept.
void TStartForm::closeByProgram() {
    m_closedByProgram = true;
    m_registration = nullptr;
    m_waitAnimation->stop();
    hide();
}

void TStartForm::closeEvent(QCloseEvent* event) {
    if (m_closedByProgram || !m_registration) {
        event->accept();
        return;
    }
    // The pupil confirms; a Yes ends the program and closes every window.
    event->ignore();
    guarded("FormCloseQuery", [&] { m_flow.closeRegistration(); });
}

}  // namespace quizora::cln
