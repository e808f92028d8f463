/*
 * Implements the question editor dialog as a view over an editor engine that holds the question's
 * state and rules. User actions in the memo, answer rows, kind buttons and media fields are
 * forwarded to the engine, and the sync methods copy the engine's state back into the controls,
 * with m_syncing set so the signals this causes are ignored. The engine is given the form itself,
 * which answers its media calls by showing pictures, opening the magnifier and playing sounds.
 * edit loads a question, runs the dialog modally and returns the result that only a successful OK
 * stores. An event filter on every child reports focus changes to the engine and handles the
 * editor's keys.
 */
#include "qedit_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "cp1251.h"
#include "dpi_scale.h"
#include "editor/editor_texts.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "magnify_form.h"
#include "picture_decoder.h"
#include "qt_text.h"
#include "rich_text_view.h"
#include "server_art.h"
#include "sound_player.h"
#include "stay_on_top.h"

namespace quizora::srv {

namespace {

// The three tables below run in parallel, indexed by toolbar position: the first four entries are
// the edit commands and the rest carry markup tags, which buildToolBar relies on when it gives
// only the first four an icon.
constexpr int kButtonCount = 11;
const EditorButton kEditButtons[kButtonCount] = {
    EditorButton::Cut,       EditorButton::Copy,      EditorButton::Paste,
    EditorButton::Undo,      EditorButton::Bold,      EditorButton::Italic,
    EditorButton::Underline, EditorButton::SubScript, EditorButton::SuperScript,
    EditorButton::Monospace, EditorButton::Eqn,
};
const char* const kEditButtonNames[kButtonCount] = {
    "CutBtn",       "CopyBtn",      "PasteBtn",       "UndoBtn",      "BoldBtn", "ItalicBtn",
    "UnderlineBtn", "SubScriptBtn", "SuperScriptBtn", "MonospaceBtn", "EqnBtn",
};
// What the formatting buttons show on their faces; the first four draw a glyph.
const char* const kEditButtonFaces[kButtonCount] = {
    "", "", "", "", "Ж", "К", "Ч", "x₂", "x²", "tt", "∑",
};
// Matches the first four toolbar positions, the ones that show an icon instead of text.
const ServerGlyph kEditButtonGlyphs[4] = {ServerGlyph::Cut, ServerGlyph::Copy, ServerGlyph::Paste,
                                          ServerGlyph::Undo};

// The picture pane keeps this much when the window is at its narrowest.
constexpr int kPaneMinWidth = 120;

std::string stdText(const QString& text) {
    return fromQt(text);
}

// The engine's positions count Windows-1251 characters: one per character
// of the screen text.
int selectionStart(const QLineEdit* e) {
    // With no selection the caret position is the start, and the length sent with it is zero
    // because selectedText is then empty.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

}  // namespace

TQEditForm::TQEditForm(Messages& messages, FileDialogs& files, QWidget* parent)
    : QDialog(parent), m_messages(messages), m_files(files), m_engine(messages, *this) {
    setObjectName(QStringLiteral("QEditForm"));
    setWindowTitle(toQt(editorCaption()));
    setMinimumSize(dpiScaled(EditorEngine::kMinWidth), dpiScaled(EditorEngine::kMinHeight));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_sound = new SoundPlayer(this);

    // Top to bottom: toolbar, text and picture splitter, media row, kind and answer boxes, then
    // the OK and Cancel row.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(dpiScaled(6), dpiScaled(4), dpiScaled(6), dpiScaled(6));
    buildToolBar(layout);
    buildMiddle(layout);
    buildMedia(layout);
    buildAnswers(layout);

    auto* buttons = new QHBoxLayout;
    m_okBtn = new QPushButton(toQt(buttonText(EditorButton::Ok)), this);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setDefault(true);
    m_cancelBtn = new QPushButton(toQt(buttonText(EditorButton::Cancel)), this);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Cancel never takes Enter; OK starts as the default, and syncMedia later hands the default
    // role to whatever the engine says.
    m_cancelBtn->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    layout->addLayout(buttons);
    connect(m_okBtn, &QPushButton::clicked, this, &TQEditForm::ok);
    // Cancel goes through reject and so through done, which resets the engine; m_result stays
    // empty, so edit returns nothing.
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Every control reports its focus, so the engine knows the field the
    // buttons act on and when a media field is left.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The window opens at the engine's minimum size, scaled for the screen.
    resize(dpiScaled(EditorEngine::kMinWidth), dpiScaled(EditorEngine::kMinHeight));
}

TQEditForm::~TQEditForm() = default;

// Without focus, a click leaves the keyboard focus, and with it the engine's focus, on the field
// the button is meant to act on.
QToolButton* TQEditForm::barButton(const char* name, EditorButton button) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(toQt(buttonText(button)));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(dpiScaled(28), dpiScaled(26));
    return b;
}

void TQEditForm::buildToolBar(QVBoxLayout* layout) {
    auto* bar = new QHBoxLayout;
    bar->setSpacing(dpiScaled(1));
    for (int i = 0; i < kButtonCount; ++i) {
        QToolButton* b = barButton(kEditButtonNames[i], kEditButtons[i]);
        // The face table holds empty strings for the four icon buttons.
        if (i < 4)
            b->setIcon(serverGlyph(kEditButtonGlyphs[i]));
        else
            b->setText(QString::fromUtf8(kEditButtonFaces[i]));
        QFont f = b->font();
        if (kEditButtons[i] == EditorButton::Bold) f.setBold(true);
        if (kEditButtons[i] == EditorButton::Italic) f.setItalic(true);
        if (kEditButtons[i] == EditorButton::Underline) f.setUnderline(true);
        b->setFont(f);
        m_editButtons[static_cast<std::size_t>(i)] = b;
        bar->addWidget(b);
        // A gap separates the four edit commands from the markup buttons.
        if (i == 3) bar->addSpacing(dpiScaled(10));
        const EditorButton which = kEditButtons[i];
        // A button with a markup tag goes through markup. Cut, Copy and Paste always act on the
        // question memo, while Undo acts on the focused line edit when the engine's focus maps to
        // one.
        connect(b, &QToolButton::clicked, this, [this, which] {
            if (const auto tag = buttonTag(which)) {
                markup(*tag);
                return;
            }
            switch (which) {
                case EditorButton::Cut:
                    m_qMemo->cut();
                    break;
                case EditorButton::Copy:
                    m_qMemo->copy();
                    break;
                case EditorButton::Paste:
                    m_qMemo->paste();
                    break;
                case EditorButton::Undo:
                    // For Control::None widgetFor returns null, the cast fails and the memo's undo
                    // runs; the media fields are line edits too, so they get their own undo.
                    if (auto* e = qobject_cast<QLineEdit*>(widgetFor(m_engine.focus())))
                        e->undo();
                    else
                        m_qMemo->undo();
                    break;
                default:
                    break;
            }
        });
    }
    bar->addSpacing(dpiScaled(10));
    m_plainTextBtn = barButton("PlainTextBtn", EditorButton::PlainText);
    m_plainTextBtn->setText(toQt(buttonText(EditorButton::PlainText)));
    m_plainTextBtn->setCheckable(true);
    m_rtfBtn = barButton("RTFBtn", EditorButton::Rtf);
    m_rtfBtn->setText(QStringLiteral("RTF"));
    m_rtfBtn->setCheckable(true);
    // As auto-exclusive checkable buttons under one parent, checking one unchecks the other.
    m_plainTextBtn->setAutoExclusive(true);
    m_rtfBtn->setAutoExclusive(true);
    m_plainTextBtn->setChecked(true);
    // Each button sets the mode outright rather than toggling it; syncPreview then switches the
    // pages, the answer rows and the buttons.
    connect(m_plainTextBtn, &QToolButton::clicked, this, [this] {
        m_engine.setPreview(false);
        syncPreview();
    });
    connect(m_rtfBtn, &QToolButton::clicked, this, [this] {
        m_engine.setPreview(true);
        syncPreview();
    });
    bar->addWidget(m_plainTextBtn);
    bar->addWidget(m_rtfBtn);
    bar->addStretch();
    layout->addLayout(bar);
}

void TQEditForm::buildMiddle(QVBoxLayout* layout) {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // The left side holds the memo and its rich preview as pages; the right side holds the picture
    // pane, either an image in a scroll area or an RTF view.
    m_textPages = new QStackedWidget(m_splitter);
    m_qMemo = new QPlainTextEdit(m_textPages);
    m_qMemo->setObjectName(QStringLiteral("QMemo"));
    m_qMemo->setFont(pixelFont(QStringLiteral("Courier New"), kMemoFontPx));
    // Tab moves to the next control instead of inserting a tab character.
    m_qMemo->setTabChangesFocus(true);
    m_qRichEdit = new RichTextView(m_textPages);
    m_qRichEdit->setObjectName(QStringLiteral("QRichEdit"));
    m_textPages->addWidget(m_qMemo);
    m_textPages->addWidget(m_qRichEdit);

    m_picturePages = new QStackedWidget(m_splitter);
    m_picturePages->setObjectName(QStringLiteral("PicturePanel"));
    m_imageBox = new QScrollArea(m_picturePages);
    m_image1 = new QLabel(m_imageBox);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image1->setContextMenuPolicy(Qt::CustomContextMenu);
    m_imageBox->setWidget(m_image1);
    // The label keeps the picture's own size, so a large picture scrolls instead of being
    // squeezed.
    m_imageBox->setWidgetResizable(false);
    m_richEdit = new RichTextView(m_picturePages);
    m_richEdit->setObjectName(QStringLiteral("RichEdit"));
    m_picturePages->addWidget(m_imageBox);
    m_picturePages->addWidget(m_richEdit);
    // The hard minimum is half of kPaneMinWidth, the same floor setPaneWidth clamps to.
    m_picturePages->setMinimumWidth(dpiScaled(kPaneMinWidth) / 2);
    // When the window resizes, the extra width goes to the text side.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter, 1);

    connect(m_image1, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        // An empty image gets no menu.
        if (m_image1->pixmap().isNull()) return;
        QMenu menu(this);
        menu.addAction(toQt(copyPictureItem()), this,
                       [this] { QApplication::clipboard()->setPixmap(m_image1->pixmap()); });
        menu.exec(m_image1->mapToGlobal(at));
    });
    connect(m_qMemo, &QPlainTextEdit::textChanged, this, &TQEditForm::memoChanged);
    // Both signals are connected, so a caret move with no selection also reaches the engine as a
    // zero-length selection.
    connect(m_qMemo, &QPlainTextEdit::selectionChanged, this, [this] { selectionMoved(m_qMemo); });
    connect(m_qMemo, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { selectionMoved(m_qMemo); });
}

void TQEditForm::buildMedia(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto* figLabel =
        new QLabel(toQt(pictureLabel()) + QLatin1Char('\n') + toQt(pictureKeyLabel()), this);
    figLabel->setObjectName(QStringLiteral("FigLabel"));
    m_figEdit = new QLineEdit(this);
    m_figEdit->setObjectName(QStringLiteral("FigEdit"));
    figLabel->setBuddy(m_figEdit);
    m_figFileBtn = barButton("FigFileBtn", EditorButton::FigFile);
    m_figFileBtn->setIcon(serverGlyph(ServerGlyph::Picture));
    m_magnifyBtn = barButton("MagnifyBtn", EditorButton::Magnify);
    m_magnifyBtn->setIcon(serverGlyph(ServerGlyph::Magnify));
    auto* soundLabelW = new QLabel(toQt(soundLabel()), this);
    soundLabelW->setObjectName(QStringLiteral("SoundLabel"));
    m_soundEdit = new QLineEdit(this);
    m_soundEdit->setObjectName(QStringLiteral("SoundEdit"));
    soundLabelW->setBuddy(m_soundEdit);
    m_soundFileBtn = barButton("SoundFileBtn", EditorButton::SoundFile);
    m_soundFileBtn->setIcon(serverGlyph(ServerGlyph::SoundFile));
    m_soundBtn = barButton("SoundBtn", EditorButton::Sound);
    m_soundBtn->setIcon(serverGlyph(ServerGlyph::Sound));
    row->addWidget(figLabel);
    row->addWidget(m_figEdit, 1);
    row->addWidget(m_figFileBtn);
    row->addWidget(m_magnifyBtn);
    row->addSpacing(dpiScaled(12));
    row->addWidget(soundLabelW);
    row->addWidget(m_soundEdit, 1);
    row->addWidget(m_soundFileBtn);
    row->addWidget(m_soundBtn);
    layout->addLayout(row);

    // textEdited fires only when the user types, not on setText, so syncMedia writing the engine's
    // value back does not loop into typePicture.
    connect(m_figEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_engine.typePicture(stdText(t));
        syncMedia();
    });
    connect(m_soundEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_engine.typeSound(stdText(t));
        syncMedia();
    });
    connect(m_figFileBtn, &QToolButton::clicked, this, &TQEditForm::choosePicture);
    connect(m_soundFileBtn, &QToolButton::clicked, this, &TQEditForm::chooseSound);
    // The engine may move its focus or change what is enabled, so followFocus puts the keyboard
    // focus where the engine wants it and refreshes the media row.
    connect(m_magnifyBtn, &QToolButton::clicked, this, [this] {
        m_engine.magnify();
        followFocus();
    });
    connect(m_soundBtn, &QToolButton::clicked, this, [this] {
        m_engine.playSound();
        followFocus();
    });
}

void TQEditForm::buildAnswers(QVBoxLayout* layout) {
    auto* bottom = new QHBoxLayout;
    m_qTypeRG = new QGroupBox(toQt(kindGroupCaption()), this);
    m_qTypeRG->setObjectName(QStringLiteral("QTypeRG"));
    auto* kinds = new QVBoxLayout(m_qTypeRG);
    auto* group = new QButtonGroup(this);
    // Six kinds: the button ids 0 to 5 are the values passed to kindChosen and compared with the
    // engine's kindChoice in sync.
    for (int k = 0; k < 6; ++k) {
        auto* rb = new QRadioButton(toQt(kindItem(k)), m_qTypeRG);
        rb->setObjectName(QStringLiteral("QTypeRB%1").arg(k));
        group->addButton(rb, k);
        kinds->addWidget(rb);
        m_kinds[static_cast<std::size_t>(k)] = rb;
    }
    connect(group, &QButtonGroup::idClicked, this, &TQEditForm::kindChosen);

    auto* answers = new QGroupBox(toQt(answersCaption()), this);
    answers->setObjectName(QStringLiteral("AnswersGB"));
    auto* grid = new QGridLayout(answers);
    m_answerGrid = grid;
    grid->setVerticalSpacing(dpiScaled(3));
    for (int i = 0; i < AnswerRows::kRows; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const QString n = QString::number(i + 1);
        m_cb[s] = new QCheckBox(answers);
        m_cb[s]->setObjectName(QStringLiteral("CB") + n);
        m_aEdit[s] = new QLineEdit(answers);
        m_aEdit[s]->setObjectName(QStringLiteral("AEdit") + n);
        m_bEdit[s] = new QLineEdit(answers);
        m_bEdit[s]->setObjectName(QStringLiteral("BEdit") + n);
        // The panel holds the rich preview of the left answer and shares grid cell (i, 1) with
        // AEdit; syncRows shows exactly one of them for a visible row.
        m_panelR[s] = new QWidget(answers);
        m_panelR[s]->setObjectName(QStringLiteral("PanelR") + n);
        auto* panelLayout = new QHBoxLayout(m_panelR[s]);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        m_crEdit[s] = new RichTextView(m_panelR[s]);
        m_crEdit[s]->setObjectName(QStringLiteral("CREdit") + n);
        m_crEdit[s]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_crEdit[s]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The preview is held to the line edit's height, so switching modes does not change the
        // row height.
        m_crEdit[s]->setFixedHeight(m_aEdit[s]->sizeHint().height());
        panelLayout->addWidget(m_crEdit[s]);
        m_panelR[s]->hide();
        grid->addWidget(m_cb[s], i, 0);
        grid->addWidget(m_aEdit[s], i, 1);
        grid->addWidget(m_panelR[s], i, 1);
        grid->addWidget(m_bEdit[s], i, 2);
        // clicked fires only for user clicks, so syncRows setting the tick does not report back.
        connect(m_cb[s], &QCheckBox::clicked, this, [this, i](bool on) { tickClicked(i, on); });
        connect(m_aEdit[s], &QLineEdit::textEdited, this,
                [this, i](const QString& t) { answerEdited(i, Side::Left, t); });
        connect(m_bEdit[s], &QLineEdit::textEdited, this,
                [this, i](const QString& t) { answerEdited(i, Side::Right, t); });
        // Both answer fields report caret and selection changes, as the memo does.
        for (QLineEdit* e : {m_aEdit[s], m_bEdit[s]}) {
            connect(e, &QLineEdit::selectionChanged, this, [this, e] { selectionMoved(e); });
            connect(e, &QLineEdit::cursorPositionChanged, this, [this, e] { selectionMoved(e); });
        }
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    bottom->addWidget(m_qTypeRG);
    bottom->addWidget(answers, 1);
    layout->addLayout(bottom);
}

// --- loading and showing

void TQEditForm::load(const TQuest& quest, const std::string& testDir) {
    // Cleared first, so a cancel after this load returns nothing.
    m_result.reset();
    // With m_syncing set, memoChanged ignores the clearing, and the old memo text never reaches
    // the engine before load.
    m_syncing = true;
    m_qMemo->clear();
    m_syncing = false;
    // The engine has the current width when it loads.
    m_engine.setWindowWidth(width());
    m_engine.load(quest, testDir);
    sync();
    // Undo starts from the question as loaded.
    m_qMemo->document()->clearUndoRedoStacks();
    for (QLineEdit* e : m_aEdit) e->setModified(false);
}

// Blocks in exec until the dialog closes, then returns the question stored by ok, or nothing when
// the dialog was cancelled or closed.
std::optional<TQuest> TQEditForm::edit(const TQuest& quest, const std::string& testDir) {
    load(quest, testDir);
    followFocus();
    exec();
    return m_result;
}

void TQEditForm::done(int result) {
    // Hidden by OK, cancel or the close box: back to plain mode.
    m_engine.hide();
    syncPreview();
    // A sound still playing stops together with the window.
    m_sound->stop();
    QDialog::done(result);
}

// Pushes the whole engine state into the controls: memo and kind here, then rows, media and
// preview in their own passes.
void TQEditForm::sync() {
    m_syncing = true;
    const QString memo = toQt(m_engine.memo());
    // The memo is replaced only when its text differs, so the caret and undo history stay put on
    // an unchanged sync.
    if (m_qMemo->toPlainText() != memo) m_qMemo->setPlainText(memo);
    const int choice = m_engine.kindChoice();
    for (int k = 0; k < 6; ++k) {
        // The blocker keeps these programmatic checks from emitting signals.
        const QSignalBlocker block(m_kinds[static_cast<std::size_t>(k)]);
        m_kinds[static_cast<std::size_t>(k)]->setChecked(k == choice);
    }
    if (choice < 0) {
        // A kind the editor does not know: no item is chosen.
        for (QRadioButton* rb : m_kinds) {
            rb->setAutoExclusive(false);
            rb->setChecked(false);
            rb->setAutoExclusive(true);
        }
    }
    m_syncing = false;
    syncRows();
    syncMedia();
    syncPreview();
}

void TQEditForm::syncRows() {
    m_syncing = true;
    const AnswerRows& rows = m_engine.rows();
    for (int i = 0; i < AnswerRows::kRows; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const AnswerRow& r = rows.row(i);
        const QString left = toQt(r.left);
        const QString right = toQt(r.right);
        // Only text that moved is put back, so the caret stays where it is.
        if (m_aEdit[s]->text() != left) m_aEdit[s]->setText(left);
        if (m_bEdit[s]->text() != right) m_bEdit[s]->setText(right);
        m_aEdit[s]->setEnabled(r.enabled);
        m_bEdit[s]->setEnabled(r.enabled);
        {
            const QSignalBlocker block(m_cb[s]);
            m_cb[s]->setChecked(r.ticked);
        }
        m_cb[s]->setEnabled(r.tickEnabled);
        m_cb[s]->setVisible(r.visible);
        // A left answer shows as rich preview only in preview mode and only for rows the engine
        // has a preview for; otherwise the line edit is shown.
        const bool preview = m_engine.preview() && m_engine.previewShowsRow(i);
        m_aEdit[s]->setVisible(r.visible && !preview);
        m_panelR[s]->setVisible(r.visible && preview);
        // The right field is shown only when the rows are pairs.
        m_bEdit[s]->setVisible(r.visible && rows.pairs());
    }
    // The right items share the width only for pairs.
    m_answerGrid->setColumnStretch(2, rows.pairs() ? 1 : 0);
    m_syncing = false;
}

void TQEditForm::syncMedia() {
    m_syncing = true;
    const QString picture = toQt(m_engine.picture());
    const QString sound = toQt(m_engine.sound());
    if (m_figEdit->text() != picture) m_figEdit->setText(picture);
    if (m_soundEdit->text() != sound) m_soundEdit->setText(sound);
    m_magnifyBtn->setEnabled(m_engine.magnifyEnabled());
    m_soundBtn->setEnabled(m_engine.soundEnabled());
    // Whether Enter presses OK is the engine's decision; Enter in the media fields is taken by
    // handleKey before the default button sees it.
    m_okBtn->setDefault(m_engine.okIsDefault());
    m_syncing = false;
}

void TQEditForm::syncButtons() {
    // The formatting buttons only where they can act: the question text or
    // an answer field has the focus.
    for (int i = 0; i < kButtonCount; ++i) {
        // The markup buttons follow markupEnabled and the four edit commands follow
        // editingEnabled.
        const bool formatting = buttonTag(kEditButtons[i]).has_value();
        m_editButtons[static_cast<std::size_t>(i)]->setEnabled(
            formatting ? m_engine.markupEnabled() : m_engine.editingEnabled());
    }
}

void TQEditForm::syncPreview() {
    const bool preview = m_engine.preview();
    {
        const QSignalBlocker a(m_plainTextBtn);
        const QSignalBlocker b(m_rtfBtn);
        m_plainTextBtn->setChecked(!preview);
        m_rtfBtn->setChecked(preview);
    }
    if (preview) {
        // The rich views are refilled each time preview is shown; rows without a preview keep
        // their line edit.
        m_qRichEdit->setRtf(m_engine.previewRtf(kPreviewBaseSize));
        for (int i = 0; i < AnswerRows::kRows; ++i)
            if (m_engine.previewShowsRow(i))
                m_crEdit[static_cast<std::size_t>(i)]->setRtf(
                    m_engine.previewAnswerRtf(i, kAnswerPreviewSize));
        m_textPages->setCurrentWidget(m_qRichEdit);
    } else {
        m_textPages->setCurrentWidget(m_qMemo);
    }
    syncButtons();
    // Which left field a row shows depends on the mode, so the rows are synced again.
    syncRows();
    // On leaving preview the keyboard focus goes back to the engine's field; this is skipped while
    // the window is hidden, as when done calls this method.
    if (!preview && isVisible()) followFocus();
}

QWidget* TQEditForm::widgetFor(Focus focus) const {
    // The row is clamped into the answer rows, so, for example, row -1 picks row 0; the memo and
    // media fields ignore the row.
    const auto row = static_cast<std::size_t>(std::clamp(focus.row, 0, AnswerRows::kRows - 1));
    switch (focus.control) {
        case Control::Memo:
            return m_qMemo;
        case Control::AEdit:
            return m_aEdit[row];
        case Control::BEdit:
            return m_bEdit[row];
        case Control::FigEdit:
            return m_figEdit;
        case Control::SoundEdit:
            return m_soundEdit;
        case Control::None:
            break;
    }
    return nullptr;
}

std::optional<Focus> TQEditForm::focusOf(const QObject* widget) const {
    // Events for the memo can arrive at its viewport, so the viewport counts as the memo too.
    if (widget == m_qMemo || widget == m_qMemo->viewport()) return Focus{Control::Memo, 0};
    if (widget == m_figEdit) return Focus{Control::FigEdit, 0};
    if (widget == m_soundEdit) return Focus{Control::SoundEdit, 0};
    for (int i = 0; i < AnswerRows::kRows; ++i) {
        if (widget == m_aEdit[static_cast<std::size_t>(i)]) return Focus{Control::AEdit, i};
        if (widget == m_bEdit[static_cast<std::size_t>(i)]) return Focus{Control::BEdit, i};
    }
    // Any other widget, such as a button, radio item or rich view, means no field for the engine.
    return std::nullopt;
}

void TQEditForm::followFocus() {
    // In preview the memo page is hidden, so the focus is left alone.
    if (m_engine.preview()) return;
    QWidget* w = widgetFor(m_engine.focus());
    // Falls back to the memo when the engine's field is hidden or disabled, for example a right
    // answer field when the rows are not pairs.
    if (!w || !w->isVisible() || !w->isEnabled()) w = m_qMemo;
    // A real move sends FocusIn through the event filter to focusMoved, which finds the engine
    // already on that field when the field is the engine's own and returns early.
    if (QApplication::focusWidget() != w) w->setFocus(Qt::OtherFocusReason);
    syncMedia();
}

void TQEditForm::setPaneWidth(int width) {
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2) return;
    const int all = sizes[0] + sizes[1];
    // The total width of both panes is kept. The pane gets at least half of kPaneMinWidth and at
    // most the total minus 200 scaled pixels, but never less than 1. Example at scale 1: a total
    // of 800 and a request of 700 give pane 600 and text 200.
    const int pane =
        std::clamp(width, dpiScaled(kPaneMinWidth) / 2, std::max(1, all - dpiScaled(200)));
    m_splitter->setSizes({all - pane, pane});
}

// --- EditorMedia

std::optional<std::string> TQEditForm::showPicture(const std::string& path, Pane pane,
                                                   int widthLimit) {
    // Returns a message for the engine to show when the picture cannot be used, or nullopt once
    // the pane shows it.
    const auto bytes = readFile(path, static_cast<std::size_t>(kMaxPictureFileBytes));
    // Only the part after the last '/' is used, and only in the messages; a path without '/' is
    // used whole.
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string unreadable = std::string("Не удалось прочитать файл '"_cp) + name + "'.";
    if (!bytes) return unreadable;
    // A rich-text picture is the file's bytes handed to the RTF view as they are, and the pane is
    // set to the full width limit.
    if (pane == Pane::RichText) {
        m_richEdit->setRtf(*bytes);
        m_picturePages->setCurrentWidget(m_richEdit);
        m_paneMode = PaneMode::Rtf;
        setPaneWidth(dpiScaled(widthLimit));
        return std::nullopt;
    }
    const auto picture = decodePicture(QByteArray::fromStdString(*bytes));
    if (!picture) return std::string("Неверный формат рисунка '"_cp) + name + "'.";
    m_image1->setPixmap(QPixmap::fromImage(picture->image));
    m_image1->adjustSize();
    m_picturePages->setCurrentWidget(m_imageBox);
    m_paneMode = PaneMode::Picture;
    // As wide as the picture (and its scroll bar when it is taller than the
    // pane), at most the limit.
    int width = picture->image.width() + 2 * m_imageBox->frameWidth();
    if (picture->image.height() > m_imageBox->viewport()->height())
        width += m_imageBox->verticalScrollBar()->sizeHint().width();
    setPaneWidth(std::min(width, dpiScaled(widthLimit)));
    return std::nullopt;
}

void TQEditForm::showDefaultPicture() {
    const QPixmap pm = editorDefaultPicture();
    m_image1->setPixmap(pm);
    m_image1->adjustSize();
    m_picturePages->setCurrentWidget(m_imageBox);
    m_paneMode = PaneMode::Default;
    // The width comes from the pixmap plus 4 pixels, not from a scaled limit.
    setPaneWidth(pm.width() + 4);
}

void TQEditForm::clearPicture() {
    m_image1->clear();
    // The emptied label shrinks to nothing, so the scroll area has no stale size to scroll.
    m_image1->resize(0, 0);
    m_richEdit->setPlain(QString());
    m_picturePages->setCurrentWidget(m_imageBox);
    m_paneMode = PaneMode::Empty;
    setPaneWidth(dpiScaled(kPaneMinWidth));
}

void TQEditForm::magnify(const std::string& path) {
    TMagnifyForm viewer(this);
    // The magnifier opens modally only when it could load the file; otherwise nothing is shown.
    if (!viewer.load(path)) return;
    viewer.exec();
}

void TQEditForm::playSound(const std::string& path) {
    // The path is recorded even when the read fails; in that case nothing plays.
    m_lastSound = path;
    const auto bytes = readFile(path, static_cast<std::size_t>(kMaxSoundBytes));
    if (bytes) m_sound->play(QByteArray::fromStdString(*bytes));
}

// --- forwarding

void TQEditForm::memoChanged() {
    // Changes made by sync, load or markup are ignored, since the engine already holds them.
    if (m_syncing) return;
    m_engine.setMemo(stdText(m_qMemo->toPlainText()));
}

void TQEditForm::answerEdited(int row, Side side, const QString& text) {
    if (m_syncing) return;
    m_engine.setAnswer(row, side, stdText(text));
    // All rows are pushed back, so any row state the engine derived from the edit shows at once.
    syncRows();
}

void TQEditForm::tickClicked(int row, bool ticked) {
    if (m_syncing) return;
    m_engine.setTick(row, ticked);
    syncRows();
}

void TQEditForm::kindChosen(int kind) {
    if (m_syncing) return;
    m_engine.chooseKind(kind);
    syncRows();
    // The new kind can hide or disable the focused field, so followFocus may move the keyboard
    // focus to the memo.
    followFocus();
}

void TQEditForm::focusMoved(QWidget* widget) {
    // In preview the text fields are not tracked.
    if (m_syncing || m_engine.preview()) return;
    const Focus before = m_engine.focus();
    // A widget that is no field makes the engine's focus None.
    const Focus now = focusOf(widget).value_or(Focus{Control::None, 0});
    if (now == before) return;
    m_engine.setFocus(now);
    // Leaving a media field may have checked it and sent the focus back.
    if (!(m_engine.focus() == now)) followFocus();
    syncMedia();
    syncButtons();
    // The new field's selection goes to the engine at once, so markup acts on it.
    selectionMoved(widget);
}

void TQEditForm::selectionMoved(QWidget* widget) {
    // Only the field the engine has the focus on may set the selection; signals from any other
    // control are dropped.
    if (m_syncing || !focusOf(widget) || !(focusOf(widget) == m_engine.focus())) return;
    if (widget == m_qMemo) {
        const QTextCursor c = m_qMemo->textCursor();
        // Positions are in characters. Example: "abc" selected from position 5 gives start 5 and
        // length 3.
        m_engine.setSelection(c.selectionStart(), c.selectionEnd() - c.selectionStart());
    } else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        m_engine.setSelection(selectionStart(e), static_cast<int>(e->selectedText().size()));
    }
}

void TQEditForm::markup(MarkupTag tag) {
    // The engine turns the tag into one edit: replace the range start to start plus removed with
    // the inserted text, then select selStart with length selLength.
    QWidget* target = widgetFor(m_engine.focus());
    const auto change = m_engine.applyMarkup(tag);
    // Nothing changes when the engine rejects the markup or its focus is no field.
    if (!change || !target) return;
    // With m_syncing set, memoChanged and selectionMoved ignore the edit's own signals, since the
    // engine produced it.
    m_syncing = true;
    // One edit, so that undo takes it back whole.
    if (target == m_qMemo) {
        QTextCursor c = m_qMemo->textCursor();
        c.setPosition(change->start);
        c.setPosition(change->start + change->removed, QTextCursor::KeepAnchor);
        c.insertText(toQt(change->inserted));
        c.setPosition(change->selStart);
        c.setPosition(change->selStart + change->selLength, QTextCursor::KeepAnchor);
        m_qMemo->setTextCursor(c);
    } else if (auto* e = qobject_cast<QLineEdit*>(target)) {
        e->setSelection(change->start, change->removed);
        e->insert(toQt(change->inserted));
        e->setSelection(change->selStart, change->selLength);
    }
    m_syncing = false;
    target->setFocus();
    // Rows are re-synced so that an answer field edited here and its preview follow the engine.
    syncRows();
}

// The file dialog opens in the test's folder; cancelling it leaves everything as it was.
void TQEditForm::choosePicture() {
    FileDialogRequest r;
    r.title = toQt(buttonText(EditorButton::FigFile));
    r.folder = m_engine.testDir();
    r.filter = toQt(pictureFilter());
    const auto file = m_files.openFile(this, r);
    if (!file) return;
    m_engine.choosePicture(*file);
    syncMedia();
    followFocus();
}

void TQEditForm::chooseSound() {
    FileDialogRequest r;
    r.title = toQt(buttonText(EditorButton::SoundFile));
    r.folder = m_engine.testDir();
    r.filter = toQt(soundFilter());
    const auto file = m_files.openFile(this, r);
    if (!file) return;
    m_engine.chooseSound(*file);
    syncMedia();
    followFocus();
}

void TQEditForm::ok() {
    // A media field typed into and not yet left is checked by OK itself.
    if (auto result = m_engine.ok()) {
        m_result = std::move(result);
        accept();
        return;
    }
    // On failure the rows are refreshed and the keyboard focus goes where the engine points.
    syncRows();
    followFocus();
}

// --- keys and focus

bool TQEditForm::handleKey(QWidget* widget, QKeyEvent* event) {
    // Only Ctrl, Shift and Alt are compared, so Enter on the keypad counts as plain Enter.
    const auto mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    // F2 toggles preview from any control.
    if (key == Qt::Key_F2 && mods == Qt::NoModifier) {
        m_engine.togglePreview();
        syncPreview();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter in a media field only checks that field.
        if (widget == m_figEdit) {
            m_engine.pictureEnter();
            followFocus();
            return true;
        }
        if (widget == m_soundEdit) {
            m_engine.soundEnter();
            followFocus();
            return true;
        }
        // Any other Enter goes on to the control or the default button.
        return false;
    }
    if (mods != Qt::ControlModifier) return false;
    // Ctrl+1 to Ctrl+6 choose kinds 0 to 5; for example Ctrl+3 chooses kind 2. In preview the key
    // is swallowed without effect.
    if (key >= Qt::Key_1 && key <= Qt::Key_6) {
        if (m_engine.preview()) return true;
        kindChosen(key - Qt::Key_1);
        // A full sync is needed because the radio buttons, unlike a click, have not shown the kind
        // chosen by key.
        sync();
        followFocus();
        return true;
    }
    // Ctrl+0 opens the picture file dialog.
    if (key == Qt::Key_0) {
        choosePicture();
        return true;
    }
    // Ctrl plus one of these letters applies its markup tag.
    static const std::pair<int, MarkupTag> kTags[] = {
        {Qt::Key_B, MarkupTag::Bold},        {Qt::Key_I, MarkupTag::Italic},
        {Qt::Key_U, MarkupTag::Underline},   {Qt::Key_K, MarkupTag::Subscript},
        {Qt::Key_L, MarkupTag::Superscript}, {Qt::Key_T, MarkupTag::Monospace},
        {Qt::Key_E, MarkupTag::Formula},
    };
    for (const auto& [k, tag] : kTags) {
        if (key != k) continue;
        markup(tag);
        return true;
    }
    return false;
}

bool TQEditForm::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets in this window are handled; anything else goes to the default filter.
    if (!widget || widget->window() != this) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            focusMoved(widget);
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The editor's keys win over the text controls' own bindings.
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting ShortcutOverride for exactly Ctrl plus a markup letter keeps the text
                // controls from handling the key themselves, so the KeyPress that follows reaches
                // handleKey.
                if (key->modifiers() == Qt::ControlModifier &&
                    (key->key() == Qt::Key_U || key->key() == Qt::Key_K ||
                     key->key() == Qt::Key_E || key->key() == Qt::Key_B ||
                     key->key() == Qt::Key_I || key->key() == Qt::Key_T ||
                     key->key() == Qt::Key_L)) {
                    event->accept();
                    return true;
                }
                break;
            }
            // A key handleKey takes is consumed here; the rest reach the control.
            if (handleKey(widget, key)) return true;
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TQEditForm::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the dialog itself come with the dialog as the widget, so Enter there is
    // never treated as a media field's Enter.
    if (handleKey(this, event)) return;
    QDialog::keyPressEvent(event);
}

void TQEditForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The engine gets the new width after every resize.
    m_engine.setWindowWidth(width());
}

}  // namespace quizora::srv
