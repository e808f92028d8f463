/*
 * Shows the exchange log in a window: line() may be called from any thread, cleans and converts
 * the text, and queues addLine() onto the window's thread, which appends only while the window is
 * visible and not paused. The Stop button flips m_paused; lines that arrive meanwhile are dropped,
 * not kept for later. For a stay-on-top window m_onTop raises it each second between show and
 * hide.
 */
#include "log_tcp_form.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "dpi_scale.h"
#include "qt_text.h"

namespace quizora {

namespace {
constexpr int kOnTopPeriodMs = 1000;
}

TLogTCPForm::TLogTCPForm(bool stayOnTop, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("LogTCPForm"));
    setWindowTitle(QStringLiteral("Протокол обмена по TCP"));
    setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    // The stay-on-top window is a little smaller, 520×360 designed pixels against 560×380, both
    // grown by dpiScaled.
    resize(dpiScaled(stayOnTop ? 520 : 560), dpiScaled(stayOnTop ? 360 : 380));

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setMaximumBlockCount(kMaxLines);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_stopBtn = new QPushButton(QStringLiteral("Стоп"), this);
    m_stopBtn->setObjectName(QStringLiteral("StopBtn"));
    auto* copyBtn = new QPushButton(QStringLiteral("Копировать"), this);
    copyBtn->setObjectName(QStringLiteral("CopyBtn"));
    auto* clearBtn = new QPushButton(QStringLiteral("Очистить"), this);
    clearBtn->setObjectName(QStringLiteral("ClearBtn"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_stopBtn);
    buttons->addWidget(copyBtn);
    buttons->addWidget(clearBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    layout->addLayout(buttons);

    connect(m_stopBtn, &QPushButton::clicked, this, &TLogTCPForm::togglePause);
    connect(copyBtn, &QPushButton::clicked, this, [this] {
        const QString selected = m_memo->textCursor().selectedText();
        // The selection marks its line ends with the paragraph separator.
        QString text = selected;
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QApplication::clipboard()->setText(text);
    });
    connect(clearBtn, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    auto* toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P), this);
    // The shortcut only emits toggleRequested; showing or hiding the window is left to whoever
    // listens.
    connect(toggle, &QShortcut::activated, this, &TLogTCPForm::toggleRequested);

    // Without stay-on-top the timer is never given an interval or a slot, and showEvent does not
    // start it.
    if (!stayOnTop) return;
    m_onTop.setInterval(kOnTopPeriodMs);
    connect(&m_onTop, &QTimer::timeout, this, [this] {
        if (isVisible()) raise();
    });
}

void TLogTCPForm::line(const std::string& text) {
    // The text is converted here, on the caller's thread; the widget is
    // touched on its own.
    QString shown = toQt(text);
    // Session codes are bytes 1..255; control bytes would draw as boxes.
    for (QChar& c : shown)
        if (c.unicode() < 0x20) c = QChar(0x00B7);
    // The queued call runs on the thread this object lives in; captured by value, shown outlives
    // the caller's text.
    QMetaObject::invokeMethod(
        this, [this, shown] { addLine(shown); }, Qt::QueuedConnection);
}

void TLogTCPForm::addLine(const QString& text) {
    if (!isVisible() || m_paused) return;
    m_memo->appendPlainText(text);
}

QString TLogTCPForm::text() const {
    return m_memo->toPlainText();
}

void TLogTCPForm::togglePause() {
    m_paused = !m_paused;
    m_stopBtn->setText(m_paused ? QStringLiteral("Дальше") : QStringLiteral("Стоп"));
}

void TLogTCPForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer runs only while the window is shown; hideEvent stops it.
    if (windowFlags() & Qt::WindowStaysOnTopHint) m_onTop.start();
}

void TLogTCPForm::hideEvent(QHideEvent* event) {
    m_onTop.stop();
    QWidget::hideEvent(event);
}

}  // namespace quizora
