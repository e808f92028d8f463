// Our own question rendering read back: every question and answer of the
// sample tests, every tag and symbol, and random markup come through the
// reader with the text, the bold runs and the sizes the markup means.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>
#include <QTextBlock>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../common/markup_reference.h"
#include "cp1251.h"
#include "markup.h"
#include "messages.h"
#include "rtf_fixtures.h"
#include "test_dir.h"
#include "text_util.h"

namespace {

using namespace quizora;
using quizora::testing::ReadDocument;

// What each symbol name looks like on the screen.
const std::map<std::string_view, char16_t>& symbolChars() {
    static const std::map<std::string_view, char16_t> chars{
        {"&not;", 0x00AC},     {"&and;", 0x2227},      {"&or;", 0x2228},    {"&xor;", 0x2295},
        {"&middot;", 0x22C5},  {"&le;", 0x2264},       {"&ge;", 0x2265},    {"&times;", 0x00D7},
        {"&copy;", 0x00A9},    {"&forall;", 0x2200},   {"&exist;", 0x2203}, {"&infin;", 0x221E},
        {"&mdash;", 0x2014},   {"&bull;", 0x2022},     {"&harr;", 0x2194},  {"&larr;", 0x2190},
        {"&uarr;", 0x2191},    {"&rarr;", 0x2192},     {"&darr;", 0x2193},  {"&hArr;", 0x21D4},
        {"&lArr;", 0x21D0},    {"&uArr;", 0x21D1},     {"&rArr;", 0x21D2},  {"&dArr;", 0x21D3},
        {"&equiv;", 0x2261},   {"&deg;", 0x00B0},      {"&pm;", 0x00B1},    {"&empty;", 0x2205},
        {"&ne;", 0x2260},      {"&approx;", 0x2248},   {"&in;", 0x2208},    {"&notin;", 0x2209},
        {"&alpha;", 0x03B1},   {"&beta;", 0x03B2},     {"&gamma;", 0x03B3}, {"&delta;", 0x03B4},
        {"&epsilon;", 0x03B5}, {"&eta;", 0x03B7},      {"&phi;", 0x03D5},   {"&lambda;", 0x03BB},
        {"&mu;", 0x03BC},      {"&nu;", 0x03BD},       {"&pi;", 0x03C0},    {"&theta;", 0x03B8},
        {"&rho;", 0x03C1},     {"&sigma;", 0x03C3},    {"&tau;", 0x03C4},   {"&omega;", 0x03C9},
        {"&psi;", 0x03C8},     {"&kappa;", 0x03BA},    {"&chi;", 0x03C7},   {"&xi;", 0x03BE},
        {"&zeta;", 0x03B6},    {"&thetasym;", 0x03D1}, {"&Delta;", 0x0394}, {"&Theta;", 0x0398},
        {"&Sigma;", 0x03A3},   {"&Lambda;", 0x039B},   {"&Phi;", 0x03A6},   {"&Psi;", 0x03A8},
        {"&Omega;", 0x03A9},   {"&Xi;", 0x039E},       {"&lbr;", u'['}};
    return chars;
}

struct Expected {
    QString text;  // lines apart by "\n"
    QString bold;  // the bold characters, in order
};

// The screen text of markup: tags as the rendering finds them (lower case,
// "[/]" closing the innermost, stray ones dropped), then symbol names
// within the text between tags, CR LF as a new line, lone CR and LF gone.
// Bold is a switch in RTF: the closing of any "[b]" ends it, nested or not.
// A final line break ends the last line and opens none.
Expected expectedOf(std::string_view markup) {
    static constexpr std::string_view kTags[] = {"[/]",   "[b]",   "[i]",  "[u]", "[tt]",
                                                 "[sub]", "[sup]", "<tt>", "[eq]"};
    Expected out;
    std::vector<std::string_view> open;
    bool bold = false;
    std::string segment;
    const auto flushSegment = [&] {
        for (std::size_t i = 0; i < segment.size();) {
            QString piece;
            if (segment[i] == '&') {
                for (const auto& [name, ch] : symbolChars())
                    if (std::string_view(segment).substr(i, name.size()) == name) {
                        piece = QChar(ch);
                        i += name.size();
                        break;
                    }
            }
            if (piece.isEmpty()) {
                if (segment.compare(i, 2, "\r\n") == 0) {
                    out.text += u'\n';
                    i += 2;
                    continue;
                }
                const char c = segment[i++];
                if (c == '\r' || c == '\n') continue;
                piece = QString::fromStdString(cp1251ToUtf8(std::string(1, c)));
            }
            out.text += piece;
            if (bold) out.bold += piece;
        }
        segment.clear();
    };
    for (std::size_t i = 0; i < markup.size();) {
        std::string_view tag;
        for (std::string_view t : kTags)
            if (markup.substr(i, t.size()) == t) {
                tag = t;
                break;
            }
        if (tag.empty()) {
            segment += markup[i++];
            continue;
        }
        flushSegment();
        if (tag == "[/]") {
            if (!open.empty() && open.back() == "[b]") bold = false;
            if (!open.empty()) open.pop_back();
        } else {
            if (tag == "[b]") bold = true;
            open.push_back(tag);
        }
        i += tag.size();
    }
    flushSegment();
    if (out.text.endsWith(u'\n')) out.text.chop(1);
    return out;
}

QString boldOf(const ReadDocument& d) {
    QString bold;
    for (const auto& r : d.runs())
        if (r.format.fontWeight() >= QFont::Bold) bold += r.text;
    return bold.remove(QChar(u'\u2029'));
}

void checkRendering(std::string_view markup, int baseSize = 12, int adjust = 0) {
    const std::string rtf = renderRtf(markup, baseSize, adjust);
    ReadDocument d(rtf);
    const Expected e = expectedOf(markup);
    EXPECT_EQ(d.text(), e.text) << markup << "\n" << rtf;
    EXPECT_EQ(boldOf(d), e.bold) << markup << "\n" << rtf;
    EXPECT_FALSE(d.result.truncated);
}

std::string joinLines(const std::string& text) {
    // The station shows a question text cut at the line break marks, the
    // lines apart by CR LF.
    return replaceAll(text, "&#&", "\r\n");
}

TEST(RtfOfMarkup, SampleTestsComeThroughWithTheirText) {
    const std::filesystem::path root =
        std::filesystem::path(QUIZORA_SOURCE_DIR) / "resources" / "sample-tests";
    int questions = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        RecordingMessages messages;
        const auto loaded = loadQuestions(entry.path().string() + "/", messages);
        ASSERT_TRUE(loaded.has_value()) << entry.path();
        for (const TQuest& q : *loaded) {
            SCOPED_TRACE(entry.path().filename().string() + ": " + cp1251ToUtf8(q.Text));
            checkRendering(joinLines(q.Text));
            for (int a = 0; a < q.Count && a < static_cast<int>(q.Answer.size()); ++a)
                checkRendering(q.Answer[static_cast<std::size_t>(a)]);
            ++questions;
        }
    }
    EXPECT_GT(questions, 10);
}

TEST(RtfOfMarkup, EveryTagAndSymbol) {
    std::string all =
        "[b]bold [i]both[/][/] [u]u[/] [tt]mono &le; x[/] <tt>old[/] [eq]f(x)[/] "
        "H[sub]2[/]O x[sup]2[/] a[/]b";
    for (const auto& [name, ch] : symbolChars()) all += std::string(" ") + std::string(name);
    checkRendering(all);
    checkRendering("[b]" + all + "\r\n" + all, 14, 3);
    checkRendering("\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0! [eq]\xf1\xe8\xeb\xe0[/] {\\}");
}

TEST(RtfOfMarkup, SizesOfBodyAndSpecialText) {
    ReadDocument d(renderRtf("body [tt]mono[/] x&le;y [eq]f[/]", 14, 2));
    // Body B = 2 * (14 + 2 - 1) half-points, special text two points more.
    EXPECT_EQ(d.formatOf("body").fontPointSize(), 15.0);
    EXPECT_EQ(d.formatOf("mono").fontPointSize(), 17.0);
    EXPECT_EQ(d.formatOf(QString(QChar(0x2264))).fontPointSize(), 17.0);
    EXPECT_EQ(d.formatOf("y").fontPointSize(), 15.0);
    EXPECT_EQ(d.formatOf("f").fontPointSize(), 17.0);
    EXPECT_TRUE(d.formatOf("mono").fontFamilies().toStringList().contains("Courier New"));
}

// Where fontconfig gives "Symbol" to URW's Standard Symbols PS (installed
// with the test tools), the signs drawn in it came out blank or as dots.
// They are drawn as their Unicode characters in the text's own font.
TEST(RtfOfMarkup, SymbolSignsAreDrawnInTheTextsOwnFont) {
    ASSERT_TRUE(QFontInfo(QFont(QStringLiteral("Symbol")))
                    .family()
                    .startsWith(QLatin1String("Standard Symbols PS")))
        << "fonts-urw-base35 is not installed";
    ReadDocument d(renderRtf("3 &le; 2, 4 &ge; 1, 5 &ne; 6, 2 &times; 2", 14, 1));
    EXPECT_TRUE(
        d.text().contains(QString::fromUtf16(u"3 \u2264 2, 4 \u2265 1, 5 \u2260 6, 2 \u00d7 2")));
    const QTextCharFormat text = d.formatOf("3 ");
    const QString textFamily = QFontInfo(text.font()).family();
    std::vector<QImage> drawn;
    for (const char16_t sign : {u'\u2264', u'\u2265', u'\u2260', u'\u00d7'}) {
        const QString s(QChar{sign});
        const QTextCharFormat f = d.formatOf(s);
        SCOPED_TRACE(s.toStdString());
        for (const QString& family : f.fontFamilies().toStringList())
            EXPECT_FALSE(family.contains(QLatin1String("Symbol"), Qt::CaseInsensitive));
        EXPECT_EQ(QFontInfo(f.font()).family(), textFamily);
        // Drawn as a sign: ink, and not the ink of any other sign.
        QFont font = f.font();
        font.setPointSize(40);
        QImage image(80, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, s);
        }
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(ink, 40);
        for (const QImage& other : drawn) EXPECT_NE(image, other);
        drawn.push_back(image);
    }
}

TEST(RtfOfMarkup, RandomMarkup) {
    std::mt19937 rng(20240517);
    for (int i = 0; i < 400; ++i) {
        const std::string text = quizora::testing::randomMarkup(rng, 30);
        checkRendering(text);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
