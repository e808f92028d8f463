/*
 * Decides whether the answer on the test screen is complete enough to send, and how many points
 * (0..100) it earns. Both public checks first clamp the question's row count and then branch on
 * quest.Kind, so each kind reads only its own part of AnswerState: radio flags, checkboxes, the
 * typed value or the drop-down lists. Scorers for the individual kinds compute raw points, and
 * scoreAnswer clamps them once more. Typed answers are compared through typedMatches and
 * parseTypedNumber, while matching questions rely on a key that the caller passes in.
 */
#include "answer_check.h"

#include <algorithm>
#include <utility>

#include "cp1251.h"
#include "text_util.h"
#include "typed_match.h"

namespace quizora {

namespace {

constexpr int kFullPoints = 100;

// A package may carry any count; only rows 1..5 exist on screen.
int rowCount(const TQuest& quest) {
    // Clamping keeps every row index below kMaxAnswers, the size of AnswerState's arrays, so a
    // package's Count can never index past them; a negative Count gives no rows at all.
    return std::clamp<std::int32_t>(quest.Count, 0, kMaxAnswers);
}

bool isRight(const TQuest& quest, int row) {
    // Only the value 1 marks a right answer; any other value counts as wrong.
    return quest.Right[row] == 1;
}

CheckResult refuse(std::string message, int focusRow = -1) {
    return CheckResult{false, std::move(message), focusRow};
}

int scoreOne(const TQuest& quest, const AnswerState& state, int n) {
    // The first set radio flag decides: 100 if that row is right, otherwise 0; with no flag set
    // the answer earns 0.
    for (int i = 0; i < n; ++i)
        if (state.radio[i]) return isRight(quest, i) ? kFullPoints : 0;
    return 0;
}

int scoreAll(const TQuest& quest, const AnswerState& state, int n, bool strict) {
    int rights = 0, wrongs = 0, p = 0, q = 0;
    for (int i = 0; i < n; ++i) {
        if (isRight(quest, i)) {
            ++rights;
            if (state.checked[i]) p += kFullPoints;
        } else {
            ++wrongs;
            if (state.checked[i]) q += kFullPoints;
        }
    }
    if (p > 0 && rights > 0) p /= rights;
    // Example with 2 right and 3 wrong rows, where both right rows and one wrong row are ticked: p
    // = 200/2 = 100, the penalty is 100/3 = 33, so the answer earns 67; in strict mode anything
    // below 100 becomes 0.
    if (q > 0 && wrongs > 0) p = std::max(0, p - q / wrongs);
    if (strict && p < kFullPoints) p = 0;
    return p;
}

int scoreNumber(const TQuest& quest, const AnswerState& state) {
    const auto typed = parseTypedNumber(state.value);
    return typed && *typed == expectedNumber(quest) ? kFullPoints : 0;
}

int scoreVariants(const TQuest& quest, const AnswerState& state, int n) {
    for (int i = 0; i < n; ++i)
        if (typedMatches(state.value, quest.Answer[i])) return kFullPoints;
    return 0;
}

int scoreMatching(const AnswerState& state, const std::vector<int>& matchingKey, int n,
                  bool strict) {
    int visible = 0, sum = 0;
    for (int i = 0; i < n; ++i) {
        const ChoiceList& list = state.lists[i];
        if (!list.visible) continue;
        ++visible;
        // A row scores only when its list is visible, something is chosen and the key has an entry
        // for that row.
        if (list.chosen >= 0 && static_cast<std::size_t>(i) < matchingKey.size() &&
            list.chosen == matchingKey[i])
            sum += kFullPoints;
    }
    // The editor never saves such a question; nothing was asked, nothing earned.
    if (visible == 0) return 0;
    // Hidden lists neither count nor score: 3 right out of 4 visible lists gives 300/4 = 75.
    int p = sum / visible;
    if (strict && p < kFullPoints) p = 0;
    return p;
}

}  // namespace

std::optional<std::int32_t> parseTypedNumber(std::string_view text) {
    const std::string_view core = trimView(text);
    // parseInt also takes a plus sign; a typed number may not have one.
    if (!core.empty() && core.front() == '+') return std::nullopt;
    return parseInt(text);
}

std::int32_t expectedNumber(const TQuest& quest) {
    return strToIntDef(quest.Answer[0], kBadExpectedNumber);
}

CheckResult checkComplete(const TQuest& quest, const AnswerState& state) {
    const int n = rowCount(quest);
    switch (quest.Kind) {
        case kKindOne:
            for (int i = 0; i < n; ++i)
                if (state.radio[i]) return {};
            return refuse(std::string(
                "Вы не отметили правильный ответ на этот вопрос. Проверьте еще раз."_cp));
        case kKindAll:
            // Any set of ticks is accepted, including none; scoreAll then gives an empty set 0
            // points.
            return {};
        case kKindNumber:
            if (parseTypedNumber(state.value)) return {};
            return refuse(std::string("Не удалось раскодировать целое число '"_cp) + state.value +
                          "'.");
        case kKindString:
        case kKindVariants:
            // A value made only of blanks counts as no answer.
            if (!trimView(state.value).empty()) return {};
            return refuse(std::string("Не введён ответ на вопрос теста."_cp));
        case kKindMatching:
            // The first visible list with nothing chosen is reported as focusRow, so the screen
            // can move the focus to it.
            for (int i = 0; i < n; ++i)
                if (state.lists[i].visible && state.lists[i].chosen < 0)
                    return refuse(
                        std::string(
                            "Вы выбрали пары не всех пунктов задания. Проверьте еще раз."_cp),
                        i);
            return {};
        default:
            return {};
    }
}

int scoreAnswer(const TQuest& quest, const AnswerState& state, const std::vector<int>& matchingKey,
                bool strict) {
    const int n = rowCount(quest);
    int points = 0;
    switch (quest.Kind) {
        case kKindOne:
            points = scoreOne(quest, state, n);
            break;
        case kKindAll:
            points = scoreAll(quest, state, n, strict);
            break;
        case kKindNumber:
            points = scoreNumber(quest, state);
            break;
        case kKindString:
            points = typedMatches(state.value, quest.Answer[0]) ? kFullPoints : 0;
            break;
        case kKindVariants:
            points = scoreVariants(quest, state, n);
            break;
        case kKindMatching:
            points = scoreMatching(state, matchingKey, n, strict);
            break;
        default:
            points = 0;
    }
    // Whatever a scorer returns, the result sent on stays within 0..100.
    return std::clamp(points, 0, kFullPoints);
}

}  // namespace quizora
