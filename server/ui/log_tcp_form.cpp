/*
 * A log window that takes lines from any thread. line() converts the text and queues addLine onto
 * the widget's thread, and addLine drops lines while the window is hidden or paused. The Stop
 * button switches the pause, and the memo keeps at most kMaxLines lines. Copy takes only the
 * selection. The Ctrl+Alt+Shift+P shortcut only emits toggleRequested; this window does nothing
 * else with it.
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

namespace quizora::srv {

TLogTCPForm::TLogTCPForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("LogTCPForm"));
    setWindowTitle(QStringLiteral("Протокол обмена по TCP"));
    resize(dpiScaled(560), dpiScaled(380));

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    // Lines are blocks here, so once 5000 are held, each new line pushes out the oldest.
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
        // Only the selected text is copied; with nothing selected the clipboard gets an empty
        // string.
        QString text = m_memo->textCursor().selectedText();
        // The selection marks its line ends with the paragraph separator.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QApplication::clipboard()->setText(text);
    });
    // Clear empties the text but leaves the pause as it is.
    connect(clearBtn, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    auto* toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P), this);
    connect(toggle, &QShortcut::activated, this, &TLogTCPForm::toggleRequested);
}

void TLogTCPForm::line(const std::string& text) {
    // Converted on the caller's thread; the widget is touched on its own.
    const QString shown = toQt(text);
    // With a queued connection the lambda runs later in this object's thread's event loop; the
    // text is captured by value, so the caller's string may go at once.
    QMetaObject::invokeMethod(
        this, [this, shown] { addLine(shown); }, Qt::QueuedConnection);
}

void TLogTCPForm::addLine(const QString& text) {
    // Visibility and pause are checked when the queued call runs, not when line() was called, so
    // lines queued before a pause are dropped too.
    if (!isVisible() || m_paused) return;
    m_memo->appendPlainText(text);
}

QString TLogTCPForm::text() const {
    return m_memo->toPlainText();
}

void TLogTCPForm::togglePause() {
    m_paused = !m_paused;
    // The button names what the next click does: "Дальше" while paused, "Стоп" while running.
    m_stopBtn->setText(m_paused ? QStringLiteral("Дальше") : QStringLiteral("Стоп"));
}

}  // namespace quizora::srv
