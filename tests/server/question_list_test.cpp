/*
 * Checks QuestionList, which keeps one row per TQuest with a numbered plain-text label, and
 * buildQuestionListing, which turns questions into styled lines for printing or saving. Helpers
 * build TQuest values and read the labels back. The tests follow a series of edits through the
 * list. They also compare the expected listing lines, covering the '&#&' line breaks, the '%%'
 * variables marker and matching-pair answers.
 */
#include <gtest/gtest.h>

#include "catalog/question_list.h"
#include "cp1251.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

// Copies the text into a std::string unchanged, so both kinds of literal used below have the same
// type where a std::string is expected.
std::string cp(std::string_view text) {
    return std::string(text);
}

// Sets Count to the number of answers and stores each answer's text and right flag at the same
// index.
TQuest quest(std::string_view text, std::uint8_t kind,
             std::vector<std::pair<std::string, bool>> answers = {}) {
    TQuest q;
    q.Text = text;
    q.Kind = kind;
    q.Count = static_cast<std::int32_t>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        q.Answer[i] = answers[i].first;
        q.Right[i] = answers[i].second;
    }
    return q;
}

std::vector<std::string> labels(const QuestionList& list) {
    std::vector<std::string> out;
    for (const auto& r : list.rows()) out.push_back(r.label);
    return out;
}

TEST(QuestionList, LabelsAreNumberedPlainTexts) {
    QuestionList list;
    list.assign({quest("[b]One[/]&#&line", 0), quest("  Two  ", 0), quest("Three", 0)});
    // Labels drop the [b]...[/] tags and turn '&#&' into a space, but keep leading and trailing
    // spaces. trimTexts trims only the stored text, since the label checked next still shows '
    // Two  '.
    EXPECT_EQ(labels(list), (std::vector<std::string>{"1. One line", "2.   Two  ", "3. Three"}));
    list.trimTexts();
    EXPECT_EQ(list.at(1).quest.Text, "Two");

    // Swapping and inserting renumber the labels from the rows' new places, so the row inserted at
    // index 1 becomes '2.' and the rows after it shift up by one.
    list.swapRows(0, 1);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"1.   Two  ", "2. One line", "3. Three"}));
    list.insert(1, quest("New", 0));
    EXPECT_EQ(labels(list),
              (std::vector<std::string>{"1.   Two  ", "2. New", "3. One line", "4. Three"}));
    // The indices refer to places before removal: removing 0 and 2 from Two, New, One line, Three
    // leaves New and Three.
    list.remove({0, 2});
    list.renumber();
    EXPECT_EQ(labels(list), (std::vector<std::string>{"1. New", "2. Three"}));
    // Replacing keeps the row's number but takes the new text and kind.
    list.replace(1, quest("Changed", 2));
    EXPECT_EQ(list.at(1).label, "2. Changed");
    EXPECT_EQ(list.at(1).quest.Kind, 2);
}

TEST(QuestionListing, WithoutAnswersNumbersTheTexts) {
    // Ten questions make the numbers two wide, so the first is padded to ' 1.' to line up with
    // '10.'. The extra '&#&' line in the first question gives 11 lines in all, and it continues
    // under four spaces.
    std::vector<TQuest> qs(10, quest("Q", 0, {{"a", true}}));
    qs[0] = quest("First&#&second line", 0, {{"a", true}, {"b", false}});
    auto lines = buildQuestionListing(qs, false);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], (ListingLine{ListingStyle::Plain, " 1. First"}));
    EXPECT_EQ(lines[1], (ListingLine{ListingStyle::Plain, "    second line"}));
    EXPECT_EQ(lines[10], (ListingLine{ListingStyle::Plain, "10. Q"}));
}

TEST(QuestionListing, WithAnswersShowsRightWrongAndPairs) {
    // With answers, each question text is a Heading and each answer an Answer line. Kind 1 answers
    // carry '+' for right and '-' for wrong. Kind 5 answers carry no sign and split at the first
    // '&#&' into ' <-> ', leaving any later '&#&' as it is; the empty left side of the second pair
    // shows this.
    auto lines = buildQuestionListing(
        {quest("Choose", 1, {{"yes", true}, {"no", false}}),
         quest(cp("Сопоставьте"_cp), 5, {{cp("Сила&#&ньютон"_cp), true}, {"&#&x&#&y", true}})},
        true);
    EXPECT_EQ(lines, (std::vector<ListingLine>{
                         {ListingStyle::Heading, " 1. Choose"},
                         {ListingStyle::Answer, "    + yes"},
                         {ListingStyle::Answer, "    - no"},
                         {ListingStyle::Heading, cp(" 2. Сопоставьте"_cp)},
                         {ListingStyle::Answer, cp("    Сила <-> ньютон"_cp)},
                         {ListingStyle::Answer, "     <-> x&#&y"},
                     }));
}

TEST(QuestionListing, VariablesSectionOnlyWithAnswers) {
    // Lines after the '%%' marker hold the variable values. Without answers they are dropped, with
    // answers they follow the text as Headings, and the marker line itself is not shown in either
    // case.
    const TQuest q = quest("Find $a + $b.&#&%%&#&$a=2, 3&#&$b=5, 6", 2, {{"$s", true}});
    EXPECT_EQ(buildQuestionListing({q}, false),
              (std::vector<ListingLine>{{ListingStyle::Plain, " 1. Find $a + $b."}}));
    EXPECT_EQ(buildQuestionListing({q}, true),
              (std::vector<ListingLine>{{ListingStyle::Heading, " 1. Find $a + $b."},
                                        {ListingStyle::Heading, "    $a=2, 3"},
                                        {ListingStyle::Heading, "    $b=5, 6"},
                                        {ListingStyle::Answer, "    + $s"}}));
    // The marker on the last line: nothing follows it.
    EXPECT_EQ(buildQuestionListing({quest("Text&#&%%", 0)}, true),
              (std::vector<ListingLine>{{ListingStyle::Heading, " 1. Text"}}));
}

TEST(QuestionListing, PresentationTexts) {
    // The caption, dialog titles, default extension and save filter are fixed texts, compared byte
    // for byte.
    EXPECT_EQ(listingCaption(), "Вопросы и ответы"_cp);
    EXPECT_EQ(listingPrintTitle(), "Печать вопросов и ответов теста"_cp);
    EXPECT_EQ(listingSaveTitle(), "Сохранение вопросов и ответов теста"_cp);
    EXPECT_EQ(listingDefaultExt(), "*.html");
    EXPECT_EQ(listingSaveFilter(),
              "Веб-страницы (*.html)|*.html|Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"_cp);
}

}  // namespace
