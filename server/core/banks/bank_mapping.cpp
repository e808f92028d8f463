/*
 * Turns the answers of bank questions into a TQuest of one of our kinds, adding Windows-1251 notes
 * for each change and setting a reason when a question cannot be taken. Each map function fills
 * Kind, Count, Answer and Right in slot order and only appends to notes, so a reader can call
 * several of them, and noteLostFeedback and finishText, into one notes list. A false return leaves
 * the question unfit and reason explains it; the caller decides what to skip.
 */
#include "banks/bank_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cp1251.h"
#include "markup.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Fractions are written with up to seven decimals (33.33333); anything
// closer than this is the same weight.
constexpr double kSameFraction = 0.01;

// Declared ahead because percent uses it before its definition below.
std::string formatNumber(double v);

std::string percent(double fraction) {
    return formatNumber(fraction) + "%";
}

// "%g" keeps six significant digits, so 33.33333 prints as "33.3333" and 100.0 as "100".
std::string formatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// "12", "-3", "12.0" and "12,00" are whole numbers; "1.5" and "1e3" not.
std::optional<std::int32_t> wholeNumber(std::string_view v) {
    // With no separator, sep is npos and the whole text goes to parseInt; "12." has nothing after
    // the separator and counts as whole.
    const auto sep = v.find_first_of(".,");
    if (sep != std::string_view::npos &&
        v.substr(sep + 1).find_first_not_of('0') != std::string_view::npos)
        return std::nullopt;
    // "12,00" passes the check above and parses as "12"; "1.5" is refused because "5" is not a
    // zero.
    return parseInt(v.substr(0, sep));
}

std::string joinQuoted(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : ", ") + quoted(t);
    return out;
}

}  // namespace

// The "&#&" that joins the two sides of a matching row is shown as a space; the cut is at 60
// bytes, which are 60 characters in the single-byte encoding.
std::string quoted(std::string_view text) {
    std::string plain = replaceAll(renderPlain(text), "&#&", " ");
    constexpr std::size_t kMax = 60;
    if (plain.size() > kMax) plain = plain.substr(0, kMax) + "...";
    return std::string("«"_cp) + plain + std::string("»"_cp);
}

// answers is taken by value so that dropping empty ones leaves the caller's list as it was.
bool mapChoice(std::vector<BankAnswer> answers, bool single, TQuest& q,
               std::vector<std::string>& notes, std::string& reason) {
    answers.erase(std::remove_if(answers.begin(), answers.end(),
                                 [](const BankAnswer& a) { return trimView(a.text).empty(); }),
                  answers.end());
    if (answers.size() < 2) {
        reason = std::string("меньше двух вариантов ответа"_cp);
        return false;
    }
    // best starts at 0, so a bank whose fractions are all zero or negative is refused below.
    double best = 0;
    for (const auto& a : answers) best = std::max(best, a.fraction);
    if (best <= 0) {
        reason = std::string("нет ни одного верного варианта"_cp);
        return false;
    }
    // For single choice, every answer within kSameFraction of the best counts as right, so
    // 33.33333 and 33.3333 are both right; for multiple choice any positive weight is right.
    auto isRight = [&](const BankAnswer& a) {
        return single ? a.fraction >= best - kSameFraction : a.fraction > 0;
    };
    std::vector<std::string> partial;
    std::size_t rightCount = 0;
    double firstRight = -1;
    bool unequal = false;
    for (const auto& a : answers) {
        if (isRight(a)) {
            ++rightCount;
            if (firstRight < 0) firstRight = a.fraction;
            // Weights are compared with the first right one: 70 and 30 in a multiple-choice
            // question mark it unequal, 50 and 50 do not.
            if (std::fabs(a.fraction - firstRight) > kSameFraction) unequal = true;
        } else if (a.fraction > 0) {
            // Only positive weights below the right ones are reported; negative and zero answers
            // become wrong silently.
            partial.push_back(a.text + " (" + percent(a.fraction) + ")");
        }
    }
    // The right answers must all fit, since dropping one would change what is scored.
    if (rightCount > static_cast<std::size_t>(kMaxAnswers)) {
        reason = std::string("больше пяти верных вариантов"_cp);
        return false;
    }
    if (!partial.empty())
        notes.push_back(std::string("частично верные варианты считаются неверными: "_cp) +
                        joinQuoted(partial));
    if (single && rightCount > 1)
        notes.push_back(std::string(
            "верных вариантов несколько, а в вопросе этого вида верный один: выберите его в редакторе"_cp));
    if (!single && unequal)
        notes.push_back(std::string(
            "верные варианты имели разный вес; здесь каждый верный вариант весит одинаково"_cp));

    // Right answers all stay; wrong ones while there is room, in order.
    std::size_t wrongRoom = static_cast<std::size_t>(kMaxAnswers) - rightCount;
    // Example with kMaxAnswers at five: two right and six wrong leave room for three wrong, so the
    // fourth to sixth wrong answers are dropped, in their file order.
    std::vector<std::string> dropped;
    q.Kind = single ? kKindOne : kKindAll;
    q.Count = 0;
    for (const auto& a : answers) {
        const bool right = isRight(a);
        if (!right) {
            if (wrongRoom == 0) {
                dropped.push_back(a.text);
                continue;
            }
            --wrongRoom;
        }
        q.Answer[static_cast<std::size_t>(q.Count)] = a.text;
        q.Right[static_cast<std::size_t>(q.Count)] = right ? 1 : 0;
        ++q.Count;
    }
    if (!dropped.empty())
        notes.push_back(std::string("вариантов больше пяти, отброшены неверные: "_cp) +
                        joinQuoted(dropped));
    return true;
}

bool mapShortAnswer(const std::vector<BankAnswer>& answers, bool caseSensitive, TQuest& q,
                    std::vector<std::string>& notes, std::string& reason) {
    std::vector<std::string> right;
    std::vector<std::string> partial;
    bool wildcard = false;
    for (const auto& a : answers) {
        std::string text = trim(a.text);
        if (text.empty()) continue;
        // Only a full mark counts as accepted; any positive mark below it is listed as partial and
        // left out.
        if (a.fraction >= 100 - kSameFraction) {
            // "*" matches anything in the bank, "\*" is a star itself.
            for (std::size_t k = 0; k < text.size(); ++k) {
                // The backslash of "\*" is erased and k then points at the star, so the escaped
                // star is kept and not counted as a wildcard.
                if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == '*')
                    text.erase(k, 1);
                else if (text[k] == '*')
                    wildcard = true;
            }
            right.push_back(std::move(text));
        } else if (a.fraction > 0) {
            partial.push_back(text + " (" + percent(a.fraction) + ")");
        }
    }
    if (right.empty()) {
        reason = std::string("нет ответа с полной оценкой"_cp);
        return false;
    }
    if (!partial.empty())
        notes.push_back(std::string("частично верные ответы не перенесены: "_cp) +
                        joinQuoted(partial));
    if (wildcard)
        notes.push_back(std::string(
            "знак «*» в ответе здесь не заменяет другие символы, а должен быть введён сам"_cp));
    if (caseSensitive)
        notes.push_back(std::string("ответ здесь проверяется без учёта регистра букв"_cp));
    // One answer, or more than the slots hold, goes into one kind-3 answer with the alternatives
    // joined by "$%$"; seven accepted answers become one slot "a$%$b$%$…".
    if (right.size() == 1 || right.size() > static_cast<std::size_t>(kMaxAnswers)) {
        std::string joined;
        for (const auto& r : right) joined += (joined.empty() ? "" : "$%$") + r;
        q.Kind = kKindString;
        q.Count = 1;
        q.Answer[0] = joined;
        q.Right[0] = 1;
        return true;
    }
    q.Kind = kKindVariants;
    q.Count = static_cast<std::int32_t>(right.size());
    for (std::size_t i = 0; i < right.size(); ++i) {
        q.Answer[i] = right[i];
        q.Right[i] = 1;
    }
    return true;
}

bool mapNumerical(const std::vector<BankNumber>& answers, TQuest& q,
                  std::vector<std::string>& notes, std::string& reason) {
    // Pointers into answers stay valid only while the caller's vector lives, which covers this
    // call.
    std::vector<const BankNumber*> right;
    std::vector<std::string> partial;
    for (const auto& a : answers) {
        if (a.fraction >= 100 - kSameFraction)
            right.push_back(&a);
        else if (a.fraction > 0)
            partial.push_back(a.value + " (" + percent(a.fraction) + ")");
    }
    if (right.empty()) {
        reason = std::string("нет ответа с полной оценкой"_cp);
        return false;
    }
    if (right.size() > 1) {
        reason = std::string("верных чисел несколько, а здесь верное число одно"_cp);
        return false;
    }
    const std::string value = trim(right.front()->value);
    const double tolerance = right.front()->tolerance;
    const auto number = wholeNumber(value);
    // A tolerance is refused even on a whole number, since kind 2 checks the exact value; the
    // reason names the value and, when present, the tolerance.
    if (!number || tolerance != 0) {
        reason = std::string("ответ "_cp) + value +
                 (tolerance != 0 ? std::string(" с допуском "_cp) + formatNumber(tolerance)
                                 : std::string()) +
                 std::string(": здесь верный ответ — целое число без допуска"_cp);
        return false;
    }
    if (!partial.empty())
        notes.push_back(std::string("частично верные ответы не перенесены: "_cp) +
                        joinQuoted(partial));
    q.Kind = kKindNumber;
    q.Count = 1;
    // The stored answer is the parsed number, so "12,00" is kept as "12".
    q.Answer[0] = std::to_string(*number);
    q.Right[0] = 1;
    return true;
}

void mapTrueFalse(bool answerIsTrue, TQuest& q) {
    q.Kind = kKindOne;
    q.Count = 2;
    q.Answer[0] = std::string("Верно"_cp);
    q.Answer[1] = std::string("Неверно"_cp);
    q.Right[0] = answerIsTrue ? 1 : 0;
    q.Right[1] = answerIsTrue ? 0 : 1;
}

bool mapMatching(const std::vector<std::pair<std::string, std::string>>& pairs, TQuest& q,
                 std::vector<std::string>& notes, std::string& reason) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [left, right] : pairs) {
        std::string l = trim(left);
        std::string r = trim(right);
        // A row with both sides empty is padding and is left out; a row with only a right side
        // stays as an extra item.
        if (l.empty() && r.empty()) continue;
        rows.emplace_back(std::move(l), std::move(r));
    }
    const bool anyPair = std::any_of(rows.begin(), rows.end(), [](const auto& row) {
        return !row.first.empty() && !row.second.empty();
    });
    if (!anyPair) {
        reason = std::string("нет ни одной полной пары"_cp);
        return false;
    }
    // Full pairs first, so that cutting to five keeps what is matched.
    std::stable_partition(rows.begin(), rows.end(),
                          [](const auto& row) { return !row.first.empty(); });
    std::vector<std::string> dropped;
    q.Kind = kKindMatching;
    q.Count = 0;
    for (const auto& [left, right] : rows) {
        if (q.Count == kMaxAnswers) {
            // An extra right item is reported by its text alone, a full row as "left -> right".
            dropped.push_back(left.empty() ? right : left + " -> " + right);
            continue;
        }
        // Both sides share one answer slot, joined by "&#&".
        q.Answer[static_cast<std::size_t>(q.Count)] = left + "&#&" + right;
        q.Right[static_cast<std::size_t>(q.Count)] = 1;
        ++q.Count;
    }
    if (!dropped.empty())
        notes.push_back(std::string("пар больше пяти, отброшены: "_cp) + joinQuoted(dropped));
    return true;
}

// The kinds are joined with commas into one note, so a question loses at most one report line to
// feedback.
void noteLostFeedback(const LostFeedback& lost, std::vector<std::string>& notes) {
    std::string kinds;
    auto add = [&](bool lostOne, std::string_view what) {
        if (lostOne) kinds += (kinds.empty() ? "" : ", ") + std::string(what);
    };
    add(lost.general, "общий"_cp);
    add(lost.answers, "к вариантам ответа"_cp);
    add(lost.outcome, "за верный и неверный ответ"_cp);
    add(lost.hints, "подсказки"_cp);
    if (!kinds.empty())
        notes.push_back(std::string("отзывы не перенесены (у вопросов здесь их нет): "_cp) + kinds);
}

bool finishText(TQuest& q, std::vector<std::string>& notes) {
    // The replacement comes before the emptiness check; "%%" alone becomes "% %", which trims to
    // text that is not empty.
    if (q.Text.find("%%") != std::string::npos) {
        q.Text = replaceAll(q.Text, "%%", "% %");
        notes.push_back(
            std::string("«%%» в тексте записано как «% %»: иначе с него начались бы "
                        "переменные вопроса"_cp));
    }
    if (trimView(q.Text).empty()) {
        if (q.Picture.empty()) return false;
        // "_" stands in for the text of a question that has only a picture, so the stored text is
        // never empty.
        q.Text = "_";
    }
    return true;
}

}  // namespace quizora::srv
