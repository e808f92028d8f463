/*
 * Rewrites markup into RTF, plain text and XHTML by whole-text passes over one string, and builds
 * random piece sequences to feed both renderers. Each pass must finish before the next one starts,
 * because later passes rely on what earlier ones left. Escaping comes before tags, tags come
 * before symbols, and line breaks come last in RTF. Only the immutable piece tables, which are
 * function-local statics, outlive a call.
 */
#pragma once
// Slow, literal forms of the markup renderings: every step is a search,
// erase or insert on one string, as the renderings are defined. The fast
// renderings must give the same bytes; tests and the fuzzer compare them.
// Quadratic, so only for short texts.

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text_util.h"

namespace quizora::testing {

// A text of random markup pieces, biased towards the places where the
// renderings have to agree on details: tags next to tags, stray closings,
// half names, braces and backslashes, line breaks around monospace.
inline std::string randomMarkup(std::mt19937& rng, std::size_t maxPieces) {
    // Built once and then only read. Listing a piece twice, as with the backslash, doubles its
    // chance of being picked.
    static const std::vector<std::string> pieces = {
        "[b]",   "[i]",      "[u]",     "[tt]",    "[sub]",      "[sup]",      "<tt>",   "[eq]",
        "[/]",   "[pre]",    "[preq]",  "[B]",     "[TT]",       "[",          "]",      "<",
        ">",     "/",        "&",       ";",       "#",          "&#&",        "<br/>",  "&le;",
        "&ne;",  "&alpha;",  "&Omega;", "&mdash;", "&bull;",     "&not;",      "&copy;", "&lbr;",
        "&xor;", "&middot;", "&in;",    "&IN;",    "&thetasym;", "&hArr;",     "&l",     "e;",
        "\\",    "\\",       "{",       "}",       "\r\n",       "\r",         "\n",     " ",
        "  ",    "\t",       "a",       "x",       "1",          "\xC6",       "\xE0",   "\xAB",
        "\xBB",  "\xB0",     "\"",      "'",       "\\i]",       "\\fs24\\f1", "fs",     "f0"};
    // Piece counts run from zero to maxPieces inclusive, so an empty text is a possible result.
    std::uniform_int_distribution<std::size_t> count(0, maxPieces);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = count(rng); n > 0; --n) text += pieces[pick(rng)];
    return text;
}

// Random texts made mostly of line breaks, monospace and formula spans and
// blanks: the material of blocks.
inline std::string randomBlockMarkup(std::mt19937& rng, std::size_t maxPieces) {
    // Repeated rows weigh more: the line-break mark is three times as likely as x.
    static const std::vector<std::string> pieces = {
        "&#&", "&#&", "&#&", "[tt]", "[tt]", "[eq]", "[/]",   "[/]",    "[/]",
        " ",   " ",   "\t",  "x",    "yz",   "[b]",  "[pre]", "[preq]", "&lbr;"};
    std::uniform_int_distribution<std::size_t> count(0, maxPieces);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = count(rng); n > 0; --n) text += pieces[pick(rng)];
    return text;
}

inline std::string referenceRtf(std::string_view input, int baseSize, int adjust) {
    using std::string;
    const auto npos = string::npos;
    // Sizes are computed in long long so that extreme arguments cannot overflow int. For baseSize
    // 12 and adjust 0, the body size is 2*(12+0-1)=22 and the others are 2*(12+0+1)=26. Results
    // can be zero or negative.
    long long b = 2LL * (baseSize + static_cast<long long>(adjust) - 1);
    long long m = 2LL * (baseSize + static_cast<long long>(adjust) + 1);
    const string body = "\\fs" + std::to_string(b) + "\\f0";
    const string mono = "\\fs" + std::to_string(m) + "\\f1";
    const string symbol = "\\fs" + std::to_string(m) + "\\f2";
    const string formula = "\\fs" + std::to_string(m) + "\\f4";

    // Backslashes must be doubled before braces are escaped; in the other order, the backslash put
    // in front of each brace would be doubled as well.
    string text = replaceAll(input, "\\", "\\\\");
    text = replaceAll(text, "{", "\\{");
    text = replaceAll(text, "}", "\\}");

    // tags, on and off are parallel by index. Index 0 is the closing mark, and its empty on and
    // off strings are never inserted because process returns early for it.
    const std::vector<string> tags = {"[/]",   "[b]",   "[i]",  "[u]", "[tt]",
                                      "[sub]", "[sup]", "<tt>", "[eq]"};
    const std::vector<string> on = {"",       "\\b ",     "\\i ",     "\\ul ",      mono + " ",
                                    "\\sub ", "\\super ", mono + " ", formula + " "};
    const std::vector<string> off = {"",         "\\b0 ",         "\\i0 ",         "\\ulnone ",
                                     body + " ", "\\nosupersub ", "\\nosupersub ", body + " ",
                                     body + " "};
    // Returns the lowest position at or after from where any name starts, and sets which to that
    // name's index. On a tie the earlier index wins because the test is strict. which is left
    // untouched when the result is npos.
    auto earliest = [&](const std::vector<string>& names, std::size_t from, std::size_t& which) {
        std::size_t best = npos;
        for (std::size_t k = 0; k < names.size(); ++k) {
            std::size_t at = text.find(names[k], from);
            if (at < best) {
                best = at;
                which = k;
            }
        }
        return best;
    };
    // Returns where the processed span ended.
    std::function<std::size_t(std::size_t, std::size_t)> process = [&](std::size_t s,
                                                                       std::size_t which) {
        // The tag is erased first. For a stray closing mark nothing else happens and s is
        // returned, so the text on either side now touches, as in [[/]b] becoming [b]. Scanning
        // then resumes at s and never sees a tag that starts before it.
        text.erase(s, tags[which].size());
        if (which == 0) return s;
        std::size_t p = s, e = 0, w = 0;
        // A closing mark ends this span and is erased, and an opener starts a nested span handled
        // recursively. Running out of tags closes the span at the end of the text. Recursion depth
        // equals nesting depth.
        while (true) {
            std::size_t at = earliest(tags, p, w);
            if (at == npos) {
                e = text.size();
                break;
            }
            if (w == 0) {
                text.erase(at, 3);
                e = at;
                break;
            }
            p = process(at, w);
        }
        // off goes in before on because e lies after s; inserting at s first would shift the place
        // e refers to.
        text.insert(e, off[which]);
        text.insert(s, on[which]);
        // Returns the position just past the inserted off text. For [b]x the text becomes \b x\b0
        // followed by a space, and the return is 1+3+4=8, its full length.
        return e + on[which].size() + off[which].size();
    };
    std::size_t p = 0, w = 0;
    // Top-level scan: every found tag, stray closers included, goes to process, and scanning
    // continues where process reports.
    for (std::size_t at; (at = earliest(tags, p, w)) != npos;) p = process(at, w);

    // Symbol table kept apart from the renderer's own: code, letter or
    // literal text. The three backslash rows can never match.
    struct Sym {
        string name;
        char form;  // 'c' symbol code, 'l' symbol letter, 't' literal
        string value;
    };
    const std::vector<Sym> syms = {
        {"&not;", 't', "\\'ac"},
        {"&and;", 'c', "d9"},
        {"&or;", 'c', "da"},
        {"&xor;", 'c', "c5"},
        {"&middot;", 'c', "d7"},
        {"&le;", 'c', "a3"},
        {"&ge;", 'c', "b3"},
        {"&times;", 'c', "b4"},
        {"&copy;", 't', "\\'a9"},
        {"&forall;", 'c', "22"},
        {"&exist;", 'c', "24"},
        {"&infin;", 'c', "a5"},
        {"&mdash;", 't', "\\lang1033\\@\\emdash\\lang1049\\. "},
        {"&bull;", 't', "\\bullet "},
        {"&harr;", 'c', "ab"},
        {"&larr;", 'c', "ac"},
        {"&uarr;", 'c', "ad"},
        {"&rarr;", 'c', "ae"},
        {"&darr;", 'c', "af"},
        {"&hArr;", 'c', "db"},
        {"&lArr;", 'c', "dc"},
        {"&uArr;", 'c', "dd"},
        {"&rArr;", 'c', "de"},
        {"&dArr;", 'c', "df"},
        {"&equiv;", 'c', "ba"},
        {"&deg;", 'c', "b0"},
        {"&pm;", 'c', "b1"},
        {"&empty;", 'c', "c6"},
        {"&ne;", 't', "\\lang1033\\@\\'b9\\lang1049\\. "},
        {"&approx;", 'c', "bb"},
        {"&in;", 'c', "ce"},
        {"&notin;", 'c', "cf"},
        {"&alpha;", 'l', "a"},
        {"&beta;", 'l', "b"},
        {"&gamma;", 'l', "g"},
        {"&delta;", 'l', "d"},
        {"&epsilon;", 'l', "e"},
        {"&eta;", 'l', "h"},
        {"&phi;", 'l', "j"},
        {"&lambda;", 'l', "l"},
        {"&mu;", 'l', "m"},
        {"&nu;", 'l', "n"},
        {"&pi;", 'l', "p"},
        {"&theta;", 'l', "q"},
        {"&rho;", 'l', "r"},
        {"&sigma;", 'l', "s"},
        {"&tau;", 'l', "t"},
        {"&omega;", 'l', "w"},
        {"&psi;", 'l', "y"},
        {"&kappa;", 'l', "k"},
        {"&chi;", 'l', "c"},
        {"&xi;", 'l', "x"},
        {"&zeta;", 'l', "z"},
        {"&thetasym;", 'l', "J"},
        {"&Delta;", 'l', "D"},
        {"&Theta;", 'l', "Q"},
        {"&Sigma;", 'l', "S"},
        {"&Lambda;", 'l', "L"},
        {"&Phi;", 'l', "F"},
        {"&Psi;", 'l', "Y"},
        {"&Omega;", 'l', "W"},
        {"&Xi;", 'l', "X"},
        {"&lbr;", 't', "["},
        {"[\\i]", 't', "[i]"},
        {"[\\b]", 't', "[b]"},
        {"[\\u]", 't', "[u]"},
    };
    std::vector<string> names;
    for (const auto& s : syms) names.push_back(s.name);

    // Gives the length of a switch \fs<digits>\f<one digit> starting at k, or 0; for \fs26\f1 it
    // is 8. A switch typed in the input was escaped to doubled backslashes, so the second
    // backslash after the digits makes the match fail.
    auto switchLength = [&](std::size_t k) -> std::size_t {
        if (text.compare(k, 3, "\\fs") != 0) return 0;
        std::size_t i = k + 3;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == k + 3 || text.compare(i, 2, "\\f") != 0 || i + 2 >= text.size() ||
            !isDigit(text[i + 2]))
            return 0;
        return i + 3 - k;
    };
    p = 0;
    for (std::size_t at; (at = earliest(names, p, w)) != npos;) {
        string current = body;
        // Searches backwards for the nearest switch that ends at or before the symbol, and falls
        // back to the body switch. Every replacement ends with the switch it returns to, so a
        // symbol right after another symbol inherits that font; two Greek letters in [tt] both
        // return to \fs26\f1.
        for (std::size_t k = at; k-- > 0;) {
            std::size_t len = switchLength(k);
            if (len && k + len <= at) {
                current = text.substr(k, len);
                break;
            }
        }
        const Sym& s = syms[w];
        string out;
        // Form c wraps the code between \@\' and \. and form l wraps the letter between
        // \lang1033\@ and \lang1049\. while form t is used as written. Then \@ becomes the symbol
        // switch and \. becomes the switch in force. So &le; in body text at 12 points becomes
        // \fs26\f2\'a3\fs22\f0 followed by a space.
        if (s.form == 'c') out = "\\@\\'" + s.value + "\\. ";
        if (s.form == 'l') out = "\\lang1033\\@ " + s.value + "\\lang1049\\. ";
        if (s.form == 't') out = s.value;
        out = replaceAll(out, "\\@", symbol);
        out = replaceAll(out, "\\.", current);
        text.replace(at, s.name.size(), out);
        // Scanning resumes at the start of the replacement, so the next symbol's backward search
        // sees the switch just written.
        p = at;
    }

    // Converted last and only as the pair; a lone \r or \n stays. A pair formed by erasing a stray
    // closing mark between its halves is converted too.
    text = replaceAll(text, "\r\n", "\\par ");
    // The fixed document head, then the body switch, a space, the converted text and one final
    // brace.
    return "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deflangfe1049{\\fonttbl{\\f0\\fnil"
           "\\fcharset204 Arial;}{\\f1\\fmodern\\fprq1\\fcharset204{\\*\\fname Courier New;}"
           "Courier New CYR;}{\\f2\\froman\\fprq2\\fcharset2 Symbol;}{\\f3\\fswiss\\fprq2"
           "\\fcharset204{\\*\\fname Arial;}Arial CYR;}{\\f4\\froman\\fprq2\\fcharset0 Times New "
           "Roman;}}\\viewkind4\\uc1\\pard" +
           body + " " + text + "}";
}

inline std::string referencePlain(std::string_view input) {
    // <tt> becomes [tt] first so that the scan below matches it as a tag.
    std::string text = replaceAll(input, "<tt>", "[tt]");
    const std::vector<std::string> tags = {"[b]", "[i]",  "[u]",   "[sup]", "[sub]",
                                           "[/]", "[tt]", "[pre]", "[eq]"};
    std::size_t open = std::string::npos;
    // One left-to-right scan keeps the position of the latest [. Only the bracket pair from that [
    // to each ] is tested, after lowering ASCII capitals. So [B] and [TT] count, while [x] and
    // [preq] stay.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            open = i;
        } else if (text[i] == ']' && open != std::string::npos) {
            std::string candidate;
            for (std::size_t k = open; k <= i; ++k) {
                char c = text[k];
                candidate += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            for (const auto& t : tags) {
                if (candidate != t) continue;
                text.erase(open, i - open + 1);
                if (t == "[sup]") text.insert(open, "^");
                if (t == "[sub]") text.insert(open, "_");
                // When open is 0 this wraps to the largest size_t, and the loop's ++i brings it
                // back to 0. open still points at the removed tag's place rather than any earlier
                // [, so [b[/]] leaves [b] instead of being cut again.
                i = open - 1;  // scanning goes on from that place
                break;
            }
        }
    }
    const std::vector<std::pair<std::string, std::string>> syms = {
        {"&not;", "!"},    {"&and;", "/\\"},  {"&or;", "\\/"},   {"&mdash;", "-"},
        {"&middot;", "*"}, {"&le;", "<="},    {"&ge;", ">="},    {"&ne;", "<>"},
        {"&pm;", "(+-)"},  {"&times;", "*"},  {"&copy;", "(c)"}, {"&bull;", "*"},
        {"&harr;", "<->"}, {"&hArr;", "<=>"}, {"&larr;", "<-"},  {"&lArr;", "<="},
        {"&rarr;", "->"},  {"&rArr;", "=>"},  {"&uarr;", "^"},   {"&uArr;", "^"},
        {"&darr;", "V"},   {"&dArr;", "V"},   {"&lbr;", "["}};
    // Applied after all tags, in table order. &lbr; is last, and the [ it yields is never taken
    // for a tag because tag removal has finished.
    for (const auto& [name, plain] : syms) text = replaceAll(text, name, plain);
    return text;
}

// The XHTML rendering with the same choices for the open cases as the fast
// one: a stray closing mark is dropped, a block directly followed by a block
// of its kind keeps the second opener, a block made inline changes its own
// opener, and spans left open are closed at the end.
inline std::string referenceHtml(std::string_view escaped) {
    using std::string;
    const auto npos = string::npos;
    string text(escaped);
    const std::vector<string> balanceOpeners = {"[b]",   "[i]",  "[u]",   "[tt]", "[sub]",
                                                "[sup]", "<tt>", "[pre]", "[eq]", "[preq]"};
    // Counts openers minus closing marks, looking only at positions holding < or [. [pre] does not
    // also match at [preq] because the fifth character differs. Only a positive count adds closing
    // marks at the end.
    long long balance = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<' && text[i] != '[') continue;
        if (text.compare(i, 3, "[/]") == 0) --balance;
        for (const auto& o : balanceOpeners)
            if (text.compare(i, o.size(), o) == 0) ++balance;
    }
    for (; balance > 0; --balance) text += "[/]";
    const std::vector<std::pair<string, string>> blocks = {
        {"<br/>[tt]<br/>", "[pre]"}, {"<br/>[eq]<br/>", "[preq]"}, {"<br/>[tt]", "[pre]"},
        {"<br/>[eq]", "[preq]"},     {"[tt]<br/>", "[pre]"},       {"[eq]<br/>", "[preq]"}};
    // Rows with a break on both sides come first, so such a pair of breaks is consumed whole
    // before a one-sided row can take only one of them.
    for (const auto& [from, to] : blocks) text = replaceAll(text, from, to);
    const std::vector<std::pair<string, string>> openers = {
        {"[/]", "</>"},   {"[b]", "<b>"},           {"[i]", "<i>"},           {"[u]", "<u>"},
        {"[tt]", "<tt>"}, {"[sub]", "<span><sub>"}, {"[sup]", "<span><sup>"}, {"[pre]", "<pre>"},
        {"[eq]", "<eq>"}, {"[preq]", "<preq>"}};
    // [/] becomes the neutral </>, which the stack pass turns into the closer of whatever opened
    // last.
    for (const auto& [from, to] : openers) text = replaceAll(text, from, to);

    const std::vector<std::pair<string, string>> pairs = {{"<b>", "</b>"},
                                                          {"<i>", "</i>"},
                                                          {"<u>", "</u>"},
                                                          {"<tt>", "</tt>"},
                                                          {"<span><sub>", "</sub></span>"},
                                                          {"<span><sup>", "</sup></span>"},
                                                          {"<pre>", "</pre>"},
                                                          {"<eq>", "</eq>"},
                                                          {"<preq>", "</preq>"}};
    struct Open {
        std::size_t pair;
        std::size_t pos;
    };
    std::vector<Open> stack;
    std::size_t i = 0;
    // Each < either starts a known opener, which is pushed with its position, or is </>; any other
    // < is stepped over. A </> with an empty stack is erased.
    while ((i = text.find('<', i)) != npos) {
        bool opened = false;
        for (std::size_t k = 0; k < pairs.size() && !opened; ++k) {
            if (text.compare(i, pairs[k].first.size(), pairs[k].first) == 0) {
                stack.push_back({k, i});
                i += pairs[k].first.size();
                opened = true;
            }
        }
        if (opened) continue;
        if (text.compare(i, 3, "</>") != 0) {
            ++i;
            continue;
        }
        if (stack.empty()) {
            text.erase(i, 3);
            continue;
        }
        Open top = stack.back();
        stack.pop_back();
        const string& opener = pairs[top.pair].first;
        const string& closer = pairs[top.pair].second;
        text.replace(i, 3, closer);
        std::size_t e = i + closer.size();
        if (closer != "</pre>" && closer != "</preq>") {
            i = e;
            continue;
        }
        // sep is the next opener of the same kind if it comes before the next <br/>, and otherwise
        // that break.
        string rest = text.substr(e);
        std::size_t br = rest.find("<br/>");
        if (br != npos) {
            std::size_t same = rest.find(opener);
            bool isOpener = same != npos && same < br;
            std::size_t sep = isOpener ? same : br;
            // Non-blank text before sep makes the block inline. The closer becomes </tt>, and the
            // opener with its leading spaces becomes <br/><tt> with one &nbsp; per space. For
            // <pre> with 2 spaces the head has 21 characters, so i moves to i+5+21-5-2=i+19, just
            // past the new </tt>.
            if (!trim(rest.substr(0, sep)).empty()) {
                text.replace(i, closer.size(), "</tt>");
                std::size_t from = top.pos + opener.size(), spaces = 0;
                while (from + spaces < text.size() && text[from + spaces] == ' ') ++spaces;
                string head = "<br/><tt>";
                for (std::size_t k = 0; k < spaces; ++k) head += "&nbsp;";
                text.replace(top.pos, opener.size() + spaces, head);
                i = i + 5 + head.size() - opener.size() - spaces;
                continue;
            }
            // Blank text is dropped: up to the same-kind opener, which stays, or through the
            // break, which is 5 more characters. Blanks that follow are dropped too.
            text.erase(e, isOpener ? sep : sep + 5);
            while (e < text.size() && isBlank(text[e])) text.erase(e, 1);
            while (text.size() > e && isBlank(text.back())) text.pop_back();
        }
        if (closer == "</pre>")
            while (e < text.size() && text[e] == ' ') text.erase(e, 1);
        // A break right after a block closer is absorbed by the block.
        if (text.compare(e, 5, "<br/>") == 0) text.erase(e, 5);
        i = e;
    }
    // Spans still on the stack are closed innermost first.
    for (; !stack.empty(); stack.pop_back()) text += pairs[stack.back().pair].second;
    const std::vector<std::pair<string, string>> finals = {
        {"&lbr;", "["},         {"&xor;", "&oplus;"},
        {"&middot;", "&sdot;"}, {"<preq>", "<pre class=\"formula\">"},
        {"</preq>", "</pre>"},  {"<eq>", "<tt class=\"formula\">"},
        {"</eq>", "</tt>"}};
    // Last renames: &lbr; gives [, two names are swapped for others, and the eq and preq markers
    // become tt and pre elements with a formula class.
    for (const auto& [from, to] : finals) text = replaceAll(text, from, to);
    return text;
}

}  // namespace quizora::testing
