// The RTF reader: text and its code pages, formats, paragraphs, tables,
// pictures, and input that is damaged, cut off or far too large.

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImageReader>
#include <QTextBlockFormat>
#include <QTextTableCell>
#include <cmath>
#include <string>
#include <vector>

#include "rtf_fixtures.h"
#include "rtf_picture.h"
#include "rtf_reader.h"

namespace {

using quizora::RtfReader;
using quizora::testing::hexOf;
using quizora::testing::paintAt;
using quizora::testing::pictureFile;
using quizora::testing::ReadDocument;

// name becomes the suffix of the test's name through the lambda at the instantiation.
struct TextCase {
    const char* name;
    std::string rtf;
    QString text;  // blocks joined by "\n"
};

class RtfText : public ::testing::TestWithParam<TextCase> {};

// Every case is small and well within the limits, so truncated must stay false for each one.
TEST_P(RtfText, ReadsTheTextItHolds) {
    const TextCase& c = GetParam();
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.text(), c.text) << c.rtf;
    EXPECT_FALSE(d.result.truncated);
}

// The prefix opens \rtf1 and closes only the font table, so each case appends a \fN switch, its
// text and the final "}". \ansicpg1251 sets the document code page, which the charset-0 font f1
// follows. f2 is the Symbol font (charset 2), and f3 and f4 carry the Greek (161) and Central
// European (238) charsets.
const char* const kCyrillicTable =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}"
    "{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\froman\\fcharset2 Symbol;}"
    "{\\f3\\fcharset161 Greek;}{\\f4\\fcharset238 Central;}}";

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfText,
    ::testing::Values(
        TextCase{"Plain", "{\\rtf1 Hello, world}", "Hello, world"},
        TextCase{"LineEndsInTheSourceMeanNothing", "{\\rtf1 ab\r\ncd\ne}", "abcde"},
        TextCase{"Escapes", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
        TextCase{"DelimitingSpaceBelongsToTheWord", "{\\rtf1 \\b  two\\b0  spaces}", " two spaces"},
        TextCase{"Paragraphs", "{\\rtf1 one\\par two\\par\\par four}", "one\ntwo\n\nfour"},
        TextCase{"TrailingParagraphMarkMakesNoEmptyLine", "{\\rtf1 one\\par two\\par}", "one\ntwo"},
        TextCase{"BackslashBeforeLineEndIsAParagraph", "{\\rtf1 one\\\r\ntwo}", "one\ntwo"},
        TextCase{"LineAndTab", "{\\rtf1 a\\line b\\tab c}", QString::fromUtf16(u"a\u2028b\tc")},
        TextCase{"SpecialCharacters",
                 "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~x}",
                 QString::fromUtf16(u"\u2014\u2013\u2022\u2018\u2019\u201c\u201d\u00a0x")},
        TextCase{"Windows1251FromTheFontCharset",
                 std::string(kCyrillicTable) + "\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
                 QString::fromUtf8("Привет")},
        TextCase{"AnsiFontFollowsTheDocumentCodePage",
                 std::string(kCyrillicTable) + "\\f1 \\'e4\\'e0}", QString::fromUtf8("да")},
        TextCase{"RawBytesAreDecodedToo",
                 std::string(kCyrillicTable) + "\\f0 \xc4\xe0 \xed\xe5\xf2}",
                 QString::fromUtf8("Да нет")},
        TextCase{"Windows1252ByDefault", "{\\rtf1\\ansi caf\\'e9 \\'80}",
                 QString::fromUtf8("café €")},
        TextCase{"GreekCharset", std::string(kCyrillicTable) + "\\f3 \\'e1\\'e2}",
                 QString::fromUtf8("αβ")},
        TextCase{"CentralEuropeanCharset", std::string(kCyrillicTable) + "\\f4 \\'9a\\'e8}",
                 QString::fromUtf8("šč")},
        TextCase{"SymbolFontDrawsSigns",
                 std::string(kCyrillicTable) + "\\f2 \\'a3\\'b9 a\\'d6\\f0  x}",
                 QString::fromUtf8("≤≠ α√ x")},
        TextCase{"SymbolFontUnicodeInPrivateUse", std::string(kCyrillicTable) + "\\f2\\u61603?}",
                 QString::fromUtf8("≤")},
        TextCase{"UnicodeSkipsItsStandIn", "{\\rtf1 \\u1055?\\u1088\\'3fx}",
                 QString::fromUtf8("Прx")},
        TextCase{"UnicodeNegativeAndSurrogates", "{\\rtf1 \\u-10179?\\u-8704?}",
                 QString::fromUtf8("😀")},
        TextCase{"UnicodeStandInCountFromUc", "{\\rtf1\\uc2 \\u1044\\'3f\\'3fz\\uc0 \\u1045 y}",
                 QString::fromUtf8("ДzЕy")},
        TextCase{"UnicodeStandInEndsAtGroup", "{\\rtf1\\uc3 \\u1044{x}y}",
                 QString::fromUtf8("Дxy")},
        TextCase{"IgnorableDestinationsAreSkipped",
                 "{\\rtf1 {\\*\\generator Writer;}{\\*\\unknown {x}hidden}shown}", "shown"},
        TextCase{"UnknownWordsAreIgnored", "{\\rtf1 {\\foo bar}\\baz1 !}", "bar!"},
        TextCase{"HeadersFootnotesInfoLeftOut",
                 "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header H}"
                 "{\\footer F}body{\\footnote note}.}",
                 "body."},
        TextCase{"FieldResultShown",
                 "{\\rtf1 see {\\field{\\*\\fldinst {HYPERLINK \"http://x\"}}{\\fldrslt "
                 "{here}}} now}",
                 "see here now"},
        TextCase{"OldFieldInstructionHidden", "{\\rtf1 {\\field{\\fldinst PAGE}{\\fldrslt 7}}}",
                 "7"},
        TextCase{"HiddenTextLeftOut", "{\\rtf1 a{\\v b}c\\v d\\v0 e}", "ace"},
        TextCase{"ListTextShown", "{\\rtf1 {\\listtext \\'b7\\tab}item}",
                 QString::fromUtf8("·\titem")},
        TextCase{"UnicodeFallbackGroupOfUpr", "{\\rtf1 {\\upr{ansi}{\\*\\ud{\\u1071?}}}}", "ansi"},
        TextCase{"UnclosedGroupsEndWithTheInput", "{\\rtf1 {\\b abc", "abc"},
        TextCase{"ControlCharactersBecomeSpaces", "{\\rtf1 a\\u0?b\\u13?c\\u8233?d}",
                 QString::fromUtf16(u"a b c\ufffdd")},
        TextCase{"FrameMarksCannotBeForged", "{\\rtf1 a\\u-560?b\\u-559?c}",
                 QString::fromUtf16(u"a\ufffdb\ufffdc")},
        TextCase{"NotRtfShowsAsWindows1251Text", "\xcf\xf0\xe8\xe2\xe5\xf2\r\n{x}\\",
                 QString::fromUtf8("Привет\n{x}\\")},
        TextCase{"EmptyInput", "", ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(RtfFormats, BoldItalicUnderlineStrikeFollowGroupsAndToggles) {
    ReadDocument d(
        "{\\rtf1 plain {\\b bold {\\i both}} \\i it\\i0  \\ul under\\ulnone  \\strike s\\strike0  "
        "\\b b2\\b0  end}");
    EXPECT_EQ(d.text(), "plain bold both it under s b2 end");
    EXPECT_EQ(d.boldText(), "bold |both|b2");
    EXPECT_EQ(d.textWhere([](const QTextCharFormat& f) { return f.fontItalic(); }), "both|it");
    EXPECT_EQ(d.textWhere([](const QTextCharFormat& f) { return f.fontUnderline(); }), "under");
    EXPECT_EQ(d.textWhere([](const QTextCharFormat& f) { return f.fontStrikeOut(); }), "s");
}

TEST(RtfFormats, PlainResetsCharacterFormatting) {
    // \fs40 is 40 half-points, that is 20 pt. After \plain the size falls back to the default 12
    // pt, and bold and italic are cleared.
    ReadDocument d("{\\rtf1 \\b\\i\\fs40 big\\plain  small}");
    EXPECT_EQ(d.boldText(), "big");
    EXPECT_EQ(d.formatOf("big").fontPointSize(), 20.0);
    EXPECT_EQ(d.formatOf("small").fontPointSize(), 12.0);
    EXPECT_FALSE(d.formatOf("small").fontItalic());
}

TEST(RtfFormats, SizesInHalfPoints) {
    // \fs9 shows that odd half-point values keep the half: 9 / 2 = 4.5 pt. The size set inside the
    // group ends with it, and "fourteen" takes \fs28 from outside.
    ReadDocument d("{\\rtf1 default \\fs22 eleven {\\fs9 four-and-half} \\fs28 fourteen}");
    EXPECT_EQ(d.formatOf("default").fontPointSize(), 12.0);
    EXPECT_EQ(d.formatOf("eleven").fontPointSize(), 11.0);
    EXPECT_EQ(d.formatOf("four-and-half").fontPointSize(), 4.5);
    EXPECT_EQ(d.formatOf("fourteen").fontPointSize(), 14.0);
}

TEST(RtfFormats, SuperAndSubscript) {
    ReadDocument d("{\\rtf1 x\\super 2\\nosupersub +H\\sub 2\\nosupersub O{\\up6 u}{\\dn6 d}}");
    EXPECT_EQ(d.text(), "x2+H2Oud");
    EXPECT_EQ(d.textWhere([](const QTextCharFormat& f) {
        return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
    }),
              "2|u");
    EXPECT_EQ(d.textWhere([](const QTextCharFormat& f) {
        return f.verticalAlignment() == QTextCharFormat::AlignSubScript;
    }),
              "2|d");
}

TEST(RtfFormats, ColoursFromTheColourTable) {
    // Entry 0 of the colour table is empty, meaning auto. \cf0 and \highlight0 therefore remove
    // the brush rather than setting a colour, and \cf99 points past the table's three colours, so
    // it also leaves no foreground.
    ReadDocument d(
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green255"
        "\\blue0;}auto \\cf1 red \\cf2\\highlight3 blue-on-yellow\\cf0\\highlight0  back {\\cb1 "
        "shaded} \\cf99 missing}");
    EXPECT_FALSE(d.formatOf("auto").hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(d.formatOf("red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(d.formatOf("blue-on-yellow").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(d.formatOf("blue-on-yellow").background().color(), QColor(255, 255, 0));
    EXPECT_FALSE(d.formatOf("back").hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(d.formatOf("back").hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(d.formatOf("shaded").background().color(), QColor(255, 0, 0));
    EXPECT_FALSE(d.formatOf("missing").hasProperty(QTextFormat::ForegroundBrush));
}

TEST(RtfFormats, FontsWithAlternativeNamesAndFamilies) {
    // The \*\fname group gives an alternate name, which the expected family list puts both before
    // and after the table name. \fmodern maps to the TypeWriter hint and \froman to Serif. The
    // panose group adds nothing to the name.
    ReadDocument d(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
        "{\\f1\\fmodern\\fprq1\\fcharset204{\\*\\fname Courier New;}Courier New CYR;}"
        "{\\f2\\froman\\fcharset0{\\*\\panose 02020603050405020304}Times New Roman;}}"
        "body \\f1 mono \\f2 serif}");
    EXPECT_EQ(d.formatOf("body").fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(d.formatOf("mono").fontFamilies().toStringList(),
              (QStringList{"Courier New", "Courier New CYR", "Courier New"}));
    EXPECT_EQ(d.formatOf("mono").fontStyleHint(), QFont::TypeWriter);
    EXPECT_EQ(d.formatOf("serif").fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(d.formatOf("serif").fontStyleHint(), QFont::Serif);
}

TEST(RtfParagraphs, AlignmentAndIndentsApplyToTheirParagraph) {
    // Twips convert at 15 per pixel (1440 per inch at 96 px): \li720 → 48, \ri360 → 24, \fi-360 →
    // -24, \sb120 → 8, \sa240 → 16. \qc without \pard applies to the paragraph it stands in, and
    // \pard returns "reset" to left alignment with zero margins.
    ReadDocument d(
        "{\\rtf1 left\\par\\qc centred\\par\\pard\\qr right\\par\\pard\\qj\\li720\\ri360\\fi-360"
        "\\sb120\\sa240 justified\\par\\pard reset}");
    EXPECT_EQ(d.text(), "left\ncentred\nright\njustified\nreset");
    EXPECT_EQ(d.blockOf("left").alignment(), Qt::AlignLeft);
    EXPECT_EQ(d.blockOf("centred").alignment(), Qt::AlignHCenter);
    EXPECT_EQ(d.blockOf("right").alignment(), Qt::AlignRight);
    const QTextBlockFormat j = d.blockOf("justified");
    EXPECT_EQ(j.alignment(), Qt::AlignJustify);
    EXPECT_EQ(j.leftMargin(), 48.0);
    EXPECT_EQ(j.rightMargin(), 24.0);
    EXPECT_EQ(j.textIndent(), -24.0);
    EXPECT_EQ(j.topMargin(), 8.0);
    EXPECT_EQ(j.bottomMargin(), 16.0);
    EXPECT_EQ(d.blockOf("reset").alignment(), Qt::AlignLeft);
    EXPECT_EQ(d.blockOf("reset").leftMargin(), 0.0);
}

TEST(RtfParagraphs, ParagraphFormattingIsScopedByGroups) {
    // Closing the group drops \qc, so the paragraph after it is left aligned again.
    ReadDocument d("{\\rtf1 {\\qc inner\\par}outer}");
    EXPECT_EQ(d.blockOf("inner").alignment(), Qt::AlignHCenter);
    EXPECT_EQ(d.blockOf("outer").alignment(), Qt::AlignLeft);
}

// The \par inside the second cell makes that cell hold two blocks, "b\nb2". The edges \cellx1500
// and \cellx4500 make cells 1500 and 3000 twips wide.
const char* const kTwoByTwo =
    "{\\rtf1 before\\par"
    "\\trowd\\cellx1500\\cellx4500\\pard\\intbl {\\b a}\\cell b\\par b2\\cell\\row"
    "\\trowd\\cellx1500\\cellx4500\\pard\\intbl c\\cell d\\cell\\row"
    "\\pard after\\par}";

TEST(RtfTables, RowsAndCellsBecomeATable) {
    ReadDocument d(kTwoByTwo);
    const auto tables = d.tables();
    ASSERT_EQ(tables.size(), 1u);
    QTextTable* t = tables[0];
    ASSERT_EQ(t->rows(), 2);
    ASSERT_EQ(t->columns(), 2);
    EXPECT_EQ(ReadDocument::cellText(t, 0, 0), "a");
    EXPECT_EQ(ReadDocument::cellText(t, 0, 1), "b\nb2");
    EXPECT_EQ(ReadDocument::cellText(t, 1, 0), "c");
    EXPECT_EQ(ReadDocument::cellText(t, 1, 1), "d");
    EXPECT_EQ(d.boldText(), "a");
    const auto widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // 1500 / 15 = 100 px for the first column, and (4500 - 1500) / 15 = 200 px for the second.
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 100));
    EXPECT_EQ(widths[1], QTextLength(QTextLength::FixedLength, 200));
    // Nothing of the table leaks out of it.
    EXPECT_TRUE(d.text().startsWith("before\n"));
    EXPECT_TRUE(d.text().endsWith("\nafter"));
    EXPECT_EQ(d.blockOf("after").alignment(), Qt::AlignLeft);
}

// Row one defines one cell and row two defines three, so the first table widens to three columns.
// The "between" paragraph separates the two tables.
TEST(RtfTables, RowsOfDifferentWidthsEmptyCellsAndTwoTables) {
    ReadDocument d(
        "{\\rtf1 \\trowd\\cellx1000\\intbl one\\cell\\row"
        "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl \\cell\\cell three\\cell\\row"
        "\\pard between\\par"
        "\\trowd\\cellx1000\\intbl x\\cell y\\cell\\row}");
    const auto tables = d.tables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->rows(), 2);
    ASSERT_EQ(tables[0]->columns(), 3);
    EXPECT_EQ(ReadDocument::cellText(tables[0], 0, 0), "one");
    EXPECT_EQ(ReadDocument::cellText(tables[0], 1, 0), "");
    EXPECT_EQ(ReadDocument::cellText(tables[0], 1, 2), "three");
    // A cell beyond its row's definition still gets a column.
    ASSERT_EQ(tables[1]->columns(), 2);
    EXPECT_EQ(ReadDocument::cellText(tables[1], 0, 1), "y");
    EXPECT_TRUE(d.text().contains("between"));
}

TEST(RtfTables, CellShadingAndNestedCells) {
    // \clcbpat1 shades the first outer cell with colour-table entry 1, green. The \itap2 cells
    // form a nested 1 x 2 table, and the text in \nonesttables must not show.
    ReadDocument d(
        "{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}\\trowd\\clcbpat1\\cellx1000\\cellx2000"
        "\\intbl g\\cell \\itap2 in\\nestcell ner\\nestcell{\\*\\nesttableprops\\trowd\\cellx500"
        "\\nestrow}{\\nonesttables x}\\itap1 \\cell\\row}");
    const auto tables = d.tables();
    ASSERT_EQ(tables.size(), 2u);
    QTextTable* t = tables[0];
    EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(0, 255, 0));
    QTextTable* inner = tables[1];
    ASSERT_EQ(inner->rows(), 1);
    ASSERT_EQ(inner->columns(), 2);
    EXPECT_EQ(ReadDocument::cellText(inner, 0, 0), "in");
    EXPECT_EQ(ReadDocument::cellText(inner, 0, 1), "ner");
    // Looking up the cell that holds the nested table's first position shows which outer cell the
    // nested table sits in: the second, column 1.
    EXPECT_EQ(t->cellAt(inner->firstPosition()).column(), 1);
    EXPECT_FALSE(d.text().contains('x'));
}

// Rows whose cells differ in number and width: the first reading left a
// selection over new cells that the next text replaced, and laying such a
// document out crashed.
TEST(RtfTables, LaterRowsWithMoreCellsKeepEveryCell) {
    ReadDocument d(
        "{\\rtf1\\trowd\\cellx1000\\intbl A\\cell\\row\\trowd\\cellx1000\\cellx2000\\intbl B\\cell "
        "C\\cell\\row}");
    ASSERT_EQ(d.tables().size(), 1u);
    QTextTable* t = d.tables()[0];
    ASSERT_EQ(t->rows(), 2);
    ASSERT_EQ(t->columns(), 2);
    EXPECT_EQ(ReadDocument::cellText(t, 0, 0), "A");
    EXPECT_EQ(ReadDocument::cellText(t, 1, 0), "B");
    EXPECT_EQ(ReadDocument::cellText(t, 1, 1), "C");
    // With the empty blocks dropped, exactly the three cell texts remain, in order, so no cell's
    // text was replaced by a later one.
    EXPECT_EQ(d.text().split(u'\n', Qt::SkipEmptyParts), QStringList({"A", "B", "C"}));
    // Laying out and painting at 300 px exercises the path that crashed before.
    paintAt(d.doc, 300);
}

// One expected cell is given by its top-left row and column, the spans it should report and its
// text.
struct SpanCase {
    const char* name;
    std::string rtf;
    int rows;
    int columns;
    // Each cell read: its row, column, the rows and columns it covers, its text.
    struct Cell {
        int row, column, rowSpan, columnSpan;
        const char* text;
    };
    std::vector<Cell> cells;
};

class RtfSpans : public ::testing::TestWithParam<SpanCase> {};

// cellAt(row, column) must report that same row and column, so each expected position is the
// origin of its own cell and not part of a neighbour's span.
TEST_P(RtfSpans, CellsCoverTheColumnsAndRowsTheyReach) {
    const SpanCase& c = GetParam();
    ReadDocument d(c.rtf);
    ASSERT_EQ(d.tables().size(), 1u);
    QTextTable* t = d.tables()[0];
    ASSERT_EQ(t->rows(), c.rows);
    ASSERT_EQ(t->columns(), c.columns);
    for (const SpanCase::Cell& e : c.cells) {
        const QTextTableCell cell = t->cellAt(e.row, e.column);
        EXPECT_EQ(cell.row(), e.row) << e.text;
        EXPECT_EQ(cell.column(), e.column) << e.text;
        EXPECT_EQ(cell.rowSpan(), e.rowSpan) << e.text;
        EXPECT_EQ(cell.columnSpan(), e.columnSpan) << e.text;
        EXPECT_EQ(ReadDocument::cellText(t, e.row, e.column), e.text);
    }
    paintAt(d.doc, 400);
}

// In "EdgesOfBothRowsMakeTheColumns" the edges {1000, 3000} and {2000, 3000} merge into 1000, 2000
// and 3000, giving 3 columns: b covers 1000–3000 (2 columns) and c covers 0–2000 (2).
// \clmgf/\clmrg join cells across a row, and \clvmgf/\clvmrg join them down a column.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfSpans,
    ::testing::Values(
        SpanCase{"WideCellAboveTwoNarrow",
                 "{\\rtf1\\trowd\\cellx2000\\intbl wide\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row}",
                 2,
                 2,
                 {{0, 0, 1, 2, "wide"}, {1, 0, 1, 1, "a"}, {1, 1, 1, 1, "b"}}},
        SpanCase{"EdgesOfBothRowsMakeTheColumns",
                 "{\\rtf1\\trowd\\cellx1000\\cellx3000\\intbl a\\cell b\\cell\\row"
                 "\\trowd\\cellx2000\\cellx3000\\intbl c\\cell d\\cell\\row}",
                 2,
                 3,
                 {{0, 0, 1, 1, "a"}, {0, 1, 1, 2, "b"}, {1, 0, 1, 2, "c"}, {1, 2, 1, 1, "d"}}},
        SpanCase{"HorizontalMerge",
                 "{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000"
                 "\\intbl ab\\cell\\cell c\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl x\\cell y\\cell z\\cell\\row}",
                 2,
                 3,
                 {{0, 0, 1, 2, "ab"}, {0, 2, 1, 1, "c"}, {1, 1, 1, 1, "y"}}},
        SpanCase{"VerticalMerge",
                 "{\\rtf1\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl top\\cell r1\\cell\\row"
                 "\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl \\cell r2\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\intbl own\\cell r3\\cell\\row}",
                 3,
                 2,
                 {{0, 0, 2, 1, "top"}, {1, 1, 1, 1, "r2"}, {2, 0, 1, 1, "own"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfTables, NestedTablesSitInTheirCell) {
    // As a word processor writes them, and as one generator does with the
    // nested cells inside the nested row's properties.
    const std::string nestedProps =
        "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}";
    // The first form has each nested row's cells followed by a \nesttableprops group that ends it
    // with \nestrow. The second puts the nested cells inside \nesttableprops itself. Both must
    // give the same 2 x 2 nested table.
    const std::vector<std::string> forms = {
        "{\\rtf1\\trowd\\cellx3000\\cellx6000\\pard\\intbl outer\\cell"
        "\\pard\\intbl\\itap2 N1\\nestcell N2\\nestcell" +
            nestedProps + "\\pard\\intbl\\itap2 N3\\nestcell N4\\nestcell" + nestedProps +
            "\\pard\\intbl\\itap1 Tail\\cell\\trowd\\cellx3000\\cellx6000\\row\\pard after\\par}",
        "{\\rtf1\\trowd\\cellx3000\\cellx6000\\pard\\intbl outer\\cell"
        "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\itap2 N1\\nestcell "
        "N2\\nestcell\\nestrow}"
        "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\itap2 N3\\nestcell "
        "N4\\nestcell\\nestrow}"
        "\\pard\\intbl\\itap1 Tail\\cell\\row\\pard after\\par}",
    };
    for (const std::string& rtf : forms) {
        ReadDocument d(rtf);
        const auto tables = d.tables();
        ASSERT_EQ(tables.size(), 2u) << rtf;
        QTextTable* outer = tables[0];
        QTextTable* inner = tables[1];
        ASSERT_EQ(outer->rows(), 1);
        ASSERT_EQ(outer->columns(), 2);
        EXPECT_EQ(ReadDocument::cellText(outer, 0, 0), "outer");
        ASSERT_EQ(inner->rows(), 2);
        ASSERT_EQ(inner->columns(), 2);
        EXPECT_EQ(ReadDocument::cellText(inner, 0, 0), "N1");
        EXPECT_EQ(ReadDocument::cellText(inner, 0, 1), "N2");
        EXPECT_EQ(ReadDocument::cellText(inner, 1, 0), "N3");
        EXPECT_EQ(ReadDocument::cellText(inner, 1, 1), "N4");
        // The nested table is in the second cell, the tail below it there.
        EXPECT_EQ(inner->parentFrame(), outer);
        const QTextTableCell holder = outer->cellAt(inner->firstPosition());
        EXPECT_EQ(holder.column(), 1);
        // The last block of the holding cell is "Tail", so text written after the nested table
        // with \itap1 stays in that cell, below the table.
        EXPECT_EQ(d.doc.findBlock(holder.lastPosition()).text(), "Tail");
        EXPECT_TRUE(d.text().endsWith("\nafter"));
        // The nested cells must not run together into a line of plain text.
        EXPECT_FALSE(d.text().contains("N1 N2"));
        paintAt(d.doc, 500);
    }
}

// Whatever the reader makes of damaged tables and long lines, the layout
// takes it: each snippet is read, laid out at a fixed width and painted.
struct LayoutCase {
    const char* name;
    std::string rtf;
    bool fitsTheWidth = false;  // no fixed widths wider than the page
};

class RtfLayout : public ::testing::TestWithParam<LayoutCase> {};

// paintAt lays the document out at 320 px and paints it. A non-null image shows that both steps
// finished.
TEST_P(RtfLayout, ReadsLaysOutAndPaints) {
    ReadDocument d(GetParam().rtf);
    const QImage image = paintAt(d.doc, 320);
    EXPECT_FALSE(image.isNull());
    // A line too long for the width breaks where it must.
    if (GetParam().fitsTheWidth) {
        // Only cases flagged fitsTheWidth make this check: their content has no fixed width wider
        // than the page, so a long word has to break to fit within 320 px.
        EXPECT_LE(d.doc.documentLayout()->documentSize().width(), 320.0);
    }
}

// These snippets put \intbl before any \trowd, cells after their row's edges, \itap levels with no
// outer cell, negative and huge \cellx values, a 20,000-character word, and 20,000 "{" with no RTF
// header.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfLayout,
    ::testing::Values(
        LayoutCase{"LaterRowWithMoreCells",
                   "{\\rtf1\\trowd\\cellx1000\\intbl A\\cell\\row\\trowd\\cellx1000\\cellx2000"
                   "\\intbl B\\cell C\\cell\\row}"},
        LayoutCase{"RowDefinedAfterItsText", "{\\rtf1\\intbl x\\trowd\\cellx1\\cellx2\\row x}"},
        LayoutCase{"CellsBeyondTheirRowAndNoRowEnd",
                   "{\\rtf1\\intbl a\\cell b\\cell c\\trowd\\cellx5\\row\\intbl d\\nestcell e"},
        LayoutCase{"NestedWithoutItsOuterCell",
                   "{\\rtf1\\itap3 deep\\nestcell\\nestrow\\itap1 x\\cell\\itap2 y\\row z}"},
        LayoutCase{
            "MergesThatFitNothing",
            "{\\rtf1\\trowd\\clvmrg\\clmrg\\cellx-5\\clmrg\\cellx0\\intbl a\\cell b\\cell\\row"
            "\\trowd\\clvmrg\\cellx99999\\intbl c\\cell\\row}"},
        LayoutCase{"OneLongWord", "{\\rtf1 " + std::string(20'000, 'w') + "}", true},
        LayoutCase{"LongWordInACell",
                   "{\\rtf1\\trowd\\cellx1000\\intbl " + std::string(5'000, 'w') + "\\cell\\row}",
                   true},
        LayoutCase{"BracesWithoutAHeader", std::string(20'000, '{'), true}),
    [](const auto& info) { return std::string(info.param.name); });

// \picwgoal1500 and \pichgoal750 give 1500 / 15 = 100 px and 750 / 15 = 50 px. The JPEG has no
// goal, so its 30 x 30 pixels scaled by 50% give 15 x 15. The \nonshppict metafile must be
// skipped, since placeholders stays 0.
TEST(RtfPictures, PngAndJpegBecomeImagesOfTheirGoalSize) {
    const std::string png = hexOf(pictureFile(40, 20, "PNG"));
    const std::string jpg = hexOf(pictureFile(30, 30, "JPEG"));
    ReadDocument d("{\\rtf1 a{\\pict\\pngblip\\picw40\\pich20\\picwgoal1500\\pichgoal750 " + png +
                   "}b{\\*\\shppict{\\pict\\jpegblip\\picscalex50\\picscaley50\n" + jpg +
                   "}}{\\nonshppict{\\pict\\wmetafile8 0100}}c}");
    EXPECT_EQ(d.result.pictures, 2);
    EXPECT_EQ(d.result.placeholders, 0);
    EXPECT_EQ(d.text(), QString::fromUtf16(u"a\ufffcb\ufffcc"));
    const auto images = d.images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width(), 100.0);
    EXPECT_EQ(images[0].height(), 50.0);
    EXPECT_EQ(images[1].width(), 15.0);
    EXPECT_EQ(images[1].height(), 15.0);
    const QImage first =
        d.doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(40, 20));
    EXPECT_EQ(QColor(first.pixel(5, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(first.pixel(35, 10)), QColor(0, 0, 255));
}

// A picture Qt would refuse to decode whole (beyond its allocation limit)
// but within our own limit is decoded at the size it is shown.
TEST(RtfPictures, APictureBeyondQtsAllocationLimitIsDecodedAtItsShownSize) {
    // allocationLimit() is in megabytes, so << 20 turns it into bytes. side is chosen so that side
    // * side * 4 bytes just exceeds it: a limit of 256 MB gives sqrt(268435456 / 4) + 64 = 8256.
    const long long limitBytes = static_cast<long long>(QImageReader::allocationLimit()) << 20;
    const int side = static_cast<int>(std::sqrt(static_cast<double>(limitBytes) / 4)) + 64;
    // The test only means something when Qt would refuse a picture that our own pixel limit still
    // accepts.
    if (static_cast<long long>(side) * side > RtfReader::kMaxPicturePixels)
        GTEST_SKIP() << "Qt's limit is above our own";
    QImage big(side, side, QImage::Format_RGB888);
    big.fill(QColor(20, 120, 200));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(big.save(&buffer, "JPEG", 50));
    }
    // Dropping the source image frees its memory before the decode.
    big = QImage();
    quizora::RtfPicture p;
    p.kind = quizora::RtfPictureKind::Jpeg;
    p.data = jpeg.toStdString();
    // The three limits are, in order, the largest pixel count of one picture, the largest shown
    // side, and the pixel budget of the whole document, as DecodedPixelsKeepToTheBudget exercises.
    const quizora::ShownPicture shown = quizora::showRtfPicture(
        p,
        {RtfReader::kMaxPicturePixels, RtfReader::kMaxPictureSide, RtfReader::kMaxDocumentPixels});
    EXPECT_FALSE(shown.placeholder);
    // Without a goal size the square picture is shown at the largest side allowed, and it is
    // decoded no larger than that, which stays under Qt's limit.
    EXPECT_EQ(shown.size, QSize(RtfReader::kMaxPictureSide, RtfReader::kMaxPictureSide));
    EXPECT_LE(shown.image.width(), RtfReader::kMaxPictureSide);
    // The fill's blue value of 200 survives JPEG compression well above 150, so the decoded pixels
    // are the picture's and not blank.
    EXPECT_GT(shown.image.pixelColor(10, 10).blue(), 150);
}

// \bin is followed by a byte count; after the one delimiting space, that many raw bytes are the
// picture, with no hex. The BMP's first 14 bytes are its file header, and dropping them leaves the
// packed DIB that \dibitmap carries.
TEST(RtfPictures, BinaryDataAndDeviceIndependentBitmaps) {
    const QByteArray png = pictureFile(8, 4, "PNG");
    const QByteArray bmp = pictureFile(6, 6, "BMP");
    const std::string dib = hexOf(bmp.mid(14));  // the packed DIB without the file header
    ReadDocument d("{\\rtf1 {\\pict\\pngblip\\bin" + std::to_string(png.size()) + " " +
                   png.toStdString() + "}{\\pict\\dibitmap0\\picw6\\pich6 " + dib + "}}");
    EXPECT_EQ(d.result.pictures, 2);
    const auto images = d.images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width(), 8.0);
    EXPECT_EQ(images[1].width(), 6.0);
}

// Metafile \picw and \pich are in hundredths of a millimetre, so 2540 → 25.4 mm → 96 px and 1270 →
// 48 px. The EMF's \picwgoal720 is 720 twips, i.e. 48 px. The third picture's data does not decode
// as the kind it names.
TEST(RtfPictures, OtherKindsAndBrokenDataShowAFramedPlaceholder) {
    ReadDocument d(
        "{\\rtf1 {\\pict\\wmetafile8\\picw2540\\pich1270 0100090000}"
        "{\\pict\\emfblip\\picwgoal720\\pichgoal720 01000000}"
        "{\\pict\\pngblip 89504e470d0a1a0a0000}}");
    EXPECT_EQ(d.result.pictures, 0);
    EXPECT_EQ(d.result.placeholders, 3);
    const auto images = d.images();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].width(), 96.0);  // 2.54 cm
    EXPECT_EQ(images[0].height(), 48.0);
    EXPECT_EQ(images[1].width(), 48.0);  // half an inch
    const QImage drawn =
        d.doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    ASSERT_FALSE(drawn.isNull());
    // The corner pixel differs from one inside, so the placeholder is drawn with a frame rather
    // than filled plainly.
    EXPECT_NE(drawn.pixel(0, 0), drawn.pixel(drawn.width() / 2, drawn.height() / 4));
}

// The picture inside the shape's "pib" property is shown, and the \shprslt fallback metafile is
// not, so the shape yields one image and no placeholder.
TEST(RtfPictures, FloatingShapeShowsItsPictureOnce) {
    const std::string png = hexOf(pictureFile(4, 4, "PNG"));
    ReadDocument d("{\\rtf1 {\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " +
                   png + "}}}{\\sp{\\sn fFilled}{\\sv 0}}}{\\shprslt {\\pict\\wmetafile8 01}}}t}");
    EXPECT_EQ(d.result.pictures, 1);
    EXPECT_EQ(d.result.placeholders, 0);
    EXPECT_EQ(d.text(), QString::fromUtf16(u"\ufffct"));
}

// A 20 x 20 picture decodes to 400 pixels. With a document budget of 400 it fits, at 399 it
// becomes a placeholder, and a per-picture cap of 399 does the same. Placeholders keep the shown
// size of 20 x 20.
TEST(RtfPictures, DecodedPixelsKeepToTheBudget) {
    quizora::RtfPicture p;
    p.kind = quizora::RtfPictureKind::Png;
    const QByteArray png = pictureFile(20, 20, "PNG");
    p.data.assign(png.constData(), static_cast<std::size_t>(png.size()));
    const quizora::ShownPicture fits = quizora::showRtfPicture(p, {1000, 100, 400});
    EXPECT_FALSE(fits.placeholder);
    EXPECT_EQ(fits.image.size(), QSize(20, 20));
    const quizora::ShownPicture over = quizora::showRtfPicture(p, {1000, 100, 399});
    EXPECT_TRUE(over.placeholder);
    EXPECT_EQ(over.size, QSize(20, 20));
    const quizora::ShownPicture huge = quizora::showRtfPicture(p, {399, 100, 1000});
    EXPECT_TRUE(huge.placeholder);
    EXPECT_EQ(huge.size, QSize(20, 20));
    // Shown at 10 x 10: decoded at twice that, not at its own size.
    p.goalWidth = p.goalHeight = 150;
    const quizora::ShownPicture small = quizora::showRtfPicture(p, {1000, 100, 1000});
    EXPECT_EQ(small.size, QSize(10, 10));
    EXPECT_EQ(small.image.size(), QSize(20, 20));
    // A goal of 75 twips is 5 px, and decoding at twice that gives 10 x 10 rather than the
    // picture's own 20 x 20.
    p.goalWidth = p.goalHeight = 75;
    EXPECT_EQ(quizora::showRtfPicture(p, {1000, 100, 1000}).image.size(), QSize(10, 10));
    // Placeholders are small images drawn large.
    quizora::RtfPicture meta;
    meta.kind = quizora::RtfPictureKind::Other;
    // 3000 * 15 twips is 3000 px on each side, which the side limit of 4096 allows, while the
    // placeholder image itself stays no wider than kMaxPlaceholderSide.
    meta.goalWidth = meta.goalHeight = 3000 * 15;
    const quizora::ShownPicture box = quizora::showRtfPicture(meta, {1000, 4096, 1000});
    EXPECT_TRUE(box.placeholder);
    EXPECT_EQ(box.size, QSize(3000, 3000));
    EXPECT_LE(box.image.width(), quizora::kMaxPlaceholderSide);
}

// ---- limits and damaged input ----

TEST(RtfLimits, DeepNestingIsSkippedNotFollowed) {
    // 100,000 nested groups are skipped as a whole, along with the "deep" inside them. Reading
    // stops at no point, so "b" after them still shows, and truncated is set.
    const int depth = 100'000;
    std::string rtf = "{\\rtf1 a";
    rtf += std::string(depth, '{') + "deep" + std::string(depth, '}') + "b}";
    ReadDocument d(rtf);
    EXPECT_TRUE(d.result.truncated);
    EXPECT_EQ(d.text(), "ab");
}

TEST(RtfLimits, ParagraphsAndCellsStopAtTheirLimits) {
    std::string pars = "{\\rtf1 ";
    // 50 more paragraphs than the limit are written. The +1 allows for the block the document
    // always holds after the last paragraph mark.
    for (int i = 0; i < RtfReader::kMaxParagraphs + 50; ++i) pars += "p\\par ";
    ReadDocument many(pars + "}");
    EXPECT_TRUE(many.result.truncated);
    EXPECT_LE(many.doc.blockCount(), RtfReader::kMaxParagraphs + 1);

    std::string cells = "{\\rtf1 \\trowd\\cellx100\\cellx200";
    // The row is defined once, and each iteration adds a row of two cells, so 2 * kMaxTableCells
    // cells are offered in all. The reader must stop at kMaxTableCells cells, i.e. at most half
    // that many rows.
    for (int i = 0; i < RtfReader::kMaxTableCells; ++i) cells += "\\intbl x\\cell y\\cell\\row";
    ReadDocument table(cells + "}");
    EXPECT_TRUE(table.result.truncated);
    ASSERT_EQ(table.tables().size(), 1u);
    EXPECT_LE(table.tables()[0]->rows() * 2, RtfReader::kMaxTableCells);
}

TEST(RtfLimits, WideRowsJoinTheLastAllowedColumn) {
    // The row has no \cellx at all and kMaxTableColumns + 5 cells. The five beyond the limit join
    // the last allowed column, whose text becomes its own "c" plus five more: "cccccc".
    std::string rtf = "{\\rtf1 \\trowd\\intbl ";
    for (int i = 0; i < RtfReader::kMaxTableColumns + 5; ++i) rtf += "c\\cell ";
    ReadDocument d(rtf + "\\row}");
    ASSERT_EQ(d.tables().size(), 1u);
    EXPECT_EQ(d.tables()[0]->columns(), RtfReader::kMaxTableColumns);
    EXPECT_EQ(ReadDocument::cellText(d.tables()[0], 0, RtfReader::kMaxTableColumns - 1), "cccccc");
}

TEST(RtfLimits, OversizePictureDataBecomesAPlaceholder) {
    // The \bin count exceeds kMaxPictureBytes. The bytes are still consumed as picture data, since
    // "x" after the group shows and the picture becomes one placeholder at its 300-twip (20 px)
    // goal size.
    const std::size_t size = RtfReader::kMaxPictureBytes + 10;
    std::string rtf =
        "{\\rtf1 {\\pict\\pngblip\\picwgoal300\\pichgoal300\\bin" + std::to_string(size) + " ";
    rtf += std::string(size, 'a');
    ReadDocument d(rtf + "}x}");
    EXPECT_EQ(d.result.pictures, 0);
    EXPECT_EQ(d.result.placeholders, 1);
    EXPECT_EQ(d.text(), QString::fromUtf16(u"\ufffcx"));
}

TEST(RtfLimits, PicturesBeyondTheLimitAreLeftOut) {
    std::string rtf = "{\\rtf1 ";
    // Each picture here is a metafile, so it becomes a placeholder. Only the first kMaxPictures
    // are kept, and the three beyond them set truncated.
    for (int i = 0; i < RtfReader::kMaxPictures + 3; ++i) rtf += "{\\pict\\wmetafile8 00}";
    ReadDocument d(rtf + "}");
    EXPECT_EQ(d.result.placeholders, RtfReader::kMaxPictures);
    EXPECT_TRUE(d.result.truncated);
}

TEST(RtfLimits, HugeNumbersAndLongWordsAreClamped) {
    ReadDocument d(
        "{\\rtf1 \\fs99999999999999999 a\\fs-5 b\\uc2147483647 \\u99999999999 x"
        "\\li-99999999 \\" +
        std::string(5000, 'q') + " c\\bin99999999999 }");
    EXPECT_TRUE(d.text().startsWith("ab"));
    EXPECT_GE(d.formatOf("a").fontPointSize(), 1.0);
    EXPECT_GE(d.formatOf("b").fontPointSize(), 1.0);
}

TEST(RtfLimits, EveryPrefixOfADocumentReads) {
    const std::string png = hexOf(pictureFile(4, 4, "PNG"));
    // The document gathers code pages, colours, a table, a \bin picture, a hex picture, a field
    // and a paragraph, so that cutting it at each byte ends inside every kind of construct.
    const std::string full = std::string(kCyrillicTable) +
                             "{\\colortbl;\\red1\\green2\\blue3;}\\f0\\cf1 \\'cf\\u1088?"
                             "\\trowd\\cellx900\\intbl {\\b x}\\cell y\\cell\\row\\pard "
                             "{\\pict\\pngblip\\bin3 abc}{\\pict\\pngblip " +
                             png + "}{\\field{\\*\\fldinst a}{\\fldrslt b}}\\par end}";
    for (std::size_t n = 0; n <= full.size(); ++n) {
        ReadDocument d(full.substr(0, n));
        // However the input is cut, the document never holds more characters than the prefix's
        // length plus two.
        ASSERT_LE(d.doc.characterCount(), static_cast<int>(n) + 2) << n;
    }
    ReadDocument whole(full);
    EXPECT_TRUE(whole.text().endsWith("end"));
}

TEST(RtfLimits, InputBeyondTheSizeLimitIsCutShort) {
    std::string rtf = "{\\rtf1 ";
    rtf.resize(RtfReader::kMaxInputBytes + 100, 'x');
    ReadDocument d(rtf);
    EXPECT_TRUE(d.result.truncated);
    // "{\rtf1 " takes 7 bytes, so the cut input keeps kMaxInputBytes - 7 'x' characters, and
    // characterCount adds one for the final paragraph separator.
    EXPECT_EQ(static_cast<std::size_t>(d.doc.characterCount()), RtfReader::kMaxInputBytes - 7 + 1);
}

TEST(RtfReader, ReadingReplacesTheDocument) {
    QTextDocument doc;
    RtfReader reader;
    // The same reader and document are used twice, and the second read must leave nothing of the
    // first.
    reader.read("{\\rtf1 first\\par second}", doc);
    reader.read("{\\rtf1 third}", doc);
    EXPECT_EQ(doc.toPlainText(), "third");
}

}  // namespace
