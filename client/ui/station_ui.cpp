/*
 * Implements the flow's window interface with Qt widgets and a timer. attach stores the flow and
 * starts the timer, whose ticks call the flow until programEnds. wake and bringForward queue their
 * work onto this object's thread. showRegistration replaces the registration window on each call,
 * while createTestWindow makes the test window with its transfer and end windows only once, and
 * they are reused. The other calls skip any window not yet made.
 */
#include "station_ui.h"

#include <QApplication>

#include "flow/station_flow.h"
#include "guarded.h"
#include "info_form.h"
#include "log_tcp_form.h"
#include "main_form.h"
#include "start_form.h"
#include "stay_on_top.h"
#include "transfer_form.h"

namespace quizora::cln {

StationUi::StationUi(Messages& messages, bool quitApplication)
    : m_quitApplication(quitApplication), m_log(std::make_unique<TLogTCPForm>(true)) {
    setGuardMessages(&messages);
    // QTimer takes milliseconds, so the period's count is handed over as milliseconds.
    m_timer.setInterval(static_cast<int>(kFlowTickPeriod.count()));
    connect(&m_timer, &QTimer::timeout, this, &StationUi::tick);
}

StationUi::~StationUi() {
    // The timer stops first so that no tick reaches the flow while windows are deleted. Each
    // window is held by a QPointer, which turns null once its window is gone. The transfer window
    // is a child of the test window, so it is already gone when its delete is reached.
    m_timer.stop();
    setGuardMessages(nullptr);
    delete m_start.data();
    delete m_main.data();
    delete m_transfer.data();
    delete m_info.data();
}

TStartForm* StationUi::startForm() const {
    return m_start;
}
TMainForm* StationUi::mainForm() const {
    return m_main;
}
TTransferForm* StationUi::transferForm() const {
    return m_transfer;
}
TInfoForm* StationUi::infoForm() const {
    return m_info;
}

void StationUi::attach(StationFlow& flow) {
    m_flow = &flow;
    connect(m_log.get(), &TLogTCPForm::toggleRequested, this, [this] {
        if (m_flow) guarded("FormKeyDown", [&] { m_flow->toggleLogWindow(); });
    });
    m_timer.start();
}

void StationUi::tick() {
    if (m_flow && !m_ended) guarded("Timer1Timer", [&] { m_flow->tick(); });
}

void StationUi::wake() {
    // Queued, so tick runs later from the event loop on this object's thread, even when wake is
    // called from a loader thread.
    QMetaObject::invokeMethod(this, &StationUi::tick, Qt::QueuedConnection);
}

void StationUi::showRegistration(Registration& registration) {
    if (m_start) {
        // The old window is closed without asking the pupil. It is deleted from the event loop
        // rather than at once, so any of its events still in progress can finish first.
        m_start->closeByProgram();
        m_start->deleteLater();
    }
    m_start = new TStartForm(*m_flow, registration);
    m_start->show();
    m_start->raise();
    m_start->activateWindow();
    emit registrationShown(m_start);
}

void StationUi::refreshRegistration() {
    if (m_start) m_start->refresh();
}

void StationUi::closeRegistration() {
    if (!m_start) return;
    m_start->closeByProgram();
    m_start->deleteLater();
    m_start = nullptr;
}

void StationUi::createTestWindow(const TestWindowModes& modes) {
    if (m_main) return;
    m_main = new TMainForm(*m_flow, modes.fullScreen, modes.stayOnTop);
    m_transfer = new TTransferForm(m_main);
    m_info = new TInfoForm(m_main);
}

void StationUi::showTest(TestRun& run) {
    if (!m_main) return;
    m_main->showTest(run);
    // A frameless test window is shown maximized, a framed one at its own size.
    if (m_main->windowFlags().testFlag(Qt::FramelessWindowHint))
        m_main->showMaximized();
    else
        m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

void StationUi::refreshTest() {
    if (m_main) m_main->refresh();
}

void StationUi::hideTest() {
    if (!m_main) return;
    m_main->detach();
    m_main->hide();
}

void StationUi::showEndWindow(const EndWindowModel& model) {
    if (!m_info) return;
    m_info->setModel(model);
    StayOnTopGuard guard;
    // Emitted before exec, because exec blocks in a modal loop until the end window closes, and
    // listeners need the form while it can still be reached. The guard stays held for the whole
    // exec.
    emit endWindowShown(m_info);
    m_info->exec();
}

void StationUi::showTransferNotice() {
    if (m_transfer) m_transfer->showNotice();
    // The buttons stand still while the answer travels.
    if (m_main) m_main->refresh();
}

void StationUi::hideTransferNotice() {
    if (m_transfer) m_transfer->hideNotice();
}

void StationUi::showLogWindow(bool shown) {
    if (shown) {
        // The registration window steps down so both can be seen.
        if (m_start) m_start->refresh();
        m_log->show();
        m_log->raise();
    } else {
        m_log->hide();
    }
}

QWidget* StationUi::frontWindow() const {
    // When both windows are visible, the test window wins over the registration window.
    if (m_main && m_main->isVisible()) return m_main;
    if (m_start && m_start->isVisible()) return m_start;
    return nullptr;
}

void StationUi::bringForward() {
    // From the single-copy listener's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* w = frontWindow();
            if (!w) return;
            if (w->isMinimized()) w->showNormal();
            w->raise();
            w->activateWindow();
            emit broughtForward();
        },
        Qt::QueuedConnection);
}

void StationUi::programEnds() {
    // A second call does nothing, so ended is never emitted twice and the program never quits
    // twice. Hiding the transfer notice also restores the wait cursor that the notice set.
    if (m_ended) return;
    m_ended = true;
    m_timer.stop();
    if (m_transfer) m_transfer->hideNotice();
    if (m_start) {
        m_start->closeByProgram();
        m_start->deleteLater();
        m_start = nullptr;
    }
    if (m_main) m_main->closeByProgram();
    m_log->hide();
    emit ended();
    if (m_quitApplication) QCoreApplication::quit();
}

void StationUi::showPicture(const Illustration& picture) {
    if (m_main) m_main->showPicture(picture);
}

void StationUi::showDefaultPicture() {
    if (m_main) m_main->showDefaultPicture();
}

void StationUi::playSound(const std::string& bytes) {
    if (m_main) m_main->playSound(bytes);
}

void StationUi::hideSound() {
    if (m_main) m_main->hideSound();
}

}  // namespace quizora::cln
