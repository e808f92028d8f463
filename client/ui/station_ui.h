#pragma once
// The station's Qt windows behind the flow's window interface: the
// registration window, the test window with its picture, transfer and end
// windows, and the TCP log window. A timer drives the flow's tick (the test
// list, the clock, the loader's results); a result of the loader wakes it
// at once.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "flow/station_windows.h"
#include "messages.h"

namespace quizora {
class TLogTCPForm;
}

namespace quizora::cln {

class StationFlow;
class TInfoForm;
class TMainForm;
class TStartForm;
class TTransferForm;

class StationUi : public QObject, public StationWindows {
    Q_OBJECT
public:
    // `quitApplication`: the end of the program also ends Qt's event loop
    // (the program); tests keep their application running.
    // `messages` shows what a handler fails with unexpectedly.
    explicit StationUi(Messages& messages, bool quitApplication = true);
    ~StationUi() override;

    // The flow these windows report to; starts the tick timer.
    void attach(StationFlow& flow);

    TLogTCPForm& logForm() { return *m_log; }
    TStartForm* startForm() const;
    TMainForm* mainForm() const;
    TTransferForm* transferForm() const;
    TInfoForm* infoForm() const;
    bool programEnded() const { return m_ended; }
    // The flow's tick now (a loader's result waits).
    void wake();

    // StationWindows.
    void showRegistration(Registration& registration) override;
    void refreshRegistration() override;
    void closeRegistration() override;
    void createTestWindow(const TestWindowModes& modes) override;
    void showTest(TestRun& run) override;
    void refreshTest() override;
    void hideTest() override;
    void showEndWindow(const EndWindowModel& model) override;
    void showTransferNotice() override;
    void hideTransferNotice() override;
    void showLogWindow(bool shown) override;
    void bringForward() override;
    void programEnds() override;

    // MediaView.
    void showPicture(const Illustration& picture) override;
    void showDefaultPicture() override;
    void playSound(const std::string& bytes) override;
    void hideSound() override;
    // From a loader thread: the flow delivers the result now.
    void resultWaiting() override { wake(); }

signals:
    void registrationShown(TStartForm* form);
    void endWindowShown(TInfoForm* form);
    void broughtForward();
    void ended();

private:
    void tick();
    QWidget* frontWindow() const;

    bool m_quitApplication;
    StationFlow* m_flow = nullptr;
    QTimer m_timer;
    bool m_ended = false;
    std::unique_ptr<TLogTCPForm> m_log;
    QPointer<TStartForm> m_start;
    QPointer<TMainForm> m_main;
    QPointer<TTransferForm> m_transfer;
    QPointer<TInfoForm> m_info;
};

}  // namespace quizora::cln
