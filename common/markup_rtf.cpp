// Rich-text rendering of the question markup (the station's question display
// and the editor preview must show exactly the same).
//
// The rendering is defined as repeated search-and-replace passes; here each
// pass is one left-to-right scan with the same result:
//  - tags: a stack of open spans replaces the recursive span search. No tag
//    can be formed across an inserted sequence (they hold no "[" or "<"),
//    and a stray "[/]" that is dropped may only join text behind the scan,
//    which the search never looks at again;
//  - symbols: "the font switch in force" is the last "\fsN\fD" in the text
//    built so far, so the scan keeps track of it as it goes, including the
//    switches that earlier symbols inserted.
//
// "[\i]", "[\b]" and "[\u]" have no symbol rows: backslashes are doubled
// before the symbol pass, so such rows could never match; these texts show
// as typed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "markup.h"
#include "markup_symbols.h"
#include "text_util.h"

namespace quizora {

namespace {

constexpr std::string_view kRtfHeader =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deflangfe1049{\\fonttbl"
    "{\\f0\\fnil\\fcharset204 Arial;}"
    "{\\f1\\fmodern\\fprq1\\fcharset204{\\*\\fname Courier New;}Courier New CYR;}"
    "{\\f2\\froman\\fprq2\\fcharset2 Symbol;}"
    "{\\f3\\fswiss\\fprq2\\fcharset204{\\*\\fname Arial;}Arial CYR;}"
    "{\\f4\\froman\\fprq2\\fcharset0 Times New Roman;}}"
    "\\viewkind4\\uc1\\pard";

enum class Tag { Close, Bold, Italic, Underline, Mono, Sub, Sup, OldMono, Formula };

struct TagDef {
    std::string_view text;
    Tag tag;
};

constexpr std::array<TagDef, 9> kTags{{
    {"[/]", Tag::Close},
    {"[b]", Tag::Bold},
    {"[i]", Tag::Italic},
    {"[u]", Tag::Underline},
    {"[tt]", Tag::Mono},
    {"[sub]", Tag::Sub},
    {"[sup]", Tag::Sup},
    {"<tt>", Tag::OldMono},
    {"[eq]", Tag::Formula},
}};

struct Switches {
    std::string body;
    std::string mono;
    std::string symbol;
    std::string formula;
};

std::string fontSwitch(std::int64_t halfPoints, char font) {
    return "\\fs" + std::to_string(halfPoints) + "\\f" + font;
}

const TagDef* tagAt(std::string_view text, std::size_t pos) {
    for (const auto& t : kTags)
        if (text.compare(pos, t.text.size(), t.text) == 0) return &t;
    return nullptr;
}

void appendOn(std::string& out, Tag tag, const Switches& sw) {
    switch (tag) {
        case Tag::Bold:
            out += "\\b ";
            break;
        case Tag::Italic:
            out += "\\i ";
            break;
        case Tag::Underline:
            out += "\\ul ";
            break;
        case Tag::Mono:
        case Tag::OldMono:
            out += sw.mono + ' ';
            break;
        case Tag::Formula:
            out += sw.formula + ' ';
            break;
        case Tag::Sup:
            out += "\\super ";
            break;
        case Tag::Sub:
            out += "\\sub ";
            break;
        case Tag::Close:
            break;
    }
}

void appendOff(std::string& out, Tag tag, const Switches& sw) {
    switch (tag) {
        case Tag::Bold:
            out += "\\b0 ";
            break;
        case Tag::Italic:
            out += "\\i0 ";
            break;
        case Tag::Underline:
            out += "\\ulnone ";
            break;
        case Tag::Mono:
        case Tag::OldMono:
        case Tag::Formula:
            out += sw.body + ' ';
            break;
        case Tag::Sup:
        case Tag::Sub:
            out += "\\nosupersub ";
            break;
        case Tag::Close:
            break;
    }
}

// Escapes the text for RTF and turns the tags into formatting sequences.
std::string tagPass(std::string_view text, const Switches& sw) {
    std::string out;
    out.reserve(text.size() + text.size() / 4 + 32);
    std::vector<Tag> open;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '[' || c == '<') {
            if (const TagDef* t = tagAt(text, i)) {
                if (t->tag != Tag::Close) {
                    appendOn(out, t->tag, sw);
                    open.push_back(t->tag);
                } else if (!open.empty()) {
                    appendOff(out, open.back(), sw);
                    open.pop_back();
                }  // a stray "[/]" is dropped
                i += t->text.size();
                continue;
            }
        }
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '{') {
            out += "\\{";
        } else if (c == '}') {
            out += "\\}";
        } else {
            out += c;
        }
        ++i;
    }
    // Unclosed spans run to the end; the innermost is closed first.
    while (!open.empty()) {
        appendOff(out, open.back(), sw);
        open.pop_back();
    }
    return out;
}

// Length of a font switch "\fs" + digits + "\f" + digit at pos, or 0.
std::size_t switchAt(std::string_view s, std::size_t pos) {
    if (s.compare(pos, 3, "\\fs") != 0) return 0;
    std::size_t i = pos + 3;
    std::size_t digits = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == digits) return 0;
    if (s.compare(i, 2, "\\f") != 0 || i + 2 >= s.size() || !isDigit(s[i + 2])) return 0;
    return i + 3 - pos;
}

const markup::SymbolDef* symbolAt(std::string_view text, std::size_t pos) {
    std::size_t semi = text.find(';', pos + 1);
    if (semi == std::string_view::npos || semi - pos + 1 > markup::kMaxSymbolName) return nullptr;
    std::string_view name = text.substr(pos, semi - pos + 1);
    for (const auto& s : markup::kSymbols)
        if (s.name == name) return &s;
    return nullptr;
}

// Replaces the symbol names. "\." needs the last font switch written before
// the name; the scan of the output for switches runs only as far as needed
// and never twice over the same bytes.
std::string symbolPass(std::string_view text, const Switches& sw) {
    std::string out;
    out.reserve(text.size() + text.size() / 2 + 32);
    std::size_t scanned = 0;
    std::size_t lastPos = 0, lastLen = 0;
    std::size_t copied = 0;
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i)) {
        const markup::SymbolDef* sym = symbolAt(text, i);
        if (!sym) {
            ++i;
            continue;
        }
        out.append(text, copied, i - copied);
        for (std::size_t k = out.find('\\', scanned); k != std::string::npos;
             k = out.find('\\', k + 1)) {
            if (std::size_t len = switchAt(out, k)) {
                lastPos = k;
                lastLen = len;
            }
        }
        scanned = out.size();
        std::string current = lastLen ? out.substr(lastPos, lastLen) : sw.body;
        std::string_view form = sym->rtf;
        for (std::size_t k = 0; k < form.size(); ++k) {
            if (form[k] == '\\' && k + 1 < form.size() && form[k + 1] == '@') {
                out += sw.symbol;
                ++k;
            } else if (form[k] == '\\' && k + 1 < form.size() && form[k + 1] == '.') {
                out += current;
                ++k;
            } else {
                out += form[k];
            }
        }
        i += sym->name.size();
        copied = i;
    }
    out.append(text, copied);
    return out;
}

}  // namespace

std::string renderRtf(std::string_view text, int baseSize, int adjust) {
    // Sizes in half-points; 64-bit so that odd settings cannot overflow.
    std::int64_t body = 2 * (static_cast<std::int64_t>(baseSize) + adjust - 1);
    std::int64_t special = 2 * (static_cast<std::int64_t>(baseSize) + adjust + 1);
    Switches sw{fontSwitch(body, '0'), fontSwitch(special, '1'), fontSwitch(special, '2'),
                fontSwitch(special, '4')};

    std::string converted = replaceAll(symbolPass(tagPass(text, sw), sw), "\r\n", "\\par ");

    std::string doc;
    doc.reserve(kRtfHeader.size() + sw.body.size() + converted.size() + 2);
    doc += kRtfHeader;
    doc += sw.body;
    doc += ' ';
    doc += converted;
    doc += '}';
    return doc;
}

}  // namespace quizora
