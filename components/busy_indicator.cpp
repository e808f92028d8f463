/*
 * Spins a ring of eight dots: after start() the timer advances m_step every 100 ms and asks for a
 * repaint, and paintEvent redraws every dot with an opacity set by how far it lags the current
 * step.
 */
#include "busy_indicator.h"

#include <QPainter>
#include <cmath>

namespace quizora {

namespace {
constexpr int kDots = 8;
constexpr int kStepMs = 100;
}  // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kDots;
        update();
    });
}

void BusyIndicator::start() {
    m_timer.start();
}

void BusyIndicator::stop() {
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double radius = side * 0.36;
    const double dot = side * 0.09;
    p.translate(width() / 2.0, height() / 2.0);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kDots; ++i) {
        // The dot of the current step is darkest; the ones behind it fade.
        const int age = (m_step - i + kDots) % kDots;
        QColor c(0, 70, 160);
        c.setAlphaF(1.0 - 0.11 * age);
        p.setBrush(c);
        const double a = 2 * M_PI * i / kDots;
        p.drawEllipse(QPointF(radius * std::cos(a), radius * std::sin(a)), dot, dot);
    }
}

}  // namespace quizora
