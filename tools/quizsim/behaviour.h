#pragma once
// How a simulated pupil answers: right or wrong on purpose, so the score the
// station computes can be checked against what the pupil meant to do.

#include "answer_check.h"
#include "random_source.h"
#include "testing/question_view.h"

namespace quizora::sim {

// An answer to the question as shown. `right` asks for a right answer; the
// return value says whether the answer is right (a question that cannot be
// answered wrongly, such as a matching question with one offered item, is
// answered right whatever was asked).
bool makeAnswer(const cln::QuestionView& view, bool right, AnswerState& state);

}  // namespace quizora::sim
