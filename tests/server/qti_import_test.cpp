// QTI packages read back: our own export of the sample tests comes back
// as the same questions; hostile packages give a clear error and no file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "banks/bank_export.h"
#include "banks/qti/qti_export.h"
#include "banks/qti/qti_import.h"
#include "banks/zip_package.h"
#include "cp1251.h"
#include "file_util.h"
#include "messages.h"
#include "test_dir.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;

namespace {

// Sample tests are read from the source tree, so the round trip runs on the shipped samples.
const std::string kSamples = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/";

// Returns the question lines of one sample test, read raw and prefixed with its folder by
// prefixWithDir, in the form collectBankSource takes.
std::vector<std::string> sampleLines(const std::string& test) {
    SilentMessages messages;
    const std::string dir = kSamples + test + "/";
    return prefixWithDir(dir, readRawLines(dir, messages).value());
}

// Returns the same test loaded by loadQuestions, which is the result expected after export and
// import.
std::vector<TQuest> sampleQuestions(const std::string& test) {
    SilentMessages messages;
    return loadQuestions(kSamples + test + "/", messages).value();
}

// Converts cp1251 text to UTF-8 with cp1251ToUtf8, so that compared strings and failure output
// show Cyrillic as text.
std::string u8(std::string_view cp) {
    return cp1251ToUtf8(cp);
}

// Wraps a body in a QTI 2.1 assessmentItem. decl goes before itemBody, where response declarations
// belong, and extra goes after it, as modalFeedback does in the feedback test.
std::string item(std::string_view body, std::string_view decl, std::string_view extra = "") {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" "
               "identifier=\"x\" title=\"x\" adaptive=\"false\" timeDependent=\"false\">") +
           std::string(decl) + "<itemBody>" + std::string(body) + "</itemBody>" +
           std::string(extra) + "</assessmentItem>";
}

// Builds one item resource per href, each listing that href as its file, so readQtiPackage meets
// the items in this order.
std::string manifest(const std::vector<std::string>& hrefs) {
    std::string m =
        "<?xml version=\"1.0\"?><manifest xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\" "
        "identifier=\"M\"><organizations/><resources>";
    for (const auto& h : hrefs)
        m += "<resource identifier=\"r" + h + "\" type=\"imsqti_item_xmlv2p1\" href=\"" + h +
             "\"><file href=\"" + h + "\"/></resource>";
    return m + "</resources></manifest>";
}

}  // namespace

class BankQtiRoundTrip : public ::testing::TestWithParam<const char*> {};

// Exports with collectBankSource and buildQtiPackage into zip bytes held in memory, then reads
// those bytes back with readQtiPackage.
TEST_P(BankQtiRoundTrip, SampleTestComesBackEqual) {
    const std::string test = GetParam();
    BankExportReport report;
    const BankSource source = collectBankSource("t", sampleLines(test), false, report);
    const std::string zip = buildQtiPackage(source, report);

    const BankRead read = readQtiPackage(zip);
    ASSERT_TRUE(read.error.empty()) << u8(read.error);
    EXPECT_TRUE(read.skipped.empty());
    const auto expected = sampleQuestions(test);
    ASSERT_EQ(read.questions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const BankQuestion& q = read.questions[i];
        // Each question must give the same toLine text as the sample loaded directly, and any note
        // counts as a failure.
        EXPECT_EQ(u8(q.quest.toLine()), u8(expected[i].toLine())) << test << " " << i + 1;
        for (const auto& n : q.notes) ADD_FAILURE() << test << " " << i + 1 << ": " << u8(n);
        // Media come back with their bytes.
        for (const BankMedia& m : q.media) {
            ASSERT_TRUE(source.media.count(m.name)) << m.name;
            EXPECT_EQ(m.bytes, source.media.at(m.name)) << m.name;
        }
        // The sum of the two bools is 0, 1 or 2, giving one media file per non-empty Picture or
        // Sound name.
        const std::size_t named = !expected[i].Picture.empty() + !expected[i].Sound.empty();
        EXPECT_EQ(q.media.size(), named) << test << " " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleTests, BankQtiRoundTrip,
                         ::testing::Values("01-arifmetika", "02-geografiya", "03-fizika",
                                           "04-informatika"));

// Every package here must give a non-empty error and no questions.
TEST(BankQtiImport, HostilePackagesGiveAnErrorAndNoQuestion) {
    struct Case {
        const char* what;
        std::string zip;
    };
    const std::string good = item(
        "<p>q</p><choiceInteraction responseIdentifier=\"R\" maxChoices=\"1\">"
        "<simpleChoice identifier=\"A\">a</simpleChoice>"
        "<simpleChoice identifier=\"B\">b</simpleChoice></choiceInteraction>",
        "<responseDeclaration identifier=\"R\" cardinality=\"single\" "
        "baseType=\"identifier\"><correctResponse><value>A</value>"
        "</correctResponse></responseDeclaration>");
    std::vector<Case> cases;
    {
        ZipWriter w;
        w.add("imsmanifest.xml", manifest({"q1.xml"}));
        w.add("q1.xml", good);
        // A single entry climbing out with ".." fails the whole package, even though the manifest
        // and the item are valid.
        w.add("../../evil.gif", "x");
        cases.push_back({"parent folder entry", w.finish()});
    }
    {
        ZipWriter w;
        // The manifest sits under a leading "/", an absolute entry name.
        w.add("/imsmanifest.xml", manifest({"q1.xml"}));
        cases.push_back({"absolute entry", w.finish()});
    }
    {
        ZipWriter w;
        w.add("q1.xml", good);
        cases.push_back({"no manifest", w.finish()});
    }
    {
        ZipWriter w;
        // The manifest declares DOCTYPE entities that nest: c expands to 8 × 10 × 10 = 800
        // characters. The package must still be refused.
        w.add("imsmanifest.xml",
              "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\">"
              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
              "\"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
              "<manifest>&c;</manifest>");
        cases.push_back({"entity bomb", w.finish()});
    }
    {
        ZipWriter w;
        // i runs up to kZipMaxEntries inclusive, which puts the archive one entry over the limit.
        for (std::size_t i = 0; i <= kZipMaxEntries; ++i) w.add("f" + std::to_string(i), "");
        cases.push_back({"too many entries", w.finish()});
    }
    // These bytes are not a zip archive at all.
    cases.push_back({"not a zip", "<quiz/>"});
    for (const Case& c : cases) {
        const BankRead read = readQtiPackage(c.zip);
        EXPECT_FALSE(read.error.empty()) << c.what;
        EXPECT_TRUE(read.questions.empty()) << c.what;
    }
}

// Four items: a multiple choice, a text entry, a hotspot the bank has no kind for, and a text
// entry whose picture path leads outside the package.
TEST(BankQtiImport, ForeignItemsOfOurKindsAndTheRestSkipped) {
    const std::string choice = item(
        "<p>Выберите <strong>два</strong></p><p><img src=\"../img/a.gif\" alt=\"\"/></p>"
        "<choiceInteraction responseIdentifier=\"R\" maxChoices=\"0\">"
        "<simpleChoice identifier=\"x\">1</simpleChoice><simpleChoice "
        "identifier=\"y\">2</simpleChoice>"
        "<simpleChoice identifier=\"z\">3 &#x2264; 4</simpleChoice></choiceInteraction>",
        "<responseDeclaration identifier=\"R\" cardinality=\"multiple\" baseType=\"identifier\">"
        "<correctResponse><value>x</value><value>z</value></correctResponse></"
        "responseDeclaration>");
    const std::string text =
        item("<p>Столица?</p><p><textEntryInteraction responseIdentifier=\"R\"/></p>",
             "<responseDeclaration identifier=\"R\" cardinality=\"single\" baseType=\"string\">"
             "<correctResponse><value>Москва</value></correctResponse></responseDeclaration>");
    const std::string hotspot = item(
        "<hotspotInteraction responseIdentifier=\"R\"/>",
        "<responseDeclaration identifier=\"R\" cardinality=\"single\" baseType=\"identifier\"/>");
    const std::string outside = item(
        "<p>q</p><p><img src=\"../../../etc/passwd\" alt=\"\"/></p>"
        "<p><textEntryInteraction responseIdentifier=\"R\"/></p>",
        "<responseDeclaration identifier=\"R\" cardinality=\"single\" baseType=\"integer\">"
        "<correctResponse><value>7</value></correctResponse></responseDeclaration>");
    ZipWriter w;
    w.add("imsmanifest.xml", manifest({"items/c.xml", "t.xml", "h.xml", "o.xml"}));
    w.add("items/c.xml", choice);
    w.add("img/a.gif", "GIF89a");
    w.add("t.xml", text);
    w.add("h.xml", hotspot);
    w.add("o.xml", outside);
    const BankRead read = readQtiPackage(w.finish());
    ASSERT_TRUE(read.error.empty()) << u8(read.error);
    ASSERT_EQ(read.questions.size(), 3u);
    // The src ../img/a.gif is taken relative to items/c.xml, so it finds img/a.gif, and the
    // question names the picture by its base name. strong becomes [b]...[/], and the character
    // reference comes out as &le;. As the expected lines read, text, picture and sound are
    // followed by a kind (1 here), an option count, and then each option with 1 when correct.
    EXPECT_EQ(u8(read.questions[0].quest.toLine()),
              "Выберите [b]два[/]|a.gif||1|3|1|1|2|0|3 &le; 4|1|");
    ASSERT_EQ(read.questions[0].media.size(), 1u);
    EXPECT_EQ(read.questions[0].media[0].bytes, "GIF89a");
    // A string response becomes kind 3 with its single answer and a trailing 1.
    EXPECT_EQ(u8(read.questions[1].quest.toLine()), "Столица?|||3|1|Москва|1|");
    // A picture outside the package is not taken, and said so.
    EXPECT_EQ(u8(read.questions[2].quest.toLine()), "q|||2|1|7|1|");
    ASSERT_EQ(read.questions[2].notes.size(), 1u);
    EXPECT_TRUE(read.questions[2].media.empty());
    // The hotspot item is skipped rather than failed. Its number is its 1-based place in the
    // manifest, and the reason names the interaction.
    ASSERT_EQ(read.skipped.size(), 1u);
    EXPECT_EQ(read.skipped[0].number, 3);
    EXPECT_NE(u8(read.skipped[0].reason).find("hotspotInteraction"), std::string::npos);
}

TEST(BankQtiImport, OneLargePictureNamedByManyItemsIsNotMultipliedWithoutEnd) {
    // Every question gets its own copy of a picture it names; a package
    // whose items all name one large picture stops handing out copies.
    const std::size_t pictureBytes = 15u * 1024u * 1024u;
    const int items = 12;
    ZipWriter w;
    std::vector<std::string> hrefs;
    for (int i = 0; i < items; ++i) {
        const std::string href = "q" + std::to_string(i) + ".xml";
        hrefs.push_back(href);
        w.add(href, item("<p>q<img src=\"big.gif\" alt=\"\"/></p>"
                         "<p><textEntryInteraction responseIdentifier=\"R\"/></p>",
                         "<responseDeclaration identifier=\"R\" cardinality=\"single\" "
                         "baseType=\"integer\"><correctResponse><value>1</value>"
                         "</correctResponse></responseDeclaration>"));
    }
    // The picture starts with "GIF89a" and is padded to exactly pictureBytes.
    w.add("big.gif", "GIF89a" + std::string(pictureBytes - 6, 'G'));
    w.add("imsmanifest.xml", manifest(hrefs));
    const BankRead read = readQtiPackage(w.finish());
    ASSERT_TRUE(read.error.empty()) << u8(read.error);
    ASSERT_EQ(read.questions.size(), static_cast<std::size_t>(items));
    std::size_t handedOut = 0;
    int withoutPicture = 0;
    for (const auto& q : read.questions) {
        for (const auto& m : q.media) handedOut += m.bytes.size();
        // A question refused its copy also loses its Picture name and gets one note explaining
        // why.
        if (q.media.empty()) {
            ++withoutPicture;
            EXPECT_TRUE(q.quest.Picture.empty());
            EXPECT_EQ(q.notes.size(), 1u);
        }
    }
    EXPECT_LE(handedOut, 128u * 1024u * 1024u);
    EXPECT_GT(withoutPicture, 0);
    EXPECT_GT(handedOut, 0u);
}

namespace {

// Builds a text-entry item whose correct answer is Paris. mapping is placed inside the response
// declaration, after correctResponse.
std::string textEntryItem(std::string_view mapping) {
    return item("<p>Capital of France?</p><p><textEntryInteraction responseIdentifier=\"R\"/></p>",
                std::string("<responseDeclaration identifier=\"R\" cardinality=\"single\" "
                            "baseType=\"string\"><correctResponse><value>Paris</value>"
                            "</correctResponse>") +
                    std::string(mapping) + "</responseDeclaration>");
}

// Joins all notes, converted to UTF-8, with newlines so they can be matched by substring.
std::string notesOf(const BankQuestion& q) {
    std::string out;
    for (const auto& n : q.notes) out += u8(n) + "\n";
    return out;
}

}  // namespace

// Pictures are judged by their bytes rather than their file names.
TEST(BankQtiImport, PicturesBecomeWhatTheStationShowsByTheirContent) {
    const auto png =
        readFile(std::string(QUIZORA_SOURCE_DIR) + "/tests/server/fixtures/banks/png-plain.png");
    ASSERT_TRUE(png);
    // A short string that starts with the GIF signature, used under both a .jpg and a .gif name.
    const std::string gif = "GIF89a\x01\x00\x01\x00";
    auto pictureItem = [](const char* src) {
        return item(std::string("<p>Which?<img src=\"") + src +
                        "\" alt=\"\"/></p><p><textEntryInteraction responseIdentifier=\"R\"/></p>",
                    "<responseDeclaration identifier=\"R\" cardinality=\"single\" "
                    "baseType=\"integer\"><correctResponse><value>1</value>"
                    "</correctResponse></responseDeclaration>");
    };
    ZipWriter w;
    w.add("imsmanifest.xml", manifest({"p.xml", "g.xml", "j.xml"}));
    w.add("p.xml", pictureItem("img/chart.png"));
    w.add("g.xml", pictureItem("img/anim.jpg"));
    w.add("j.xml", pictureItem("img/plain.gif"));
    w.add("img/chart.png", *png);
    w.add("img/anim.jpg", gif);
    w.add("img/plain.gif", gif);
    const BankRead read = readQtiPackage(w.finish());
    ASSERT_TRUE(read.error.empty()) << u8(read.error);
    ASSERT_EQ(read.questions.size(), 3u);

    const BankQuestion& fromPng = read.questions[0];
    // The PNG is turned into a BMP with the same base name. Its bytes start with "BM", and a note
    // mentions PNG.
    EXPECT_EQ(fromPng.quest.Picture, "chart.bmp");
    ASSERT_EQ(fromPng.media.size(), 1u);
    EXPECT_EQ(fromPng.media[0].name, "chart.bmp");
    EXPECT_TRUE(startsWith(fromPng.media[0].bytes, "BM"));
    EXPECT_THAT(notesOf(fromPng), ::testing::HasSubstr("PNG"));

    const BankQuestion& misnamed = read.questions[1];
    // GIF bytes stored under a .jpg name keep their bytes but get a .gif name, which the note
    // reports.
    EXPECT_EQ(misnamed.quest.Picture, "anim.gif");
    ASSERT_EQ(misnamed.media.size(), 1u);
    EXPECT_EQ(misnamed.media[0].bytes, gif);
    EXPECT_THAT(notesOf(misnamed), ::testing::HasSubstr("anim.gif"));

    // A picture named for what it is comes over untouched and unremarked.
    EXPECT_EQ(read.questions[2].quest.Picture, "plain.gif");
    EXPECT_TRUE(read.questions[2].notes.empty()) << notesOf(read.questions[2]);
}

TEST(BankQtiImport, TextEntryScoringOurKindsLackIsReported) {
    struct Case {
        const char* name;
        std::string mapping;
        std::vector<std::string> inNotes;  // each in the notes; empty: no notes
    };
    // Case-sensitive matching and part credit are reported in the notes. Half credit notes the
    // case rule and 50%, and a lower-scored spelling is listed with its share, 25%. Full credit in
    // any case needs no note.
    const std::vector<Case> cases = {
        {"case-sensitive half credit",
         "<mapping defaultValue=\"0\" upperBound=\"1\"><mapEntry mapKey=\"Paris\" "
         "mappedValue=\"0.5\" caseSensitive=\"true\"/></mapping>",
         {"регистра", "50%"}},
        {"a lower-scored spelling",
         "<mapping defaultValue=\"0\"><mapEntry mapKey=\"Paris\" mappedValue=\"1\" "
         "caseSensitive=\"false\"/><mapEntry mapKey=\"Pariss\" mappedValue=\"0.25\" "
         "caseSensitive=\"false\"/></mapping>",
         {"Pariss (25%)"}},
        {"full credit, any case",
         "<mapping defaultValue=\"0\"><mapEntry mapKey=\"Paris\" mappedValue=\"1\" "
         "caseSensitive=\"false\"/></mapping>",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZipWriter w;
        w.add("imsmanifest.xml", manifest({"t.xml"}));
        w.add("t.xml", textEntryItem(c.mapping));
        const BankRead read = readQtiPackage(w.finish());
        ASSERT_TRUE(read.error.empty()) << u8(read.error);
        ASSERT_EQ(read.questions.size(), 1u);
        const BankQuestion& q = read.questions[0];
        // Whatever the mapping, the question is kind string with Paris as its answer.
        EXPECT_EQ(q.quest.Kind, kKindString);
        EXPECT_EQ(q.quest.Answer[0], "Paris");
        if (c.inNotes.empty()) {
            EXPECT_TRUE(q.notes.empty()) << notesOf(q);
        }
        for (const auto& n : c.inNotes) EXPECT_THAT(notesOf(q), ::testing::HasSubstr(n));
    }
}

TEST(BankQtiImport, FeedbackStaysOutOfTheTextAndIsReported) {
    // Inline feedback in the prompt and in an option, and the modal feedback after the body, are
    // all kept out of the question text.
    const std::string withFeedback = item(
        "<p>Pick<feedbackInline outcomeIdentifier=\"FEEDBACK\" identifier=\"x\" "
        "showHide=\"show\">psst</feedbackInline></p>"
        "<choiceInteraction responseIdentifier=\"R\" maxChoices=\"1\">"
        "<simpleChoice identifier=\"A\">a<feedbackInline outcomeIdentifier=\"FEEDBACK\" "
        "identifier=\"A\" showHide=\"show\">right</feedbackInline></simpleChoice>"
        "<simpleChoice identifier=\"B\">b</simpleChoice></choiceInteraction>",
        "<responseDeclaration identifier=\"R\" cardinality=\"single\" baseType=\"identifier\">"
        "<correctResponse><value>A</value></correctResponse></responseDeclaration>",
        "<modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"A\" showHide=\"show\">"
        "Well done</modalFeedback>");
    ZipWriter w;
    w.add("imsmanifest.xml", manifest({"f.xml"}));
    w.add("f.xml", withFeedback);
    const BankRead read = readQtiPackage(w.finish());
    ASSERT_TRUE(read.error.empty()) << u8(read.error);
    ASSERT_EQ(read.questions.size(), 1u);
    const BankQuestion& q = read.questions[0];
    // The text holds neither "psst" nor "right": Pick with two options, a marked correct and b
    // not.
    EXPECT_EQ(q.quest.toLine(), "Pick|||0|2|a|1|b|0|");
    int feedbackNotes = 0;
    // Exactly one note is about feedback. The notes together mention both the feedback on options
    // and the feedback for a correct answer.
    for (const auto& n : q.notes) feedbackNotes += u8(n).find("отзывы") != std::string::npos;
    EXPECT_EQ(feedbackNotes, 1) << notesOf(q);
    EXPECT_THAT(notesOf(q), ::testing::AllOf(::testing::HasSubstr("к вариантам"),
                                             ::testing::HasSubstr("за верный")));
}
