#pragma once
// What registration hands to the test: the run's values, the decoded
// restrictions, the marks table and the prepared question queue.

#include <string>
#include <vector>

#include "marks_scale.h"

namespace quizora::cln {

// The restriction word's parts.
struct Restriction {
    int laterAllowance = 255;  // uses of "Отвечу потом"; 255 without limit
    bool strict = false;
    bool showResult = false;
    bool showMark = false;
    bool showCurrent = false;
    int stayOnTop = 2;   // 0 off, 1 on, 2 the station's own setting
    int fullScreen = 2;  // likewise

    static Restriction decode(int word) {
        Restriction r;
        r.laterAllowance = word & 0xFF;
        r.strict = (word >> 8) & 1;
        r.showResult = (word >> 9) & 1;
        r.showMark = (word >> 10) & 1;
        r.showCurrent = (word >> 11) & 1;
        r.stayOnTop = (word >> 12) & 3;
        r.fullScreen = (word >> 14) & 3;
        return r;
    }
};

struct TestSetup {
    int session = 0;
    std::string code;  // session code: heads every file the station writes
    std::string key;   // session key
    std::string title;
    int minutes = 10;
    std::string surname;
    int restrictionWord = 255;
    Restriction restriction;
    MarksLineTable marks;  // from the package's marks line
    // Unmasked question lines in the order they are asked; the question
    // count is their number.
    std::vector<std::string> questions;
};

}  // namespace quizora::cln
