/*
 * Builds the transfer notice as a raised, framed panel with a blue title bar, the turning
 * indicator and the wait text. It is sized once to its layout and stays hidden until showNotice.
 * showNotice and hideNotice work as a pair, and m_shown stops repeated calls from acting twice.
 */
#include "transfer_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "busy_indicator.h"
#include "dpi_scale.h"

namespace quizora::cln {

TTransferForm::TTransferForm(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TransferForm"));
    setWindowTitle(QStringLiteral("Quizora"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);

    auto* title = new QLabel(QStringLiteral("Quizora"), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    title->setAutoFillBackground(true);
    QPalette bar = title->palette();
    bar.setColor(QPalette::Window, QColor(0, 70, 160));
    bar.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(bar);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setContentsMargins(dpiScaled(6), dpiScaled(2), dpiScaled(6), dpiScaled(2));

    m_busy = new BusyIndicator(this);
    m_busy->setObjectName(QStringLiteral("Animate1"));
    m_busy->setFixedSize(dpiScaled(36), dpiScaled(36));
    auto* label = new QLabel(
        QStringLiteral("Идет передача данных на сервер.\nПодождите пожалуйста..."), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(dpiScaled(16), dpiScaled(10), dpiScaled(16), dpiScaled(12));
    row->setSpacing(dpiScaled(12));
    row->addWidget(m_busy);
    row->addWidget(label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addLayout(row);
    // Fixed at the layout's size hint, so the panel never stretches along with the test window.
    setFixedSize(sizeHint());
    hide();
}

void TTransferForm::showNotice() {
    if (m_shown) return;
    m_shown = true;
    if (QWidget* over = parentWidget())
        move((over->width() - width()) / 2, (over->height() - height()) / 2);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy->start();
    show();
    raise();
}

void TTransferForm::hideNotice() {
    if (!m_shown) return;
    m_shown = false;
    m_busy->stop();
    hide();
    // Override cursors stack, so each set must be matched by exactly one restore. The m_shown
    // checks keep the two paired.
    QApplication::restoreOverrideCursor();
}

}  // namespace quizora::cln
