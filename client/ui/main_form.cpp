/*
 * Runs the test window for one TestRun at a time: showTest attaches a run, and refresh pulls its
 * state into the question text, the answer box, the buttons and the gauges, calling newQuestion
 * only when the run's shown count changes. Clicks and keys go to StationFlow inside guarded, so a
 * failure shows a box instead of escaping. The picture area is a stack of a scrolling picture and
 * an RTF view, set beside the text in a splitter. Pictures are decoded on a worker thread, and
 * m_serial outdates any result that arrives after the question or picture has changed. Focus moves
 * pass through a settle timer before the run is told that the pupil left or returned.
 */
#include "main_form.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "answer_box.h"
#include "dpi_scale.h"
#include "flow/station_flow.h"
#include "guarded.h"
#include "magnify_form.h"
#include "qt_text.h"
#include "rich_text_view.h"
#include "sound_player.h"
#include "station_art.h"
#include "stay_on_top.h"
#include "testing/test_run.h"

namespace quizora::cln {

namespace {

// Layout sizes are given in 96-dpi pixels and scaled where they are used.
constexpr int kDesignWidth = 743;
constexpr int kMinWidth = 741;
constexpr int kMinHeight = 569;
constexpr int kMargin = 10;
constexpr int kTopStrip = 38;
constexpr int kTopButton = 26;
constexpr int kButtonHeight = 32;
constexpr int kGaugeRow = 24;
constexpr int kArrowSide = 24;
constexpr int kArrowGap = 39;
// The picture area's share of the window's width.
constexpr int kAreaShare = 300;
// Example: a window 741 pixels wide gives an RTF area of 741*300/741 = 300 pixels; one 1482 wide
// gives 600.
constexpr int kAreaOf = 741;
// How long the focus may rest outside our windows before the pupil counts as
// gone.
constexpr int kPresenceSettleMs = 400;

// refresh rebuilds this string each time but applies it only when it differs, so the stylesheet is
// not set again on every refresh.
QString gaugeStyle(bool green) {
    return QStringLiteral(
               "QProgressBar { border: 1px solid #808080; background: white; }"
               "QProgressBar::chunk { background-color: %1; }")
        .arg(green ? QStringLiteral("#00a000") : QStringLiteral("#d00000"));
}

// The scroll box and the RTF view both sit in the QStackedWidget built in buildMiddle; the casts
// at the uses of this rely on that.
QWidget* pictureStack(QWidget* w) {
    return w->parentWidget();
}

}  // namespace

TMainForm::TMainForm(StationFlow& flow, bool fullScreen, bool stayOnTop, QWidget* parent)
    : QWidget(parent, Qt::Window), m_flow(flow), m_presenceCheck(new QTimer(this)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Тест"));
    setWindowIcon(stationIcon());
    Qt::WindowFlags flags = Qt::Window;
    // Full screen here means a frameless maximised window, not Qt's full-screen state.
    if (fullScreen) flags |= Qt::FramelessWindowHint;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    if (fullScreen) setWindowState(Qt::WindowMaximized);

    m_sound = new SoundPlayer(this);
    // Watches the worker that decodes a picture; its finished signal calls pictureDecoded on the
    // window's thread.
    m_decoder = new QFutureWatcher<std::optional<DecodedPicture>>(this);
    connect(m_decoder, &QFutureWatcherBase::finished, this, &TMainForm::pictureDecoded);

    // buildBottom sets the tab order through controls that the two calls before it create, so the
    // order of these calls matters.
    buildTopStrip();
    buildMiddle();
    buildBottom();
    setUpKeys();

    // The window starts at design width and minimum height; the maximum is the work area, but
    // never below the minimum.
    setMinimumSize(dpiScaled(kMinWidth), dpiScaled(kMinHeight));
    resize(dpiScaled(kDesignWidth), dpiScaled(kMinHeight));
    if (const QScreen* s = screen()) {
        const QRect work = s->availableGeometry();
        setMaximumSize(std::max(work.width(), minimumWidth()),
                       std::max(work.height(), minimumHeight()));
        if (!fullScreen) move(work.center() - QPoint(width() / 2, height() / 2));
    }
    // The window starts with the default picture and no sound button.
    showDefaultPicture();
    hideSound();

    // On its way from one window of ours to another the focus may rest on
    // no window at all for a moment (a window stepping down from staying on
    // top is even hidden and shown again): leaving is judged only once the
    // focus has settled elsewhere.
    m_presenceCheck->setObjectName(QStringLiteral("PresenceTimer"));
    // Single shot: each focus change restarts the wait, so only a state that lasts
    // kPresenceSettleMs counts as leaving.
    m_presenceCheck->setSingleShot(true);
    m_presenceCheck->setInterval(kPresenceSettleMs);
    connect(m_presenceCheck, &QTimer::timeout, this, [this] {
        // The state is checked again when the wait ends, so a focus that came back meanwhile
        // cancels the leave.
        if (!programActive()) presenceLeft();
    });
    // Any move of the focus in the program, leaving from one of our own
    // boxes to another program included (the test window hears nothing of
    // that itself).
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState) { presenceMayHaveChanged(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow*) { presenceMayHaveChanged(); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget*) { presenceMayHaveChanged(); });
}

// A running animation and its buffer are freed before the window goes.
TMainForm::~TMainForm() {
    stopMovie();
}

void TMainForm::buildTopStrip() {
    m_testNameLabel = new QLabel(this);
    m_testNameLabel->setObjectName(QStringLiteral("TestNameLabel"));
    m_testNameLabel->setTextFormat(Qt::PlainText);
    QFont title = pixelFont(QStringLiteral("Arial"), 19, true, true);
    title.setStyleHint(QFont::SansSerif);
    m_testNameLabel->setFont(title);
    QPalette navy = m_testNameLabel->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_testNameLabel->setPalette(navy);

    auto button = [this](const char* name, Glyph g, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(glyph(g));
        b->setIconSize(QSize(dpiScaled(20), dpiScaled(20)));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        // Tab focus only: clicking a tool button leaves the focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    m_fontPlusBtn =
        button("FontPlusBtn", Glyph::FontPlus, QStringLiteral("Увеличить шрифт (Ctrl+)"));
    m_fontMinusBtn =
        button("FontMinusBtn", Glyph::FontMinus, QStringLiteral("Уменьшить шрифт (Ctrl-)"));
    // Starts disabled; refresh enables it from the run's canShrink.
    m_fontMinusBtn->setEnabled(false);
    m_soundBtn = button("SoundBtn", Glyph::Sound, QStringLiteral("Повторить звук"));
    m_magnifyBtn =
        button("MagnifyBtn", Glyph::Magnify, QStringLiteral("Показать иллюстрацию полностью"));
    connect(m_fontPlusBtn, &QToolButton::clicked, this, &TMainForm::fontLarger);
    connect(m_fontMinusBtn, &QToolButton::clicked, this, &TMainForm::fontSmaller);
    connect(m_soundBtn, &QToolButton::clicked, this, [this] { m_sound->replay(); });
    connect(m_magnifyBtn, &QToolButton::clicked, this,
            [this] { guarded("MagnifyBtnClick", [&] { magnify(); }); });
}

void TMainForm::buildMiddle() {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // Neither side may collapse to nothing under the handle.
    m_splitter->setChildrenCollapsible(false);

    m_qRichEdit = new RichTextView(m_splitter);
    m_qRichEdit->setObjectName(QStringLiteral("QRichEdit"));
    // Copying is off, and the event filter below also swallows the copy keys.
    m_qRichEdit->setCopyEnabled(false);
    // With the scroll bar always shown, the text's width does not change as its length does.
    m_qRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_qRichEdit->setFocusPolicy(Qt::StrongFocus);
    QFont text = pointFont(QStringLiteral("Arial"), kQuestionBaseSize, true);
    text.setStyleHint(QFont::SansSerif);
    m_qRichEdit->setFont(text);
    // The question text cannot be copied, not even by the keys a text
    // control knows for it.
    m_qRichEdit->installEventFilter(this);

    auto* area = new QStackedWidget(m_splitter);
    area->setObjectName(QStringLiteral("PictureArea"));
    m_scrollBox = new QScrollArea(area);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox"));
    m_scrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scrollBox->setBackgroundRole(QPalette::Base);
    m_image1 = new QLabel;
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A right-click on the picture opens a menu of its actions, here only Копировать.
    m_image1->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_image1->setFocusPolicy(Qt::ClickFocus);
    auto* copy = new QAction(QStringLiteral("Копировать"), m_image1);
    copy->setObjectName(QStringLiteral("CopyItem"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The whole window's Ctrl+C, except where a text field takes it for
    // its own text and in the question text, which cannot be copied.
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        // Only a decoded picture is copied; for the default picture or an RTF illustration the key
        // does nothing.
        if (m_pictureMode == PictureMode::Picture && !m_picture.isNull())
            QApplication::clipboard()->setImage(m_picture);
    });
    m_image1->addAction(copy);
    m_scrollBox->setWidget(m_image1);
    m_richEdit = new RichTextView(area);
    m_richEdit->setObjectName(QStringLiteral("RichEdit"));
    area->addWidget(m_scrollBox);
    area->addWidget(m_richEdit);
    m_splitter->addWidget(m_qRichEdit);
    m_splitter->addWidget(area);
    // When the window is resized, the text side takes all the change; the picture area keeps its
    // width until fitPictureArea sets it.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // Dragging the handle moves the text's right edge, and the arrow follows it.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { updateArrow(); });

    // A clickable arrow over the lower right of the text, shown while there is text below the
    // view; the event filter scrolls one step on a press.
    m_arrPanel = new QLabel(this);
    m_arrPanel->setObjectName(QStringLiteral("ArrPanel"));
    m_arrPanel->setPixmap(arrowPicture());
    m_arrPanel->setAlignment(Qt::AlignCenter);
    m_arrPanel->setToolTip(QStringLiteral("Просмотрите весь тест с помощью линейки прокрутки!"));
    m_arrPanel->setCursor(Qt::PointingHandCursor);
    m_arrPanel->installEventFilter(this);
    m_arrPanel->hide();
    // Both a new scroll value and a new range can show or hide the arrow.
    connect(m_qRichEdit->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { updateArrow(); });
    connect(m_qRichEdit->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { updateArrow(); });

    m_answerGB = new AnswerBox(this);
    // Enter in ValueEdit or on a list reaches the window: it answers.
}

void TMainForm::buildBottom() {
    m_bevel = new QFrame(this);
    m_bevel->setObjectName(QStringLiteral("Bevel1"));
    m_bevel->setFrameShape(QFrame::HLine);
    m_bevel->setFrameShadow(QFrame::Sunken);

    m_okBtn = new QPushButton(QStringLiteral("Отправить ответ"), this);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    // As the default button, it answers on an Enter that keyPressEvent does not give to a focused
    // push or tool button.
    m_okBtn->setDefault(true);
    m_furtherBtn = new QPushButton(QStringLiteral("Отвечу потом"), this);
    m_furtherBtn->setObjectName(QStringLiteral("FurtherBtn"));
    connect(m_okBtn, &QPushButton::clicked, this, &TMainForm::answer);
    connect(m_furtherBtn, &QPushButton::clicked, this, &TMainForm::later);

    auto gauge = [this](const char* name) {
        auto* g = new QProgressBar(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setTextVisible(false);
        // A range of 0..1 at value 0 until refresh sets the real range.
        g->setRange(0, 1);
        g->setValue(0);
        return g;
    };
    m_timeLabel = new QLabel(QStringLiteral("Время"), this);
    m_timeLabel->setObjectName(QStringLiteral("TimeLabel"));
    m_timeGauge = gauge("TimeGauge");
    m_timeMoreLabel = new QLabel(this);
    m_timeMoreLabel->setObjectName(QStringLiteral("TimeMoreLabel"));
    // Shown once the teacher added time, beside the answer buttons.
    m_extraTimeLabel = new QLabel(this);
    m_extraTimeLabel->setObjectName(QStringLiteral("ExtraTimeLabel"));
    m_extraTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont extraFont = m_extraTimeLabel->font();
    extraFont.setBold(true);
    m_extraTimeLabel->setFont(extraFont);
    QPalette navy = m_extraTimeLabel->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_extraTimeLabel->setPalette(navy);
    m_extraTimeLabel->hide();
    m_questLabel = new QLabel(QStringLiteral("Вопросы"), this);
    m_questLabel->setObjectName(QStringLiteral("QuestLabel"));
    m_qGauge = gauge("QGauge");
    // The question gauge keeps a fixed blue chunk; only the time gauge changes colour.
    m_qGauge->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                       "QProgressBar::chunk { background-color: #0050c0; }"));
    m_qMoreLabel = new QLabel(this);
    m_qMoreLabel->setObjectName(QStringLiteral("QMoreLabel"));
    m_curResLabel = new QLabel(this);
    m_curResLabel->setObjectName(QStringLiteral("CurResLabel"));
    m_curResLabel->setToolTip(QStringLiteral("Количество верных ответов"));
    QFont bold = m_curResLabel->font();
    bold.setBold(true);
    m_curResLabel->setFont(bold);
    QPalette green = m_curResLabel->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    m_curResLabel->setPalette(green);
    // Hidden until the run allows the current result to be shown.
    m_curResLabel->hide();

    // The screen's order: top buttons, the text, the answers, the buttons.
    setTabOrder(m_fontPlusBtn, m_fontMinusBtn);
    setTabOrder(m_fontMinusBtn, m_soundBtn);
    setTabOrder(m_soundBtn, m_magnifyBtn);
    setTabOrder(m_magnifyBtn, m_qRichEdit);
    // The answer box links its own controls after the question text and returns the last of them,
    // which then leads to the send button.
    QWidget* last = m_answerGB->chainFocus(m_qRichEdit);
    setTabOrder(last, m_okBtn);
    setTabOrder(m_okBtn, m_furtherBtn);
}

void TMainForm::setUpKeys() {
    // Makes one window-wide shortcut for each sequence, all calling the same slot.
    auto keys = [this](std::initializer_list<QKeySequence> sequences, auto slot) {
        for (const QKeySequence& k : sequences) {
            auto* s = new QShortcut(k, this);
            connect(s, &QShortcut::activated, this, slot);
        }
    };
    // Ctrl+= and keypad Ctrl+ count as Ctrl+ too.
    keys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
          QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
         [this] { fontLarger(); });
    keys({QKeySequence(Qt::CTRL | Qt::Key_Minus),
          QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
         [this] { fontSmaller(); });
    // A key chord for the log window, passed to the flow inside guarded.
    keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P)},
         [this] { guarded("FormKeyDown", [&] { m_flow.toggleLogWindow(); }); });
    // A digit chooses its row; typing in ValueEdit keeps its digits.
    for (int row = 1; row <= kMaxAnswers; ++row) {
        // Digits 1 up to kMaxAnswers, on the main row and on the keypad; a digit does nothing
        // unless a run is attached and running.
        keys({QKeySequence(Qt::Key_0 + row),
              QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key(Qt::Key_0 + row)))},
             [this, row] {
                 if (m_run && m_run->running()) m_answerGB->pickRow(row);
             });
    }
}

void TMainForm::showTest(TestRun& run) {
    m_run = &run;
    // -1 differs from any shown count, so the first refresh of a running run treats its question
    // as new.
    m_shownQuestion = -1;
    m_textScale = 0;
    refresh();
}

void TMainForm::detach() {
    m_run = nullptr;
    // Raising m_serial discards a picture still being decoded for the old run.
    ++m_serial;
    m_sound->stop();
}

void TMainForm::closeByProgram() {
    // Marks the close as the program's, so closeEvent accepts it instead of passing it to the
    // flow.
    m_closedByProgram = true;
    detach();
    stopMovie();
    close();
}

// May be called any number of times; only a change in the shown count or the font scale redoes the
// question, and everything else is set each time.
void TMainForm::refresh() {
    if (!m_run) return;
    TestRun& run = *m_run;
    m_testNameLabel->setText(toQt(run.setup().title));
    // newQuestion renders the text and stores the run's scale, so the next line then finds nothing
    // to do.
    if (run.running() && run.shownCount() != m_shownQuestion) newQuestion();
    if (run.running() && run.fontScale() != m_textScale) renderQuestionText();

    m_okBtn->setEnabled(run.canAnswer());
    m_furtherBtn->setEnabled(run.canPutOff());
    m_fontPlusBtn->setEnabled(run.running() && run.canEnlarge());
    m_fontMinusBtn->setEnabled(run.running() && run.canShrink());

    // A limit of at least 1 keeps the gauge's range valid for a zero limit, and elapsed is clamped
    // to it. Example: limit 0 and elapsed 5 give range 0..1 at value 1, a full bar.
    const int limit = static_cast<int>(std::max<std::int64_t>(run.limitSeconds(), 1));
    m_timeGauge->setRange(0, limit);
    m_timeGauge->setValue(static_cast<int>(std::min<std::int64_t>(run.elapsed(), limit)));
    const QString style = gaugeStyle(run.timeGaugeGreen());
    if (style != m_gaugeStyle) {
        m_gaugeStyle = style;
        m_timeGauge->setStyleSheet(style);
    }
    m_timeMoreLabel->setText(toQt(run.timeLeftText()));
    const QString extra = toQt(run.extraTimeNote());
    // The text is set only on a change; an empty note hides the label.
    if (m_extraTimeLabel->text() != extra) m_extraTimeLabel->setText(extra);
    m_extraTimeLabel->setVisible(!extra.isEmpty());
    // The same for the questions: with none, range 0..1 at value 0.
    m_qGauge->setRange(0, std::max(run.questionCount(), 1));
    m_qGauge->setValue(std::min(run.answeredCount(), run.questionCount()));
    m_qMoreLabel->setText(QString::number(run.questionsLeft()));
    m_curResLabel->setVisible(run.showCurrentResult());
    m_curResLabel->setText(toQt(run.currentResult()));
}

// Called from refresh when the run shows a different question. The old sound and picture go first,
// then the new text and answers, and the answer box is laid out for its new content.
void TMainForm::newQuestion() {
    TestRun& run = *m_run;
    m_shownQuestion = run.shownCount();
    // A sound of the question before stops and its button goes; the old
    // picture goes at once, so it never stands beside the new question.
    m_sound->stop();
    m_soundBtn->hide();
    // Skipped when the default picture is already shown with no decode pending; showDefaultPicture
    // raises m_serial again as well.
    if (m_pictureMode != PictureMode::Default || m_decoding) {
        ++m_serial;
        m_decoding = false;
        showDefaultPicture();
    }
    setPictureOnly(false);
    m_textScale = 0;
    renderQuestionText();
    m_qRichEdit->scrollToTop();
    m_answerGB->showQuestion(run.current());
    m_answerGB->layoutFor(width());
    updateArrow();
}

void TMainForm::renderQuestionText() {
    // The run's scale is stored so that refresh redoes the text only when it changes; the run
    // builds the RTF from the base size.
    m_textScale = m_run->fontScale();
    m_qRichEdit->setRtf(m_run->questionRtf(kQuestionBaseSize));
    updateArrow();
}

void TMainForm::updateArrow() {
    const QScrollBar* bar = m_qRichEdit->verticalScrollBar();
    // The arrow shows only while the text is visible and not scrolled to the bottom.
    const bool below = !m_qRichEdit->isHidden() && bar->value() < bar->maximum();
    if (below) {
        const QRect g = m_splitter->geometry();
        // The text's right edge in window coordinates. Example at scale 1, splitter at x 10 and
        // text 400 wide: handleX 410, arrow at x 371, its top 28 pixels above the splitter's
        // bottom.
        const int handleX = g.x() + m_qRichEdit->width();
        const int side = dpiScaled(kArrowSide);
        m_arrPanel->setGeometry(handleX - dpiScaled(kArrowGap), g.bottom() - side - dpiScaled(4),
                                side, side);
        m_arrPanel->raise();
    }
    m_arrPanel->setVisible(below);
}

void TMainForm::answer() {
    if (!m_run || !m_okBtn->isEnabled()) return;
    // Both buttons go off at once, so a second Enter or click cannot send again while the flow
    // works.
    m_okBtn->setEnabled(false);
    m_furtherBtn->setEnabled(false);
    // The flow may close or destroy the window, or detach the run; the QPointer and the run check
    // guard everything after the call.
    QPointer<TMainForm> self(this);
    RunOutcome outcome = RunOutcome::Ignored;
    guarded("OKBtnClick", [&] { outcome = m_flow.answer(m_answerGB->state()); });
    if (!self || !m_run) return;
    // A refused answer keeps the question, and the focus goes to the list the run names.
    if (outcome == RunOutcome::Refused) {
        m_answerGB->focusList(m_run->refusedFocusRow());
    }
    // refresh sets the buttons again from the run.
    refresh();
}

void TMainForm::later() {
    // Does nothing with no run or while the button is off.
    if (!m_run || !m_furtherBtn->isEnabled()) return;
    guarded("FurtherBtnClick", [&] { m_flow.later(); });
}

void TMainForm::fontLarger() {
    if (m_run) guarded("FontPlusBtnClick", [&] { m_flow.fontLarger(); });
}

void TMainForm::fontSmaller() {
    if (m_run) guarded("FontMinusBtnClick", [&] { m_flow.fontSmaller(); });
}

// ---- the picture area ----

int TMainForm::pictureAreaWidth() const {
    return pictureStack(m_scrollBox)->width();
}

// Gives the picture area `width` and the text the rest. The width is clamped to at least 20 design
// pixels and to what the splitter can hold; without handle, the splitter's handle is hidden and
// cannot be dragged. Example: total 700, handle 5, width 300 gives sizes 395 and 300. With the
// text hidden, only the handle is changed.
void TMainForm::setAreaWidth(int width, bool handle) {
    const int total = m_splitter->width();
    const int handleWidth = handle ? m_splitter->handleWidth() : 0;
    m_splitter->handle(1)->setVisible(handle);
    m_splitter->handle(1)->setEnabled(handle);
    if (m_qRichEdit->isHidden()) return;
    const int area = std::clamp(width, dpiScaled(20), std::max(dpiScaled(20), total - handleWidth));
    m_splitter->setSizes({std::max(0, total - area - handleWidth), area});
    updateArrow();
}

void TMainForm::setPictureOnly(bool on) {
    // The stored flag makes repeated calls do nothing; picture-only questions hide the text and
    // the font buttons.
    if (m_pictureOnly == on) return;
    m_pictureOnly = on;
    m_qRichEdit->setVisible(!on);
    m_fontPlusBtn->setVisible(!on);
    m_fontMinusBtn->setVisible(!on);
    updateArrow();
}

void TMainForm::showDefaultPicture() {
    // Raising m_serial drops any pending decode.
    ++m_serial;
    m_decoding = false;
    m_magnifyBtn->setEnabled(false);
    // A cacheKey of 0 marks a null pixmap, as before the first call; with the default already on
    // the label and no movie, only the area width is reset.
    if (m_pictureMode == PictureMode::Default && m_image1->pixmap().cacheKey() != 0 && !m_movie) {
        setAreaWidth(dpiScaled(kDefaultAreaWidth), false);
        return;
    }
    stopMovie();
    m_pictureMode = PictureMode::Default;
    m_picture = QImage();
    m_rtf.clear();
    const QPixmap pm = defaultPicture();
    m_image1->setPixmap(pm);
    // The label takes the pixmap's size in device-independent pixels, so a high-density default
    // picture is not shown larger.
    m_image1->resize(pm.size() / pm.devicePixelRatio());
    static_cast<QStackedWidget*>(pictureStack(m_scrollBox))->setCurrentWidget(m_scrollBox);
    setPictureOnly(false);
    setAreaWidth(dpiScaled(kDefaultAreaWidth), false);
}

void TMainForm::showPicture(const Illustration& picture) {
    ++m_serial;
    // An RTF illustration arrives as lines, is joined with CRLF and is shown at once, without the
    // worker.
    if (picture.extension == ".rtf") {
        std::string rtf;
        for (std::size_t i = 0; i < picture.rtfLines.size(); ++i) {
            if (i > 0) rtf += "\r\n";
            rtf += picture.rtfLines[i];
        }
        stopMovie();
        m_decoding = false;
        m_pictureMode = PictureMode::Rtf;
        m_picture = QImage();
        m_rtf = std::move(rtf);
        m_richEdit->setRtf(m_rtf);
        m_richEdit->scrollToTop();
        static_cast<QStackedWidget*>(pictureStack(m_scrollBox))->setCurrentWidget(m_richEdit);
        // Picture-only applies only while the run is running and its current question asks for it.
        setPictureOnly(m_run && m_run->running() && m_run->current().pictureOnly());
        fitPictureArea();
        m_magnifyBtn->setEnabled(true);
        // pictureDecoded emits the same signal after a decode, so each shown illustration ends in
        // one pictureSettled.
        emit pictureSettled();
        return;
    }
    // Decoded away from the window; the text stays responsive meanwhile.
    m_decoding = true;
    // The serial at the start of the decode; any later question or picture raises m_serial and so
    // outdates this decode.
    m_decodeSerial = m_serial;
    const QByteArray bytes = QByteArray::fromStdString(picture.bytes);
    // The bytes are kept for QMovie in case the picture is animated; the lambda holds its own copy
    // for the worker.
    m_pictureBytes = bytes;
    // decodePicture runs on Qt's global thread pool; the watcher's finished signal then calls
    // pictureDecoded.
    m_decoder->setFuture(QtConcurrent::run([bytes] { return decodePicture(bytes); }));
}

void TMainForm::pictureDecoded() {
    // A picture of a question no longer shown, or one already replaced.
    if (m_decodeSerial != m_serial || !m_decoding) return;
    m_decoding = false;
    std::optional<DecodedPicture> decoded;
    // An exception from the decode is caught by guarded and reported; decoded then stays empty,
    // and the default picture shows.
    guarded("LoadPicture", [&] { decoded = m_decoder->future().result(); });
    if (!decoded) {
        // A damaged or hostile file: the default picture, as for none.
        showDefaultPicture();
    } else {
        showDecoded(*decoded);
    }
    // Emitted after either outcome.
    emit pictureSettled();
}

void TMainForm::showDecoded(const DecodedPicture& picture) {
    stopMovie();
    m_pictureMode = PictureMode::Picture;
    m_picture = picture.image;
    m_rtf.clear();
    m_image1->setPixmap(QPixmap::fromImage(m_picture));
    m_image1->resize(m_picture.size());
    // An animated picture plays through a QMovie reading a buffer over the kept bytes; the image
    // set above stays in m_picture for copying and sizing.
    if (picture.animated) {
        m_movieBuffer = new QBuffer(this);
        m_movieBuffer->setData(m_pictureBytes);
        m_movieBuffer->open(QIODevice::ReadOnly);
        m_movie = new QMovie(m_movieBuffer, QByteArray("gif"), this);
        m_image1->setMovie(m_movie);
        m_movie->start();
    }
    // The kept bytes are dropped once the buffer holds them or no buffer is needed.
    m_pictureBytes.clear();
    static_cast<QStackedWidget*>(pictureStack(m_scrollBox))->setCurrentWidget(m_scrollBox);
    setPictureOnly(m_run && m_run->running() && m_run->current().pictureOnly());

    // A picture larger than its room makes a window that is not maximised
    // grow, within the work area and centred in it.
    if (!isMaximized() && !isFullScreen() && !m_pictureOnly) {
        const int frame = 2 * m_scrollBox->frameWidth();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int want = m_picture.width() + frame;
        const int room = m_splitter->width() - m_splitter->handleWidth() - dpiScaled(kMinTextWidth);
        // dw is how much wider the splitter must be for the picture's width plus a scroll bar
        // while the text keeps kMinTextWidth; dh is how much taller it must be for the picture's
        // height. Example: picture 800 wide, frame 2, bar 16, room 400: dw = 802+16-400 = 418.
        const int dw = std::max(0, want + bar - room);
        const int dh = std::max(0, m_picture.height() + frame - m_splitter->height());
        if ((dw > 0 || dh > 0) && screen()) {
            const QRect work = screen()->availableGeometry();
            const QSize frameExtra = frameGeometry().size() - size();
            // Growth stops at the work area less the window frame; the window is then centred by
            // its frame.
            const int w = std::min(width() + dw, work.width() - frameExtra.width());
            const int h = std::min(height() + dh, work.height() - frameExtra.height());
            if (w != width() || h != height()) {
                resize(w, h);
                move(work.center() -
                     QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
            }
        }
    }
    // The area is fitted to the picture using the window's new size.
    fitPictureArea();
    m_magnifyBtn->setEnabled(true);
}

void TMainForm::stopMovie() {
    // The movie is detached from the label before it is deleted, and the buffer it read from is
    // freed after it.
    if (m_movie) {
        m_movie->stop();
        m_image1->setMovie(nullptr);
        delete m_movie;
        m_movie = nullptr;
    }
    delete m_movieBuffer;
    m_movieBuffer = nullptr;
}

// Default keeps a fixed width with no handle; RTF takes kAreaShare/kAreaOf of the window's width;
// a picture takes its width plus the frame, plus a scroll bar when it is taller than the splitter,
// capped so the text keeps kMinTextWidth but never below the default width.
void TMainForm::fitPictureArea() {
    switch (m_pictureMode) {
        case PictureMode::Default:
            setAreaWidth(dpiScaled(kDefaultAreaWidth), false);
            break;
        case PictureMode::Rtf:
            setAreaWidth(width() * kAreaShare / kAreaOf, true);
            break;
        case PictureMode::Picture: {
            const int frame = 2 * m_scrollBox->frameWidth();
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            int want = m_picture.width() + frame;
            if (m_picture.height() + frame > m_splitter->height()) want += bar;
            const int room =
                m_splitter->width() - m_splitter->handleWidth() - dpiScaled(kMinTextWidth);
            // Example: a picture 300 wide that fits in height, with frame 2 and room 500: the area
            // gets 302.
            setAreaWidth(std::min(want, std::max(room, dpiScaled(kDefaultAreaWidth))), true);
            break;
        }
    }
}

void TMainForm::magnify() {
    // There is nothing to enlarge for the default picture; the guard lives for the whole dialog.
    if (m_pictureMode == PictureMode::Default) return;
    StayOnTopGuard guard;
    TMagnifyForm form(this);
    if (m_pictureMode == PictureMode::Rtf)
        form.setRtf(m_rtf, size());
    else
        form.setPicture(m_picture);
    form.exec();
}

// ---- sound ----

void TMainForm::playSound(const std::string& bytes) {
    // The sound button shows from the first play until the next question hides it.
    m_soundBtn->show();
    m_sound->play(QByteArray::fromStdString(bytes));
}

void TMainForm::hideSound() {
    m_soundBtn->hide();
}

// ---- window ----

void TMainForm::layoutControls() {
    // Places every control from the window's size: the top strip from the right edge, the bottom
    // rows upwards from the bottom edge, the answer box above them, and the splitter in what is
    // left between the strip and the box.
    const int W = width();
    const int H = height();
    const int s1 = dpiScaled(1);
    const int margin = dpiScaled(kMargin);
    // Sizes that follow the width are given for a 96-dpi window.
    auto fromRight = [&](int px) { return W - dpiScaled(px); };

    m_testNameLabel->setGeometry(margin, dpiScaled(4), std::max(s1, fromRight(150)), dpiScaled(30));
    const int side = dpiScaled(kTopButton);
    m_fontPlusBtn->setGeometry(fromRight(128), dpiScaled(6), side, side);
    m_fontMinusBtn->setGeometry(fromRight(100), dpiScaled(6), side, side);
    m_soundBtn->setGeometry(fromRight(72), dpiScaled(6), side, side);
    m_magnifyBtn->setGeometry(fromRight(44), dpiScaled(6), side, side);

    const int gaugeRow = dpiScaled(kGaugeRow);
    // Bottom to top at scale 1 with H 569: questions row at 537, time row at 513, buttons at 473,
    // bevel at 465, and the box ends 6 pixels above the bevel.
    const int yQ = H - dpiScaled(8) - gaugeRow;
    const int yT = yQ - gaugeRow;
    const int yB = yT - dpiScaled(8) - dpiScaled(kButtonHeight);
    const int yBevel = yB - dpiScaled(8);
    const int boxHeight = m_answerGB->designedHeight();
    const int yBox = yBevel - dpiScaled(6) - boxHeight;
    const int boxWidth = std::max(s1, fromRight(27));

    m_splitter->setGeometry(margin, dpiScaled(kTopStrip), boxWidth,
                            std::max(dpiScaled(60), yBox - dpiScaled(6) - dpiScaled(kTopStrip)));
    m_answerGB->setGeometry(margin, yBox, boxWidth, boxHeight);
    // The answer box's inner widths follow the window's width.
    m_answerGB->layoutFor(W);
    m_bevel->setGeometry(margin, yBevel, boxWidth, dpiScaled(2));
    m_okBtn->setGeometry(margin, yB, dpiScaled(200), dpiScaled(kButtonHeight));
    m_furtherBtn->setGeometry(margin + dpiScaled(210), yB, dpiScaled(160),
                              dpiScaled(kButtonHeight));
    const int extraLeft = margin + dpiScaled(380);
    // The extra-time note fills from 380 pixels past the margin to the box's right edge.
    m_extraTimeLabel->setGeometry(extraLeft, yB, std::max(s1, margin + boxWidth - extraLeft),
                                  dpiScaled(kButtonHeight));

    const int gaugeLeft = dpiScaled(80);
    const int gaugeWidth = std::max(s1, fromRight(206));
    const int labelHeight = gaugeRow - dpiScaled(4);
    m_timeLabel->setGeometry(margin, yT, dpiScaled(68), labelHeight);
    m_timeGauge->setGeometry(gaugeLeft, yT + dpiScaled(2), gaugeWidth, dpiScaled(16));
    m_timeMoreLabel->setGeometry(fromRight(120), yT, dpiScaled(115), labelHeight);
    m_questLabel->setGeometry(margin, yQ, dpiScaled(68), labelHeight);
    m_qGauge->setGeometry(gaugeLeft, yQ + dpiScaled(2), gaugeWidth, dpiScaled(16));
    m_qMoreLabel->setGeometry(fromRight(120), yQ, dpiScaled(40), labelHeight);
    m_curResLabel->setGeometry(fromRight(76), yQ, dpiScaled(70), labelHeight);

    // The picture area is fitted again for the new splitter size.
    fitPictureArea();
    updateArrow();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses a focused button, else answers (the default button).
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget());
            b && b != m_okBtn && (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b))) {
            b->click();
        } else {
            answer();
        }
        // Enter is consumed here in both cases.
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A press on the arrow scrolls the question text one step, and the press is eaten.
    if (watched == m_arrPanel && event->type() == QEvent::MouseButtonPress) {
        m_qRichEdit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    }
    // The arrow stays by the splitter wherever the text box ends.
    if (watched == m_qRichEdit && event->type() == QEvent::Resize) updateArrow();
    if (watched == m_qRichEdit &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The platform's copy keys and Ctrl+Insert both count as copy.
        const bool copyKey =
            key->matches(QKeySequence::Copy) ||
            (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier);
        if (copyKey) {
            // Taking both the override and the key press means neither the text view nor the
            // window's copy action acts on it.
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::ActivationChange:
            presenceMayHaveChanged();
            break;
        case QEvent::WindowStateChange:
            // Minimising counts as leaving at once, without the settle wait; other state changes
            // go through the wait.
            if (isMinimized())
                presenceLeft();
            else
                presenceMayHaveChanged();
            break;
        default:
            break;
    }
}

bool TMainForm::programActive() const {
    // Active means not minimised and some window of this program has the focus, a dialog of ours
    // included.
    return !isMinimized() && QApplication::activeWindow() != nullptr;
}

void TMainForm::presenceMayHaveChanged() {
    // On each call while active, the pending check is cancelled and the run hears of the return,
    // so it may hear of it more than once.
    if (programActive()) {
        m_presenceCheck->stop();
        presenceReturned();
    } else {
        m_presenceCheck->start();
    }
}

void TMainForm::presenceLeft() {
    // Leaving counts only while a run is attached and the window is shown.
    if (m_run && isVisible()) m_run->windowLeft();
}

void TMainForm::presenceReturned() {
    if (m_run) m_run->windowReturned();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A close by the program, or with no run attached, goes through; otherwise the close is
    // refused and left to the flow's closeTest.
    if (m_closedByProgram || !m_run) {
        event->accept();
        return;
    }
    event->ignore();
    guarded("FormCloseQuery", [&] { m_flow.closeTest(); });
}

}  // namespace quizora::cln
