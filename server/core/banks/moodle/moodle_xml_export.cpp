#include "banks/moodle/moodle_xml_export.h"

#include <cstdio>

#include "banks/bank_html.h"
#include "cp1251.h"
#include "markup.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kPluginFile = "@@PLUGINFILE@@/";
// Moodle shows at most this much of a question's name in its lists.
constexpr std::size_t kNameLength = 60;

// CDATA cannot hold "]]>", so each one is split across two sections: "a]]>b" becomes
// "<![CDATA[a]]]]><![CDATA[>b]]>", which an XML reader joins back into "a]]>b".
std::string cdata(std::string_view html) {
    return "<![CDATA[" + replaceAll(html, "]]>", "]]]]><![CDATA[>") + "]]>";
}

// A fraction as Moodle writes it: 100, 50, 33.33333, -25.
std::string fraction(double percent) {
    // Five decimals, then trailing zeros and a bare point are stripped. 100.0 gives "100.00000",
    // then "100." and then "100"; 100.0/3 gives "33.33333". A tiny negative such as -100/30000000
    // prints as "-0.00000" and ends as "0".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5f", percent);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string utf8Name(std::string_view name) {
    return cp1251ToUtf8(name);
}

// A text of "What is 2+2? %%x=1" is cut at "%%" and becomes "What is 2+2?". An empty or "_" result
// falls back to a name built from the question number. A text over 60 bytes is cut to 60,
// right-trimmed and given "...". Notes from escaping the name are discarded, so only the body's
// notes reach the report.
std::string questionName(const TQuest& q, std::size_t number) {
    std::string plain = renderPlain(q.Text);
    plain = replaceAll(plain, "&#&", " ");
    auto vars = plain.find("%%");
    if (vars != std::string::npos) plain.resize(vars);
    plain = trim(plain);
    if (plain.empty() || plain == "_")
        return cp1251ToUtf8(std::string("Вопрос "_cp) + std::to_string(number));
    if (plain.size() > kNameLength) plain = trimRight(plain.substr(0, kNameLength)) + "...";
    HtmlNotes ignored;
    return xmlText(plain, ignored);
}

// A typed spelling as Moodle's short answer compares it, where "*" is a
// wildcard unless escaped.
std::string shortAnswerText(std::string_view spelling, HtmlNotes& notes) {
    // The escaping runs after XML escaping, so "a*b" becomes "a\*b" and matches a literal
    // asterisk.
    return replaceAll(xmlText(spelling, notes), "*", "\\*");
}

// Every answer gets an empty feedback element. Choice answers pass "html" as the format and short
// answers pass "moodle_auto_format".
void answerElement(std::string& out, const std::string& fraction, const std::string& text,
                   std::string_view format) {
    out += "    <answer fraction=\"" + fraction + "\" format=\"" + std::string(format) + "\">\n";
    out += "      <text>" + text + "</text>\n";
    out += "      <feedback format=\"html\"><text></text></feedback>\n";
    out += "    </answer>\n";
}

}  // namespace

// Each 3 input bytes become 4 characters, so the reserve is the exact length. A trailing 2 bytes
// give three characters and "=": "Ma" (0x4D 0x61) gives the groups 19, 22, 4, that is "TWE=". A
// trailing single byte gives two characters and "==". Empty input gives "".
std::string base64Encode(std::string_view data) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const auto v = (static_cast<unsigned char>(data[i]) << 16) |
                       (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < data.size()) {
        const bool two = i + 1 < data.size();
        const auto v = (static_cast<unsigned char>(data[i]) << 16) |
                       (two ? static_cast<unsigned char>(data[i + 1]) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += two ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string formatMoodleXml(const BankSource& source, BankExportReport& report) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    // All questions go into one category named after the test; "/" would
    // start a subcategory and is doubled, as Moodle escapes it.
    HtmlNotes titleNotes;
    out += "  <question type=\"category\">\n    <category><text>$course$/top/" +
           replaceAll(xmlText(trim(source.title), titleNotes), "/", "//") +
           "</text></category>\n  </question>\n";

    // Counts every question, including those left out for an unknown kind, so report numbers match
    // positions in the source.
    std::size_t number = 0;
    for (const TQuest& q : source.questions) {
        ++number;
        noteCommon(number, q, report);
        HtmlNotes notes;
        const int count = answerCount(q);

        // Question text, then the picture and the sound as files of the
        // text, referred to through @@PLUGINFILE@@ as Moodle does.
        std::string html;
        // A text of just "_" adds no paragraph, so only the media links (if any) fill the question
        // text.
        if (q.Text != "_") html = "<p>" + markupToHtml(q.Text, HtmlFlavor::Moodle, notes) + "</p>";
        std::string files;
        // The picture is handled before the sound. A name with no bytes in source.media produces
        // neither a link nor a file, and nothing is noted.
        for (const std::string* media : {&q.Picture, &q.Sound}) {
            if (media->empty()) continue;
            const auto found = source.media.find(*media);
            if (found == source.media.end()) continue;
            const std::string name = utf8Name(*media);
            const std::string url = std::string(kPluginFile) + urlEncode(name);
            HtmlNotes ignored;
            const std::string shown = xmlText(*media, ignored);
            // Only a picture with an image name is shown inline. An RTF picture and any sound
            // become links.
            if (media == &q.Picture && isImageName(*media)) {
                html += "<p><img src=\"" + url + "\" alt=\"" + shown + "\"/></p>";
            } else {
                // An RTF picture or a sound: Moodle links the file; its media
                // filter turns a link to a sound into a player.
                html += "<p><a href=\"" + url + "\">" + shown + "</a></p>";
                if (media == &q.Picture)
                    report.note(number, "рисунок в формате RTF передан как ссылка на файл"_cp);
            }
            // The file goes into the same <questiontext> (see the out += files step below), which
            // lets the @@PLUGINFILE@@ URL find it.
            files += "      <file name=\"" + xmlText(*media, ignored) +
                     "\" path=\"/\" encoding=\"base64\">" + base64Encode(found->second) +
                     "</file>\n";
        }

        std::string type;
        std::string body;
        switch (q.Kind) {
            case kKindOne:
            case kKindAll: {
                const bool single = q.Kind == kKindOne;
                int rights = 0, wrongs = 0;
                for (int i = 0; i < count; ++i) (q.Right[i] ? rights : wrongs)++;
                if (rights == 0) report.note(number, "нет ни одного верного ответа"_cp);
                type = "multichoice";
                body += std::string("    <single>") + (single ? "true" : "false") + "</single>\n";
                // The station shuffles the options of both kinds.
                body += "    <shuffleanswers>true</shuffleanswers>\n";
                body += "    <answernumbering>abc</answernumbering>\n";
                for (int i = 0; i < count; ++i) {
                    // One answer: the right one earns it all. All correct:
                    // each right option earns 1/R of the points and each
                    // wrong one takes 1/W away, floored at 0, which is the
                    // station's rule up to its rounding down to whole points.
                    std::string f = "0";
                    // With 2 right and 3 wrong options, a right one gets "50" and a wrong one
                    // "-33.33333". With no right option every wrong one stays "0". A single-answer
                    // question gives "100" to each right option, even when several are right.
                    if (single)
                        f = q.Right[i] ? "100" : "0";
                    else if (q.Right[i])
                        f = fraction(100.0 / rights);
                    else if (rights > 0)
                        f = fraction(-100.0 / wrongs);
                    answerElement(body, f,
                                  cdata(markupToHtml(q.Answer[i], HtmlFlavor::Moodle, notes)),
                                  "html");
                }
                break;
            }
            case kKindNumber: {
                type = "numerical";
                // Only the first answer is used, trimmed. With no answers the expected value is
                // "", which fails parseInt and is noted unless the text has a variables section.
                // The question is exported either way, with tolerance 0.
                const std::string expected = trim(count > 0 ? q.Answer[0] : std::string());
                if (!parseInt(expected) && variablesSection(q.Text).empty())
                    report.note(number, std::string("ожидаемый ответ '"_cp) + expected +
                                            std::string("' не целое число"_cp));
                body += "    <answer fraction=\"100\">\n      <text>" + xmlText(expected, notes) +
                        "</text>\n      <tolerance>0</tolerance>\n"
                        "      <feedback format=\"html\"><text></text></feedback>\n"
                        "    </answer>\n";
                break;
            }
            case kKindString:
            case kKindVariants: {
                // Every accepted spelling is a full-mark answer; Moodle's
                // case-insensitive comparison is the station's.
                type = "shortanswer";
                body += "    <usecase>0</usecase>\n";
                // A String question keeps at most its first answer, while Variants keeps all of
                // them. Each answer may expand into several spellings, and each spelling is
                // written as its own full-mark answer.
                const int used = q.Kind == kKindString ? std::min(count, 1) : count;
                bool tooMany = false;
                for (int i = 0; i < used; ++i)
                    for (const std::string& s : typedSpellings(q.Answer[i], tooMany))
                        answerElement(body, "100", shortAnswerText(s, notes), "moodle_auto_format");
                if (tooMany)
                    report.note(
                        number,
                        "слишком много необязательных пробелов, передано написание с пробелами"_cp);
                // The question is still written, with no answers at all.
                if (used == 0) report.note(number, "нет ни одного ответа"_cp);
                break;
            }
            case kKindMatching: {
                // Pairs become subquestions; an extra right-hand item (empty
                // left side) is a subquestion without text, which Moodle
                // offers as a distractor. Moodle's right-hand items are plain
                // text.
                type = "matching";
                body += "    <shuffleanswers>true</shuffleanswers>\n";
                bool markupLost = false;
                // Counts pairs with a non-blank left side. A blank left side still produces a
                // subquestion, with empty text.
                int full = 0;
                for (int i = 0; i < count; ++i) {
                    const MatchPair p = splitPair(q.Answer[i]);
                    if (!trimView(p.left).empty()) ++full;
                    const std::string plainRight = renderPlain(p.right);
                    // If rendering the right side to plain text changes it, markup is dropped, and
                    // this is noted once per question.
                    if (plainRight != p.right) markupLost = true;
                    const std::string left = trimView(p.left).empty()
                                                 ? std::string()
                                                 : markupToHtml(p.left, HtmlFlavor::Moodle, notes);
                    body += "    <subquestion format=\"html\">\n      <text>" + cdata(left) +
                            "</text>\n      <answer><text>" + xmlText(plainRight, notes) +
                            "</text></answer>\n    </subquestion>\n";
                }
                if (markupLost)
                    report.note(
                        number,
                        "разметка правых частей пар не передана: Moodle принимает там только текст"_cp);
                if (full == 0) report.note(number, "нет ни одной полной пары"_cp);
                break;
            }
            // The continue skips the output below, so the question is absent from the document
            // while its number stays used.
            default:
                report.note(number, std::string("неизвестный вид вопроса "_cp) +
                                        std::to_string(q.Kind) +
                                        std::string(", вопрос не передан"_cp));
                continue;
        }
        // Set by any markupToHtml or xmlText call above that received this question's notes.
        if (notes.droppedControl) report.note(number, "управляющие символы удалены"_cp);

        out += "  <question type=\"" + type + "\">\n";
        out += "    <name><text>" + questionName(q, number) + "</text></name>\n";
        out += "    <questiontext format=\"html\">\n      <text>" + cdata(html) + "</text>\n";
        out += files;
        out += "    </questiontext>\n";
        out += "    <generalfeedback format=\"html\"><text></text></generalfeedback>\n";
        out +=
            "    <defaultgrade>1</defaultgrade>\n    <penalty>0</penalty>\n    "
            "<hidden>0</hidden>\n";
        out += body;
        out += "  </question>\n";
    }
    out += "</quiz>\n";
    return out;
}

}  // namespace quizora::srv
