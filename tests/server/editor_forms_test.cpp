#include <gtest/gtest.h>

#include "cp1251.h"
#include "editor/answer_rows.h"
#include "editor/edit_forms.h"
#include "editor/editor_texts.h"
#include "editor/markup_insert.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

std::string cp(std::string_view text) {
    return std::string(text);
}

}  // namespace

TEST(EditorForms, TypedAnswersBetweenStoredAndEditingForm) {
    struct Case {
        std::string stored;
        std::string editing;
    } cases[] = {
        {cp("Москва$%$Moscow$%$a|b"_cp), cp("Москва|Moscow|a\\|b"_cp)},
        {"one", "one"},
        {"a|b", "a\\|b"},          // a literal bar only
        {"$%$x$%$", "|x|"},        // empty alternatives stay
        {"x\\_y$%$z", "x\\_y|z"},  // the optional-space token is left alone
        {"|$%$|",
         "\\|"
         "|"
         "\\|"},  // bars on both sides of a separator
        {"$%$$%$", "||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(toEditingForm(c.stored), c.editing);
        EXPECT_EQ(toStoredForm(c.editing), c.stored);
    }
    // What a teacher types: each "|" not after "\" separates, "\|" is a bar.
    EXPECT_EQ(toStoredForm("a\\\\|b"), "a\\|b");
    EXPECT_EQ(toStoredForm("\\"), "\\");
}

TEST(EditorForms, MemoLinesFromAndToTheQuestionText) {
    struct Case {
        std::string text;
        std::string memo;
        std::string back;  // the text OK makes of that memo
    } cases[] = {
        {"a&#&b", "a\nb", "a&#&b"},
        {"  <tt>code&#&x  ", "[tt]code\nx", "[tt]code&#&x"},
        {"a <tt>b", "a <tt>b", "a <tt>b"},  // only a leading tag is renamed
        {"&#&&#&a&#& &#&", "\n\na\n \n", "a"},
        {"&#&  &#&", "\n  \n", ""},
        {"x &#& y", "x \n y", "x &#& y"},  // lines keep their own blanks
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(memoFromText(c.text), c.memo);
        EXPECT_EQ(textFromMemo(c.memo), c.back);
    }
    // However the control ends its lines.
    EXPECT_EQ(textFromMemo("a\r\nb\rc\n\r\n"), "a&#&b&#&c");
}

TEST(EditorForms, StoredAnswersHaveSingleSpaces) {
    EXPECT_EQ(normaliseAnswer("  a   b  c "), "a b c");
    EXPECT_EQ(normaliseAnswer("\t a \t"), "a");
    EXPECT_EQ(normaliseAnswer("   "), "");
}

TEST(MarkupInsert, EveryButtonWrapsTheSelectionAndKeepsItSelected) {
    struct Case {
        MarkupTag tag;
        const char* result;
    } cases[] = {
        {MarkupTag::Bold, "a [b]x2[/] b"},          {MarkupTag::Italic, "a [i]x2[/] b"},
        {MarkupTag::Underline, "a [u]x2[/] b"},     {MarkupTag::Subscript, "a [sub]x2[/] b"},
        {MarkupTag::Superscript, "a [sup]x2[/] b"}, {MarkupTag::Monospace, "a [tt]x2[/] b"},
        {MarkupTag::Formula, "a [eq]x2[/] b"},
    };
    for (const auto& c : cases) {
        TextField field{"a x2 b", 2, 2};
        TextChange change = wrapSelection(field, c.tag);
        applyChange(field, change);
        EXPECT_EQ(field.text, c.result);
        EXPECT_EQ(field.text.substr(static_cast<std::size_t>(field.selStart),
                                    static_cast<std::size_t>(field.selLength)),
                  "x2");
    }
}

TEST(MarkupInsert, SelectionsAsControlsReportThem) {
    struct Case {
        int start, length;
        const char* result;
        int selStart, selLength;
    } cases[] = {
        {0, 0, "[b][/]abc", 3, 0},   // caret only: between the tags
        {3, 0, "abc[b][/]", 6, 0},   // at the end
        {3, -2, "a[b]bc[/]", 4, 2},  // made backwards
        {1, 99, "a[b]bc[/]", 4, 2},  // past the end
        {-5, 6, "[b]a[/]bc", 3, 1},  // before the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        TextField field{"abc", c.start, c.length};
        TextChange change = wrapSelection(field, MarkupTag::Bold);
        applyChange(field, change);
        EXPECT_EQ(field, (TextField{c.result, c.selStart, c.selLength}));
    }
}

namespace {

// Rows as a compact picture: "A+" a ticked row with text A, "-" an empty
// unticked open row, "A/1+" a pair, "#" a shut row, "~" a hidden one.
std::string picture(const AnswerRows& rows) {
    std::string out;
    for (const AnswerRow& r : rows.rows()) {
        if (!out.empty()) out += ' ';
        if (!r.visible) {
            out += '~';
            continue;
        }
        if (!r.enabled) {
            out += '#';
            continue;
        }
        out += r.left;
        if (!r.right.empty()) out += "/" + r.right;
        out += r.ticked ? '+' : '-';
    }
    return out;
}

AnswerRows loaded(int kind, std::initializer_list<std::pair<const char*, int>> answers) {
    TQuest q;
    q.Kind = static_cast<std::uint8_t>(kind);
    for (const auto& [text, right] : answers) {
        q.Answer[static_cast<std::size_t>(q.Count)] = text;
        q.Right[static_cast<std::size_t>(q.Count)] = static_cast<std::uint8_t>(right);
        ++q.Count;
    }
    AnswerRows rows;
    rows.load(q);
    return rows;
}

}  // namespace

TEST(AnswerRows, LoadingShapesTheRowsForTheKind) {
    struct Case {
        AnswerRows rows;
        const char* expected;
    } cases[] = {
        {loaded(0, {}), "- # # # #"},
        {loaded(0, {{"a", 0}, {"b", 1}}), "a- b+ - # #"},
        {loaded(0, {{"a", 1}, {"b", 1}}), "a+ b- - # #"},  // one tick for kind 0
        {loaded(1, {{"a", 1}, {" ", 1}, {"c", 0}}), "a+ c- - # #"},
        {loaded(1, {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 1}}), "a- b- c- d- e+"},
        {loaded(2, {{"12", 0}}), "12+ ~ ~ ~ ~"},
        {loaded(2, {}), "+ ~ ~ ~ ~"},
        {loaded(3, {{"x$%$y", 1}, {"z", 1}}), "x|y+ ~ ~ ~ ~"},
        {loaded(4, {{"x$%$y", 0}, {"a|b", 0}}), "x|y+ a\\|b+ + # #"},
        {loaded(5, {{"A&#&1", 1}, {"&#&2", 1}}), "A/1+ /2+ + # #"},
        {loaded(5, {{" A &#& 1 &#& x", 1}}), "A/1 &#& x+ + # # #"},
        // A line break in an answer of another kind stays in the answer.
        {loaded(0, {{"a&#&b", 1}, {"c", 0}}), "a&#&b+ c- - # #"},
        {loaded(9, {{"a", 1}, {"b", 0}}), "a+ b- - # #"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(picture(c.rows), c.expected);
    }
}

TEST(AnswerRows, TicksFollowTheKind) {
    AnswerRows kind4 = loaded(4, {{"x", 0}, {"y", 0}});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(kind4.row(i).tickEnabled) << i;
    kind4.setTick(0, false);
    EXPECT_TRUE(kind4.row(0).ticked);

    AnswerRows kind0 = loaded(0, {{"a", 1}, {"b", 0}, {"c", 0}});
    kind0.setTick(2, true);
    EXPECT_EQ(picture(kind0), "a- b- c+ - #");
    kind0.setTick(2, false);
    EXPECT_EQ(picture(kind0), "a- b- c- - #");
    kind0.setTick(4, true);  // a shut row's box
    EXPECT_EQ(picture(kind0), "a- b- c- - #");

    AnswerRows kind1 = loaded(1, {{"a", 1}, {"b", 0}});
    kind1.setTick(1, true);
    EXPECT_EQ(picture(kind1), "a+ b+ - # #");

    AnswerRows kind2 = loaded(2, {{"5", 1}});
    kind2.setTick(0, false);
    EXPECT_TRUE(kind2.row(0).ticked);
}

TEST(AnswerRows, TypingKeepsTheRowsCompact) {
    AnswerRows rows = loaded(1, {});
    rows.setText(0, Side::Left, "a");
    EXPECT_EQ(picture(rows), "a- - # # #");
    rows.setText(1, Side::Left, "b");
    rows.setTick(1, true);
    rows.setText(2, Side::Left, "c");
    EXPECT_EQ(picture(rows), "a- b+ c- - #");
    // Row 2 emptied: row 3 moves up with its tick, row 3 opens for the next.
    rows.setText(1, Side::Left, "");
    EXPECT_EQ(picture(rows), "a- c- - # #");
    rows.setText(3, Side::Left, "shut");  // a shut row takes nothing
    EXPECT_EQ(picture(rows), "a- c- - # #");
    rows.setText(0, Side::Left, "  ");
    EXPECT_EQ(picture(rows), "c- - # # #");

    // A pair is empty only with both sides blank.
    AnswerRows pairs = loaded(5, {{"A&#&1", 1}, {"B&#&2", 1}, {"C&#&3", 1}});
    pairs.setText(1, Side::Left, "");
    EXPECT_EQ(picture(pairs), "A/1+ /2+ C/3+ + #");
    pairs.setText(1, Side::Right, "");
    EXPECT_EQ(picture(pairs), "A/1+ C/3+ + # #");
}

TEST(AnswerRows, ChoosingAKind) {
    AnswerRows rows = loaded(1, {{"a", 1}, {"b", 1}, {"c", 0}});
    rows.shape(0);
    EXPECT_EQ(picture(rows), "a+ b- c- - #");
    rows.shape(4);
    EXPECT_EQ(picture(rows), "a+ b+ c+ + #");
    rows.shape(3);  // one row left; the others are emptied
    EXPECT_EQ(picture(rows), "a+ ~ ~ ~ ~");
    rows.setText(0, Side::Left, "");
    EXPECT_EQ(picture(rows), "+ ~ ~ ~ ~");
    rows.shape(1);
    EXPECT_EQ(picture(rows), "+ # # # #");

    // Leaving the matching kind keeps the right items (back again, they
    // are there), yet for the new kind they are no answers.
    AnswerRows pairs = loaded(5, {{"A&#&1", 1}, {"&#&2", 1}});
    pairs.shape(1);
    EXPECT_EQ(picture(pairs), "A/1+ /2+ + # #");
    EXPECT_TRUE(pairs.filled(0));
    EXPECT_FALSE(pairs.filled(1));
    pairs.shape(5);
    EXPECT_TRUE(pairs.filled(1));
}

TEST(AnswerRows, LayoutFollowsTheWindowWidth) {
    EXPECT_EQ(answerLayout(5, 785), (AnswerLayout{200, 315, 200, true}));
    EXPECT_EQ(answerLayout(5, 985), (AnswerLayout{300, 415, 300, true}));
    EXPECT_EQ(answerLayout(0, 985), (AnswerLayout{620, 0, 0, false}));
}

TEST(EditorTexts, KindItemsAndFormattingButtons) {
    for (int kind = kKindOne; kind <= kKindMatching; ++kind)
        EXPECT_EQ(kindItem(kind),
                  std::string(kindCaption(kind)) + " (Ctrl+" + std::to_string(kind + 1) + ")");
    EXPECT_TRUE(kindItem(6).empty());

    std::vector<std::pair<EditorButton, MarkupTag>> tagged;
    for (int b = 0; b <= static_cast<int>(EditorButton::Cancel); ++b) {
        auto button = static_cast<EditorButton>(b);
        EXPECT_FALSE(buttonText(button).empty()) << b;
        if (auto tag = buttonTag(button)) tagged.emplace_back(button, *tag);
    }
    EXPECT_EQ(tagged.size(), 7u);
    EXPECT_EQ(buttonTag(EditorButton::SubScript), MarkupTag::Subscript);
    EXPECT_EQ(buttonTag(EditorButton::Eqn), MarkupTag::Formula);
    EXPECT_EQ(buttonText(EditorButton::SubScript), cp("Нижний индекс (Ctrl+K)"_cp));
}
