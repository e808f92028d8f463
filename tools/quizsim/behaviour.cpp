/*
 * Builds a simulated pupil's answer to the current question so that it comes out right or wrong as
 * asked, and reports which it really is. Each question kind fills its own part of AnswerState: a
 * radio choice, check boxes, a typed value or one chosen item per matching list. A wrong typed or
 * numeric answer is a fixed value that differs from the expected one. Where no wrong answer can be
 * built, the answer is made right and true is returned.
 */
#include "behaviour.h"

#include <algorithm>
#include <string>

#include "text_util.h"

namespace quizora::sim {

namespace {

// The first accepted spelling of a typed answer, as a pupil would type it.
std::string firstAlternative(const std::string& expected) {
    // Keeps only the text before the first "$%$" separator, or the whole string when there is
    // none.
    std::string text = expected.substr(0, expected.find("$%$"));
    text = replaceAll(text, "\\_", " ");
    text = replaceAll(text, "\\|", "|");
    return trim(text);
}

}  // namespace

bool makeAnswer(const cln::QuestionView& view, bool right, AnswerState& state) {
    state = AnswerState{};
    const TQuest& q = view.quest;
    // Clamping keeps every Right index inside kMaxAnswers, and a negative Count gives no answers.
    const int count = std::clamp(q.Count, 0, kMaxAnswers);
    switch (q.Kind) {
        case kKindOne: {
            int pick = -1;
            for (int i = 0; i < count; ++i)
                if ((q.Right[i] == 1) == right) {
                    pick = i;
                    break;
                }
            // The fallback marks the last right option, e.g. when every option is right and a
            // wrong answer was asked for.
            if (pick < 0) {  // no answer of the kind asked for
                for (int i = 0; i < count; ++i)
                    if (q.Right[i] == 1) pick = i;
                right = true;
            }
            if (pick >= 0) state.radio[pick] = true;
            return right;
        }
        case kKindAll:
            for (int i = 0; i < count; ++i) state.checked[i] = (q.Right[i] == 1) == right;
            return right;
        case kKindNumber: {
            auto expected = parseInt(q.Answer[0]).value_or(kBadExpectedNumber);
            // A wrong number is 1, or 2 when 1 is expected, so it never equals the expected value.
            state.value = std::to_string(right ? expected : (expected == 1 ? 2 : 1));
            return right;
        }
        case kKindString:
        case kKindVariants:
            state.value = right ? firstAlternative(q.Answer[0]) : "zzz-wrong-answer";
            // An empty first alternative would submit an empty field, so a fixed non-empty text
            // replaces it.
            if (state.value.empty()) state.value = "zzz-empty";
            return right;
        case kKindMatching: {
            const auto& m = view.matching;
            const int offered = static_cast<int>(m.offered.size());
            // With fewer than two offered items no other item can be chosen, and % offered would
            // divide by zero at 0.
            if (offered < 2) right = true;
            for (int i = 0; i < static_cast<int>(m.rows.size()) && i < kMaxAnswers; ++i) {
                state.lists[i].visible = m.rows[i].listVisible;
                if (!m.rows[i].listVisible) continue;
                int key = i < static_cast<int>(m.key.size()) ? m.key[i] : 0;
                // A wrong choice moves to the next offered item, e.g. key 2 with 3 offered gives
                // 0.
                state.lists[i].chosen = right ? key : (key + 1) % offered;
            }
            return right;
        }
        default:
            state.value = "0";
            return false;
    }
}

}  // namespace quizora::sim
