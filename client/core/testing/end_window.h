#pragma once
// The window that ends a test on the station: why the test ended, and,
// as the run allows, the right answers with the score, the mark, both or
// neither. The window only draws this model.

#include <cstdint>
#include <string>
#include <string_view>

namespace quizora::cln {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct EndWindowInput {
    std::string message;
    bool timeUp = false;
    int mark = 0;
    int score = 0;
    std::int64_t rightCount = 0;
    int questionCount = 0;
    bool showMark = false;
    bool showResult = false;
    int highestMark = 0;
};

struct EndWindowModel {
    std::string caption;
    std::string message;
    bool normalIcon = true;   // Image1
    bool timeUpIcon = false;  // Image2, in Image1's place
    bool resultPanel = false;
    bool markVisible = false;
    std::string resultText;
    std::string markText;
    int markLeft = 0;
    int resultTop = 0;
    // Set every time, so a mark below 60 % is black again after a red one.
    Rgb markColour;
    int height = 0;  // client height in pixels
};

// The messages of the two ways a test reaches this window.
std::string_view allAnsweredMessage();
std::string_view timeUpMessage();

EndWindowModel endWindowModel(const EndWindowInput& input);

// Red from 90 % of the highest mark, green from 75 %, blue from 60 %,
// black below.
Rgb markColour(int mark, int highestMark);

// Shows the model modally; returns when the pupil presses "ОК".
class EndWindow {
public:
    virtual ~EndWindow() = default;
    virtual void show(const EndWindowModel& model) = 0;
};

}  // namespace quizora::cln
