#pragma once
// What the station's program flow asks of its windows. The Qt windows
// implement it; tests and the simulator record or ignore the calls. Every
// call comes on the window thread and returns at once, except
// showEndWindow (modal) and bringForward (from another thread). A window
// reads what it shows from the engine a call names and hands every click
// and key to StationFlow.

#include <string>

#include "testing/end_window.h"
#include "testing/media_loader.h"

namespace quizora::cln {

class Registration;
class TestRun;

// The test window's look, fixed when it is made for the first test of a
// program run; later tests reuse the window as it is.
struct TestWindowModes {
    bool fullScreen = false;  // maximised and borderless
    bool stayOnTop = true;    // otherwise a normal window
};

// The picture and sound calls of MediaView go to the test window.
class StationWindows : public MediaView {
public:
    // A fresh registration window (TStartForm) over `registration`: caption,
    // labels, status, test list and controls come from it, full screen from
    // its settings().
    virtual void showRegistration(Registration& registration) = 0;
    // Something it shows has changed.
    virtual void refreshRegistration() = 0;
    virtual void closeRegistration() = 0;

    // The test window (TMainForm) is made, once per program run.
    virtual void createTestWindow(const TestWindowModes& modes) = 0;
    // The test window shows `run`, a test that starts now.
    virtual void showTest(TestRun& run) = 0;
    // The question, the clock, the counters or the buttons changed.
    virtual void refreshTest() = 0;
    virtual void hideTest() = 0;

    // The end window (TInfoForm), modal: returns when the pupil presses "ОК".
    virtual void showEndWindow(const EndWindowModel& model) = 0;
    // "Идет передача данных на сервер. Подождите пожалуйста..." with the
    // wait cursor, while records are written.
    virtual void showTransferNotice() = 0;
    virtual void hideTransferNotice() = 0;

    // The TCP exchange-log window.
    virtual void showLogWindow(bool shown) = 0;
    // A second copy was started: this one comes to the front. Called on
    // another thread; the window posts the work to its own.
    virtual void bringForward() = 0;
    // The program ends: every window closes.
    virtual void programEnds() = 0;
};

}  // namespace quizora::cln
