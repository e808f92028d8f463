#include "qt_pacer.h"

#include <QCoreApplication>
#include <QThread>

namespace quizora {

namespace {
// A slice of the wait may run events for at most this long.
constexpr int kIdleSliceMs = 10;
}  // namespace

void processWindowEvents() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, kIdleSliceMs);
}

QtPacer::QtPacer() : RealPacer(processWindowEvents) {}

}  // namespace quizora
