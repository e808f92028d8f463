/*
 * Stands in for the station's windows by recording instead of showing. Each call whose order
 * matters appends its name to calls; refreshes and transfer notices are only counted; picture and
 * sound calls go to media. The models passed in are kept for inspection. The registration and
 * test-run pointers point at the caller's objects and are not owned.
 */
#pragma once
// The station's windows as a test sees them: every call the program flow
// makes, in order, with what it showed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flow/station_windows.h"
#include "registration/registration.h"
#include "testing/test_run.h"

namespace quizora::testing {

class RecordingWindows : public cln::StationWindows {
public:
    void showRegistration(cln::Registration& r) override {
        registration = &r;
        call("showRegistration");
    }
    // Counted only, so the expected call order does not depend on how often the flow refreshes.
    void refreshRegistration() override { ++registrationRefreshes; }
    void closeRegistration() override {
        registration = nullptr;
        call("closeRegistration");
    }
    void createTestWindow(const cln::TestWindowModes& m) override {
        modes.push_back(m);
        call("createTestWindow");
    }
    void showTest(cln::TestRun& run) override {
        // Stays set after hideTest, which does not clear it.
        test = &run;
        call("showTest");
    }
    void refreshTest() override { ++testRefreshes; }
    void hideTest() override { call("hideTest"); }
    void showEndWindow(const cln::EndWindowModel& model) override {
        endWindows.push_back(model);
        call("showEndWindow");
    }
    void showTransferNotice() override { ++noticesShown; }
    void hideTransferNotice() override { ++noticesHidden; }
    void showLogWindow(bool shown) override { call(shown ? "showLog" : "hideLog"); }
    void bringForward() override { call("bringForward"); }
    void programEnds() override { call("programEnds"); }

    void showPicture(const cln::Illustration& picture) override {
        media.push_back("picture " + name(picture));
    }
    void showDefaultPicture() override { media.push_back("default picture"); }
    void playSound(const std::string& bytes) override { media.push_back("sound " + bytes); }
    void hideSound() override { media.push_back("no sound"); }

    std::vector<std::string> calls;
    std::vector<std::string> media;
    std::vector<cln::TestWindowModes> modes;
    std::vector<cln::EndWindowModel> endWindows;
    cln::Registration* registration = nullptr;
    cln::TestRun* test = nullptr;
    int registrationRefreshes = 0;
    int testRefreshes = 0;
    int noticesShown = 0;
    int noticesHidden = 0;

private:
    void call(std::string what) { calls.push_back(std::move(what)); }
    // The extension followed by the bytes, or by the word rtf when the picture has RTF lines;
    // extension bmp with bytes abc gives "bmp abc".
    static std::string name(const cln::Illustration& p) {
        return p.extension + (p.rtfLines.empty() ? " " + p.bytes : " rtf");
    }
};

}  // namespace quizora::testing
