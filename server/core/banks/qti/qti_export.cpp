/*
 * Turns the questions of a bank into an IMS QTI 2.1 content package. buildQtiPackage numbers the
 * questions from 1 and writes one item document per question into the zip through qtiItemXml. For
 * each question it also builds a manifest resource that lists the item file and the picture and
 * sound the bank actually holds. All media bytes go into the media folder once each, and
 * imsmanifest.xml is added after them, before the zip is finished. qtiItemXml picks the response
 * declaration, interaction and response-processing template by question kind, and records problems
 * in the report under the question's number.
 */
#include "banks/qti/qti_export.h"

#include <cstdio>

#include "banks/bank_html.h"
#include "banks/zip_package.h"
#include "cp1251.h"
#include "markup.h"
#include "text_util.h"
#include "transfer/text_export.h"

namespace quizora::srv {

namespace {

// The two standard response-processing templates an item can name: match_correct scores an exact
// match of the correct response, and map_response sums the mapping entries the response hits.
constexpr std::string_view kMatchCorrect =
    "http://www.imsglobal.org/question/qti_v2p1/rptemplates/match_correct";
constexpr std::string_view kMapResponse =
    "http://www.imsglobal.org/question/qti_v2p1/rptemplates/map_response";

// Formats to six decimals, then strips trailing zeros and a bare point: 1.0/3 gives "0.333333",
// 0.5 gives "0.5" and 1 gives "1". A tiny negative that prints as "-0.000000" strips down to "-0"
// and is written as "0".
std::string decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Escapes CP1251 text for an attribute value through xmlText; whatever xmlText records in its
// notes is discarded, so attribute text never adds a report line.
std::string attr(std::string_view cp1251) {
    HtmlNotes ignored;
    return xmlText(cp1251, ignored);
}

// The href of a media file: folder plus the UTF-8 name, escaped as a URI.
std::string mediaHref(const std::string& name) {
    // The same href goes into the item's img or object and into the manifest's file entry, so both
    // are built here and always match the stored file name.
    return std::string(kQtiMediaFolder) + urlEncode(cp1251ToUtf8(name));
}

// "q" plus the number, e.g. 3 gives "q3.xml", which matches the item identifier "q3" and the
// manifest resource "R_q3".
std::string itemFile(std::size_t number) {
    return "q" + std::to_string(number) + ".xml";
}

// A picture with an image name becomes an img. A picture without one is offered as an RTF object,
// and a sound as a WAV object; each uses the escaped name as fallback text.
std::string mediaElement(const std::string& name, bool sound) {
    const std::string href = mediaHref(name);
    if (!sound && isImageName(name))
        return "    <p><img src=\"" + href + "\" alt=\"" + attr(name) + "\"/></p>\n";
    const std::string type = sound ? "audio/wav" : "application/rtf";
    return "    <p><object data=\"" + href + "\" type=\"" + type + "\">" + attr(name) +
           "</object></p>\n";
}

}  // namespace

// Each case fills declarations and interaction and may switch the template. The document is
// assembled after the switch in the schema's order: response declarations, outcome, body, then
// response processing.
std::string qtiItemXml(const TQuest& q, std::size_t number, const BankSource& source,
                       BankExportReport& report) {
    HtmlNotes notes;
    const int count = answerCount(q);
    const std::string id = "q" + std::to_string(number);

    // The title is the text before any "%%", rendered plain with markup line breaks turned into
    // spaces, then trimmed. A text of just "_" gives an empty title, so the identifier is used
    // instead.
    std::string title = q.Text.substr(0, q.Text.find("%%"));
    title = trim(replaceAll(renderPlain(title), "&#&", " "));
    if (title == "_") title.clear();
    // The label starts as the kind name, which the importer trusts only on items carrying our
    // toolName; the variants case appends the spelling counts.
    std::string label(kindName(q.Kind));
    std::string declarations;
    std::string interaction;
    // The default for kinds that have only a correct response; cases that write a mapping switch
    // to map_response.
    std::string processing = std::string(kMatchCorrect);

    switch (q.Kind) {
        case kKindOne:
        case kKindAll: {
            const bool single = q.Kind == kKindOne;
            int rights = 0, wrongs = 0;
            // Counts over the first count answers; rights and wrongs set the per-option weights
            // below.
            for (int i = 0; i < count; ++i) (q.Right[i] ? rights : wrongs)++;
            if (rights == 0) report.note(number, "нет ни одного верного ответа"_cp);
            std::string correct;
            for (int i = 0; i < count; ++i)
                if (q.Right[i])
                    correct += "        <value>A" + std::to_string(i + 1) + "</value>\n";
            // Single cardinality takes one value, so with several right options only the first
            // value line is kept; e.g. rights A2 and A4 leave just A2. The mapping below still
            // gives each of them 1.
            if (single && rights > 1) correct = correct.substr(0, correct.find('\n') + 1);
            declarations +=
                std::string("  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"") +
                (single ? "single" : "multiple") + "\" baseType=\"identifier\">\n";
            if (rights > 0)
                declarations += "    <correctResponse>\n" + correct + "    </correctResponse>\n";
            // All correct: each right option is worth 1/R and each wrong one
            // costs 1/W, between 0 and 1 in all, as the station scores it
            // (up to its rounding down). One answer with several options
            // flagged right: any of them earns full marks.
            if (!single || rights > 1) {
                declarations +=
                    "    <mapping defaultValue=\"0\" lowerBound=\"0\" upperBound=\"1\">\n";
                // Worked example: a multiple choice with 2 right options out of 5 maps each right
                // option to "0.5" and each wrong one to "-0.333333". With no right option at all,
                // every entry stays 0.
                for (int i = 0; i < count; ++i) {
                    double v = 0;
                    if (single)
                        v = q.Right[i] ? 1 : 0;
                    else if (q.Right[i])
                        v = 1.0 / rights;
                    else if (rights > 0)
                        v = -1.0 / wrongs;
                    declarations += "      <mapEntry mapKey=\"A" + std::to_string(i + 1) +
                                    "\" mappedValue=\"" + decimal(v) +
                                    "\" caseSensitive=\"true\"/>\n";
                }
                declarations += "    </mapping>\n";
                processing = std::string(kMapResponse);
            }
            declarations += "  </responseDeclaration>\n";
            // The station shuffles the options.
            interaction += std::string(
                               "    <choiceInteraction responseIdentifier=\"RESPONSE\" "
                               "shuffle=\"true\" maxChoices=\"") +
                           (single ? "1" : "0") + "\">\n";
            // Options are numbered A1, A2 and so on in answer order, the same identifiers the
            // correct values and mapKeys use. The maxChoices of "0" written above lets a
            // multiple-choice candidate pick any number of options.
            for (int i = 0; i < count; ++i)
                interaction += "      <simpleChoice identifier=\"A" + std::to_string(i + 1) +
                               "\">" + markupToHtml(q.Answer[i], HtmlFlavor::Qti, notes) +
                               "</simpleChoice>\n";
            interaction += "    </choiceInteraction>\n";
            break;
        }
        case kKindNumber: {
            // A question without answers gives an empty expected text, which fails parseInt and is
            // carried as a string.
            const std::string expected = trim(count > 0 ? q.Answer[0] : std::string());
            const auto value = parseInt(expected);
            // A number that is not an integer (a question variable) can only
            // be carried as text; the label keeps the kind.
            if (!value && variablesSection(q.Text).empty())
                report.note(number, std::string("ожидаемый ответ '"_cp) + expected +
                                        std::string("' не целое число, передан как текст"_cp));
            // An integer is written from the parsed value, not from the typed text; anything else
            // is escaped as text.
            declarations += std::string(
                                "  <responseDeclaration identifier=\"RESPONSE\" "
                                "cardinality=\"single\" baseType=\"") +
                            (value ? "integer" : "string") + "\">\n    <correctResponse><value>" +
                            (value ? std::to_string(*value) : xmlText(expected, notes)) +
                            "</value></correctResponse>\n  </responseDeclaration>\n";
            interaction +=
                "    <p><textEntryInteraction responseIdentifier=\"RESPONSE\" "
                "expectedLength=\"10\"/></p>\n";
            break;
        }
        case kKindString:
        case kKindVariants: {
            // Every accepted spelling maps to full marks, compared without
            // regard to case as the station does.
            const int used = q.Kind == kKindString ? std::min(count, 1) : count;
            bool tooMany = false;
            std::vector<std::string> spellings;
            std::string groups;
            for (int i = 0; i < used; ++i) {
                // Each answer's spellings join one flat list, and groups records how many each
                // answer gave, e.g. "2,1,3" for three answers with six spellings.
                auto s = typedSpellings(q.Answer[i], tooMany);
                groups += (i ? "," : "") + std::to_string(s.size());
                spellings.insert(spellings.end(), s.begin(), s.end());
            }
            if (tooMany)
                report.note(
                    number,
                    "слишком много необязательных пробелов, передано написание с пробелами"_cp);
            if (spellings.empty()) report.note(number, "нет ни одного ответа"_cp);
            declarations +=
                "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" "
                "baseType=\"string\">\n";
            // The first spelling serves as the correct response; every spelling, that one
            // included, also maps to 1.
            if (!spellings.empty())
                declarations += "    <correctResponse><value>" + xmlText(spellings[0], notes) +
                                "</value></correctResponse>\n";
            declarations += "    <mapping defaultValue=\"0\" lowerBound=\"0\" upperBound=\"1\">\n";
            for (const auto& s : spellings)
                declarations += "      <mapEntry mapKey=\"" + xmlText(s, notes) +
                                "\" mappedValue=\"1\" caseSensitive=\"false\"/>\n";
            declarations += "    </mapping>\n  </responseDeclaration>\n";
            interaction +=
                "    <p><textEntryInteraction responseIdentifier=\"RESPONSE\" "
                "expectedLength=\"20\"/></p>\n";
            processing = std::string(kMapResponse);
            // How many spellings each answer has, for our own reader to
            // restore the answers of "варианты ответов".
            if (q.Kind == kKindVariants && used > 0) label += ":" + groups;
            break;
        }
        case kKindMatching: {
            std::vector<MatchPair> pairs;
            // Each answer is split into a left and a right text; a blank left makes the right text
            // an extra offered item with no row of its own.
            for (int i = 0; i < count; ++i) pairs.push_back(splitPair(q.Answer[i]));
            // Equal right-hand texts are one offered item, right for every
            // row that names it, as on the station.
            std::vector<int> rightId(pairs.size());
            // Each pair's right item takes the number of the first pair with the same right text,
            // e.g. right texts "x", "y", "x" get ids 1, 2, 1.
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                rightId[i] = static_cast<int>(i) + 1;
                for (std::size_t k = 0; k < i; ++k)
                    if (pairs[k].right == pairs[i].right) {
                        rightId[i] = rightId[k];
                        break;
                    }
            }
            // Only pairs with a non-blank left count as rows, both for the mapping share and for
            // maxAssociations.
            int rows = 0;
            for (const auto& p : pairs)
                if (!trimView(p.left).empty()) ++rows;
            if (rows == 0) report.note(number, "нет ни одной полной пары"_cp);
            declarations +=
                "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"multiple\" "
                "baseType=\"directedPair\">\n";
            std::string correct, mapping;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                if (trimView(pairs[i].left).empty()) continue;
                // A directedPair value "L<pair> R<item>", e.g. "L3 R1" when pair 3 repeats pair
                // 1's right text.
                const std::string key =
                    "L" + std::to_string(i + 1) + " R" + std::to_string(rightId[i]);
                correct += "      <value>" + key + "</value>\n";
                // Each row is worth its share, as the station divides by rows.
                mapping += "      <mapEntry mapKey=\"" + key + "\" mappedValue=\"" +
                           decimal(1.0 / rows) + "\" caseSensitive=\"true\"/>\n";
            }
            // With 3 rows, each key maps to "0.333333". With no rows, neither a correct response
            // nor a mapping is written.
            if (rows > 0)
                declarations += "    <correctResponse>\n" + correct +
                                "    </correctResponse>\n    <mapping defaultValue=\"0\" "
                                "lowerBound=\"0\" upperBound=\"1\">\n" +
                                mapping + "    </mapping>\n";
            declarations += "  </responseDeclaration>\n";
            processing = std::string(kMapResponse);
            interaction +=
                "    <matchInteraction responseIdentifier=\"RESPONSE\" shuffle=\"true\" "
                "maxAssociations=\"" +
                std::to_string(rows) + "\">\n      <simpleMatchSet>\n";
            // Left items keep their answer position as identifier and may match at most one right
            // item.
            for (std::size_t i = 0; i < pairs.size(); ++i)
                if (!trimView(pairs[i].left).empty())
                    interaction += "        <simpleAssociableChoice identifier=\"L" +
                                   std::to_string(i + 1) + "\" matchMax=\"1\">" +
                                   markupToHtml(pairs[i].left, HtmlFlavor::Qti, notes) +
                                   "</simpleAssociableChoice>\n";
            interaction += "      </simpleMatchSet>\n      <simpleMatchSet>\n";
            // Each right text is offered once, under the identifier of its first pair, with
            // matchMax 0 so it may match any number of rows.
            for (std::size_t i = 0; i < pairs.size(); ++i)
                if (rightId[i] == static_cast<int>(i) + 1)
                    interaction += "        <simpleAssociableChoice identifier=\"R" +
                                   std::to_string(i + 1) + "\" matchMax=\"0\">" +
                                   markupToHtml(pairs[i].right, HtmlFlavor::Qti, notes) +
                                   "</simpleAssociableChoice>\n";
            interaction += "      </simpleMatchSet>\n    </matchInteraction>\n";
            break;
        }
        // An unknown kind still yields an item, but with no response declaration and no
        // interaction.
        default:
            report.note(number,
                        std::string("неизвестный вид вопроса "_cp) + std::to_string(q.Kind));
            break;
    }

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<assessmentItem xmlns=\"" + std::string(kQtiNamespace) +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"" +
           std::string(kQtiNamespace) +
           " http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd\" identifier=\"" + id +
           "\" title=\"" + attr(title.empty() ? id : title) + "\" label=\"" + label +
           "\" adaptive=\"false\" timeDependent=\"false\" "
           "toolName=\"" +
           std::string(kQtiToolName) + "\" toolVersion=\"1\">\n";
    out += declarations;
    out +=
        "  <outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\">\n"
        "    <defaultValue><value>0</value></defaultValue>\n  </outcomeDeclaration>\n";
    out += "  <itemBody>\n";
    // A text of "_" gives an empty body div.
    out += "    <div>" +
           (q.Text == "_" ? std::string() : markupToHtml(q.Text, HtmlFlavor::Qti, notes)) +
           "</div>\n";
    // Media are placed only when the bank holds their bytes, the same test buildQtiPackage uses
    // when it lists files in the manifest.
    if (!q.Picture.empty() && source.media.count(q.Picture)) out += mediaElement(q.Picture, false);
    if (!q.Sound.empty() && source.media.count(q.Sound)) out += mediaElement(q.Sound, true);
    out += interaction;
    out += "  </itemBody>\n";
    out += "  <responseProcessing template=\"" + processing + "\"/>\n";
    out += "</assessmentItem>\n";
    // Reported once per item, after the body, options and answer texts that share notes have all
    // been built.
    if (notes.droppedControl) report.note(number, "управляющие символы удалены"_cp);
    return out;
}

std::string buildQtiPackage(const BankSource& source, BankExportReport& report) {
    ZipWriter zip;
    std::string resources;
    std::size_t number = 0;
    for (const TQuest& q : source.questions) {
        ++number;
        noteCommon(number, q, report);
        const std::string file = itemFile(number);
        zip.add(file, qtiItemXml(q, number, source, report));
        resources += "    <resource identifier=\"R_q" + std::to_string(number) + "\" type=\"" +
                     std::string(kQtiItemType) + "\" href=\"" + file + "\">\n      <file href=\"" +
                     file + "\"/>\n";
        // Each resource lists its own picture and sound by the same href the item uses, so a file
        // shared by several questions is listed under each of them.
        for (const std::string* media : {&q.Picture, &q.Sound})
            if (!media->empty() && source.media.count(*media))
                resources += "      <file href=\"" + mediaHref(*media) + "\"/>\n";
        resources += "    </resource>\n";
    }
    // Every media file of the bank is stored once, whether or not any question names it.
    for (const auto& [name, bytes] : source.media)
        zip.add(std::string(kQtiMediaFolder) + cp1251ToUtf8(name), bytes);

    std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    manifest += "<manifest xmlns=\"" + std::string(kImsCpNamespace) +
                "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "identifier=\"MANIFEST-1\" xsi:schemaLocation=\"" +
                std::string(kImsCpNamespace) + " http://www.imsglobal.org/xsd/imscp_v1p1.xsd " +
                std::string(kQtiNamespace) +
                " http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd\">\n";
    manifest +=
        "  <metadata>\n    <schema>QTIv2.1 Package</schema>\n"
        "    <schemaversion>1.0.0</schemaversion>\n  </metadata>\n";
    manifest += "  <organizations/>\n  <resources>\n" + resources + "  </resources>\n</manifest>\n";
    // The manifest is added last, after all item files and media.
    zip.add("imsmanifest.xml", manifest);
    return zip.finish();
}

}  // namespace quizora::srv
