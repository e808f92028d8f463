// RTF as a word processor writes it: LibreOffice Writer, run headless,
// turns a small document (bold text, a table, an embedded PNG) into RTF,
// and the reader must show all of it.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextTable>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../temp_dir.h"
#include "rtf_fixtures.h"

namespace {

using quizora::testing::ReadDocument;
using quizora::testing::TempDir;

// QUIZORA_SOFFICE wins whenever it is set, without checking that the path exists. Otherwise the
// first of the three usual install paths that exists is used, and an empty string means none was
// found, which the test turns into a skip.
std::string findSoffice() {
    if (const char* own = std::getenv("QUIZORA_SOFFICE")) return own;
    for (const char* p :
         {"/usr/bin/soffice", "/usr/local/bin/soffice", "/usr/lib/libreoffice/program/soffice"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

// Both inputs embed this same 40 x 20 picture as base64, so the test can check its size and its
// pixels, red at (5, 10) and blue at (35, 10), after the round trip through LibreOffice.
std::string pngBase64() {
    return quizora::testing::pictureFile(40, 20, "PNG").toBase64().toStdString();
}

// A flat OpenDocument text: a paragraph with a bold span, a 2 x 2 table
// and a paragraph with a 2 x 1 cm picture.
std::string flatDocument() {
    // The raw string is closed and reopened around pngBase64() so that the picture's base64 lands
    // inside office:binary-data. The Cyrillic text is written as UTF-8, matching the declared
    // encoding.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Закон Ома: <text:span text:style-name="B">сила тока</text:span> пропорциональна напряжению.</text:p>
<table:table table:name="T"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>U, В</text:p></table:table-cell><table:table-cell><text:p>I, А</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>2</text:p></table:table-cell><table:table-cell><text:p>0,5</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>Схема: <draw:frame draw:name="P" text:anchor-type="as-char" svg:width="2cm" svg:height="1cm"><draw:image><office:binary-data>)" +
           pngBase64() + R"(</office:binary-data></draw:image></draw:frame></text:p>
</office:text></office:body></office:document>
)";
}

// The page carries the same picture as a data URL with explicit width and height, a <b> run and a
// bordered 2 x 2 table, so the HTML import path has to bring bold, a table and an image through as
// well.
std::string webPage() {
    return "<html><head><meta charset=\"utf-8\"></head><body>"
           "<p>Закон <b>Ома</b> прост.</p>"
           "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
           "<p>Рис: <img src=\"data:image/png;base64," +
           pngBase64() + "\" width=\"40\" height=\"20\"></p></body></html>";
}

// Converts one file of the folder to RTF; "" when done, else why not.
std::string convert(const std::string& soffice, const TempDir& dir, const std::string& name,
                    const std::string& inFilter) {
    // A home and a profile of its own, so that it runs as any user (root in
    // CI too) and neither needs nor disturbs a running LibreOffice.
    const std::string d = dir.path();
    // The command changes into the folder first, so that the relative "out" directory and
    // soffice.log land inside it; HOME and the -env:UserInstallation profile both point under the
    // same folder, and all output of soffice goes to soffice.log so that it can be quoted back on
    // failure.
    const std::string command = "cd '" + d + "' && HOME='" + d + "home' '" + soffice +
                                "' -env:UserInstallation=file://" + d +
                                "profile --headless --norestore " + inFilter +
                                " --convert-to rtf --outdir out '" + name + "' > soffice.log 2>&1";
    // HOME is pointed at this directory, so it is made before soffice runs.
    std::filesystem::create_directories(d + "home");
    // The exit code decides nothing here: success means the RTF file appeared, and rc only goes
    // into the failure message.
    const int rc = std::system(command.c_str());
    // The output is named after the input's stem, e.g. "page.html" gives "out/page.rtf", which is
    // the name that --convert-to rtf with --outdir out writes.
    const std::string rtf = "out/" + std::filesystem::path(name).stem().string() + ".rtf";
    if (!dir.exists(rtf))
        return "LibreOffice did not convert " + name + " (exit " + std::to_string(rc) +
               "): " + dir.read("soffice.log");
    return {};
}

// A shorthand for ReadDocument::cellText, to keep the cell checks below on one line each.
QString cell(QTextTable* t, int row, int column) {
    return ReadDocument::cellText(t, row, column);
}

// Each document is converted once, and its RTF is then read in its own traced block, so a failure
// names the document it came from.
TEST(RtfFromLibreOffice, TextBoldTableAndPictureComeThrough) {
    const std::string soffice = findSoffice();
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TempDir dir;
    dir.write("document.fodt", flatDocument());
    dir.write("page.html", webPage());
    // ASSERT_EQ against "" prints convert()'s reason, including the LibreOffice log, when
    // conversion fails. The .fodt needs no filter, while the HTML page is given the Writer HTML
    // import filter so that it opens as a text document that can be saved as RTF.
    ASSERT_EQ(convert(soffice, dir, "document.fodt", ""), "");
    ASSERT_EQ(convert(soffice, dir, "page.html", "--infilter='HTML (StarWriter)'"), "");

    {
        SCOPED_TRACE("flat document");
        ReadDocument d(dir.read("out/document.rtf"));
        EXPECT_FALSE(d.result.truncated);
        // Expecting the bold span inside one line, followed by "\n", checks that the span splits
        // no paragraph and that the table starts on a new block.
        EXPECT_TRUE(d.text().startsWith(
            QString::fromUtf8("Закон Ома: сила тока пропорциональна напряжению.\n")))
            << d.text().toStdString();
        EXPECT_EQ(d.boldText(), QString::fromUtf8("сила тока"));
        const auto tables = d.tables();
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(tables[0]->rows(), 2);
        ASSERT_EQ(tables[0]->columns(), 2);
        EXPECT_EQ(cell(tables[0], 0, 0), QString::fromUtf8("U, В"));
        EXPECT_EQ(cell(tables[0], 0, 1), QString::fromUtf8("I, А"));
        EXPECT_EQ(cell(tables[0], 1, 0), "2");
        EXPECT_EQ(cell(tables[0], 1, 1), "0,5");
        // The PNG, once (not also its metafile stand-in), at 2 x 1 cm.
        EXPECT_EQ(d.result.pictures, 1);
        EXPECT_EQ(d.result.placeholders, 0);
        const auto images = d.images();
        ASSERT_EQ(images.size(), 1u);
        // 2 cm at 96 px per inch is 2 / 2.54 * 96 ≈ 75.6 px, and 1 cm ≈ 37.8 px. The 1.5 px slack
        // allows for rounding through the RTF units LibreOffice writes.
        EXPECT_NEAR(images[0].width(), 2 / 2.54 * 96, 1.5);
        EXPECT_NEAR(images[0].height(), 1 / 2.54 * 96, 1.5);
        // The image is looked up by its name among the document's resources. It must be the
        // picture's own 40 x 20 pixels, not a copy scaled to its shown size.
        const QImage image =
            d.doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
        ASSERT_EQ(image.size(), QSize(40, 20));
        EXPECT_EQ(QColor(image.pixel(5, 10)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(image.pixel(35, 10)), QColor(0, 0, 255));
        // U+FFFC is the object replacement character that stands for the inline image. Nothing
        // after it means the picture's paragraph ends the text.
        EXPECT_TRUE(d.text().endsWith(QString::fromUtf8("Схема: \ufffc")));
    }
    {
        SCOPED_TRACE("web page");
        ReadDocument d(dir.read("out/page.rtf"));
        EXPECT_TRUE(d.text().startsWith(QString::fromUtf8("Закон Ома прост.\n")))
            << d.text().toStdString();
        EXPECT_EQ(d.boldText(), QString::fromUtf8("Ома"));
        const auto tables = d.tables();
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(tables[0]->rows(), 2);
        ASSERT_EQ(tables[0]->columns(), 2);
        // Joining the four cells in row order checks both their content and their places with a
        // single comparison.
        EXPECT_EQ(cell(tables[0], 0, 0) + cell(tables[0], 0, 1) + cell(tables[0], 1, 0) +
                      cell(tables[0], 1, 1),
                  "abcd");
        EXPECT_EQ(d.result.pictures, 1);
        EXPECT_EQ(d.result.placeholders, 0);
    }
}

}  // namespace
