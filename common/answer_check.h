#pragma once
// The station's check of a given answer before it is sent, and the answer
// points (0..100) it earns, for all six question kinds.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quest.h"

namespace quizora {

// One drop-down list of a matching question.
struct ChoiceList {
    bool visible = false;
    int chosen = -1;  // position of the chosen item, -1 when none
};

// What the test screen holds when the answer is sent. Index i is row i+1,
// that is the answer now shown in place i+1.
struct AnswerState {
    std::array<bool, kMaxAnswers> radio{};        // one answer
    std::array<bool, kMaxAnswers> checked{};      // all correct answers
    std::string value;                            // number, string, answer variants
    std::array<ChoiceList, kMaxAnswers> lists{};  // matching
};

struct CheckResult {
    bool accepted = true;
    // The error box text (Windows-1251) when refused.
    std::string message;
    // Matching: index (0-based row) of the first list that must take the
    // focus; -1 otherwise.
    int focusRow = -1;
};

// Refuses an incomplete answer; only the question's own kind is looked at.
CheckResult checkComplete(const TQuest& quest, const AnswerState& state);

// A typed number: optional leading blanks, an optional minus and digits,
// within signed 32 bits; anything else gives nothing.
std::optional<std::int32_t> parseTypedNumber(std::string_view text);

// The expected value of a number question: answer 1 as a decimal integer,
// or -999 when it is not one.
inline constexpr std::int32_t kBadExpectedNumber = -999;
std::int32_t expectedNumber(const TQuest& quest);

// Answer points 0..100. matchingKey[i] is the offered position of the right
// item of row i+1 (matching questions only). A matching question without a
// visible list scores 0; an unknown kind scores 0.
int scoreAnswer(const TQuest& quest, const AnswerState& state, const std::vector<int>& matchingKey,
                bool strict);

}  // namespace quizora
