/*
 * Converts a question bank's text into Windows-1251 markup: UTF-8 plain text, single lines, HTML
 * and Markdown become code-page bytes with the bank's own tags ([b], [i], [eq], [/] and the rest),
 * "&#&" as the line-break mark and named symbols for characters the code page lacks. BankText's
 * converters all end in append and record what they lose in members: missing code points, broken
 * UTF-8, dropped HTML tags, Markdown use and linked pictures. addNotes turns those members into
 * notes, so it belongs after every conversion of a text. markdown runs through the local
 * MarkdownToHtml class and then html. The free functions decode a bank file's raw bytes to UTF-8
 * with an error message, decode Base64 and build picture and media file names.
 */
#include "banks/bank_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "cp1251.h"
#include "media_staging.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Characters Windows-1251 lacks but our markup names (symbol names).
struct SymbolName {
    char32_t cp;
    const char* name;
};
// append searches this table linearly, and only after unicodeToCp1251 has found no byte for the
// code point. An entry is therefore used only for characters the code page cannot hold.
constexpr std::array<SymbolName, 55> kSymbolNames{{
    {0x2227, "&and;"},   {0x2228, "&or;"},     {0x2295, "&xor;"},     {0x22C5, "&middot;"},
    {0x2264, "&le;"},    {0x2265, "&ge;"},     {0x00D7, "&times;"},   {0x2200, "&forall;"},
    {0x2203, "&exist;"}, {0x221E, "&infin;"},  {0x2194, "&harr;"},    {0x2190, "&larr;"},
    {0x2191, "&uarr;"},  {0x2192, "&rarr;"},   {0x2193, "&darr;"},    {0x21D4, "&hArr;"},
    {0x21D0, "&lArr;"},  {0x21D1, "&uArr;"},   {0x21D2, "&rArr;"},    {0x21D3, "&dArr;"},
    {0x2261, "&equiv;"}, {0x2205, "&empty;"},  {0x2260, "&ne;"},      {0x2248, "&approx;"},
    {0x2208, "&in;"},    {0x2209, "&notin;"},  {0x03B1, "&alpha;"},   {0x03B2, "&beta;"},
    {0x03B3, "&gamma;"}, {0x03B4, "&delta;"},  {0x03B5, "&epsilon;"}, {0x03B7, "&eta;"},
    {0x03C6, "&phi;"},   {0x03BB, "&lambda;"}, {0x03BC, "&mu;"},      {0x03BD, "&nu;"},
    {0x03C0, "&pi;"},    {0x03B8, "&theta;"},  {0x03C1, "&rho;"},     {0x03C3, "&sigma;"},
    {0x03C4, "&tau;"},   {0x03C9, "&omega;"},  {0x03C8, "&psi;"},     {0x03BA, "&kappa;"},
    {0x03C7, "&chi;"},   {0x03BE, "&xi;"},     {0x03B6, "&zeta;"},    {0x03D1, "&thetasym;"},
    {0x0394, "&Delta;"}, {0x0398, "&Theta;"},  {0x03A3, "&Sigma;"},   {0x039B, "&Lambda;"},
    {0x03A6, "&Phi;"},   {0x03A8, "&Psi;"},    {0x03A9, "&Omega;"},
}};

// HTML entities that bank texts use; others stay as written.
struct Entity {
    const char* name;
    char32_t cp;
};
// decodeEntity matches these names exactly and with case, so "rArr" and "rarr" are distinct
// entries. A name not listed makes decodeEntity fail, and html then keeps the "&" as typed text.
constexpr std::array<Entity, 40> kEntities{{
    {"amp", '&'},       {"lt", '<'},      {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},     {"laquo", 0xAB},  {"raquo", 0xBB},   {"mdash", 0x2014}, {"ndash", 0x2013},
    {"hellip", 0x2026}, {"copy", 0xA9},   {"deg", 0xB0},     {"plusmn", 0xB1},  {"times", 0xD7},
    {"le", 0x2264},     {"ge", 0x2265},   {"ne", 0x2260},    {"minus", 0x2212}, {"middot", 0xB7},
    {"bull", 0x2022},   {"rarr", 0x2192}, {"larr", 0x2190},  {"harr", 0x2194},  {"rArr", 0x21D2},
    {"lArr", 0x21D0},   {"hArr", 0x21D4}, {"alpha", 0x3B1},  {"beta", 0x3B2},   {"gamma", 0x3B3},
    {"delta", 0x3B4},   {"pi", 0x3C0},    {"infin", 0x221E}, {"asymp", 0x2248}, {"sup2", 0xB2},
    {"sup3", 0xB3},     {"frac12", 0xBD}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
}};

// Tags of our markup: a "[" that would start one in an outside text is
// written "&lbr;" so that the text shows as written.
bool startsMarkupTag(std::string_view s) {
    // Only the start of s is compared with each tag. A text shorter than a tag cannot match that
    // tag.
    static constexpr std::string_view kTags[] = {"[b]",   "[i]",   "[u]", "[tt]", "[eq]",
                                                 "[sup]", "[sub]", "[/]", "[pre]"};
    for (std::string_view t : kTags) {
        if (s.size() < t.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < t.size() && same; ++i)
            same = (s[i] | 0x20) == (t[i] | 0x20) || s[i] == t[i];
        if (same) return true;
    }
    return false;
}

// Next code point of UTF-8 text; false (one byte consumed) when malformed.
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& cp) {
    // Precondition: i < s.size(). On failure exactly one byte is consumed, so each later byte of a
    // broken sequence gets its own try and may yield its own "?".
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    if (b < 0x80) {
        cp = b;
        ++i;
        return true;
    }
    // The lead bytes 0xC0 and 0xC1, which can only start overlong two-byte forms, and any byte
    // from 0xF5 up fall to the else branch. Overlong three- and four-byte forms are caught after
    // decoding.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07u;
    } else {
        ++i;
        return false;
    }
    // A sequence cut off by the end of the text is malformed.
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    // Each continuation byte must be 10xxxxxx and adds six bits. For C3 A9: cp starts as 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0u) != 0x80u) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // Shortest form only, nothing above 0x10FFFF and no surrogate halves, so every accepted value
    // can be written back by appendUtf8.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

// Writes cp in its shortest UTF-8 form. The caller keeps cp at or below 0x10FFFF. Example: 0x2014
// gives E2, then 0x80 | ((0x2014 >> 6) & 0x3F) = 0x80, then 0x80 | 0x14 = 0x94.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ASCII whitespace only; vertical tab and the bytes of a UTF-8 no-break space are not counted.
bool isSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Bytes from 0x80 up are left alone, so the result has the input's length and offsets.
// attributeValue and the link skip in html index the original text with positions found in the
// lowered copy.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The value of one attribute in a tag's attribute text; "" when absent.
std::string attributeValue(std::string_view attrs, std::string_view name) {
    // name must already be lowercase. The search runs in the lowered copy, and the value is cut
    // from attrs with its case kept. Example: for ` class="formula"` and "class", the match at 1
    // follows a space, the "=" and the quote follow, and the result is "formula".
    const std::string lower = lowerAscii(attrs);
    std::size_t at = 0;
    while ((at = lower.find(name, at)) != std::string::npos) {
        // A match inside a longer name, such as "data-src" when looking for "src", is not preceded
        // by whitespace and is skipped. The search then resumes after it.
        const bool starts = at == 0 || isSpaceByte(lower[at - 1]);
        std::size_t k = at + name.size();
        while (k < lower.size() && isSpaceByte(lower[k])) ++k;
        if (!starts || k >= lower.size() || lower[k] != '=') {
            at += name.size();
            continue;
        }
        ++k;
        while (k < lower.size() && isSpaceByte(lower[k])) ++k;
        // A quoted value runs to the matching quote. With no closing quote, end is npos and the
        // value runs to the end of attrs.
        if (k < attrs.size() && (attrs[k] == '"' || attrs[k] == '\'')) {
            const std::size_t end = attrs.find(attrs[k], k + 1);
            return std::string(
                attrs.substr(k + 1, end == std::string_view::npos ? end : end - k - 1));
        }
        // An unquoted value stops at whitespace or "/", so `src=a.png/>` yields "a.png".
        const std::size_t end = attrs.find_first_of(" \t\r\n/", k);
        return std::string(attrs.substr(k, end == std::string_view::npos ? end : end - k));
    }
    return {};
}

// Removes trailing blanks and line break marks.
void trimTail(std::string& out) {
    // Blanks and break marks are removed in alternation until neither is left. Example: "x &#& "
    // loses " ", then "&#&", then " ", and becomes "x".
    for (;;) {
        if (!out.empty() && out.back() == ' ') {
            out.pop_back();
        } else if (endsWith(out, "&#&")) {
            out.resize(out.size() - 3);
        } else {
            return;
        }
    }
}

// Decodes one entity at s[i] == '&'; on success appends its UTF-8 and
// moves i past it.
bool decodeEntity(std::string_view s, std::size_t& i, std::string& utf8) {
    const std::size_t semi = s.find(';', i + 1);
    // The ";" must lie within 12 bytes of the "&", so an entity name may have at most 11
    // characters. On any false return, i is left unchanged.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    std::string_view name = s.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    // Numeric form: "&#" with decimal digits or "&#x"/"&#X" with hex digits. Example: "&#x2014;"
    // gives 0x2014.
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return false;
        for (char c : digits) {
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
            if (v < 0) return false;
            cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
            // Checking after each digit stops a long run of digits from overflowing char32_t.
            if (cp > 0x10FFFF) return false;
        }
        // "&#0;" and surrogate values are refused, which keeps appendUtf8's input valid.
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    } else {
        auto found = std::find_if(kEntities.begin(), kEntities.end(),
                                  [&](const Entity& e) { return name == e.name; });
        if (found == kEntities.end()) return false;
        cp = found->cp;
    }
    appendUtf8(utf8, cp);
    i = semi + 1;
    return true;
}

}  // namespace

// Appends utf8 to out as Windows-1251 bytes. Each code point is tried in order: malformed bytes
// become "?" and set m_brokenUtf8; a "[" that starts a markup tag becomes "&lbr;"; no-break space
// and minus sign are folded to ASCII; then the code page is tried, then a symbol name; anything
// left becomes "?" and is recorded in m_missing.
void BankText::append(std::string& out, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        char32_t cp = 0;
        if (!nextCodePoint(utf8, i, cp)) {
            m_brokenUtf8 = true;
            out += '?';
            continue;
        }
        // at is the offset before the code point was consumed, so the tag check sees the text from
        // the "[" itself. A "[" not followed by a tag, as in "[1]", is written as is.
        if (cp == '[' && startsMarkupTag(utf8.substr(at))) {
            out += "&lbr;";
            continue;
        }
        // Folding happens before the code-page lookup, so these two code points are never reported
        // as missing.
        if (cp == 0xA0) cp = ' ';
        if (cp == 0x2212) cp = '-';  // minus sign: the hyphen every keyboard types
        const int byte = unicodeToCp1251(cp);
        if (byte >= 0) {
            out += static_cast<char>(byte);
            continue;
        }
        // Linear search over the 55 entries; only code points the code page lacks reach it.
        auto symbol = std::find_if(kSymbolNames.begin(), kSymbolNames.end(),
                                   [&](const SymbolName& s) { return s.cp == cp; });
        if (symbol != kSymbolNames.end()) {
            out += symbol->name;
            continue;
        }
        // Each distinct code point is recorded once, however often it occurs, while every
        // occurrence still becomes "?".
        m_missing.insert(cp);
        out += '?';
    }
}

// Splits on "\n", drops a "\r" before it, converts each line and joins the lines with "&#&". Inner
// empty lines stay as consecutive marks. Example: "a\r\n\r\nb\n" builds "a&#&&#&b&#&", and
// trimTail then leaves "a&#&&#&b".
std::string BankText::plain(std::string_view utf8) {
    std::string out;
    std::string_view rest = utf8;
    bool first = true;
    while (true) {
        auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The mark goes before every line but the first, so a final "\n" yields a trailing mark
        // that trimTail removes.
        if (!first) out += "&#&";
        append(out, line);
        first = false;
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    std::string trimmed = trim(out);
    trimTail(trimmed);
    while (startsWith(trimmed, "&#&")) trimmed = trim(std::string_view(trimmed).substr(3));
    return trimmed;
}

// Every run of whitespace becomes one space. Leading and trailing runs vanish, because a space is
// added only between two non-space bytes. Example: "  a\n\tb  " gives "a b".
std::string BankText::oneLine(std::string_view utf8) {
    std::string out;
    bool space = false;
    std::string piece;
    for (char c : utf8) {
        if (isSpaceByte(c)) {
            space = true;
            continue;
        }
        // The space goes in only when a non-space byte follows, which is why a trailing run leaves
        // nothing.
        if (space && !piece.empty()) piece += ' ';
        space = false;
        piece += c;
    }
    append(out, piece);
    return trim(out);
}

// Makes one forward pass over the HTML. Text and decoded entities build up as UTF-8 in pendingText
// and reach append only when a tag or the end of input forces a flush. Mapped inline tags become
// the bank's tags, block tags end paragraphs and br breaks lines. img sources go to images and
// bank-file links to links when those vectors are given. Tag names outside kSilent, and styled
// spans, are recorded in m_droppedTags.
std::string BankText::html(std::string_view s, std::vector<std::string>* images, bool singleLine,
                           std::vector<std::string>* links) {
    // Our tags for the HTML ones that map; the rest only carry their text.
    struct Mapped {
        const char* html;
        const char* ours;
    };
    // A "tt" with class "formula" becomes "[eq]" instead of the "[tt]" listed here.
    static constexpr Mapped kMapped[] = {
        {"b", "[b]"},   {"strong", "[b]"}, {"i", "[i]"},     {"em", "[i]"},
        {"u", "[u]"},   {"ins", "[u]"},    {"sub", "[sub]"}, {"sup", "[sup]"},
        {"tt", "[tt]"}, {"code", "[tt]"},  {"kbd", "[tt]"},  {"samp", "[tt]"},
    };
    // An opening or closing tag of any of these ends the paragraph through lineBreak(false).
    static constexpr std::string_view kBlocks[] = {
        "p",  "div", "li",  "h1",         "h2",    "h3", "h4", "h5", "h6", "tr",
        "ul", "ol",  "pre", "blockquote", "table", "dd", "dt", "dl", "hr"};
    // Wrappers an editor puts around any text: dropping them loses nothing.
    static constexpr std::string_view kSilent[] = {"html", "body", "span", "p",  "div",  "br",
                                                   "img",  "ul",   "ol",   "li", "tbody"};

    // With singleLine, br and paragraph ends turn into spaces instead of break marks.
    const std::string_view breakMark = singleLine ? std::string_view(" ") : "&#&";
    std::string out;
    // Lowercase HTML names rather than the bank's tags, so "</strong>" closes only a "strong" and
    // not a "b".
    std::vector<std::string> open;  // HTML names of our open tags
    std::string pendingText;        // UTF-8 text not yet converted
    bool pendingSpace = false;
    // True at the start and after a br. Together with pendingBreak it suppresses the space that
    // would otherwise open a line.
    bool lineStart = true;
    // Set when a paragraph ends; startOutput writes the mark only once more output follows, so
    // nothing trails the last paragraph.
    bool pendingBreak = false;

    // A paragraph's break is written only once something follows it.
    auto startOutput = [&] {
        // Trailing blanks and marks are stripped first, so the empty paragraphs in
        // "<p>a</p><p></p><p>b</p>" still give "a&#&b".
        if (pendingBreak && !out.empty()) {
            trimTail(out);
            out += breakMark;
        }
        pendingBreak = false;
    };
    auto flushText = [&] {
        if (pendingText.empty()) return;
        startOutput();
        append(out, pendingText);
        pendingText.clear();
        lineStart = false;
    };
    // always is true for br. It writes a mark at once, unless out is empty, and cancels any
    // deferred break. Because trimTail runs first, "a<br><br>b" yields "a&#&b": consecutive breaks
    // collapse into one mark.
    auto lineBreak = [&](bool always) {
        flushText();
        pendingSpace = false;
        if (always) {
            trimTail(out);
            if (!out.empty()) out += breakMark;
            lineStart = true;
            pendingBreak = false;
        } else if (!out.empty()) {
            pendingBreak = true;
        }
    };
    // Whitespace bytes only set pendingSpace. The space is written before the next non-space byte,
    // except when nothing is pending at a line or paragraph start.
    auto addText = [&](std::string_view utf8) {
        for (char c : utf8) {
            if (isSpaceByte(c)) {
                pendingSpace = true;
                continue;
            }
            // This keeps a line or paragraph from starting with a space while still keeping the
            // space between words across tags.
            if (pendingSpace && !(pendingText.empty() && (lineStart || pendingBreak)))
                pendingText += ' ';
            pendingSpace = false;
            pendingText += c;
        }
    };

    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '&') {
            std::string decoded;
            // Decoded text skips addText. A decoded "&lt;" therefore joins the text as "<" and is
            // never read as a tag.
            if (decodeEntity(s, i, decoded)) {
                // A decoded "&nbsp;" still separates words.
                if (decoded == "\xC2\xA0") {
                    addText(" ");
                } else {
                    if (pendingSpace && !(pendingText.empty() && (lineStart || pendingBreak)))
                        pendingText += ' ';
                    pendingSpace = false;
                    pendingText += decoded;
                }
            } else {
                // An "&" that does not start a known entity is typed text, and scanning resumes at
                // the next byte. "&foo;" thus stays as written.
                addText("&");
                ++i;
            }
            continue;
        }
        if (c != '<') {
            // Runs of plain text go to addText in one piece, up to the next "<" or "&".
            const std::size_t next = s.find_first_of("<&", i);
            const std::size_t end = next == std::string_view::npos ? s.size() : next;
            addText(s.substr(i, end - i));
            i = end;
            continue;
        }
        // Comments and declarations carry no text.
        if (s.compare(i, 4, "<!--") == 0) {
            // An unterminated comment swallows the rest of the input.
            const std::size_t end = s.find("-->", i + 4);
            i = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        const bool closing = i + 1 < s.size() && s[i + 1] == '/';
        std::size_t nameStart = i + (closing ? 2 : 1);
        // Declarations and processing instructions such as "<!DOCTYPE ...>" and "<?xml ...?>" are
        // skipped up to the next ">".
        if (nameStart < s.size() && (s[nameStart] == '!' || s[nameStart] == '?')) {
            const std::size_t end = s.find('>', nameStart);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        std::size_t nameEnd = nameStart;
        while (nameEnd < s.size() && isNameChar(s[nameEnd])) ++nameEnd;
        if (nameEnd == nameStart) {  // "a < b": a plain "<"
            addText("<");
            ++i;
            continue;
        }
        // A "<name" with no ">" after it is typed text to the end of the input, and the loop
        // stops.
        const std::size_t tagEnd = s.find('>', nameEnd);
        if (tagEnd == std::string_view::npos) {
            addText(s.substr(i));
            break;
        }
        // Only the name is lowered; attrs keeps its case, and attributeValue lowers what it
        // searches.
        const std::string name = lowerAscii(s.substr(nameStart, nameEnd - nameStart));
        const std::string_view attrs = s.substr(nameEnd, tagEnd - nameEnd);
        i = tagEnd + 1;

        // An opening script or style tag skips everything up to the end of the next "</...>",
        // whatever that tag's name, and is recorded as dropped. A closing tag on its own is
        // ignored.
        if (name == "script" || name == "style") {
            if (!closing) {
                const std::size_t end = s.find("</", i);
                const std::size_t close = end == std::string_view::npos ? s.npos : s.find('>', end);
                i = close == std::string_view::npos ? s.size() : close + 1;
                m_droppedTags.insert(name);
            }
            continue;
        }
        // "<br>", "<br/>" and "</br>" all break the line, since closing is not checked here.
        if (name == "br") {
            lineBreak(true);
            continue;
        }
        // Opening and closing img tags are both read for a src. With images null the src is
        // discarded, and img never counts as dropped.
        if (name == "img") {
            if (images != nullptr) {
                const std::string src = attributeValue(attrs, "src");
                if (!src.empty()) images->push_back(src);
            }
            continue;
        }
        if (name == "a" && !closing && links != nullptr) {
            // A link to a file of the bank (a sound, an RTF picture): the
            // file is the question's, the link's words are not its text.
            const std::string href = attributeValue(attrs, "href");
            // For a bank-file link, the link's words are skipped up to the end of the next "</a"
            // tag, found without regard to case. Without one, the rest of the input is skipped.
            // Any other a tag falls through to the steps below.
            if (startsWith(href, kBankFileLink)) {
                links->push_back(href);
                // end is an offset into the lowered copy of s.substr(i), which has the same
                // length, so i + end indexes s itself.
                const std::size_t end = lowerAscii(s.substr(i)).find("</a");
                const std::size_t close = end == std::string::npos ? s.npos : s.find('>', i + end);
                i = close == std::string_view::npos ? s.size() : close + 1;
                continue;
            }
        }
        auto mapped = std::find_if(std::begin(kMapped), std::end(kMapped),
                                   [&](const Mapped& m) { return name == m.html; });
        if (mapped != std::end(kMapped)) {
            // An opening tag flushes the pending text and any deferred break before it writes its
            // own tag, so the tag lands after the text it follows.
            if (!closing) {
                // A space before the tag stays outside its span.
                if (pendingSpace && (!pendingText.empty() || (!lineStart && !pendingBreak)))
                    pendingText += ' ';
                pendingSpace = false;
                flushText();
                startOutput();
                // Our formulas go out as <tt class="formula">.
                const bool formula = name == "tt" && attributeValue(attrs, "class") == "formula";
                out += formula ? "[eq]" : mapped->ours;
                open.push_back(name);
            } else {
                // The stack is searched from the top. Every tag above the match is closed as well,
                // each with its own "[/]". Example: "<b><i>x</b>" gives "[b][i]x[/][/]". A closing
                // tag with no match is ignored.
                auto found = std::find(open.rbegin(), open.rend(), name);
                if (found != open.rend()) {
                    flushText();
                    // depth counts the match and every tag above it: for open = {b, i} and "</b>",
                    // found is one step from rbegin, so depth is 2.
                    const auto depth = static_cast<std::size_t>(found - open.rbegin()) + 1;
                    for (std::size_t k = 0; k < depth; ++k) {
                        out += "[/]";
                        open.pop_back();
                    }
                }
            }
            continue;
        }
        // Silent block tags such as p and div still break paragraphs here; only their names go
        // unrecorded.
        const bool block =
            std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
        if (block) lineBreak(false);
        // A span counts as dropped only when it carries a style attribute.
        if (std::find(std::begin(kSilent), std::end(kSilent), name) == std::end(kSilent) ||
            (name == "span" && attrs.find("style") != std::string_view::npos))
            m_droppedTags.insert(name);
    }
    // Tags still open at the end are closed, one "[/]" each, before the final trim.
    flushText();
    for (std::size_t k = 0; k < open.size(); ++k) out += "[/]";
    trimTail(out);
    return trim(out);
}

namespace {

// Markdown reduced to the HTML our HTML reading knows.
class MarkdownToHtml {
public:
    // Set when a heading, bullet item, code span, link, picture or emphasis was seen. A numbered
    // item alone does not set it.
    bool changed = false;
    // Targets of "![alt](target)" in the order found. Such pictures are collected here and put
    // into no output.
    std::vector<std::string> pictures;

    // Reads line by line. A blank line ends a paragraph, a "#" heading of one to six hashes
    // becomes its own paragraph, and a list item becomes its own paragraph with a fixed prefix.
    // Other lines join the current paragraph with a space. Each paragraph's text goes through
    // inline_ and is wrapped in "<p>", which html treats as a block.
    std::string document(std::string_view md) {
        std::string out;
        std::string paragraph;
        auto endParagraph = [&] {
            if (paragraph.empty()) return;
            out += "<p>" + inline_(paragraph) + "</p>";
            paragraph.clear();
        };
        for (std::string line : splitLines(md)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string_view t = trimView(line);
            if (t.empty()) {
                endParagraph();
                continue;
            }
            std::size_t hashes = 0;
            while (hashes < t.size() && t[hashes] == '#') ++hashes;
            // At least one space must follow the hashes, so "#tag" and "####### x" stay paragraph
            // text. A heading keeps only its words, with no bold.
            if (hashes >= 1 && hashes <= 6 && hashes < t.size() && t[hashes] == ' ') {
                endParagraph();
                out += "<p>" + inline_(trimView(t.substr(hashes))) + "</p>";
                changed = true;
                continue;
            }
            // Bullet items get the fixed prefix, while numbered ones keep their marker as typed,
            // such as "2) ".
            if (const std::size_t marker = listMarker(t)) {
                endParagraph();
                const bool bullet = t[0] == '*' || t[0] == '-' || t[0] == '+';
                out += "<p>" +
                       (bullet ? std::string("\xE2\x80\xA2 ") : std::string(t.substr(0, marker))) +
                       inline_(trimView(t.substr(marker))) + "</p>";
                changed = changed || bullet;
                continue;
            }
            // Two spaces at the end of a line break it; otherwise lines of
            // a paragraph run on.
            const bool hardBreak = line.size() >= 2 && line.ends_with("  ");
            paragraph += (paragraph.empty() || paragraph.ends_with("\n") ? "" : " ") +
                         std::string(t) + (hardBreak ? "\n" : "");
        }
        endParagraph();
        return out;
    }

private:
    // Length of "- ", "* ", "+ ", "1. ", "1) " at the start; 0 for none.
    static std::size_t listMarker(std::string_view t) {
        if (t.size() >= 2 && (t[0] == '*' || t[0] == '-' || t[0] == '+') && t[1] == ' ') return 2;
        std::size_t d = 0;
        while (d < t.size() && t[d] >= '0' && t[d] <= '9') ++d;
        if (d > 0 && d + 1 < t.size() && (t[d] == '.' || t[d] == ')') && t[d + 1] == ' ')
            return d + 2;
        return 0;
    }

    // Bytes from 0x80 up count as word bytes, so an underscore beside a UTF-8 Cyrillic letter also
    // stays as typed.
    static bool isWordByte(char c) {
        return isNameChar(c) || (static_cast<unsigned char>(c) & 0x80u) != 0;
    }

    // Used for code spans and backslash escapes, so their "<" and "&" reach html as entities and
    // are read back as text.
    static std::string escaped(std::string_view s) {
        std::string out;
        for (char c : s) {
            if (c == '<')
                out += "&lt;";
            else if (c == '&')
                out += "&amp;";
            else if (c == '\n')
                out += "<br>";
            else
                out += c;
        }
        return out;
    }

    // Emphasis inside emphasis deeper than this is left as typed.
    static constexpr int kMaxDepth = 8;

    // One search of a text, done so that a hostile text of many openings
    // costs linear time: each search remembers where it ended.
    struct Scan {
        std::string_view s;
        // First c at or after from; a found position (or none found) is
        // reused while it still lies at or after from.
        struct Next {
            char c;
            bool known = false;
            std::size_t at = 0;
            // The cached position is valid only while from does not move back between calls on one
            // Scan. That holds because inline_ only moves forward.
            std::size_t find(std::string_view s, std::size_t from) {
                if (!known || (at != std::string_view::npos && at < from)) {
                    at = s.find(c, from);
                    known = true;
                }
                return at;
            }
        };
        Next backtick{'`'}, bracket{']'}, paren{')'};
        // Where a search for a closing "*", "**", "_", "__" found none:
        // none lies further on either.
        std::size_t failed[4] = {std::string_view::npos, std::string_view::npos,
                                 std::string_view::npos, std::string_view::npos};
    };

    // "*" maps to 0, "**" to 1, "_" to 2 and "__" to 3, the slots of failed.
    static std::size_t delimiterIndex(std::string_view d) {
        return (d[0] == '*' ? 0u : 2u) + (d.size() == 2 ? 1u : 0u);
    }

    // The closing delimiter of an emphasis opened at i, or npos.
    static std::size_t closing(Scan& scan, std::size_t i, std::string_view d) {
        const std::string_view s = scan.s;
        const std::size_t from = i + d.size();
        // An opener followed by a space, or ending the text, opens nothing.
        if (from >= s.size() || s[from] == ' ') return std::string_view::npos;
        std::size_t& failed = scan.failed[delimiterIndex(d)];
        // A failed search from an earlier point makes any later opener of the same delimiter fail
        // at once without scanning again.
        if (failed != std::string_view::npos && from >= failed) return std::string_view::npos;
        // The search starts at from + 1, so emphasis holds at least one byte. A backslash skips
        // the byte after it.
        for (std::size_t j = from + 1; j + d.size() <= s.size(); ++j) {
            if (s[j] == '\\') {
                ++j;
                continue;
            }
            // A closer preceded by a space does not close.
            if (s.substr(j, d.size()) != d || s[j - 1] == ' ') continue;
            // A single star is not half of a double one.
            if (d.size() == 1 && j + 1 < s.size() && s[j + 1] == d[0]) {
                ++j;
                continue;
            }
            // "snake_case_name" keeps its underscores.
            if (d[0] == '_' && j + d.size() < s.size() && isWordByte(s[j + d.size()])) continue;
            return j;
        }
        // The failure is recorded at from, which the check above compares against for later
        // openers.
        failed = from;
        return std::string_view::npos;
    }

    // Converts one paragraph's inline Markdown to HTML. Recognised, in order at each position:
    // backslash escapes, code spans, links and pictures, then "*" and "_" emphasis with the double
    // form tried first. Link text and emphasis content are converted recursively with depth + 1.
    // Other bytes, "<" and "&" included, are copied as they are, and "\n" becomes "<br>".
    std::string inline_(std::string_view s, int depth = 0) {
        Scan scan{s};
        std::string out;
        std::size_t i = 0;
        // At depth kMaxDepth and beyond, links, pictures and emphasis are no longer parsed; their
        // characters are copied as typed.
        const bool nested = depth < kMaxDepth;
        while (i < s.size()) {
            const char c = s[i];
            // Only these punctuation characters can be escaped; any other backslash is copied as
            // it is.
            if (c == '\\' && i + 1 < s.size() &&
                std::string_view("\\`*_{}[]()#+-.!").find(s[i + 1]) != std::string_view::npos) {
                out += escaped(s.substr(i + 1, 1));
                i += 2;
                continue;
            }
            // A backtick with no later backtick falls through and is copied as text.
            if (c == '`') {
                const std::size_t end = scan.backtick.find(s, i + 1);
                if (end != std::string_view::npos) {
                    out += "<code>" + escaped(s.substr(i + 1, end - i - 1)) + "</code>";
                    changed = true;
                    i = end + 1;
                    continue;
                }
            }
            // A link keeps only its words, and the target is discarded. A picture writes nothing
            // and records its target.
            if (nested && (c == '[' || (c == '!' && i + 1 < s.size() && s[i + 1] == '['))) {
                const std::size_t open = c == '!' ? i + 1 : i;
                std::string_view text, target;
                if (const std::size_t end = link(scan, open, text, target)) {
                    if (c == '!')
                        pictures.emplace_back(target);
                    else
                        out += inline_(text, depth + 1);
                    changed = true;
                    i = end;
                    continue;
                }
            }
            if (nested && (c == '*' || c == '_')) {
                const bool dbl = i + 1 < s.size() && s[i + 1] == c;
                const std::string d(dbl ? 2 : 1, c);
                // "*" may always open, while "_" opens only when not preceded by a word byte.
                // Example: "**a** b" finds its closer at 3 and gives "<b>a</b> b".
                const bool opens = c == '*' || i == 0 || !isWordByte(s[i - 1]);
                const std::size_t end = opens ? closing(scan, i, d) : std::string_view::npos;
                if (end != std::string_view::npos) {
                    const char* tag = dbl ? "b" : "i";
                    out += std::string("<") + tag + ">" +
                           inline_(s.substr(i + d.size(), end - i - d.size()), depth + 1) + "</" +
                           tag + ">";
                    changed = true;
                    i = end + d.size();
                    continue;
                }
                // An opening that closes nowhere is typed text, both stars.
                out += d;
                i += d.size();
                continue;
            }
            if (c == '\n') {
                out += "<br>";
                ++i;
                continue;
            }
            out += c;
            ++i;
        }
        return out;
    }

    // "[text](target)" at i: the end, or 0 when there is none.
    static std::size_t link(Scan& scan, std::size_t i, std::string_view& text,
                            std::string_view& target) {
        // The text runs to the first "]" after i, and "(" must follow immediately. The target ends
        // at the first ")" after that, so a target holding ")" is cut there.
        const std::string_view s = scan.s;
        const std::size_t close = scan.bracket.find(s, i + 1);
        if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != '(')
            return 0;
        // end + 1 is always above 0, which lets 0 serve as "no link" for the caller.
        const std::size_t end = scan.paren.find(s, close + 2);
        if (end == std::string_view::npos) return 0;
        text = s.substr(i + 1, close - i - 1);
        target = trimView(s.substr(close + 2, end - close - 2));
        return end + 1;
    }
};

}  // namespace

// Converts Markdown to HTML and feeds it to html with images null, so pictures are collected only
// as m_linkedPictures. Calls accumulate: m_markdown stays set once any call has seen Markdown.
std::string BankText::markdown(std::string_view utf8, bool singleLine) {
    MarkdownToHtml md;
    const std::string html = md.document(utf8);
    m_markdown = m_markdown || md.changed;
    m_linkedPictures.insert(m_linkedPictures.end(), md.pictures.begin(), md.pictures.end());
    return this->html(html, nullptr, singleLine);
}

// Appends notes in a fixed order: Markdown use, one note per linked picture, missing code points
// as a list, broken UTF-8, and dropped tags as "<name>" entries. The members are only read, so
// calling twice repeats the notes.
void BankText::addNotes(std::vector<std::string>& notes) const {
    if (m_markdown)
        notes.push_back(
            std::string("оформление Markdown сведено к нашей разметке (полужирный, курсив, "
                        "моноширинный), остальное — простым текстом"_cp));
    for (const auto& src : m_linkedPictures)
        notes.push_back(std::string("рисунок по ссылке не перенесён: "_cp) + utf8ToCp1251(src));
    if (!m_missing.empty()) {
        std::string list;
        for (char32_t cp : m_missing) {
            char buf[16];
            // "%04X" pads to at least four hex digits: 0x3A3 gives "U+03A3" and 0x1F600 gives
            // "U+1F600".
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
            if (!list.empty()) list += ", ";
            list += buf;
        }
        notes.push_back(
            std::string("символы, которых нет в кодировке Windows-1251, заменены на «?»: "_cp) +
            list);
    }
    if (m_brokenUtf8) notes.push_back(std::string("испорченные байты UTF-8 заменены на «?»"_cp));
    if (!m_droppedTags.empty()) {
        std::string list;
        for (const auto& t : m_droppedTags) list += (list.empty() ? "<" : ", <") + t + ">";
        notes.push_back(std::string("оформление HTML отброшено: "_cp) + list);
    }
}

// Empty input counts as valid. Validation stops at the first malformed byte.
bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    char32_t cp = 0;
    while (i < bytes.size())
        if (!nextCodePoint(bytes, i, cp)) return false;
    return true;
}

// Only a UTF-8 byte-order mark is removed.
std::string_view withoutBom(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

namespace {

// The line (counting from 1) that holds the byte at offset.
std::string lineOf(std::string_view bytes, std::size_t offset) {
    const auto breaks = std::count(
        bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(offset, bytes.size())),
        '\n');
    return std::string("строка "_cp) + std::to_string(breaks + 1);
}

// Control characters have no place in a bank's text; a NUL is what a
// UTF-16 file without its mark shows.
bool isControl(char32_t c) {
    // Tab, line feed, carriage return and form feed are allowed. DEL and code points from 0x80 to
    // 0x9F do not count as control characters here.
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
}

// Returns true, with error set, only for a control character; a NUL gets its own message.
bool refuseControl(char32_t c, std::string_view bytes, std::size_t at, std::string& error) {
    if (!isControl(c)) return false;
    error = c == 0 ? std::string("в тексте нулевые байты ("_cp) + lineOf(bytes, at) +
                         std::string("): похоже на кодировку UTF-16 без метки порядка байтов"_cp)
                   : std::string("в тексте управляющий символ ("_cp) + lineOf(bytes, at) +
                         std::string("), такой текст не в выбранной кодировке"_cp);
    return true;
}

// Reads 16-bit units from bytes in the given byte order, joins surrogate pairs and appends UTF-8
// to utf8. On failure, utf8 keeps what was converted before the error. An odd byte count, a high
// half without a low half, or a lone low half is refused.
bool utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& utf8, std::string& error) {
    // The line count of a UTF-16 text comes from its own line breaks.
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    int line = 1;
    auto broken = [&] {
        error = std::string("текст в кодировке UTF-16 испорчен (строка "_cp) +
                std::to_string(line) + ")";
        return false;
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // A trailing odd byte leaves half a unit, which is refused.
        if (i + 1 >= bytes.size()) return broken();
        char32_t c = unit(i);
        // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return broken();
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return broken();
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return broken();
        }
        if (isControl(c)) {
            error =
                std::string("в тексте управляющий символ (строка "_cp) + std::to_string(line) + ")";
            return false;
        }
        if (c == '\n') ++line;
        appendUtf8(utf8, c);
    }
    return true;
}

bool isCyrillic(char32_t c) {
    return c >= 0x400 && c <= 0x4FF;
}

bool isLatin(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Windows-1251 bytes as UTF-8; with plausible set, a word that mixes
// Latin and Cyrillic letters (a Latin-1 "Zürich" read as "Zьrich") or
// the byte the code page leaves undefined refuses the text.
bool cp1251ToUtf8Checked(std::string_view bytes, bool plausible, std::string& utf8,
                         std::string& error) {
    // latin and cyrillic describe the current run of letters, and wordStart is where it began. Any
    // other character resets both flags.
    bool latin = false;
    bool cyrillic = false;
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Every byte maps to one code point, so i is both the byte offset and the character index
        // used for the line number and the quoted word.
        const char32_t c = cp1251ToUnicode(static_cast<unsigned char>(bytes[i]));
        if (refuseControl(c, bytes, i, error)) return false;
        if (c == 0x98) {
            error = std::string("в тексте байт 0x98, которого нет в кодировке Windows-1251 ("_cp) +
                    lineOf(bytes, i) + ")";
            return false;
        }
        if (isLatin(c) || isCyrillic(c)) {
            // The first letter of a run sets wordStart.
            if (!latin && !cyrillic) wordStart = i;
            (isLatin(c) ? latin : cyrillic) = true;
            if (plausible && latin && cyrillic) {
                // The quoted word runs from wordStart through the end of the letter run, and its
                // raw bytes go into the message. Example: in the bytes for "Zьrich" the error
                // fires at the "ь" and quotes the whole word.
                std::size_t end = i;
                while (end < bytes.size() &&
                       (isLatin(cp1251ToUnicode(static_cast<unsigned char>(bytes[end]))) ||
                        isCyrillic(cp1251ToUnicode(static_cast<unsigned char>(bytes[end])))))
                    ++end;
                error = std::string(
                            "текст не в кодировке UTF-8, а как Windows-1251 в нём слово "
                            "из латинских и русских букв вперемешку («"_cp) +
                        std::string(bytes.substr(wordStart, end - wordStart)) +
                        std::string("», "_cp) + lineOf(bytes, i) + ")";
                return false;
            }
        } else {
            latin = cyrillic = false;
        }
        appendUtf8(utf8, c);
    }
    return true;
}

// Windows-1252's characters in 0x80-0x9F; 0 where it has none.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes each byte as Latin-1, except that bytes 0x80 to 0x9F take their Windows-1252 characters
// from kWindows1252High. Zero entries in that table refuse the text. Example: 0xE9 gives U+00E9.
bool latin1ToUtf8(std::string_view bytes, std::string& utf8, std::string& error) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t c = b;
        // The index is b - 0x80, so byte 0x80 reads entry 0.
        if (b >= 0x80 && b < 0xA0) c = kWindows1252High[b - 0x80];
        if (b >= 0x80 && b < 0xA0 && c == 0) {
            error = std::string("в тексте байт, которого нет в кодировке Latin-1 ("_cp) +
                    lineOf(bytes, i) + ")";
            return false;
        }
        if (refuseControl(c, bytes, i, error)) return false;
        appendUtf8(utf8, c);
    }
    return true;
}

// Every code point is checked for malformed bytes and control characters first. Only then are the
// bytes copied unchanged, so utf8 is left untouched on failure.
bool utf8Checked(std::string_view bytes, std::string& utf8, std::string& error) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t at = i;
        char32_t c = 0;
        if (!nextCodePoint(bytes, i, c)) {
            error = std::string("текст не в кодировке UTF-8 ("_cp) + lineOf(bytes, at) + ")";
            return false;
        }
        if (refuseControl(c, bytes, at, error)) return false;
    }
    utf8.assign(bytes);
    return true;
}

}  // namespace

// Names are compared without regard to ASCII case. An unknown name gives nullopt, which
// bankTextToUtf8 treats as "guess".
std::optional<BankEncoding> bankEncodingOfName(std::string_view name) {
    const std::string n = lowerAscii(name);
    if (n == "cp1251" || n == "windows-1251" || n == "win1251") return BankEncoding::Cp1251;
    if (n == "utf-8" || n == "utf8") return BankEncoding::Utf8;
    // The Windows-1252 names map to Latin1 because latin1ToUtf8 already decodes 0x80 to 0x9F as
    // Windows-1252.
    if (n == "latin1" || n == "latin-1" || n == "iso-8859-1" || n == "cp1252" ||
        n == "windows-1252")
        return BankEncoding::Latin1;
    return std::nullopt;
}

// A byte-order mark decides first: UTF-8, UTF-16LE or UTF-16BE, whatever assumed says. Then any
// NUL byte refuses the text. Without assumed, valid UTF-8 is read as UTF-8 and anything else as
// Windows-1251 with the mixed-word check. With assumed, that encoding is used, and Windows-1251
// then skips the mixed-word check.
bool bankTextToUtf8(std::string_view bytes, std::optional<BankEncoding> assumed, std::string& utf8,
                    std::string& error) {
    // Clearing here is what lets utf16ToUtf8 and the other decoders only append.
    utf8.clear();
    if (startsWith(bytes, "\xEF\xBB\xBF")) return utf8Checked(bytes.substr(3), utf8, error);
    if (startsWith(bytes, "\xFF\xFE")) return utf16ToUtf8(bytes.substr(2), false, utf8, error);
    if (startsWith(bytes, "\xFE\xFF")) return utf16ToUtf8(bytes.substr(2), true, utf8, error);
    // NUL bytes are what a UTF-16 text without its mark shows first.
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
        // Only the error text is wanted here; for a NUL the call always returns true.
        refuseControl(0, bytes, nul, error);
        return false;
    }
    // Valid UTF-8 is tested before Windows-1251, because Cyrillic text in Windows-1251 rarely
    // forms valid UTF-8 sequences.
    if (!assumed) {
        // The formats' own encoding first; a Russian school's older files
        // are Windows-1251.
        if (isValidUtf8(bytes)) return utf8Checked(bytes, utf8, error);
        return cp1251ToUtf8Checked(bytes, true, utf8, error);
    }
    switch (*assumed) {
        case BankEncoding::Utf8:
            return utf8Checked(bytes, utf8, error);
        case BankEncoding::Cp1251:
            return cp1251ToUtf8Checked(bytes, false, utf8, error);
        case BankEncoding::Latin1:
            return latin1ToUtf8(bytes, utf8, error);
    }
    // Reached only for an enumerator value outside the three handled cases.
    return false;
}

// Decodes standard Base64 into out, skipping whitespace. Fails on any other byte outside the
// alphabet, on data after "=", or when the output would exceed limit. Leftover bits of an
// incomplete group are dropped. Example: "TWE=" gives 19, 22 and 4, which yields "M" then "a".
bool decodeBase64(std::string_view text, std::string& out, std::size_t limit) {
    out.clear();
    // The reservation is an estimate, capped by limit, and does not count whitespace.
    out.reserve(std::min(limit, text.size() / 4 * 3));
    std::uint32_t acc = 0;
    int bits = 0;
    bool ended = false;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            // "=" only marks the end; the padding count is not checked.
            ended = true;
            continue;
        } else if (isSpaceByte(c)) {
            continue;
        } else {
            return false;
        }
        // Any data character after padding fails the whole decode.
        if (ended) return false;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // acc keeps shifting left and may lose high bits, but each byte is read from the eight
        // bits just above the bits still pending, so no byte is affected.
        if (bits >= 8) {
            bits -= 8;
            if (out.size() >= limit) return false;
            out += static_cast<char>((acc >> bits) & 0xFFu);
        }
    }
    return true;
}

// Recognises a kind by the leading bytes. Any text starting "<?xml" counts as SVG, and WEBP needs
// more than 12 bytes. An empty result means unknown.
std::string pictureKind(std::string_view bytes) {
    if (startsWith(bytes, "\xFF\xD8\xFF")) return "JPEG";
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return "GIF";
    if (startsWith(bytes, "BM")) return "BMP";
    if (startsWith(bytes, "\x89PNG")) return "PNG";
    if (startsWith(bytes, "{\\rtf")) return "RTF";
    if (startsWith(bytes, "<svg") || startsWith(bytes, "<?xml")) return "SVG";
    if (bytes.size() > 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return "WEBP";
    return "";
}

// Only JPEG, GIF, BMP, PNG and RTF get a name. SVG, WEBP and unknown bytes give "", even though
// pictureKind names the first two.
std::string pictureFileName(std::string_view utf8Name, std::string_view bytes) {
    const std::string kind = pictureKind(bytes);
    if (kind == "JPEG") return mediaFileName(utf8Name, ".jpg");
    if (kind == "GIF") return mediaFileName(utf8Name, ".gif");
    if (kind == "BMP") return mediaFileName(utf8Name, ".bmp");
    if (kind == "PNG") return mediaFileName(utf8Name, ".png");
    if (kind == "RTF") return mediaFileName(utf8Name, ".rtf");
    return "";
}

// Builds a name from utf8Name's last path component with both "/" and "\\" as separators. The last
// extension is dropped, the rest is converted to Windows-1251 and filtered, and ext is appended.
// Example: "C:\\pics\\my photo.JPG" with ".jpg" becomes "my_photo.jpg", unless isPlainMediaName
// refuses it, in which case the result is "file.jpg".
std::string mediaFileName(std::string_view utf8Name, std::string_view ext) {
    const auto slash = utf8Name.find_last_of("/\\");
    if (slash != std::string_view::npos) utf8Name.remove_prefix(slash + 1);
    const auto dot = utf8Name.rfind('.');
    if (dot != std::string_view::npos) utf8Name = utf8Name.substr(0, dot);
    std::string base;
    for (unsigned char c : utf8ToCp1251(utf8Name)) {
        // Kept: ASCII letters, digits, "-" and "_", plus the Windows-1251 Cyrillic letters: bytes
        // from 0xC0 up, and 0xA8 and 0xB8. Every other byte becomes "_".
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0xC0 ||
                          c == 0xA8 || c == 0xB8;
        base += keep ? static_cast<char>(c) : '_';
        // The base is cut at 60 bytes, counted after conversion.
        if (base.size() >= 60) break;
    }
    while (!base.empty() && (base.front() == '_' || base.front() == '-')) base.erase(0, 1);
    if (base.empty()) base = "file";
    std::string name = base + std::string(ext);
    // A name that isPlainMediaName refuses is replaced by "file" with the same extension.
    return isPlainMediaName(name) ? name : "file" + std::string(ext);
}

// True for a RIFF container whose form type at offset 8 is "WAVE"; the text must be longer than 12
// bytes.
bool isWave(std::string_view bytes) {
    return bytes.size() > 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

}  // namespace quizora::srv
