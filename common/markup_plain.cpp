// Plain-text rendering of the question markup, for lists, reports and logs.

#include <array>
#include <string>

#include "cp1251.h"
#include "markup.h"
#include "text_util.h"

namespace quizora {

namespace {

// The tags renderPlain drops, in lower case. Each candidate is lowered before the comparison, so
// tags in any case match.
constexpr std::array<std::string_view, 9> kPlainTags{"[b]", "[i]",  "[u]",   "[sup]", "[sub]",
                                                     "[/]", "[tt]", "[pre]", "[eq]"};
// Longest of the tags above.
constexpr std::size_t kMaxPlainTag = 5;

struct PlainSymbol {
    std::string_view name;
    std::string_view text;
};

// Replaced one name after another, in this order.
constexpr std::array<PlainSymbol, 23> kPlainSymbols{{
    {"&not;", "!"},    {"&and;", "/\\"}, {"&or;", "\\/"},   {"&mdash;", "-"},  {"&middot;", "*"},
    {"&le;", "<="},    {"&ge;", ">="},   {"&ne;", "<>"},    {"&pm;", "(+-)"},  {"&times;", "*"},
    {"&copy;", "(c)"}, {"&bull;", "*"},  {"&harr;", "<->"}, {"&hArr;", "<=>"}, {"&larr;", "<-"},
    {"&lArr;", "<="},  {"&rarr;", "->"}, {"&rArr;", "=>"},  {"&uarr;", "^"},   {"&uArr;", "^"},
    {"&darr;", "V"},   {"&dArr;", "V"},  {"&lbr;", "["},
}};

bool isPlainTag(std::string_view lowered) {
    for (auto t : kPlainTags)
        if (lowered == t) return true;
    return false;
}

}  // namespace

std::string renderPlain(std::string_view text) {
    // "<tt>" becomes "[tt]" first, so the same tag scan removes it.
    std::string src = replaceAll(text, "<tt>", "[tt]");

    // Tags in any case go; "[" opens a candidate that the next "]" closes.
    std::string out;
    out.reserve(src.size());
    // Position in out of the last "[" copied there. A later "[" moves it, so "[[b]" drops only
    // "[b]".
    std::size_t open = std::string::npos;
    for (char c : src) {
        if (c == '[') {
            open = out.size();
        } else if (c == ']' && open != std::string::npos) {
            // len counts from "[" through "]"; a longer candidate cannot be a tag and is kept.
            // Example: "x[SUP]2" has out "x[SUP" and open 1, so len is 5. It lowers to "[sup]",
            // which turns into "^" and gives "x^2".
            std::size_t len = out.size() - open + 1;
            if (len <= kMaxPlainTag) {
                std::string lower = cp1251Lower(std::string_view(out).substr(open)) + ']';
                if (isPlainTag(lower)) {
                    out.resize(open);
                    if (lower == "[sup]") out += '^';
                    if (lower == "[sub]") out += '_';
                    // After a removed tag, a "]" with no new "[" before it is kept as text.
                    open = std::string::npos;
                    continue;
                }
            }
        }
        out += c;
    }

    // Every symbol name starts with "&", so a text without one needs no replacing.
    if (out.find('&') == std::string::npos) return out;
    // Each name is replaced in turn over the whole text, in the table's order.
    for (const auto& s : kPlainSymbols) out = replaceAll(out, s.name, s.text);
    return out;
}

std::string listLabel(int n, std::string_view text) {
    // The replacement runs on the rendered text, after tags and symbol names are gone.
    return std::to_string(n) + ". " + replaceAll(renderPlain(text), "&#&", " ");
}

std::string renumberLabel(std::string_view label, int n) {
    std::size_t dot = label.find(". ");
    if (dot == std::string_view::npos) return std::string(label);
    // Everything from the first ". " on is kept, so "3. Sum" with n 7 gives "7. Sum".
    return std::to_string(n) + std::string(label.substr(dot));
}

NumberPrefix splitNumberPrefix(std::string_view text) {
    std::size_t dot = text.find('.');
    // The empty check comes before text[0] is read, so an empty text returns number 0 and an empty
    // rest.
    if (text.empty() || !isDigit(text[0]) || dot == std::string_view::npos)
        return {0, std::string(text)};
    // The first "." itself is dropped: "12.text" gives 12 and "text".
    return {strToIntDef(text.substr(0, dot), 0), std::string(text.substr(dot + 1))};
}

}  // namespace quizora
