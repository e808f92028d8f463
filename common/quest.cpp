/*
 * Converts a question to and from its line form: text, picture, sound, kind and count, then one
 * answer and one right-mark field per answer, all separated by "|". A "|" inside the text or an
 * answer is written as "%#%" and restored on reading, while picture and sound are copied as they
 * stand. fromLine() reports a count over five, the constructor turns that into QuestLineError, and
 * toLine() writes the fields back in the same order.
 */
#include "quest.h"

#include "cp1251.h"
#include "text_util.h"

namespace quizora {

namespace {

// Consumes fields from the left of a question line.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : m_rest(line) {}

    // The text before the next "|", trimmed; without a "|" the whole rest,
    // untrimmed; after that, empty fields.
    std::string_view next() {
        // For "a | b|c", calls give "a", "b", then "c" untrimmed, and empty views from then on.
        std::size_t bar = m_rest.find('|');
        if (bar == std::string_view::npos) {
            std::string_view field = m_rest;
            m_rest = {};
            return field;
        }
        std::string_view field = trimView(m_rest.substr(0, bar));
        m_rest.remove_prefix(bar + 1);
        return field;
    }

private:
    std::string_view m_rest;
};

std::string unescapeBars(std::string_view s) {
    return replaceAll(s, "%#%", "|");
}
std::string escapeBars(std::string_view s) {
    return replaceAll(s, "|", "%#%");
}

// Numbers of a line: decimal, 0 when not a number.
std::int32_t fieldNumber(std::string_view s) {
    // An empty or missing field reads as 0, so a line cut short gives zero kinds, counts and
    // marks.
    return parseInt(s).value_or(0);
}

}  // namespace

std::optional<TQuest> TQuest::fromLine(std::string_view line, std::string* error) {
    TQuest q;
    FieldReader fields(line);
    q.Text = unescapeBars(fields.next());
    q.Picture = std::string(fields.next());
    q.Sound = std::string(fields.next());
    // Only the low 8 bits are kept, e.g. 257 becomes 1.
    q.Kind = static_cast<std::uint8_t>(fieldNumber(fields.next()) & 0xFF);
    q.Count = fieldNumber(fields.next());
    for (std::int32_t i = 0; i < q.Count; ++i) {
        // The check is inside the loop, so a count of 6 fails only after five pairs have been
        // read; a negative count reads no answers at all.
        if (i >= kMaxAnswers) {
            if (error)
                *error = std::string("Неверное количество ответов в вопросе: "_cp) +
                         std::to_string(q.Count) + std::string(" (допускается не более 5)."_cp);
            return std::nullopt;
        }
        // Pairs missing from a short line come back as empty answers with mark 0.
        q.Answer[i] = unescapeBars(fields.next());
        q.Right[i] = static_cast<std::uint8_t>(fieldNumber(fields.next()) & 0xFF);
    }
    return q;
}

TQuest::TQuest(std::string_view line) {
    std::string error;
    auto q = fromLine(line, &error);
    if (!q) throw QuestLineError(error);
    *this = std::move(*q);
}

std::string TQuest::toLine() const {
    std::string line;
    line.reserve(Text.size() + Picture.size() + Sound.size() + 64);
    line += escapeBars(Text);
    line += '|';
    line += Picture;
    line += '|';
    line += Sound;
    line += '|';
    line += std::to_string(Kind);
    line += '|';
    line += std::to_string(Count);
    line += '|';
    // Count is written as stored, but at most five pairs follow; e.g. Text "a|b" with Count 0
    // gives "a%#%b|||0|0|".
    for (std::int32_t i = 0; i < Count && i < kMaxAnswers; ++i) {
        line += escapeBars(Answer[i]);
        line += '|';
        line += std::to_string(Right[i]);
        line += '|';
    }
    return line;
}

std::string_view kindCaption(int kind) {
    switch (kind) {
        case kKindOne:
            return "выбрать один ответ"_cp;
        case kKindAll:
            return "отметить все верные"_cp;
        case kKindNumber:
            return "число"_cp;
        case kKindString:
            return "строка"_cp;
        case kKindVariants:
            return "варианты ответов"_cp;
        case kKindMatching:
            return "соответствие"_cp;
        default:
            return {};
    }
}

}  // namespace quizora
