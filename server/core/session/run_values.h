#pragma once
// The values of one network run, kept while its session window is open and
// read by result collection, analysis, crash recovery and the reports.

#include <string>
#include <vector>

#include "marks_scale.h"

namespace quizora::srv {

// One test of the run: its title and how many question lines it gave.
struct RunSection {
    std::string title;
    int lines = 0;
};

struct RunValues {
    int session = 0;         // N, the ending of every file of the run
    std::string code;        // 10 random bytes 1..255
    std::string key;         // made from the code
    std::string title;       // test title, or the multi-test's name; trimmed
    int minutes = 0;         // time limit, 1..600
    int questionCount = 0;   // questions per pupil
    std::string startStamp;  // "yyyy-mm-dd_hh-nn-ss" at "Начать тест"; empty before
    std::string crashProtocolPath;
    MarksScale scale;  // the marks scale in force for the run
    // The run's questions in package order, each as the stations show it:
    // the question text with its number prefix ("0.", "1.", ...).
    std::vector<std::string> questionTexts;
    std::vector<RunSection> sections;
};

}  // namespace quizora::srv
