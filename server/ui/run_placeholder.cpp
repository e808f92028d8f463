/*
 * Shows a network run in a plain dialog: the list holds the registered stations before the test
 * starts and the results report after it. A repeating timer polls the run every kPollMs and
 * redraws the list. The start button gives the run a callback that builds the question pool, and
 * closing asks the run first.
 */
#include "run_placeholder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/console.h"
#include "dpi_scale.h"
#include "qt_text.h"

namespace quizora::srv {

RunPlaceholder::RunPlaceholder(RunSession& run, Console& console, QWidget* parent)
    : QDialog(parent), m_run(run), m_console(console) {
    setObjectName(QStringLiteral("RunForm"));
    setWindowTitle(toQt(run.caption()));
    resize(dpiScaled(640), dpiScaled(480));
    auto* title = new QLabel(toQt(run.resultsTabCaption()), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    title->setTextFormat(Qt::PlainText);
    m_wsListLB = new QListWidget(this);
    m_wsListLB->setObjectName(QStringLiteral("WSListLB"));
    m_startBtn = new QPushButton(QStringLiteral("Начать тест"), this);
    m_startBtn->setObjectName(QStringLiteral("StartBtn"));
    m_startBtn->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startBtn);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_wsListLB, 1);
    layout->addLayout(buttons);

    connect(m_startBtn, &QPushButton::clicked, this, [this] {
        // The console builds the pool only when the run calls this back; the refresh that follows
        // disables the start button once the run reports it has started.
        m_run.startTest([this] { return m_console.buildQuestionPool(false); });
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &RunPlaceholder::reject);
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &RunPlaceholder::poll);
    // Polling begins as soon as the dialog is built, before it is shown; the refresh below fills
    // the list at once rather than after the first interval.
    m_timer.start();
    refresh();
}

void RunPlaceholder::poll() {
    // The handler does not overlap itself.
    m_timer.stop();
    m_run.poll();
    refresh();
    // Restarting only while the dialog is visible means a hidden dialog stops polling after its
    // next timeout.
    if (isVisible()) m_timer.start();
}

void RunPlaceholder::refresh() {
    m_startBtn->setEnabled(!m_run.started());
    QStringList lines;
    if (m_run.started()) {
        for (const std::string& line : m_run.resultsReport()) lines << toQt(line);
    } else {
        for (const std::string& entry : m_run.registrations()) lines << toQt(entry);
    }
    // The list is rebuilt from scratch on each refresh, so a selection made in it is lost every
    // poll.
    m_wsListLB->clear();
    m_wsListLB->addItems(lines);
}

void RunPlaceholder::reject() {
    // If the run declines to close, the dialog stays open and the timer keeps polling.
    if (!m_run.close()) return;
    m_timer.stop();
    QDialog::reject();
}

}  // namespace quizora::srv
