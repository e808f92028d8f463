// Export of a test to Moodle XML and to an IMS QTI 2.1 package: the
// documents parse, every kind maps to what scores as the station scores,
// media travel with the questions, and what a format cannot carry is
// listed per question.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "answer_check.h"
#include "banks/bank_export.h"
#include "banks/moodle/moodle_xml_export.h"
#include "banks/qti/qti_export.h"
#include "banks/zip_package.h"
#include "cp1251.h"
#include "line_mask.h"
#include "messages.h"
#include "test_dir.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;

namespace {

// Owns a parsed libxml2 document and frees it with xmlFreeDoc when the Doc goes out of scope, so a
// test can hold several documents at once. A null doc means the parse failed, which tests check
// with ASSERT_TRUE(d.doc) before walking the tree.
struct Doc {
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc{nullptr, xmlFreeDoc};
    xmlNode* root() const { return xmlDocGetRootElement(doc.get()); }
};

Doc parse(const std::string& bytes) {
    Doc d;
    // Network access is off and libxml2's error and warning output is silenced. On malformed bytes
    // xmlReadMemory returns null, so the returned Doc is empty instead of throwing. The size is
    // narrowed to int because that is the parameter type.
    d.doc.reset(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    return d;
}

// Gives the element's local name only, without any prefix, so the names compared in the tests are
// prefix-free.
std::string name(const xmlNode* n) {
    return reinterpret_cast<const char*>(n->name);
}

std::string ns(const xmlNode* n) {
    // Gives the namespace URI, or an empty string when the node has none. A missing namespace then
    // fails the comparison with kImsCpNamespace or kQtiNamespace as an ordinary mismatch.
    return n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
}

std::string attr(const xmlNode* n, const char* a) {
    // xmlGetProp returns a fresh copy that must be released with xmlFree. An absent attribute
    // yields "", so the tests cannot tell a missing attribute from an empty one.
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(a));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

std::string text(const xmlNode* n) {
    // xmlNodeGetContent joins the text of all descendants, so the text of an element holding
    // nested elements is their concatenation.
    xmlChar* v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

std::vector<xmlNode*> children(const xmlNode* n, const std::string& wanted = "") {
    std::vector<xmlNode*> out;
    // Only direct element children are kept; text and comment nodes are skipped. An empty wanted
    // matches any name. A null parent yields an empty list, so a chain like child(child(x, "a"),
    // "b") returns null when "a" is absent.
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (wanted.empty() || name(c) == wanted)) out.push_back(c);
    return out;
}

xmlNode* child(const xmlNode* n, const std::string& wanted) {
    // Returns the first direct child with that name, or null.
    auto all = children(n, wanted);
    return all.empty() ? nullptr : all[0];
}

// Every element below n named wanted, depth first.
void findAll(const xmlNode* n, const std::string& wanted, std::vector<xmlNode*>& out) {
    // Visits in pre-order: each match is appended before its own subtree is searched. n must not
    // be null, since its children are read directly.
    for (xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (name(c) == wanted) out.push_back(c);
        findAll(c, wanted, out);
    }
}

std::string u8(std::string_view cp) {
    // The export report holds CP1251 text, and this conversion lets it be compared with the UTF-8
    // literals of this file.
    return cp1251ToUtf8(cp);
}

TQuest quest(std::string_view utf8Line) {
    // Question lines are written here in UTF-8 and converted to CP1251 before TQuest reads them.
    return TQuest(utf8ToCp1251(utf8Line));
}

// One question of every kind, the kinds' edge cases beside.
std::vector<TQuest> everyKind() {
    // The order is relied on. The kind digit in the fourth field runs 0 to 5 here, and two tests
    // compare their results with this list position by position. The first question names pic.gif,
    // which Fixture writes.
    return {
        quest("[b]Столица[/] России &le; 2&#&вторая "
              "строка[i]|pic.gif||0|3|Москва|1|Казань|0|Омск|0|"),
        quest("Отметьте чётные|||1|3|2|1|4|1|5|0|"),
        quest("Сколько?|||2|1|20|1|"),
        quest("Допишите|||3|1|до\\_свидания$%$bye*$%$a\\%#%b|1|"),
        quest("Назовите|||4|2|Тихий$%$Тихий океан|1|Атлантический|1|"),
        quest("Соответствие|||5|3|Сила&#&ньютон|1|Работа&#&[b]джоуль[/]|1|&#&паскаль|1|"),
    };
}

std::string lineOf(const std::string& dir, const TQuest& q) {
    // Joins the media folder and the scrambled question line with a bar, the line shape
    // collectBankSource is given. In the multi-test case the folder decides which file a picture
    // name refers to.
    return dir + "|" + scrambleLine(q.toLine());
}

// A folder with the questions' media, and the session lines naming it.
struct Fixture {
    TempDir dir;
    std::vector<std::string> lines;
    explicit Fixture(const std::vector<TQuest>& questions) {
        // These contents are compared byte for byte later: the base64 of pic.gif, and
        // media/pic.gif and media/ton.wav in the package. Files such as missing.jpg are never
        // written, so the not-found notes appear.
        dir.write("pic.gif", "GIF89a-picture-bytes");
        dir.write("zakon.rtf", "{\\rtf1 text}");
        dir.write("ton.wav", "RIFF-sound");
        for (const auto& q : questions) lines.push_back(lineOf(dir.path(), q));
    }
    BankSource source(BankExportReport& report, bool multi = false) const {
        // The title holds a "/" so the category test can see it doubled. The report filled here
        // must also be passed to the formatter, so the notes from collection and from formatting
        // form one list.
        return collectBankSource(utf8ToCp1251("Тест / один"), lines, multi, report);
    }
};

std::vector<xmlNode*> moodleQuestions(const Doc& d) {
    // Index 0 is the category entry, so test question k is at index k.
    return children(d.root(), "question");
}

// The station's points for ticking `ticked` (a bit per row) of a kind 1
// question, and Moodle's: the sum of the ticked fractions within 0..100.
struct ChoiceScore {
    int station = 0;
    double moodle = 0;
};

}  // namespace

// Six questions give seven question elements, because the category comes first.
TEST(BankExportMoodle, EveryKindBecomesItsMoodleType) {
    Fixture f(everyKind());
    BankExportReport report;
    const Doc d = parse(formatMoodleXml(f.source(report), report));
    ASSERT_TRUE(d.doc);
    EXPECT_EQ(name(d.root()), "quiz");
    const auto qs = moodleQuestions(d);
    ASSERT_EQ(qs.size(), 7u);
    const std::vector<std::string> types = {"category",  "multichoice", "multichoice",
                                            "numerical", "shortanswer", "shortanswer",
                                            "matching"};
    for (std::size_t i = 0; i < qs.size(); ++i) EXPECT_EQ(attr(qs[i], "type"), types[i]) << i;
    // The category is the test's title, its "/" doubled.
    EXPECT_EQ(text(child(child(qs[0], "category"), "text")), "$course$/top/Тест // один");

    // One answer: the right option earns all.
    EXPECT_EQ(text(child(qs[1], "single")), "true");
    // Kind 0 with one right option of three: the right option gets 100 and the others 0.
    std::vector<std::string> fractions;
    for (auto* a : children(qs[1], "answer")) fractions.push_back(attr(a, "fraction"));
    EXPECT_EQ(fractions, (std::vector<std::string>{"100", "0", "0"}));
    // Markup as HTML, symbols as characters, the unclosed tag closed, the
    // picture embedded and referred to.
    const xmlNode* qt = child(qs[1], "questiontext");
    EXPECT_EQ(attr(qt, "format"), "html");
    EXPECT_EQ(text(child(qt, "text")),
              "<p><b>Столица</b> России ≤ 2<br/>вторая строка<i></i></p>"
              "<p><img src=\"@@PLUGINFILE@@/pic.gif\" alt=\"pic.gif\"/></p>");
    const xmlNode* file = child(qt, "file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(attr(file, "name"), "pic.gif");
    EXPECT_EQ(attr(file, "encoding"), "base64");
    EXPECT_EQ(text(file), base64Encode("GIF89a-picture-bytes"));

    EXPECT_EQ(text(child(qs[2], "single")), "false");
    fractions.clear();
    for (auto* a : children(qs[2], "answer")) fractions.push_back(attr(a, "fraction"));
    // Two right of three: each right tick adds 50, so both together reach 100. The wrong option's
    // -100 pulls any set containing it down, for example 50 + (-100) = -50, which Moodle bounds to
    // 0.
    EXPECT_EQ(fractions, (std::vector<std::string>{"50", "50", "-100"}));

    // The numerical answer must match exactly: the integer 20 with zero tolerance.
    EXPECT_EQ(text(child(child(qs[3], "answer"), "text")), "20");
    EXPECT_EQ(text(child(child(qs[3], "answer"), "tolerance")), "0");

    // Spellings: the optional space both ways, a literal bar, Moodle's
    // wildcard escaped; case-insensitive.
    EXPECT_EQ(text(child(qs[4], "usecase")), "0");
    std::vector<std::string> spellings;
    for (auto* a : children(qs[4], "answer")) spellings.push_back(text(child(a, "text")));
    // The one answer field splits at "$%$" into three spellings, and the first expands into two,
    // giving four answers.
    EXPECT_EQ(spellings, (std::vector<std::string>{"до свидания", "досвидания", "bye\\*", "a|b"}));
    spellings.clear();
    for (auto* a : children(qs[5], "answer")) spellings.push_back(text(child(a, "text")));
    // Each right row of kind 4 contributes its own spellings, so "Тихий$%$Тихий океан" gives two
    // and "Атлантический" one.
    EXPECT_EQ(spellings, (std::vector<std::string>{"Тихий", "Тихий океан", "Атлантический"}));

    // Pairs; the extra right-hand item is a subquestion without text.
    const auto subs = children(qs[6], "subquestion");
    // Three pairs give three subquestions. The third pair has an empty left side, so its
    // subquestion only offers "паскаль" as a distractor.
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(text(child(subs[0], "text")), "Сила");
    EXPECT_EQ(text(child(child(subs[0], "answer"), "text")), "ньютон");
    // The [b] markup of "джоуль" is dropped in the matching answer, which is why the single note
    // below concerns question 6.
    EXPECT_EQ(text(child(child(subs[1], "answer"), "text")), "джоуль");
    EXPECT_EQ(text(child(subs[2], "text")), "");
    EXPECT_EQ(text(child(child(subs[2], "answer"), "text")), "паскаль");
    // Only the right side's lost markup is worth a note.
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(u8(report.notes[0]).find("Вопрос 6: разметка правых частей"), std::string::npos);
}

TEST(BankExportMoodle, AllCorrectFractionsScoreAsTheStation) {
    // Every split of up to five options into right and wrong, every set of
    // ticks: Moodle's sum of fractions (within 0..100) is the station's
    // points but for the station's rounding to whole points.
    for (int n = 2; n <= 5; ++n) {
        for (int rightMask = 1; rightMask < (1 << n); ++rightMask) {
            TQuest q;
            q.Text = "q";
            q.Kind = kKindAll;
            q.Count = n;
            for (int i = 0; i < n; ++i) {
                // Options are named a, b, c and so on, with bit i of rightMask marking option i
                // right.
                q.Answer[i] = std::string(1, static_cast<char>('a' + i));
                q.Right[i] = (rightMask >> i) & 1;
            }
            BankSource source;
            source.questions = {q};
            BankExportReport report;
            const Doc d = parse(formatMoodleXml(source, report));
            // Index 1 is the only test question; index 0 is the category.
            const auto answers = children(moodleQuestions(d)[1], "answer");
            ASSERT_EQ(static_cast<int>(answers.size()), n);
            for (int ticks = 0; ticks < (1 << n); ++ticks) {
                AnswerState state;
                double moodle = 0;
                for (int i = 0; i < n; ++i) {
                    state.checked[i] = (ticks >> i) & 1;
                    if (state.checked[i]) moodle += std::stod(attr(answers[i], "fraction"));
                }
                // Bounded to 0..100 because a tick sum can go below zero or above full marks,
                // while the station's points stay within that range.
                moodle = std::clamp(moodle, 0.0, 100.0);
                const int station = scoreAnswer(q, state, {}, false);
                // The station returns whole points, so a gap under 1.0 allows only for its
                // rounding and no other difference.
                EXPECT_LT(std::abs(station - moodle), 1.0) << n << " " << rightMask << " " << ticks;
            }
        }
    }
}

TEST(BankExportMoodle, EverySpellingWrittenIsOneTheStationAccepts) {
    for (const TQuest& q : everyKind()) {
        if (q.Kind != kKindString && q.Kind != kKindVariants) continue;
        bool tooMany = false;
        for (int i = 0; i < q.Count; ++i)
            for (const std::string& s : typedSpellings(q.Answer[i], tooMany)) {
                AnswerState state;
                state.value = s;
                EXPECT_EQ(scoreAnswer(q, state, {}, false), 100) << u8(s);
            }
    }
}

TEST(BankExportMoodle, WhatCannotTravelIsNotedPerQuestion) {
    // One question per problem: a variable, a missing file, an RTF picture with a sound, a
    // fractional number, no right answer, a control byte and a path outside the folder.
    const std::vector<TQuest> questions = {
        quest("Найдите $a.%%$a=1, 2|||2|1|$a|1|"),     quest("Нет файла|missing.jpg||0|2|a|1|b|0|"),
        quest("Закон|zakon.rtf|ton.wav|0|2|a|1|b|0|"), quest("Число|||2|1|12.5|1|"),
        quest("Ничего верного|||1|2|a|0|b|0|"),        quest("Управ\x01ляющий|||0|2|a|1|b|0|"),
        quest("Путь|../../etc/passwd||0|2|a|1|b|0|"),
    };
    Fixture f(questions);
    BankExportReport report;
    const BankSource source = f.source(report);
    const Doc d = parse(formatMoodleXml(source, report));
    ASSERT_TRUE(d.doc);
    std::vector<std::string> notes;
    for (const auto& n : report.notes) notes.push_back(u8(n));
    const std::vector<std::string> expected = {
        "Вопрос 2: файл 'missing.jpg' не найден в папке теста и не передан.",
        "Вопрос 7: файл '../../etc/passwd' не найден в папке теста и не передан.",
        "Вопрос 1: переменные вопроса не подставляются, вопрос передан с текстом как есть.",
        "Вопрос 3: рисунок в формате RTF передан как ссылка на файл.",
        "Вопрос 4: ожидаемый ответ '12.5' не целое число.",
        "Вопрос 5: нет ни одного верного ответа.",
        "Вопрос 6: управляющие символы удалены.",
    };
    EXPECT_EQ(notes, expected);
    // The missing picture is not referred to; the RTF and the sound are
    // embedded and linked.
    const auto qs = moodleQuestions(d);
    // qs[2] is question 2. With its picture missing, only the paragraph of text remains.
    EXPECT_EQ(text(child(child(qs[2], "questiontext"), "text")), "<p>Нет файла</p>");
    const xmlNode* qt = child(qs[3], "questiontext");
    // The two embedded files are zakon.rtf and ton.wav.
    EXPECT_EQ(children(qt, "file").size(), 2u);
    EXPECT_NE(text(child(qt, "text")).find("<a href=\"@@PLUGINFILE@@/ton.wav\">ton.wav</a>"),
              std::string::npos);
}

TEST(BankExportMoodle, ExportWritesTheFileAndShowsOneListThenSuccess) {
    Fixture f({quest("Найдите $a.%%$a=1, 2|||2|1|$a|1|"), quest("Вопрос|||3|1|ответ|1|")});
    RecordingMessages messages;
    const std::string file = f.dir.file("out/bank.moodle.xml");
    // The out folder must exist before export. The failing call below relies on "no/such/folder"
    // not existing.
    std::filesystem::create_directories(f.dir.file("out"));
    ASSERT_TRUE(exportBank(file, BankExportFormat::Moodle, "T", f.lines, false, messages));
    EXPECT_TRUE(parse(f.dir.read("out/bank.moodle.xml")).doc);
    // All notes come as one warning before the success message, not one message per note.
    ASSERT_EQ(messages.entries.size(), 2u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Warning);
    EXPECT_NE(u8(messages.entries[0].text).find("Вопрос 1: переменные"), std::string::npos);
    EXPECT_EQ(messages.entries[1].kind, RecordingMessages::Entry::Info);
    EXPECT_EQ(u8(messages.entries[1].text),
              "Файл bank.moodle.xml в формате Moodle XML успешно сохранён.");

    RecordingMessages failed;
    EXPECT_FALSE(exportBank(f.dir.file("no/such/folder/x.zip"), BankExportFormat::Qti, "T", f.lines,
                            false, failed));
    // A failed write gives a single error entry, with no warning before it.
    ASSERT_EQ(failed.entries.size(), 1u);
    EXPECT_EQ(failed.entries[0].kind, RecordingMessages::Entry::Error);
}

TEST(BankExportMoodle, FormatByFileName) {
    // Matching ignores case. ".zip" means QTI and ".moodle.xml" means Moodle, while a plain ".xml"
    // or a bare "zip" with no dot chooses nothing.
    const std::vector<std::pair<std::string, std::optional<BankExportFormat>>> cases = {
        {"a.zip", BankExportFormat::Qti},
        {"dir.x/A.ZIP", BankExportFormat::Qti},
        {"bank.moodle.xml", BankExportFormat::Moodle},
        {"bank.Moodle.XML", BankExportFormat::Moodle},
        {"bank.xml", std::nullopt},
        {"bank.txt", std::nullopt},
        {"zip", std::nullopt},
    };
    for (const auto& [file, format] : cases) EXPECT_EQ(bankExportFormatOf(file), format) << file;
}

TEST(BankExportQti, PackageHoldsManifestItemsAndMedia) {
    // The six kinds plus a question with an RTF picture and a sound, seven items in all.
    std::vector<TQuest> questions = everyKind();
    questions.push_back(quest("Закон|zakon.rtf|ton.wav|0|2|a|1|b|0|"));
    Fixture f(questions);
    BankExportReport report;
    std::string error;
    auto zip = ZipReader::open(buildQtiPackage(f.source(report), report), error);
    ASSERT_TRUE(zip) << error;

    // Uses EXPECT rather than ASSERT because the lambda returns a value. A missing or unreadable
    // entry gives "", whose parse then fails the ASSERT at the caller.
    auto read = [&](const std::string& entry) {
        const ZipEntry* e = zip->find(entry);
        EXPECT_NE(e, nullptr) << entry;
        if (!e) return std::string();
        std::string err;
        return zip->read(*e, err).value_or("");
    };
    const Doc manifest = parse(read("imsmanifest.xml"));
    ASSERT_TRUE(manifest.doc);
    EXPECT_EQ(name(manifest.root()), "manifest");
    EXPECT_EQ(ns(manifest.root()), kImsCpNamespace);
    const auto resources = children(child(manifest.root(), "resources"), "resource");
    // Each question becomes exactly one resource.
    ASSERT_EQ(resources.size(), questions.size());

    // Per item: the root, the interaction and the response it declares.
    struct Expect {
        std::string interaction, cardinality, baseType, processing;
    };
    // The template is matched by substring, so only the final part of the template URI is checked.
    const std::string match = "match_correct", map = "map_response";
    const std::vector<Expect> expected = {
        {"choiceInteraction", "single", "identifier", match},
        {"choiceInteraction", "multiple", "identifier", map},
        {"textEntryInteraction", "single", "integer", match},
        {"textEntryInteraction", "single", "string", map},
        {"textEntryInteraction", "single", "string", map},
        {"matchInteraction", "multiple", "directedPair", map},
        {"choiceInteraction", "single", "identifier", match},
    };
    // Collects every href the manifest lists, for the check over all package entries at the end.
    std::set<std::string> listed;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        EXPECT_EQ(attr(resources[i], "type"), "imsqti_item_xmlv2p1");
        for (auto* file : children(resources[i], "file")) {
            listed.insert(attr(file, "href"));
            EXPECT_NE(zip->find(attr(file, "href")), nullptr) << attr(file, "href");
        }
        const Doc item = parse(read(attr(resources[i], "href")));
        ASSERT_TRUE(item.doc) << i;
        EXPECT_EQ(name(item.root()), "assessmentItem");
        EXPECT_EQ(ns(item.root()), kQtiNamespace);
        // Item identifiers follow question position: q1, q2 and so on.
        EXPECT_EQ(attr(item.root(), "identifier"), "q" + std::to_string(i + 1));
        const xmlNode* decl = child(item.root(), "responseDeclaration");
        ASSERT_NE(decl, nullptr);
        EXPECT_EQ(attr(decl, "cardinality"), expected[i].cardinality) << i;
        EXPECT_EQ(attr(decl, "baseType"), expected[i].baseType) << i;
        EXPECT_NE(child(decl, "correctResponse"), nullptr) << i;
        std::vector<xmlNode*> found;
        // The interaction may be nested inside itemBody blocks, hence the deep search. Exactly one
        // is allowed per item.
        findAll(child(item.root(), "itemBody"), expected[i].interaction, found);
        ASSERT_EQ(found.size(), 1u) << i;
        EXPECT_EQ(attr(found[0], "responseIdentifier"), attr(decl, "identifier"));
        EXPECT_NE(
            attr(child(item.root(), "responseProcessing"), "template").find(expected[i].processing),
            std::string::npos)
            << i;
    }
    // Every file of the package is listed, the manifest aside.
    for (const ZipEntry& e : zip->entries()) {
        if (e.name != "imsmanifest.xml") {
            EXPECT_TRUE(listed.count(e.name)) << e.name;
        }
    }
    // Media sit under media/ with their bytes unchanged.
    EXPECT_EQ(read("media/pic.gif"), "GIF89a-picture-bytes");
    EXPECT_EQ(read("media/ton.wav"), "RIFF-sound");
}

TEST(BankExportQti, MultiTestMediaTakeTheirTestsPrefix) {
    // Both folders hold a p.gif with different bytes, so the names clash unless a prefix tells
    // them apart.
    TempDir a, b;
    a.write("p.gif", "A");
    b.write("p.gif", "B");
    const std::vector<std::string> lines = {
        lineOf(a.path(), quest("один|p.gif||0|2|x|1|y|0|")),
        "<?>второй тест",
        lineOf(b.path(), quest("два|p.gif||0|2|x|1|y|0|")),
        lineOf(a.path(), quest("три|p.gif||0|2|x|1|y|0|")),
    };
    BankExportReport report;
    const BankSource source = collectBankSource("M", lines, true, report);
    // Four lines give three questions; the line starting with "<?>" adds none.
    ASSERT_EQ(source.questions.size(), 3u);
    // The prefix follows each folder's first-seen order: a gives 0 and b gives 1. Question three,
    // back in a, reuses 0_p.gif, so the media map holds two entries, not three.
    EXPECT_EQ(source.questions[0].Picture, "0_p.gif");
    EXPECT_EQ(source.questions[1].Picture, "1_p.gif");
    EXPECT_EQ(source.questions[2].Picture, "0_p.gif");
    EXPECT_EQ(source.media,
              (std::map<std::string, std::string>{{"0_p.gif", "A"}, {"1_p.gif", "B"}}));
    EXPECT_TRUE(report.notes.empty());
}

TEST(BankExportMoodle, LongListOfNotesIsCutInItsBox) {
    // Each copy carries a variable, so each produces one note: kBankExportBoxLines + 5 notes in
    // all.
    std::vector<TQuest> questions(kBankExportBoxLines + 5,
                                  quest("Найдите $a.%%$a=1, 2|||2|1|$a|1|"));
    Fixture f(questions);
    RecordingMessages messages;
    ASSERT_TRUE(exportBank(f.dir.file("bank.zip"), BankExportFormat::Qti, "T", f.lines, false,
                           messages, false));
    // Only one entry is recorded here, the box of notes.
    ASSERT_EQ(messages.entries.size(), 1u);
    const std::string box = u8(messages.entries[0].text);
    // Question 30 shown, question 31 absent and five more counted together agree only when
    // kBankExportBoxLines is 30.
    EXPECT_NE(box.find("Вопрос 30: "), std::string::npos);
    EXPECT_EQ(box.find("Вопрос 31: "), std::string::npos);
    EXPECT_NE(box.find("... и ещё замечаний: 5"), std::string::npos);
}
