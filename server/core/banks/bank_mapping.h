#pragma once
// How the question types of other banks become our six kinds. Shared by
// the Moodle XML, GIFT and Aiken readers so that the same bank question
// comes out the same whichever format carried it. Texts are already ours
// (Windows-1251 with markup); notes and reasons are Windows-1251.

#include <string>
#include <utility>
#include <vector>

#include "quest.h"

namespace quizora::srv {

struct BankAnswer {
    std::string text;
    double fraction = 0;  // percent of the mark, as the bank gives it
};

// Multiple choice. single: one answer is to be chosen (kind 0, the answers
// with the highest positive fraction right; lower positive ones become
// wrong, noted); otherwise kind 1 (every positive fraction right; unequal
// weights noted, since every right answer of ours weighs the same). Empty
// answers are left out as the bank leaves them out; beyond five, the right
// answers are kept with as many wrong ones as fit (dropped ones noted).
// False with a reason when there is nothing to choose or no right answer.
bool mapChoice(std::vector<BankAnswer> answers, bool single, TQuest& q,
               std::vector<std::string>& notes, std::string& reason);

// Short answer: the full-mark answers are the accepted ones: one → kind 3;
// two to five → kind 4, one per slot; more → kind 3 with all of them as
// alternatives. Partial marks are dropped (noted), wildcards and case
// sensitivity, which our check does not have, are noted.
bool mapShortAnswer(const std::vector<BankAnswer>& answers, bool caseSensitive, TQuest& q,
                    std::vector<std::string>& notes, std::string& reason);

struct BankNumber {
    std::string value;  // as written
    double tolerance = 0;
    double fraction = 0;
};
// Numerical: one full-mark answer that is a whole number with no tolerance
// → kind 2; anything else cannot be scored by us and is refused.
bool mapNumerical(const std::vector<BankNumber>& answers, TQuest& q,
                  std::vector<std::string>& notes, std::string& reason);

// True/false → kind 0 with "Верно" and "Неверно" in that order.
void mapTrueFalse(bool answerIsTrue, TQuest& q);

// Matching: pairs (left, right), an empty left side is an extra right item
// that matches nothing. At most five rows: the first five are kept
// (dropped ones noted). Needs one pair with both sides.
bool mapMatching(const std::vector<std::pair<std::string, std::string>>& pairs, TQuest& q,
                 std::vector<std::string>& notes, std::string& reason);

// Feedback of a bank question, which our questions have no place for.
struct LostFeedback {
    bool general = false;  // shown after the question whatever the answer
    bool answers = false;  // one per option or per accepted answer
    bool outcome = false;  // for a right, a partly right or a wrong answer
    bool hints = false;    // hints between attempts
};
// One note naming every kind of feedback left behind; none when there was
// none, so that a question's feedback takes one line of the report.
void noteLostFeedback(const LostFeedback& lost, std::vector<std::string>& notes);

// A question text as we store it: "_" for a question that has only a
// picture; "%%" (which would start a variables section) written "% %"
// with a note. False when there is neither text nor picture.
bool finishText(TQuest& q, std::vector<std::string>& notes);

// «text» quoted for a report line, shortened to a readable length.
std::string quoted(std::string_view text);

}  // namespace quizora::srv
