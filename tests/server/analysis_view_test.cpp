/*
 * Checks how analysis text is wrapped and built and how AnalysisView reacts to the mouse, clicks,
 * the details switch and rebuilds. `wrapLine` and `analysisText` are checked on their own.
 * `ViewFixture` feeds an `Analysis` three questions and two pupil logs, then sets the box width so
 * each bar's x position can be worked out. The view tests then move and click at those positions
 * and read back the selection, the bar colours, the text lines and the picture data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cp1251.h"
#include "results/analysis_text.h"
#include "results_fixture.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::str;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps only each line's text, so `ElementsAre` can compare plain strings and leave styles to
// separate checks.
std::vector<std::string> texts(const std::vector<TextAreaLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// The rule line between a question and its details is expected as twenty dashes.
const std::string kDashes(20, '-');

// Three questions; the second has a picture.
struct ViewFixture {
    Analysis analysis;
    AnalysisView view{analysis};
    ViewFixture() {
        // The second question's "&#&" later shows as its own line "line two", and its data string
        // carries the picture name `Map.JPG` that the picture test expects.
        analysis.start(
            {"0.First", "1.[b]Second[/]&#&line two", "2.Third"},
            {"0.First|||0|2|Yes|1|No|0|", "1.Second|Map.JPG||0|1|Only|1|", "2.Third|||2|1|42|1|"});
        // The first pupil answers question 0 correctly, and the details view later lists this
        // pupil at 100%.
        analysis.addLog("A@1.log.3", {"T", str("Иванов"_cp), "0.First", "  + (+)  Yes"}, 3);
        // This log names the question in a different case and holds a wrong and a missed answer;
        // the details view still lists this pupil under question 1, at 0%.
        analysis.addLog("B@2.log.3",
                        {"T", str("Петров"_cp), "0.first", "  + (-)  No", "  - (+)  Yes"}, 3);
        view.setBox(632);  // s 16, w 32: bar i from 48 + 48 i
    }
    // Gives an x coordinate 16 pixels inside bar `bar`. For example, bar 1 gives 48 + 48 + 16 =
    // 112, within its 32-pixel span.
    static int over(int bar) { return 48 + 48 * bar + 16; }
};

}  // namespace

TEST(AnalysisText, WrapsAtBlanksAndCommasWithAnIndent) {
    struct Case {
        std::string line;
        std::size_t indent;
        std::vector<std::string> pieces;
    };
    const std::string words =
        "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu";
    // The `words` string is 69 characters, the width of the text area. In the 150-character case
    // the first piece takes 69 characters, the second 3 blanks plus 66, and the third 3 blanks
    // plus the last 15 (69 + 66 + 15 = 150).
    const Case cases[] = {
        {"short line", 3, {"short line"}},
        {words, 3, {words}},  // exactly the width
        {words + " xi omicron", 3, {words, "   xi omicron"}},
        {std::string(60, 'a') + ",bbbbbbbbbbbbbbbbbbbbb",
         3,
         {std::string(60, 'a') + ",", "   bbbbbbbbbbbbbbbbbbbbb"}},
        {std::string(150, 'x'),
         3,
         {std::string(69, 'x'), "   " + std::string(66, 'x'), "   " + std::string(15, 'x')}},
        {"    (+) " + words,
         8,
         {"    (+) alpha beta gamma delta epsilon zeta eta theta iota kappa",
          "        lambda mu nu"}},
    };
    // Cases cover a break at a blank, a break just after a comma, a hard cut inside one long word,
    // and a continuation indent of 8 that lines up under the answer text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto pieces = wrapLine(c.line, c.indent);
        EXPECT_EQ(pieces, c.pieces);
        // The indent counts towards the width, so every piece, continuations included, must fit.
        for (const auto& p : pieces) EXPECT_LE(p.size(), kTextAreaWidth);
    }
    // An indent as wide as the line still ends.
    EXPECT_FALSE(wrapLine(std::string(1000, 'y'), 500).empty());
}

TEST(AnalysisText, QuestionThenDashesThenIndentedDetails) {
    // Index 4 is shown as number 5, and the "4." prefix is dropped. `[b]` markup goes, `&le;`
    // becomes "<=", "&#&" starts a new line, empty detail lines vanish, and details gain two
    // blanks.
    auto lines = analysisText(4, str("4.[b]Сколько[/] будет &le; 2?&#&&#&<f2>(числом)"_cp),
                              "\r\n  (+) Yes\r\n\r\n  (-) No");
    EXPECT_THAT(texts(lines), ElementsAre(str("5. Сколько будет <= 2?"_cp), "<f2>(числом)"_cp,
                                          kDashes, "    (+) Yes", "    (-) No"));
    EXPECT_EQ(lines[0].style, TextStyle::Question);
    EXPECT_EQ(lines[2].style, TextStyle::Rule);
    EXPECT_EQ(lines[3].style, TextStyle::Detail);

    // A long answer continues under its text.
    std::string longAnswer = "  (+) " + std::string(40, 'a') + " " + std::string(40, 'b');
    // The answer is 2 + 87 = 89 characters after indenting, more than 69, so it breaks at its
    // single blank; the continuation takes 8 blanks to sit under the text after "(+) ".
    lines = analysisText(0, "0.Q", longAnswer);
    EXPECT_THAT(texts(lines), ElementsAre("1. Q", kDashes, "    (+) " + std::string(40, 'a'),
                                          "        " + std::string(40, 'b')));
    // A text without a number keeps its text.
    EXPECT_EQ(analysisText(0, "5 apples. More", "")[0].text, "1. 5 apples. More");
}

// `mouseMove` returns true only when the selection changes. A point in the left margin or a second
// point on the same bar returns false.
TEST(AnalysisView, MouseSelectsAndFillsTheAnswersView) {
    ViewFixture f;
    EXPECT_EQ(f.view.selected(), -1);
    EXPECT_FALSE(f.view.mouseMove(10, 50));  // the margin
    EXPECT_TRUE(f.view.mouseMove(ViewFixture::over(0), 50));
    EXPECT_FALSE(f.view.mouseMove(ViewFixture::over(0) + 1, 50));  // same bar
    EXPECT_EQ(f.view.selected(), 0);
    EXPECT_THAT(texts(f.view.text()),
                ElementsAre("1. First", kDashes, "    (+) Yes", "    (-) No"));
    EXPECT_FALSE(f.view.pictureVisible());
    // The selected bar's first part takes the selected colour, and the others stay white.
    EXPECT_EQ(f.view.bar(0)[0].colour, kChartSelected);
    EXPECT_EQ(f.view.bar(1)[0].colour, kChartWhite);

    EXPECT_TRUE(f.view.mouseMove(ViewFixture::over(1), 50));
    EXPECT_THAT(texts(f.view.text()), ElementsAre("2. Second", "line two", kDashes, "    Only"));
    ASSERT_TRUE(f.view.pictureVisible());
    // The path joins the folder, the picture name and ".3" taken from the second argument. The
    // fail text names the file without that suffix.
    auto pic = f.view.picture("/x/", 3);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->path, "/x/Map.JPG.3");
    EXPECT_FALSE(pic->richText);
    EXPECT_EQ(pic->failText, str("Не удалось загрузить файл '/x/Map.JPG'"_cp));
    // The button sits under the bar's centre, inside the box.
    EXPECT_EQ(f.view.pictureButtonLeft(40, 0), 96 + 16 - 20);
    EXPECT_EQ(f.view.pictureButtonLeft(40, 500), 0);
}

TEST(AnalysisView, ClickPinsAndTheDetailsViewListsPupils) {
    ViewFixture f;
    // A click selects and pins. While pinned, mouse moves return false and leave the selection
    // alone. A click on the same bar unpins, and a click on another bar moves the pin there.
    f.view.click(ViewFixture::over(0), 50);
    EXPECT_TRUE(f.view.pinned());
    EXPECT_EQ(f.view.selected(), 0);
    EXPECT_FALSE(f.view.mouseMove(ViewFixture::over(2), 50));  // pinned: no change
    EXPECT_EQ(f.view.selected(), 0);
    f.view.click(ViewFixture::over(0), 50);  // the same bar unpins
    EXPECT_FALSE(f.view.pinned());
    EXPECT_TRUE(f.view.mouseMove(ViewFixture::over(2), 50));
    f.view.click(ViewFixture::over(1), 50);  // another bar: selected and pinned
    EXPECT_EQ(f.view.selected(), 1);
    EXPECT_TRUE(f.view.pinned());

    // F2 drops the pin and refills at the last position, now per pupil.
    f.view.click(ViewFixture::over(0), 50);
    f.view.click(ViewFixture::over(0), 50);
    f.view.mouseMove(ViewFixture::over(0), 50);
    f.view.setDetails(true);
    EXPECT_FALSE(f.view.pinned());
    EXPECT_EQ(f.view.selected(), 0);
    // In details mode each pupil gets a line with a right-aligned percentage and the name in
    // brackets, in place of the answer list.
    EXPECT_THAT(texts(f.view.text()), ElementsAre("1. First", kDashes, str("  100% (Иванов)"_cp),
                                                  str("    0% (Петров)"_cp)));
    EXPECT_EQ(f.view.text()[2].style, TextStyle::Detail);

    // Polls keep the selection; a new run drops it.
    f.view.rebuild();
    EXPECT_EQ(f.view.selected(), 0);
    f.view.reset();
    EXPECT_EQ(f.view.selected(), -1);
    EXPECT_FALSE(f.view.pinned());
    EXPECT_THAT(f.view.text(), IsEmpty());
}
