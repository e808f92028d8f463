/*
 * Converts question text and typed answers between their stored form and the form the editor
 * shows. memoFromText and textFromMemo handle the line break mark in opposite directions.
 * toEditingForm and toStoredForm do the same for the alternatives separator and the escaped bar.
 * normaliseAnswer tidies the spacing of an answer field before it is stored.
 */
#include "editor/edit_forms.h"

#include "quest.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Marks a line break inside stored question text; each memo line break turns into one mark.
constexpr std::string_view kLineBreakMark = "&#&";

}  // namespace

std::string memoFromText(std::string_view text) {
    std::string trimmed = trim(text);
    // The older monospace tag is only recognised by the rich-text view;
    // the editor shows the form every rendering knows.
    if (startsWith(trimmed, "<tt>")) trimmed.replace(0, 4, "[tt]");
    // Each mark becomes one LF, so the number of memo lines equals the number of marks plus one.
    return replaceAll(trimmed, kLineBreakMark, std::string_view(&kMemoLineBreak, 1));
}

std::string textFromMemo(std::string_view memo) {
    std::string joined;
    joined.reserve(memo.size());
    for (std::size_t i = 0; i < memo.size(); ++i) {
        char c = memo[i];
        if (c == '\r' || c == '\n') {
            // CR LF is taken as one break, and a lone CR or a lone LF as one break each.
            if (c == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') ++i;
            joined += kLineBreakMark;
        } else {
            joined += c;
        }
    }
    std::string_view text = trimView(joined);
    // Loops because removing a mark can expose blanks and then another mark; a memo ending in two
    // empty lines loses both marks.
    for (bool changed = true; changed;) {
        changed = false;
        if (startsWith(text, kLineBreakMark)) {
            text = trimView(text.substr(kLineBreakMark.size()));
            changed = true;
        }
        if (endsWith(text, kLineBreakMark)) {
            text = trimView(text.substr(0, text.size() - kLineBreakMark.size()));
            changed = true;
        }
    }
    return std::string(text);
}

bool usesAlternatives(int kind) {
    return kind == kKindString || kind == kKindVariants;
}

std::string toEditingForm(std::string_view answer) {
    // The bars are escaped first, so a literal bar in the stored answer is not read as a
    // separator.
    return replaceAll(replaceAll(answer, "|", "\\|"), "$%$", "|");
}

std::string toStoredForm(std::string_view answer) {
    std::string out;
    out.reserve(answer.size() + 8);
    for (std::size_t i = 0; i < answer.size(); ++i) {
        // An escaped bar goes back to a literal bar, and its backslash is dropped.
        if (answer[i] == '\\' && i + 1 < answer.size() && answer[i + 1] == '|') {
            out += '|';
            ++i;
        } else if (answer[i] == '|') {
            out += "$%$";
        } else {
            out += answer[i];
        }
    }
    return out;
}

std::string normaliseAnswer(std::string_view text) {
    std::string_view trimmed = trimView(text);
    std::string out;
    out.reserve(trimmed.size());
    for (char c : trimmed)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

}  // namespace quizora::srv
