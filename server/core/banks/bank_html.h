#pragma once
// Our question markup as the XHTML that other systems' question banks
// carry, and the symbol names as Unicode characters both ways.

#include <optional>
#include <string>
#include <string_view>

namespace quizora::srv {

enum class HtmlFlavor {
    Moodle,  // HTML of Moodle's editors: <u> for underline
    Qti,     // QTI's XHTML subset has no <u>: a span with class "underline"
};

// What a conversion had to leave out of a text.
struct HtmlNotes {
    bool droppedControl = false;  // control bytes XML cannot carry
};

// The XHTML fragment (UTF-8, well-formed, every element closed) of a
// Windows-1251 text with markup: tags as elements, symbol names as their
// characters, line break marks as <br/>. A stray "[/]" is dropped, an
// unclosed tag closed at the end.
std::string markupToHtml(std::string_view text, HtmlFlavor flavor, HtmlNotes& notes);

// A Windows-1251 text as UTF-8 XML character data (the five special
// characters escaped, control bytes other than tab, CR, LF dropped).
std::string xmlText(std::string_view text, HtmlNotes& notes);

// The character of a symbol name such as "&le;" ("&lbr;" is "["); nothing
// for a name the markup does not know.
std::optional<char32_t> symbolCharacter(std::string_view name);
// The symbol name ("&le;") of a character, or "" for one without a name.
std::string_view symbolNameOf(char32_t c);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t c);

// "%20" and friends for what a URL path must not hold (RFC 3986 unreserved
// characters stay), as Moodle writes file names after @@PLUGINFILE@@.
std::string urlEncode(std::string_view utf8);

}  // namespace quizora::srv
