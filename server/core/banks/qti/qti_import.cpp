/*
 * Reads an IMS QTI 2.x content package back into bank questions. readQtiPackage opens the zip and
 * parses imsmanifest.xml. It then walks the manifest's item resources in order, resolves and
 * parses each item file, and hands the item's root to a fresh ItemReader. The reader requires
 * exactly one interaction with a matching response declaration. BodyText turns the surrounding
 * XHTML into CP1251 bank markup, collecting img and object elements and conversion notes along the
 * way. Choice, text-entry and match interactions then become questions through the shared mapping
 * helpers, while one media byte count shared by all readers caps what the package may bring in. An
 * item that fails is listed as skipped with its reason.
 */
#include "banks/qti/qti_import.h"

#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <set>

#include "banks/bank_html.h"
#include "banks/bank_mapping.h"
#include "banks/bank_picture.h"
#include "banks/bank_text.h"
#include "banks/bank_xml.h"
#include "banks/qti/qti_export.h"
#include "banks/zip_package.h"
#include "cp1251.h"
#include "media_staging.h"
#include "text_util.h"
#include "transfer/text_export.h"

namespace quizora::srv {

namespace {

// Shorthand for converting the package's UTF-8 into the CP1251 the bank stores.
std::string cp(std::string_view utf8) {
    return utf8ToCp1251(utf8);
}

// Decodes one UTF-8 sequence at i; U+FFFD for a broken one.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // len counts the continuation bytes, and the lead byte keeps its low 6-len bits. For bytes D0
    // 9F, len is 1 and c starts as 0x10, then becomes (0x10 << 6) | 0x1F = 0x41F. A stray
    // continuation byte gives U+FFFD. A broken sequence stops before the bad byte, so that byte is
    // read again as the start of the next one.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int len = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (len < 0) return 0xFFFD;
    char32_t c = b & (0x3F >> len);
    for (int k = 0; k < len; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

// Each %XY with two hex digits becomes one byte, e.g. "a%20b" gives "a b". A % without two hex
// digits after it is kept as it is, e.g. "100%" or "%2".
std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A reference inside the package resolved against the folder of the file
// that makes it; nothing when it leaves the package or is absolute.
std::optional<std::string> resolve(std::string_view base, std::string_view href) {
    // Query and fragment are cut off before decoding, so an encoded "?" stays part of the name.
    // Empty, rooted and scheme-bearing references give nothing.
    std::string ref = percentDecode(href.substr(0, href.find_first_of("?#")));
    if (ref.empty() || ref.front() == '/' || ref.find("://") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    const auto slash = base.rfind('/');
    // The reference is joined to the folder of base: base "items/q1.xml" and href "../media/a.png"
    // give "items/../media/a.png", which the walk below reduces to "media/a.png".
    std::string whole =
        (slash == std::string_view::npos ? std::string() : std::string(base.substr(0, slash + 1))) +
        ref;
    std::size_t at = 0;
    // Runs up to the size inclusive so the last segment is taken. Empty and "." segments vanish,
    // and a ".." with nothing left to pop leaves the package and gives nothing.
    while (at <= whole.size()) {
        auto next = whole.find('/', at);
        if (next == std::string::npos) next = whole.size();
        const std::string part = whole.substr(at, next - at);
        at = next + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    // The joined path must also pass isSafeZipName before it is returned.
    if (!isSafeZipName(out)) return std::nullopt;
    return out;
}

// XHTML of an item body as our markup.
class BodyText {
public:
    // The notes vector is the question's own; notes() appends to it once the item has been read.
    explicit BodyText(std::vector<std::string>& notes) : m_notes(notes) {}

    // Converts UTF-8 text into CP1251 markup, one code point at a time.
    void text(std::string_view utf8, std::string& out) {
        std::size_t i = 0;
        while (i < utf8.size()) {
            const char32_t c = nextCodePoint(utf8, i);
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                // A run of white space that holds a line break or a tab is
                // the document's layout: one space at most. Plain spaces are
                // the text's own.
                std::size_t end = i;
                bool layout = c != ' ';
                while (end < utf8.size() && (utf8[end] == ' ' || utf8[end] == '\n' ||
                                             utf8[end] == '\r' || utf8[end] == '\t')) {
                    if (utf8[end] != ' ') layout = true;
                    ++end;
                }
                // The +1 counts the first space, which nextCodePoint has already taken. "a  b"
                // keeps both spaces, while "a\n  b" gives one space; a layout run at the start of
                // out, or right after a markup line break, gives none.
                if (!layout)
                    out.append(end - i + 1, ' ');
                else if (!out.empty() && out.back() != ' ' && !endsWith(out, "&#&"))
                    out += ' ';
                i = end;
                continue;
            }
            if (c == '[') {
                // A bracket that would start one of our tags is written as
                // a symbol.
                const std::string_view rest = utf8.substr(i);
                bool tag = false;
                for (std::string_view t : {"b]", "i]", "u]", "tt]", "eq]", "sup]", "sub]", "/]"})
                    if (rest.starts_with(t)) tag = true;
                // A "[" that does not start one of these tag names stays a plain bracket.
                out += tag ? "&lbr;" : "[";
                continue;
            }
            // Characters that symbolNameOf names are written by that name instead of a byte.
            if (auto name = symbolNameOf(c); !name.empty()) {
                out += name;
                continue;
            }
            // Any other character needs a CP1251 byte. One without a byte, or a broken sequence,
            // becomes "?" and sets a single note for the whole item.
            const int b = unicodeToCp1251(c);
            if (b < 0 || c == 0xFFFD) {
                out += '?';
                m_missing = true;
                continue;
            }
            out += static_cast<char>(b);
        }
    }

    void element(const xmlNode* parent, std::string& out) {
        // Reads the children in document order, each through node.
        for (const xmlNode* n = parent->children; n; n = n->next) node(n, out);
    }

    void node(const xmlNode* n, std::string& out) {
        // Text and CDATA go through text; comments and other non-element nodes are ignored.
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) text(reinterpret_cast<const char*>(n->content), out);
            return;
        }
        if (n->type != XML_ELEMENT_NODE) return;
        const std::string_view name = elementName(n);
        const std::string cls = attribute(n, "class");
        std::string_view tag;
        // Inline formatting maps to our tags: bold, italic, underline (or a span of class
        // underline), code-like elements (class formula makes [eq]), sup and sub. Each tag is
        // closed with "[/]" after its children.
        if (name == "b" || name == "strong")
            tag = "[b]";
        else if (name == "i" || name == "em")
            tag = "[i]";
        else if (name == "u" || (name == "span" && cls == "underline"))
            tag = "[u]";
        else if (name == "tt" || name == "code" || name == "kbd" || name == "samp")
            tag = cls == "formula" ? "[eq]" : "[tt]";
        else if (name == "sup")
            tag = "[sup]";
        else if (name == "sub")
            tag = "[sub]";
        if (name == "br") {
            out += "&#&";
        } else if (!tag.empty()) {
            out += tag;
            element(n, out);
            out += "[/]";
        } else if (name == "p" || name == "div") {
            lineBreak(out);
            element(n, out);
        } else if (name == "img" || name == "object") {
            // img and object are only collected here; takeMedia later turns them into the
            // question's picture or sound.
            media.push_back(n);
        } else if (name == "feedbackInline" || name == "feedbackBlock") {
            // Shown only after an answer: not the question's text.
            feedback = true;
        } else {
            // An unknown element is noted by name, but its text is still kept.
            m_dropped.insert(std::string(name));
            element(n, out);
        }
    }

    // Called once per item, after all its text has been read, so each dropped element name is
    // noted once, in sorted order.
    void notes() {
        if (m_missing)
            m_notes.push_back(std::string(
                "символы, которых нет в кодировке Windows-1251, заменены знаком «?»"_cp));
        for (const auto& d : m_dropped)
            m_notes.push_back(std::string("разметка <"_cp) + cp(d) +
                              std::string("> не перенесена"_cp));
    }

    // A block starts on a line of its own.
    static void lineBreak(std::string& out) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // Trailing spaces go first. Then one line break is added unless out is empty or already
        // ends in one, so nested blocks, or a br before a block, give a single break.
        if (!out.empty() && !endsWith(out, "&#&")) out += "&#&";
    }

    // Filled by node with the img and object elements it meets; ItemReader takes them after the
    // body and prompt are read.
    std::vector<const xmlNode*> media;
    bool feedback = false;  // feedbackInline or feedbackBlock met

private:
    std::vector<std::string>& m_notes;
    bool m_missing = false;
    std::set<std::string> m_dropped;
};

// Repeats the trim and the removal of one markup line break at each end until nothing changes,
// e.g. " &#& x &#&&#&" ends as "x".
std::string finishMarkup(std::string s) {
    for (bool changed = true; changed;) {
        const std::size_t size = s.size();
        s = trim(s);
        if (endsWith(s, "&#&")) s.resize(s.size() - 3);
        if (startsWith(s, "&#&")) s.erase(0, 3);
        changed = s.size() != size;
    }
    return s;
}

// One responseDeclaration: its trimmed correct values, its mapping entries in document order, and
// caseSensitive set if any entry asks for it.
struct Declaration {
    std::string cardinality, baseType;
    std::vector<std::string> correct;
    std::vector<std::pair<std::string, double>> mapping;
    bool caseSensitive = false;
    bool hasMapping = false;
    double upperBound = 0;  // of the mapping, 0 when not given
};

// Keyed by identifier; a repeated identifier keeps the last declaration. A missing or non-numeric
// upperBound or mappedValue reads as 0 through atof.
std::map<std::string, Declaration> declarations(const xmlNode* item) {
    std::map<std::string, Declaration> out;
    for (const xmlNode* d : childElements(item, "responseDeclaration")) {
        Declaration decl;
        decl.cardinality = attribute(d, "cardinality");
        decl.baseType = attribute(d, "baseType");
        if (const xmlNode* c = childElement(d, "correctResponse"))
            for (const xmlNode* v : childElements(c, "value"))
                decl.correct.push_back(trim(textOf(v)));
        if (const xmlNode* m = childElement(d, "mapping")) {
            decl.hasMapping = true;
            decl.upperBound = std::atof(attribute(m, "upperBound").c_str());
            for (const xmlNode* e : childElements(m, "mapEntry")) {
                decl.mapping.emplace_back(attribute(e, "mapKey"),
                                          std::atof(attribute(e, "mappedValue").c_str()));
                if (attribute(e, "caseSensitive") == "true") decl.caseSensitive = true;
            }
        }
        out[attribute(d, "identifier")] = std::move(decl);
    }
    return out;
}

// Every element below node (depth first) whose name ends with "Interaction".
void findInteractions(const xmlNode* node, std::vector<const xmlNode*>& out) {
    // The search does not go inside a found interaction, so one nested in another counts once.
    for (const xmlNode* n = node->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (elementName(n).ends_with("Interaction"))
            out.push_back(n);
        else
            findInteractions(n, out);
    }
}

// The number after the identifier's letter ("A3" -> 3), or 0.
int idNumber(std::string_view id) {
    // "L12" gives 12; an identifier that is too short, or whose rest is not a number, gives 0.
    if (id.size() < 2) return 0;
    return strToIntDef(id.substr(1), 0);
}

// Returns the first entry with that key; a key with no entry scores 0.
double mapped(const Declaration& d, std::string_view key) {
    for (const auto& [k, v] : d.mapping)
        if (k == key) return v;
    return 0;
}

// Compares exactly, with case, against the correct values.
bool isCorrect(const Declaration& d, std::string_view key) {
    return std::find(d.correct.begin(), d.correct.end(), key) != d.correct.end();
}

// All pictures and sounds of one package together: every question gets
// its own copy of a file it names, so a package whose thousands of items
// name one large file must not multiply it without end.
constexpr std::size_t kQtiMaxMediaTotal = 128u * 1024u * 1024u;

// Reads one assessmentItem into a BankQuestion. m_path is the item file's path in the zip, and
// media references resolve against it. m_mediaTotal is the package-wide count of media bytes kept,
// shared by every reader of one package.
class ItemReader {
public:
    ItemReader(const ZipReader& zip, std::string path, std::size_t& mediaTotal)
        : m_zip(zip), m_path(std::move(path)), m_mediaTotal(mediaTotal) {}

    // The question, or false with the reason in skip.
    bool read(const xmlNode* item, BankQuestion& q, std::string& reason) {
        // The label is trusted only on items that carry our toolName; for any other tool it stays
        // empty, so the kind comes from the declaration alone.
        const bool ours = attribute(item, "toolName") == kQtiToolName;
        const std::string label = ours ? attribute(item, "label") : std::string();
        const auto decls = declarations(item);
        const xmlNode* body = childElement(item, "itemBody");
        if (!body) {
            reason = std::string("в задании нет текста вопроса"_cp);
            return false;
        }
        std::vector<const xmlNode*> interactions;
        findInteractions(body, interactions);
        // Exactly one interaction is required: with none there is nothing to answer, and several
        // cannot form one question.
        if (interactions.empty()) {
            reason = std::string("в задании нет вопроса с ответом"_cp);
            return false;
        }
        if (interactions.size() > 1) {
            reason = std::string("в задании несколько вопросов с ответами"_cp);
            return false;
        }
        const xmlNode* in = interactions[0];
        const std::string kind(elementName(in));
        // The interaction's responseIdentifier picks its declaration.
        const auto found = decls.find(attribute(in, "responseIdentifier"));
        if (found == decls.end()) {
            reason = std::string("у задания нет описания верного ответа"_cp);
            return false;
        }
        const Declaration& d = found->second;

        BodyText text(q.notes);
        std::string markup;
        // The body is read with the interaction left out, so the options do not become question
        // text.
        bodyWithout(body, in, text, markup);
        q.quest.Text = finishMarkup(markup);
        // The interaction's prompt belongs to the question text.
        if (const xmlNode* prompt = childElement(in, "prompt")) {
            std::string p;
            text.element(prompt, p);
            p = finishMarkup(p);
            if (!p.empty()) q.quest.Text += (q.quest.Text.empty() ? "" : "&#&") + p;
        }
        // Media found in the body and prompt become the question's picture and sound before the
        // answers are read.
        takeMedia(text.media, q);

        bool ok = false;
        if (kind == "choiceInteraction")
            ok = choice(in, d, text, q, reason);
        else if (kind == "textEntryInteraction")
            ok = textEntry(d, label, q, reason);
        else if (kind == "matchInteraction")
            ok = match(in, d, text, q, reason);
        else
            reason =
                std::string("вид задания "_cp) + cp(kind) + std::string(" не поддерживается"_cp);
        // Conversion notes are added whether or not the answers could be read.
        text.notes();
        if (!ok) return false;
        // Feedback is only noted, and only for a question that was read: inline or block feedback
        // in the body, or modalFeedback on the item.
        LostFeedback lost;
        lost.answers = text.feedback;
        lost.outcome = childElement(item, "modalFeedback") != nullptr;
        noteLostFeedback(lost, q.notes);
        // A question needs text or a picture; when it has only a picture, its text becomes "_".
        if (q.quest.Text.empty() && q.quest.Picture.empty()) {
            reason = std::string("у вопроса нет ни текста, ни рисунка"_cp);
            return false;
        }
        if (q.quest.Text.empty()) q.quest.Text = "_";
        return true;
    }

private:
    // Text of the body with the interaction left out.
    void bodyWithout(const xmlNode* node, const xmlNode* skip, BodyText& text, std::string& out) {
        // The interaction's subtree is left out; a block that holds it
        // gives its text around it.
        for (const xmlNode* n = node->children; n; n = n->next) {
            // Skipping by pointer leaves out the interaction's whole subtree.
            if (n == skip) continue;
            // An element that holds the interaction is opened rather than converted whole, with a
            // line break before its text.
            if (n->type == XML_ELEMENT_NODE && contains(n, skip)) {
                BodyText::lineBreak(out);
                bodyWithout(n, skip, text, out);
                continue;
            }
            text.node(n, out);
        }
    }

    // Depth-first search for target anywhere below n.
    static bool contains(const xmlNode* n, const xmlNode* target) {
        for (const xmlNode* c = n->children; c; c = c->next)
            if (c == target || contains(c, target)) return true;
        return false;
    }

    void takeMedia(const std::vector<const xmlNode*>& media, BankQuestion& q) {
        for (const xmlNode* m : media) {
            // img takes src and object takes data; an object of an audio type is the sound, and
            // every other element is a picture.
            const bool img = elementName(m) == "img";
            const std::string href = attribute(m, img ? "src" : "data");
            const std::string type = attribute(m, "type");
            const bool sound = !img && startsWith(type, "audio/");
            std::string& field = sound ? q.quest.Sound : q.quest.Picture;
            const auto path = resolve(m_path, href);
            const ZipEntry* entry = path ? m_zip.find(*path) : nullptr;
            // Sizes are checked before any bytes are read. A file over kMaxBankPictureBytes, or
            // one that would lift the package total over kQtiMaxMediaTotal, is noted and left out.
            if (entry && (entry->size > kMaxBankPictureBytes ||
                          m_mediaTotal + entry->size > kQtiMaxMediaTotal)) {
                q.notes.push_back(
                    std::string("файл '"_cp) + cp(href) +
                    std::string(entry->size > kMaxBankPictureBytes
                                    ? "' слишком велик и не перенесён"_cp
                                    : "' не перенесён: файлы пакета вместе слишком велики"_cp));
                continue;
            }
            std::string error;
            std::optional<std::string> bytes;
            if (entry) bytes = m_zip.read(*entry, error);
            // The kept name is the path's last segment in CP1251. A file that was not found or
            // could not be read, or whose name is not a plain media name or holds "?", is noted as
            // not found.
            const std::string name = path ? cp(path->substr(path->rfind('/') + 1)) : std::string();
            if (!bytes || !isPlainMediaName(name) || name.find('?') != std::string::npos) {
                q.notes.push_back(std::string("файл '"_cp) + cp(href) +
                                  std::string("' не найден в пакете и не перенесён"_cp));
                continue;
            }
            // The first picture and the first sound are kept; each later one is noted and dropped.
            if (!field.empty()) {
                q.notes.push_back(
                    std::string("лишний файл '"_cp) + name +
                    std::string(
                        "' не перенесён: у вопроса может быть один рисунок и один звук"_cp));
                continue;
            }
            // A sound is kept as read, and its size is added to the package total.
            if (sound) {
                field = name;
                m_mediaTotal += bytes->size();
                q.media.push_back({name, std::move(*bytes)});
                continue;
            }
            // A PNG becomes a BMP, a GIF named ".jpg" a ".gif": the station
            // goes by the name. What is kept counts as it is kept.
            const std::size_t had = q.media.size();
            // takeBankPicture may convert or rename the picture; only the entries it appended are
            // counted.
            takeBankPicture(cp1251ToUtf8(name), std::move(*bytes), q, true);
            for (std::size_t k = had; k < q.media.size(); ++k)
                m_mediaTotal += q.media[k].bytes.size();
        }
    }

    bool choice(const xmlNode* in, const Declaration& d, BodyText& text, BankQuestion& q,
                std::string& reason) {
        // The question is single choice only when maxChoices is exactly 1; a value of 0, a missing
        // value or a larger one makes it multiple choice.
        const bool single = strToIntDef(attribute(in, "maxChoices"), 0) == 1;
        std::vector<const xmlNode*> choices = childElements(in, "simpleChoice");
        std::vector<BankAnswer> answers;
        int rights = 0, wrongs = 0;
        std::vector<bool> right;
        for (const xmlNode* c : choices) {
            const std::string id = attribute(c, "identifier");
            // A mapping says best what earns points; without one, the
            // correct response.
            const bool r = d.hasMapping ? mapped(d, id) > 0 : isCorrect(d, id);
            right.push_back(r);
            (r ? rights : wrongs)++;
        }
        // Fractions are in percent. Single choice gives a right option 100 and a wrong one 0.
        // Multiple choice gives 100/R to right options and -100/W to wrong ones, e.g. 2 right and
        // 3 wrong give 50 and -33.33.
        for (std::size_t i = 0; i < choices.size(); ++i) {
            std::string a;
            text.element(choices[i], a);
            double f = 0;
            if (right[i])
                f = single ? 100 : 100.0 / rights;
            else if (!single && wrongs > 0)
                f = -100.0 / wrongs;
            answers.push_back({finishMarkup(a), f});
        }
        return mapChoice(std::move(answers), single, q.quest, q.notes, reason);
    }

    bool textEntry(const Declaration& d, const std::string& label, BankQuestion& q,
                   std::string& reason) {
        std::vector<std::string> spellings;
        // Spellings the mapping scores lower than the best: noted as
        // partial credit (percent of the full mark) when the kind is ours.
        std::vector<BankAnswer> partial;
        // best is the highest value in the mapping, never below 0.
        double best = 0;
        if (d.hasMapping) {
            for (const auto& [k, v] : d.mapping) best = std::max(best, v);
            // The full mark: the mapping's upper bound, else 1 (a score of
            // one item), unless an answer earns more.
            const double full = d.upperBound > 0 ? d.upperBound : std::max(best, 1.0);
            // Every positive value equal to best is a full-mark spelling, and every lower positive
            // value is partial. Example: with a mapped to 1, b to 0.5 and no upperBound, full is
            // 1, so a is accepted and b is partial at 50%.
            for (const auto& [k, v] : d.mapping) {
                if (v > 0 && v >= best)
                    spellings.push_back(cp(k));
                else if (v > 0)
                    partial.push_back({cp(k), v / full * 100});
            }
            // With upperBound 2 and best 1, the note says the right answer gave 50% and now gives
            // full marks.
            if (best > 0 && best < full * 0.9999)
                q.notes.push_back(std::string("верный ответ давал "_cp) +
                                  std::to_string(static_cast<int>(best / full * 100 + 0.5)) +
                                  std::string("% оценки, здесь он даёт полную оценку"_cp));
        } else {
            // Without a mapping, every correct value is a spelling.
            for (const auto& v : d.correct) spellings.push_back(cp(v));
        }
        if (spellings.empty()) {
            reason = std::string("у задания нет верного ответа"_cp);
            return false;
        }
        // Our answers are checked without regard to case, and every
        // accepted one earns the full mark.
        auto noteScoring = [&] {
            // Used only for the string and variants kinds. Partial spellings are listed with their
            // percent rounded, and case sensitivity is noted.
            std::string list;
            for (const auto& a : partial)
                list += (list.empty() ? "" : ", ") +
                        quoted(a.text + " (" + std::to_string(static_cast<int>(a.fraction + 0.5)) +
                               "%)");
            if (!list.empty())
                q.notes.push_back(std::string("частично верные ответы не перенесены: "_cp) + list);
            if (d.caseSensitive)
                q.notes.push_back(
                    std::string("ответ здесь проверяется без учёта регистра букв"_cp));
        };
        TQuest& t = q.quest;
        // Our own items name their kind in the label.
        if (label == kindName(kKindNumber) || (label.empty() && d.baseType == "integer")) {
            t.Kind = kKindNumber;
            t.Count = 1;
            t.Answer[0] = spellings[0];
            t.Right[0] = 1;
            if (spellings.size() > 1)
                q.notes.push_back(std::string("принят только первый из верных ответов"_cp));
            return true;
        }
        if (label == kindName(kKindString)) {
            noteScoring();
            t.Kind = kKindString;
            t.Count = 1;
            t.Right[0] = 1;
            for (std::size_t i = 0; i < spellings.size(); ++i)
                t.Answer[0] += (i ? "$%$" : "") + spellings[i];
            return true;
        }
        if (startsWith(label, std::string(kindName(kKindVariants)) + ":")) {
            // "multistring:2,1,3": how many spellings each answer has.
            std::vector<int> groups;
            // Each comma-separated count is parsed, a bad one as 0, so ":2,1" gives the groups 2
            // and 1.
            std::string_view rest = std::string_view(label).substr(label.find(':') + 1);
            std::size_t total = 0;
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                groups.push_back(strToIntDef(rest.substr(0, comma), 0));
                total += static_cast<std::size_t>(std::max(groups.back(), 0));
                rest =
                    comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            // The groups must add up to the spellings, fit within kMaxAnswers and all be positive.
            // Spellings are taken in mapping order, the order in which the exporter writes them,
            // answer by answer: groups 2,1 with spellings a, b, c give the answers "a$%$b" and
            // "c". Otherwise the item falls through to the general case.
            if (total == spellings.size() && groups.size() <= kMaxAnswers &&
                std::all_of(groups.begin(), groups.end(), [](int g) { return g > 0; })) {
                noteScoring();
                t.Kind = kKindVariants;
                t.Count = static_cast<int>(groups.size());
                std::size_t at = 0;
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    t.Right[g] = 1;
                    for (int k = 0; k < groups[g]; ++k)
                        t.Answer[g] += (k ? "$%$" : "") + spellings[at++];
                }
                return true;
            }
        }
        // Every full-mark spelling goes to mapShortAnswer at 100 and each partial one at its
        // percent, together with the case flag.
        std::vector<BankAnswer> answers;
        for (const auto& s : spellings) answers.push_back({s, 100});
        answers.insert(answers.end(), partial.begin(), partial.end());
        return mapShortAnswer(answers, d.caseSensitive, t, q.notes, reason);
    }

    bool match(const xmlNode* in, const Declaration& d, BodyText& text, BankQuestion& q,
               std::string& reason) {
        const auto sets = childElements(in, "simpleMatchSet");
        // Exactly two match sets are needed: the first gives the left items, the second the right.
        if (sets.size() != 2) {
            reason = std::string("задание на соответствие без двух списков"_cp);
            return false;
        }
        struct Item {
            std::string id, text;
        };
        auto items = [&](const xmlNode* set) {
            std::vector<Item> out;
            for (const xmlNode* c : childElements(set, "simpleAssociableChoice")) {
                std::string t;
                text.element(c, t);
                out.push_back(
                    {attribute(c, "identifier"), replaceAll(finishMarkup(t), "&#&", " ")});
            }
            return out;
        };
        const auto lefts = items(sets[0]);
        const auto rights = items(sets[1]);
        std::map<std::string, std::string> pairOf;
        const auto& pairs =
            d.correct.empty() && d.hasMapping ? std::vector<std::string>{} : d.correct;
        for (const std::string& p : pairs) {
            const auto space = p.find(' ');
            if (space != std::string::npos)
                pairOf.emplace(p.substr(0, space), trim(p.substr(space + 1)));
        }
        if (d.correct.empty())
            for (const auto& [k, v] : d.mapping)
                if (v > 0) {
                    const auto space = k.find(' ');
                    if (space != std::string::npos)
                        pairOf.emplace(k.substr(0, space), trim(k.substr(space + 1)));
                }
        // (position, left, right); our own identifiers give the original
        // order of the answers, others keep the document's.
        std::vector<std::tuple<int, std::string, std::string>> rows;
        std::set<std::string> usedRights;
        int order = 0;
        // A left item without a pair is noted and skipped; one whose pair names an unknown right
        // item is dropped without a note.
        for (const auto& l : lefts) {
            ++order;
            const auto p = pairOf.find(l.id);
            if (p == pairOf.end()) {
                q.notes.push_back(std::string("пункт без пары пропущен: "_cp) + quoted(l.text));
                continue;
            }
            const auto r = std::find_if(rights.begin(), rights.end(),
                                        [&](const Item& i) { return i.id == p->second; });
            if (r == rights.end()) continue;
            usedRights.insert(r->id);
            // The position is the identifier's number when it has one, otherwise the running
            // order, which continues through the right items.
            rows.emplace_back(idNumber(l.id) > 0 ? idNumber(l.id) : order, l.text, r->text);
        }
        // Right items that no row uses become rows with an empty left text.
        for (const auto& r : rights) {
            ++order;
            if (!usedRights.count(r.id))
                rows.emplace_back(idNumber(r.id) > 0 ? idNumber(r.id) : order, "", r.text);
        }
        // Worked example: our rows L1 and L3 plus the unused R2 sort by 1, 2, 3, which restores
        // the bank's answer order; equal positions keep document order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return std::get<0>(a) < std::get<0>(b);
        });
        std::vector<std::pair<std::string, std::string>> mapped;
        for (auto& [n, l, r] : rows) mapped.emplace_back(l, r);
        return mapMatching(mapped, q.quest, q.notes, reason);
    }

    const ZipReader& m_zip;
    std::string m_path;
    std::size_t& m_mediaTotal;
};

}  // namespace

// Only a failure to open the zip, or to read or parse imsmanifest.xml, is an error for the whole
// package; a bad item is skipped with its reason.
BankRead readQtiPackage(std::string_view bytes) {
    BankRead result;
    const std::string prefix("Пакет IMS QTI не прочитан: "_cp);
    std::string error;
    auto zip = ZipReader::open(std::string(bytes), error);
    if (!zip) {
        result.error = prefix + error + ".";
        return result;
    }
    const ZipEntry* manifestEntry = zip->find("imsmanifest.xml");
    if (!manifestEntry) {
        result.error = prefix + std::string("в архиве нет файла imsmanifest.xml."_cp);
        return result;
    }
    auto manifestBytes = zip->read(*manifestEntry, error);
    if (!manifestBytes) {
        result.error = prefix + error + ".";
        return result;
    }
    BankXmlError why = BankXmlError::None;
    std::string detail;
    XmlDocPtr manifest = parseBankXml(*manifestBytes, why, detail);
    if (!manifest) {
        result.error = prefix + std::string("imsmanifest.xml не разобран ("_cp) + cp(detail) + ").";
        return result;
    }
    const xmlNode* resources = childElement(rootElement(manifest.get()), "resources");
    int number = 0;
    std::size_t mediaTotal = 0;
    // Resources are read in manifest order. Only those of a QTI 2.x item type count, and each one
    // counted takes the next number, whether it is then read or skipped.
    for (const xmlNode* res : childElements(resources, "resource")) {
        const std::string type = attribute(res, "type");
        if (!startsWith(type, "imsqti_item_xmlv2p")) continue;
        ++number;
        BankQuestion q;
        q.number = number;
        // The item's href resolves against the package root.
        const auto path = resolve("", attribute(res, "href"));
        const ZipEntry* entry = path ? zip->find(*path) : nullptr;
        std::optional<std::string> itemBytes;
        if (entry) itemBytes = zip->read(*entry, error);
        XmlDocPtr item;
        if (itemBytes) item = parseBankXml(*itemBytes, why, detail);
        const xmlNode* root = item ? rootElement(item.get()) : nullptr;
        // The title comes from the item's title attribute, or from the href when the item could
        // not be read.
        q.title = root ? cp(attribute(root, "title")) : cp(attribute(res, "href"));
        if (!root || elementName(root) != "assessmentItem") {
            result.skipped.push_back({number, q.title,
                                      std::string("файл задания '"_cp) +
                                          cp(attribute(res, "href")) +
                                          std::string("' не найден или не прочитан"_cp)});
            continue;
        }
        // Reaching this point means the item file was found, so path holds a value; mediaTotal
        // carries on across items.
        ItemReader reader(*zip, *path, mediaTotal);
        std::string reason;
        if (reader.read(root, q, reason))
            result.questions.push_back(std::move(q));
        else
            result.skipped.push_back({number, q.title, reason});
    }
    // The error is set only when no item resource exists at all; a package whose items were all
    // skipped returns them in skipped with no error.
    if (number == 0) result.error = prefix + std::string("в пакете нет ни одного задания."_cp);
    return result;
}

}  // namespace quizora::srv
