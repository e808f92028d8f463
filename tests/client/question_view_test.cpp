/*
 * Checks the helpers that turn a question line into what the window shows. questionTextLines cuts
 * the text into lines and reads font directives into a scale passed by reference. makeQuestionView
 * builds the caption, the value edit and one control per row, and shuffles the answers together
 * with their right flags. setUpMatching builds the list of offered matches and the key that links
 * each row to its match. placeMatchingList fits the list inside the window. Draws come from
 * ScriptedRandom, so each shuffle is fixed in advance.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cp1251.h"
#include "testing/question_view.h"

using namespace quizora;
using namespace quizora::cln;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Turns a string_view, such as a _cp literal, into a std::string so it can be stored in the case
// tables and compared with std::string fields.
std::string str(std::string_view v) {
    return std::string(v);
}

}  // namespace

// The number before the first "." is dropped, "&#&" starts a new line, and a "<fN>" at the start
// of a segment sets the scale. As the cases show, 99 becomes 30, 0 becomes 1, "<fab>" leaves the
// scale as it was, and when there are several directives the last one wins.
TEST(QuestionText, LinesAndFontDirective) {
    struct Case {
        std::string text;
        int scaleBefore;
        std::vector<std::string> lines;
        int scaleAfter;
    } cases[] = {
        {str("3.Сколько будет 2+2?&#&<f2>(ответ дайте числом)"_cp),
         1,
         {str("Сколько будет 2+2?"_cp), str("(ответ дайте числом)"_cp)},
         2},
        // Only the first "." belongs to the run number.
        {"12.Pi is 3.14", 4, {"Pi is 3.14"}, 4},
        {"7.<f12>Big", 1, {"Big"}, 12},
        {"7.<f99>x", 1, {"x"}, 30},
        {"7.<f0>x", 5, {"x"}, 1},
        {"7.<fab>x", 5, {"x"}, 5},
        // ">" beyond the first five bytes: not a directive.
        {"7.<f1234>x", 5, {"<f1234>x"}, 5},
        {"7.a&#&<f3>b&#&<f4>c", 1, {"a", "b", "c"}, 4},
        // No "." at all: the text stays whole.
        {"No number&#&b  ", 1, {"No number", "b"}, 1},
        // The rest after a cut is right-trimmed: only the text's own end.
        {"1.a  &#&  b  &#&  ", 1, {"a  ", "  b  ", ""}, 1},
        {"5._", 1, {"_"}, 1},
    };
    // The scale is an in/out argument. Starting it from scaleBefore checks both that it is set and
    // that it is left alone when a segment has no valid directive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int scale = c.scaleBefore;
        EXPECT_EQ(questionTextLines(c.text, scale), c.lines);
        EXPECT_EQ(scale, c.scaleAfter);
    }
}

// Kind 0 gives radio buttons, 1 gives check boxes, 2 and 4 give the value edit, and 5 gives match
// lists. In a matching row, an item with a match gets a List, while a bare "&#&2" (no item) is
// text only. The row after the last answer is Hidden.
TEST(QuestionView, KindsShowTheirControls) {
    struct Case {
        std::string line;
        std::string caption;
        bool valueEdit;
        std::vector<RowControl> rows;
    } cases[] = {
        {"0.Q|||0|2|a|1|b|0|",
         str(" Выберите верный ответ "_cp),
         false,
         {RowControl::Radio, RowControl::Radio, RowControl::Hidden}},
        {"0.Q|||1|3|a|1|b|0|c|1|",
         str(" Отметьте все верные ответы "_cp),
         false,
         {RowControl::Check, RowControl::Check, RowControl::Check, RowControl::Hidden}},
        {"0.Q|||2|1|4|0|", str(" Введите правильный ответ "_cp), true, {RowControl::Hidden}},
        {"0.Q|||4|2|a|0|b|0|", str(" Введите правильный ответ "_cp), true, {RowControl::Hidden}},
        {"0.Q|||5|2|a&#&1|0|&#&2|0|",
         str(" Выберите из списка соответствующие пары "_cp),
         false,
         {RowControl::List, RowControl::TextOnly, RowControl::Hidden}},
        // An unknown kind shows the value edit and cannot fail.
        {"0.Q|||9|1|a|0|", str(" Введите правильный ответ "_cp), true, {RowControl::Hidden}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A single zero draw means no exchanges, so each row keeps the position it has in the
        // line.
        ScriptedRandom random({0});
        int scale = 1;
        const QuestionView view = makeQuestionView(c.line, scale, random);
        EXPECT_EQ(view.caption, c.caption);
        EXPECT_EQ(view.valueEdit, c.valueEdit);
        // Only the first rows.size() rows are checked, which ends at the hidden row that follows
        // the answers.
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(view.rows[i].control, c.rows[i]);
    }
}

// The draws are taken in pairs of 0-based positions: (0,2) turns A,B,C into C,B,A, (1,1) changes
// nothing, and (2,1) gives C,A,B. The flags 1,0,1 move with their answers and become 1,1,0.
TEST(QuestionView, ChoicesAreShuffledWithTheirFlags) {
    // Draws: exchange 1 and 3, 2 with itself (nothing), then 3 and 2.
    ScriptedRandom random({0, 2, 1, 1, 2, 1});
    int scale = 1;
    const QuestionView view = makeQuestionView("0.Q|||1|3|A|1|B\\%#%x|0|C|1|", scale, random);
    // The answer and flag arrays are padded to five slots with empty strings and zeros. "%#%" is
    // stored as "\|" in the answer, while the row text shows it as a plain "|".
    EXPECT_THAT(view.quest.Answer, ElementsAre("C", "A", "B\\|x", "", ""));
    EXPECT_THAT(view.quest.Right, ElementsAre(1, 1, 0, 0, 0));
    EXPECT_EQ(view.rows[0].text, "    C");
    EXPECT_EQ(view.rows[2].text, "    B|x");
    // Answers are drawn at scale 1, the question at the run's scale.
    EXPECT_THAT(view.rowRtf(1, 16), HasSubstr("\\fs32\\f0"));
    EXPECT_THAT(view.textRtf(16, 3), HasSubstr("\\fs36\\f0"));
}

// Each answer is "item&#&match", and both parts are trimmed. "&#&Германия" has no item, so its
// match is a distractor. "Рим" has no match at all.
TEST(QuestionView, MatchingListsAndKey) {
    TQuest quest;
    quest.Kind = kKindMatching;
    quest.Count = 5;
    quest.Answer = {str(" Москва &#& Россия "_cp), str("Париж&#&Франция"_cp), str("&#&Германия"_cp),
                    str("Питер&#&Россия"_cp), str("Рим"_cp)};
    {
        // No exchanges: the matches keep row order, the second «Россия» goes.
        ScriptedRandom random({0});
        // The key gives each row the index of its match in offered. Row 3 shares index 0 with row
        // 0 because «Россия» is offered only once, and the row without a match gets -1.
        const MatchingSetup m = setUpMatching(quest, random);
        EXPECT_THAT(m.offered,
                    ElementsAre(str("Россия"_cp), str("Франция"_cp), str("Германия"_cp)));
        EXPECT_THAT(m.key, ElementsAre(0, 1, 2, 0, -1));
        EXPECT_EQ(m.rows[0].item, str("Москва"_cp));
        EXPECT_EQ(m.rows[0].match, str("Россия"_cp));
        EXPECT_FALSE(m.rows[2].listVisible);  // a distractor only
        EXPECT_FALSE(m.rows[4].hasMatch);
        EXPECT_FALSE(m.rows[4].listVisible);
        EXPECT_EQ(m.rows[4].item, str("Рим"_cp));
    }
    {
        // One exchange of the first two, then draws of equal positions.
        ScriptedRandom random({0, 1, 1});
        const MatchingSetup m = setUpMatching(quest, random);
        EXPECT_THAT(m.offered,
                    ElementsAre(str("Франция"_cp), str("Россия"_cp), str("Германия"_cp)));
        // The key follows the swapped offered list: «Россия» is now at index 1, so rows 0 and 3
        // point to 1.
        EXPECT_THAT(m.key, ElementsAre(1, 0, 2, 1, -1));
    }
    quest.Count = 1;
    quest.Answer[0] = "a&#&" + std::string(1500, 'z');
    ScriptedRandom random({0});
    // A match of 1500 characters is cut to kMaxMatchLength.
    EXPECT_EQ(setUpMatching(quest, random).offered[0].size(), kMaxMatchLength);
}

// Count 7 is cut to 5, and row 4 is still a radio button. An empty line gives a single empty text
// line and Count 0.
TEST(QuestionView, DamagedLinesStillShow) {
    ScriptedRandom random({0});
    int scale = 1;
    const QuestionView many =
        makeQuestionView("4.Q|||0|7|a|0|b|0|c|0|d|0|e|1|f|0|g|0|", scale, random);
    EXPECT_EQ(many.quest.Count, 5);
    EXPECT_EQ(many.rows[4].control, RowControl::Radio);
    const QuestionView bare = makeQuestionView("", scale, random);
    EXPECT_THAT(bare.lines, ElementsAre(""));
    EXPECT_EQ(bare.quest.Count, 0);
}

TEST(QuestionView, MatchingListPlacement) {
    struct Case {
        int itemLeft, widestItem, widestMatch, scrollBar, windowWidth;
        ListPlace place;
    } cases[] = {
        {40, 100, 80, 17, 743, {150, 149}},
        // 40 + 400 + 10 = 450, width 500 + 34 + 35 = 569: right edge 1019
        // against 698, overflow 321: 160 narrower, 161 further left.
        {40, 400, 500, 17, 743, {289, 409}},
    };
    // In the first case the list starts at 40 + 100 + 10 = 150 and is 80 + 34 + 35 = 149 wide, so
    // its right edge at 299 is inside 698 and nothing moves.
    for (const auto& c : cases) {
        const ListPlace p =
            placeMatchingList(c.itemLeft, c.widestItem, c.widestMatch, c.scrollBar, c.windowWidth);
        EXPECT_EQ(p.left, c.place.left);
        EXPECT_EQ(p.width, c.place.width);
        // The right edge never goes past the window width less 45 (743 - 741 + 696 = 698).
        EXPECT_LE(p.left + p.width, c.windowWidth - 741 + 696);
    }
}
