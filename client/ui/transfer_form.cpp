#include "transfer_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "busy_indicator.h"
#include "dpi_scale.h"

namespace quizora::cln {

TTransferForm::TTransferForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TransferForm"));
    setWindowTitle(QStringLiteral("Quizora"));
    m_busy = new BusyIndicator(this);
    m_busy->setObjectName(QStringLiteral("Animate1"));
    m_busy->setFixedSize(dpiScaled(36), dpiScaled(36));
    auto* label = new QLabel(
        QStringLiteral("Идет передача данных на сервер.\nПодождите пожалуйста..."), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(dpiScaled(16), dpiScaled(12), dpiScaled(16), dpiScaled(12));
    layout->setSpacing(dpiScaled(12));
    layout->addWidget(m_busy);
    layout->addWidget(label);
    setFixedSize(sizeHint());
}

void TTransferForm::showNotice(QWidget* over) {
    if (m_shown) return;
    m_shown = true;
    if (over && over->isVisible()) {
        const QRect r = over->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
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
    QApplication::restoreOverrideCursor();
}

}  // namespace quizora::cln
