/*
 * Converts Windows-1251 question markup to UTF-8 XHTML for bank export. markupToHtml scans the
 * text once, turning line-break marks into <br/>, known tags into elements of the chosen flavor
 * while a stack keeps their closing tags, and symbol names into their characters. Every other byte
 * goes through appendChar, which escapes XML specials, drops control bytes into HtmlNotes and
 * re-encodes the rest via cp1251ToUnicode and appendUtf8. The symbol table serves lookups both
 * ways, and urlEncode percent-escapes file names.
 */
#include "banks/bank_html.h"

#include <array>
#include <vector>

#include "cp1251.h"

namespace quizora::srv {

namespace {

// One row of the symbol table: the name as written in markup, with its '&' and ';', and its code
// point.
struct Symbol {
    std::string_view name;
    char32_t c;
};

// Every symbol name of the markup with the character it draws.
constexpr std::array<Symbol, 63> kSymbols = {{
    {"&not;", 0x00AC},     {"&and;", 0x2227},      {"&or;", 0x2228},    {"&xor;", 0x2295},
    {"&middot;", 0x22C5},  {"&le;", 0x2264},       {"&ge;", 0x2265},    {"&times;", 0x00D7},
    {"&copy;", 0x00A9},    {"&forall;", 0x2200},   {"&exist;", 0x2203}, {"&infin;", 0x221E},
    {"&mdash;", 0x2014},   {"&bull;", 0x2022},     {"&harr;", 0x2194},  {"&larr;", 0x2190},
    {"&uarr;", 0x2191},    {"&rarr;", 0x2192},     {"&darr;", 0x2193},  {"&hArr;", 0x21D4},
    {"&lArr;", 0x21D0},    {"&uArr;", 0x21D1},     {"&rArr;", 0x21D2},  {"&dArr;", 0x21D3},
    {"&equiv;", 0x2261},   {"&deg;", 0x00B0},      {"&pm;", 0x00B1},    {"&empty;", 0x2205},
    {"&ne;", 0x2260},      {"&approx;", 0x2248},   {"&in;", 0x2208},    {"&notin;", 0x2209},
    {"&alpha;", 0x03B1},   {"&beta;", 0x03B2},     {"&gamma;", 0x03B3}, {"&delta;", 0x03B4},
    {"&epsilon;", 0x03B5}, {"&eta;", 0x03B7},      {"&phi;", 0x03C6},   {"&lambda;", 0x03BB},
    {"&mu;", 0x03BC},      {"&nu;", 0x03BD},       {"&pi;", 0x03C0},    {"&theta;", 0x03B8},
    {"&rho;", 0x03C1},     {"&sigma;", 0x03C3},    {"&tau;", 0x03C4},   {"&omega;", 0x03C9},
    {"&psi;", 0x03C8},     {"&kappa;", 0x03BA},    {"&chi;", 0x03C7},   {"&xi;", 0x03BE},
    {"&zeta;", 0x03B6},    {"&thetasym;", 0x03D1}, {"&Delta;", 0x0394}, {"&Theta;", 0x0398},
    {"&Sigma;", 0x03A3},   {"&Lambda;", 0x039B},   {"&Phi;", 0x03A6},   {"&Psi;", 0x03A8},
    {"&Omega;", 0x03A9},   {"&Xi;", 0x039E},       {"&lbr;", U'['},
}};

struct Tag {
    std::string_view text;
    std::string_view moodleOpen, moodleClose;
    std::string_view qtiOpen, qtiClose;
};

// Tags are tried in table order and the first prefix match wins; the Moodle and QTI columns differ
// only for underline. Each opening pushes its closing text, which "[/]" pops.
constexpr std::array<Tag, 8> kTags = {{
    {"[b]", "<b>", "</b>", "<b>", "</b>"},
    {"[i]", "<i>", "</i>", "<i>", "</i>"},
    {"[u]", "<u>", "</u>", "<span class=\"underline\">", "</span>"},
    {"[tt]", "<tt>", "</tt>", "<tt>", "</tt>"},
    // The older spelling of a monospace span.
    {"<tt>", "<tt>", "</tt>", "<tt>", "</tt>"},
    {"[eq]", "<tt class=\"formula\">", "</tt>", "<tt class=\"formula\">", "</tt>"},
    {"[sup]", "<sup>", "</sup>", "<sup>", "</sup>"},
    {"[sub]", "<sub>", "</sub>", "<sub>", "</sub>"},
}};

constexpr std::string_view kLineBreak = "&#&";
constexpr std::string_view kClose = "[/]";

// Returns false only for a dropped control byte. For example '<' becomes "&lt;", byte 0x01 is
// dropped and sets droppedControl, and any other byte goes through cp1251ToUnicode to UTF-8.
bool appendChar(std::string& out, char c, HtmlNotes& notes) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
        case '&':
            out += "&amp;";
            return true;
        case '<':
            out += "&lt;";
            return true;
        case '>':
            out += "&gt;";
            return true;
        case '"':
            out += "&quot;";
            return true;
        default:
            break;
    }
    if (u < 0x20 && c != '\t' && c != '\r' && c != '\n') {
        notes.droppedControl = true;
        return false;
    }
    appendUtf8(out, cp1251ToUnicode(u));
    return true;
}

}  // namespace

// Picks one to four bytes by range: below 0x80 one, below 0x800 two, below 0x10000 three,
// otherwise four. U+2264 gives 0xE2 0x89 0xA4.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<char32_t> symbolCharacter(std::string_view name) {
    for (const Symbol& s : kSymbols)
        if (s.name == name) return s.c;
    return std::nullopt;
}

std::string_view symbolNameOf(char32_t c) {
    for (const Symbol& s : kSymbols)
        if (s.c == c && s.name != "&lbr;") return s.name;
    return {};
}

std::string xmlText(std::string_view text, HtmlNotes& notes) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char c : text) appendChar(out, c, notes);
    return out;
}

std::string markupToHtml(std::string_view text, HtmlFlavor flavor, HtmlNotes& notes) {
    const bool qti = flavor == HtmlFlavor::Qti;
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::vector<std::string_view> open;  // closing tags of the open spans
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        // The checks run in order: line break, close mark, tag, symbol name, plain byte; the first
        // that matches consumes its text.
        if (rest.starts_with(kLineBreak)) {
            out += "<br/>";
            i += kLineBreak.size();
            continue;
        }
        if (rest.starts_with(kClose)) {
            // A "[/]" with nothing open is consumed and dropped.
            if (!open.empty()) {
                out += open.back();
                open.pop_back();
            }
            i += kClose.size();
            continue;
        }
        bool tag = false;
        if (rest[0] == '[' || rest[0] == '<') {
            for (const Tag& t : kTags) {
                if (!rest.starts_with(t.text)) continue;
                out += qti ? t.qtiOpen : t.moodleOpen;
                open.push_back(qti ? t.qtiClose : t.moodleClose);
                i += t.text.size();
                tag = true;
                break;
            }
        }
        if (tag) continue;
        if (rest[0] == '&') {
            const auto semi = rest.find(';');
            // Only a ';' within the next 12 bytes can end a name; an unknown or unended name falls
            // to appendChar, so "&foo;" becomes "&amp;foo;".
            if (semi != std::string_view::npos && semi < 12) {
                if (auto c = symbolCharacter(rest.substr(0, semi + 1))) {
                    // The "&lbr;" character is written as a bare '['.
                    if (*c == U'[')
                        out += '[';
                    else
                        appendUtf8(out, *c);
                    i += semi + 1;
                    continue;
                }
            }
        }
        appendChar(out, rest[0], notes);
        ++i;
    }
    // Tags still open at the end are closed innermost first, so "[b][i]x" yields
    // "<b><i>x</i></b>".
    while (!open.empty()) {
        out += open.back();
        open.pop_back();
    }
    return out;
}

std::string urlEncode(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte: letters, digits and "-_.~" stay, and every other byte, each byte of a
    // multi-byte character included, becomes '%' with two upper-case hex digits; a space becomes
    // "%20".
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

}  // namespace quizora::srv
