/*
 * Validates the editor's state for OK and turns it into a question record. checkQuestion runs a
 * fixed series of checks and returns the first failure together with the control to focus.
 * EditorEngine::ok calls buildRecord only after checkQuestion passes. buildRecord packs the
 * non-blank rows into consecutive answer slots.
 */
#include "editor/editor_checks.h"

#include "cp1251.h"
#include "editor/edit_forms.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kPairSeparator = "&#&";

// Only the left text counts as an answer here, so a row holding only a right item is not counted.
bool hasLeft(const AnswerRow& row) {
    return !trimView(row.left).empty();
}

CheckFailure failure(std::string_view message, Control control, int row = 0) {
    return {std::string(message), Focus{control, row}};
}

}  // namespace

std::optional<CheckFailure> checkQuestion(std::string_view text, std::string_view picture,
                                          const AnswerRows& rows) {
    const int kind = rows.kind();
    // A picture alone is enough for a question without text.
    if (trimView(text).empty() && trimView(picture).empty())
        return failure("Вопрос не может быть пустым."_cp, Control::Memo);

    int answers = 0;
    for (const AnswerRow& r : rows.rows())
        if (hasLeft(r)) ++answers;
    if (answers == 0)
        return failure("Не введен ни один ответ. Проверьте данные."_cp, Control::AEdit);
    // The focus goes to the row whose index equals the number of answers: with one answer, that is
    // the open row just after it.
    if (answers < 2 && (kind == kKindOne || kind == kKindAll || kind == kKindVariants))
        return failure("Надо ввести по крайней мере 2 варианта ответа. Проверьте данные."_cp,
                       Control::AEdit, answers);

    // Only rows that hold an answer of this kind count: the hidden right
    // items a question kept from being a matching one are no answers.
    int ticked = 0;
    int firstTicked = -1;
    // When too many rows are ticked, the focus goes to the first ticked row.
    for (int i = 0; i < AnswerRows::kRows; ++i)
        if (rows.filled(i) && rows.row(i).ticked) {
            if (ticked++ == 0) firstTicked = i;
        }
    if (ticked == 0)
        return failure("Не отмечен ни один верный ответ. Проверьте данные."_cp, Control::AEdit);
    if (kind == kKindOne && ticked > 1)
        return failure("Должен быть отмечен только один верный ответ. Проверьте данные."_cp,
                       Control::AEdit, firstTicked);

    if (kind == kKindNumber) {
        std::string number = trim(rows.row(0).left);
        // Any text containing '$' passes without being parsed as a number.
        if (!parseInt(number) && number.find('$') == std::string::npos)
            return failure(std::string("Не удалось раскодировать целое число '"_cp) + number + "'.",
                           Control::AEdit);
    }

    if (kind == kKindMatching) {
        // Stops at the first blank row, since compaction keeps the filled rows above it.
        for (int i = 0; i < AnswerRows::kRows && !rows.row(i).blank(); ++i) {
            const AnswerRow& r = rows.row(i);
            if (hasLeft(r) && trimView(r.right).empty())
                return failure(std::string("Не задано соответствие для «"_cp) + trim(r.left) +
                                   std::string("»"_cp),
                               Control::BEdit, i);
        }
    }
    return std::nullopt;
}

TQuest buildRecord(std::string_view text, std::string_view picture, std::string_view sound,
                   const AnswerRows& rows) {
    TQuest q;
    // Empty text is stored as "_"; checkQuestion lets empty text through only when a picture is
    // named.
    q.Text = text.empty() ? std::string("_") : std::string(text);
    q.Picture = trim(picture);
    q.Sound = trim(sound);
    // The kind is stored in a byte, so only its low 8 bits are kept.
    q.Kind = static_cast<std::uint8_t>(rows.kind() & 0xFF);
    const bool pairs = rows.pairs();
    const bool alternatives = usesAlternatives(rows.kind());
    for (const AnswerRow& r : rows.rows()) {
        std::string answer = normaliseAnswer(r.left);
        // Converting after normalising collapses spaces around the bars without removing them.
        if (alternatives) answer = toStoredForm(answer);
        std::string right = pairs ? normaliseAnswer(r.right) : std::string();
        // Skipping blank rows packs the answers into the lowest slots, and Count counts only the
        // stored answers.
        if (answer.empty() && right.empty()) continue;  // the slot goes to the next row
        // The right item is joined even when it is empty: a left item "a" with an empty right item
        // is stored as "a" followed by the separator.
        if (pairs) answer += std::string(kPairSeparator) + right;
        const auto slot = static_cast<std::size_t>(q.Count);
        q.Answer[slot] = std::move(answer);
        q.Right[slot] = r.ticked ? 1 : 0;
        ++q.Count;
    }
    return q;
}

std::string_view noCompletePairMessage() {
    return "Среди соответствующих пар нет ни одной полной пары."_cp;
}

}  // namespace quizora::srv
