// XHTML rendering of the question markup, for web pages and database
// exports, and the escapes it relies on.
//
// Two cases the markup leaves open are settled so that the result is always
// well-formed:
//  - a "[/]" with no open span is dropped, and spans still open at the end
//    (possible when a stray "[/]" made the tag count look balanced) are
//    closed there;
//  - a block followed directly by another block of the same kind keeps the
//    two blocks apart: only the blanks between them go, the second block
//    keeps its opener and its own closing tag.
// A block that turns into inline monospace changes its own opener (the one
// its closing tag matches), which for unnested blocks is the nearest opener
// of its kind before it.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "cp1251.h"
#include "markup.h"
#include "markup_symbols.h"
#include "text_util.h"

namespace quizora {

namespace {

bool sameNameIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool symbolNameAt(std::string_view text, std::size_t pos) {
    std::size_t semi = text.find(';', pos + 1);
    if (semi == std::string_view::npos || semi - pos + 1 > markup::kMaxSymbolName) return false;
    std::string_view name = text.substr(pos, semi - pos + 1);
    for (const auto& s : markup::kSymbols)
        if (sameNameIgnoreCase(s.name, name)) return true;
    return false;
}

enum class Kind { Inline, Pre, Preq };

struct Opener {
    std::string_view text;
    std::string_view closer;
    Kind kind;
};

constexpr std::array<Opener, 9> kOpeners{{
    {"<b>", "</b>", Kind::Inline},
    {"<i>", "</i>", Kind::Inline},
    {"<u>", "</u>", Kind::Inline},
    {"<tt>", "</tt>", Kind::Inline},
    {"<span><sub>", "</sub></span>", Kind::Inline},
    {"<span><sup>", "</sup></span>", Kind::Inline},
    {"<pre>", "</pre>", Kind::Pre},
    {"<eq>", "</eq>", Kind::Inline},
    {"<preq>", "</preq>", Kind::Preq},
}};

constexpr std::array<std::string_view, 10> kBalanceOpeners{
    "[b]", "[i]", "[u]", "[tt]", "[sub]", "[sup]", "<tt>", "[pre]", "[eq]", "[preq]"};

struct Replacement {
    std::string_view from;
    std::string_view to;
};

constexpr std::array<Replacement, 6> kBlocks{{
    {"<br/>[tt]<br/>", "[pre]"},
    {"<br/>[eq]<br/>", "[preq]"},
    {"<br/>[tt]", "[pre]"},
    {"<br/>[eq]", "[preq]"},
    {"[tt]<br/>", "[pre]"},
    {"[eq]<br/>", "[preq]"},
}};

constexpr std::array<Replacement, 10> kTagOpeners{{
    {"[/]", "</>"},
    {"[b]", "<b>"},
    {"[i]", "<i>"},
    {"[u]", "<u>"},
    {"[tt]", "<tt>"},
    {"[sub]", "<span><sub>"},
    {"[sup]", "<span><sup>"},
    {"[pre]", "<pre>"},
    {"[eq]", "<eq>"},
    {"[preq]", "<preq>"},
}};

constexpr std::array<Replacement, 7> kFinal{{
    {"&lbr;", "["},
    {"&xor;", "&oplus;"},
    {"&middot;", "&sdot;"},
    {"<preq>", "<pre class=\"formula\">"},
    {"</preq>", "</pre>"},
    {"<eq>", "<tt class=\"formula\">"},
    {"</eq>", "</tt>"},
}};

constexpr std::string_view kBr = "<br/>";

// Position of the first occurrence of a needle at or after a position that
// only grows; each search resumes where the last one stopped.
class NextFinder {
public:
    explicit NextFinder(std::string_view needle) : m_needle(needle) {}
    std::size_t from(std::string_view text, std::size_t pos) {
        if (!m_valid || (m_hit != std::string_view::npos && m_hit < pos)) {
            m_hit = text.find(m_needle, pos);
            m_valid = true;
        }
        return m_hit;
    }

private:
    std::string_view m_needle;
    std::size_t m_hit = std::string_view::npos;
    bool m_valid = false;
};

struct OpenSpan {
    const Opener* opener;
    std::size_t outPos;
};

// Replaces the markers "</>" by closing tags and settles the blocks. The
// text ahead of the walk is never edited, only skipped over or cut at its
// end, so the searches in it can share their progress.
class Walker {
public:
    explicit Walker(std::string_view text) : m_src(text) { m_out.reserve(text.size() + 64); }

    std::string run() {
        while (m_pos < m_src.size()) {
            std::size_t lt = m_src.find('<', m_pos);
            if (lt == std::string_view::npos) lt = m_src.size();
            m_out.append(m_src, m_pos, lt - m_pos);
            m_pos = lt;
            if (m_pos < m_src.size()) step();
        }
        while (!m_open.empty()) {
            m_out += m_open.back().opener->closer;
            m_open.pop_back();
        }
        return std::move(m_out);
    }

private:
    void step() {
        for (const auto& o : kOpeners) {
            if (m_src.compare(m_pos, o.text.size(), o.text) == 0) {
                m_open.push_back({&o, m_out.size()});
                m_out += o.text;
                m_pos += o.text.size();
                return;
            }
        }
        if (m_src.compare(m_pos, 3, "</>") == 0) {
            m_pos += 3;
            if (m_open.empty()) return;  // nothing to close: dropped
            OpenSpan span = m_open.back();
            m_open.pop_back();
            if (span.opener->kind == Kind::Inline) {
                m_out += span.opener->closer;
            } else {
                closeBlock(span);
            }
            return;
        }
        m_out += '<';
        ++m_pos;
    }

    void closeBlock(const OpenSpan& span) {
        bool pre = span.opener->kind == Kind::Pre;
        std::size_t br = m_nextBr.from(m_src, m_pos);
        if (br != std::string_view::npos) {
            std::size_t same = (pre ? m_nextPre : m_nextPreq).from(m_src, m_pos);
            bool beforeOpener = same != std::string_view::npos && same < br;
            std::size_t sep = beforeOpener ? same : br;
            if (!trimView(m_src.substr(m_pos, sep - m_pos)).empty()) {
                makeInline(span);
                return;
            }
            m_out += span.opener->closer;
            // A following block of the same kind keeps its opener.
            m_pos = beforeOpener ? sep : sep + kBr.size();
            while (m_pos < m_src.size() && isBlank(m_src[m_pos])) ++m_pos;
            std::size_t end = m_src.size();
            while (end > m_pos && isBlank(m_src[end - 1])) --end;
            m_src = m_src.substr(0, end);
        } else {
            m_out += span.opener->closer;
        }
        if (pre)
            while (m_pos < m_src.size() && m_src[m_pos] == ' ') ++m_pos;
        if (m_src.compare(m_pos, kBr.size(), kBr) == 0) m_pos += kBr.size();
    }

    // Text follows the block on its line, so it is shown as monospace
    // within the line instead.
    void makeInline(const OpenSpan& span) {
        std::size_t from = span.outPos + span.opener->text.size();
        std::size_t spaces = 0;
        while (from + spaces < m_out.size() && m_out[from + spaces] == ' ') ++spaces;
        std::string head = "<br/><tt>";
        for (std::size_t k = 0; k < spaces; ++k) head += "&nbsp;";
        m_out.replace(span.outPos, span.opener->text.size() + spaces, head);
        m_out += "</tt>";
    }

    std::string_view m_src;
    std::size_t m_pos = 0;
    std::string m_out;
    std::vector<OpenSpan> m_open;
    NextFinder m_nextBr{kBr};
    NextFinder m_nextPre{"<pre>"};
    NextFinder m_nextPreq{"<preq>"};
};

std::string applyAll(std::string text, std::span<const Replacement> replacements) {
    for (const auto& r : replacements) text = replaceAll(text, r.from, r.to);
    return text;
}

}  // namespace

std::string htmlEscape(std::string_view text) {
    // From the end, so that "&#&" is recognised by its last "&".
    std::vector<bool> amp(text.size(), false);
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] != '&') continue;
        if (i >= 2 && text[i - 1] == '#' && text[i - 2] == '&') {
            i -= 2;
            continue;
        }
        if (!symbolNameAt(text, i)) amp[i] = true;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (amp[i]) {
            out += "&amp;";
        } else {
            out += text[i];
        }
    }
    const Replacement chars[] = {
        {"<", "&lt;"},     {">", "&gt;"},       {"\"", "&quot;"},
        {"'", "&apos;"},   {"«"_cp, "&laquo;"}, {"»"_cp, "&raquo;"},
        {"°"_cp, "&deg;"}, {"&in;", "&isin;"},  {"\\", "&#92;"},
    };
    return applyAll(std::move(out), chars);
}

std::string renderHtml(std::string_view escaped) {
    std::string text(escaped);

    long long balance = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '[' && text[i] != '<') continue;
        if (text.compare(i, 3, "[/]") == 0) {
            --balance;
            continue;
        }
        for (auto o : kBalanceOpeners)
            if (text.compare(i, o.size(), o) == 0) {
                ++balance;
                break;
            }
    }
    for (; balance > 0; --balance) text += "[/]";

    text = applyAll(std::move(text), kBlocks);
    text = applyAll(std::move(text), kTagOpeners);
    text = Walker(text).run();
    return applyAll(std::move(text), kFinal);
}

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace quizora
