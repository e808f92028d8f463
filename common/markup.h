#pragma once
// The question markup ([b] ... [/], &le; and friends) and its three
// renderings: rich text for the station and the editor preview, plain text
// for lists and reports, XHTML for web pages and database exports.
// All texts are Windows-1251 bytes.

#include <string>
#include <string_view>

namespace quizora {

// RTF document of a question text with CR LF line breaks. baseSize is the
// display's font size in points, adjust the user's size correction; body
// text is drawn at baseSize + adjust - 1 points, monospace, formula and
// symbol text two points larger than that plus two.
std::string renderRtf(std::string_view text, int baseSize, int adjust);

// The text with tags removed ("^" and "_" for super- and subscripts) and
// the common symbol names written with plain characters.
std::string renderPlain(std::string_view text);

// "n. " + plain text, line break marks shown as spaces.
std::string listLabel(int n, std::string_view text);
// The label with the number before its first ". " replaced by n; a label
// without ". " carries no number and is returned unchanged.
std::string renumberLabel(std::string_view label, int n);

struct NumberPrefix {
    int number = 0;
    std::string rest;
};
// "12.text" -> (12, "text"). Only a text that starts with a digit and holds
// a "." has a prefix; a prefix that is not a number reads as 0.
NumberPrefix splitNumberPrefix(std::string_view text);

// Escapes a text for XHTML, keeping line break marks and symbol names.
std::string htmlEscape(std::string_view text);
// XHTML fragment of an escaped text whose line breaks are "<br/>" or still
// line break marks. For such input the result is always well-formed: every
// element is closed and properly nested.
std::string renderHtml(std::string_view escaped);

// Escapes the five XML special characters.
std::string xmlEscape(std::string_view text);

}  // namespace quizora
