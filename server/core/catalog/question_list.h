#pragma once
// The catalog's question list: the questions of the open test in file
// order, each with the text the list shows ("n. " + plain text), and the
// listing of a test's questions as text, with or without the answers.

#include <string>
#include <string_view>
#include <vector>

#include "quest.h"

namespace quizora::srv {

struct QuestionRow {
    std::string label;  // "n. " + the question text as plain text
    TQuest quest;
};

class QuestionList {
public:
    const std::vector<QuestionRow>& rows() const { return m_rows; }
    int size() const { return static_cast<int>(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const QuestionRow& at(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    std::vector<TQuest> questions() const;

    // Labels numbered from 1.
    void assign(std::vector<TQuest> questions);
    void clear() { m_rows.clear(); }
    // Trims every question's text in place (the labels stay).
    void trimTexts();
    // Puts the numbers 1, 2, ... back in front of the labels.
    void renumber();

    // Inserts at row (0..size) with its label and renumbers the rows after it.
    void insert(int row, TQuest quest);
    // Replaces the question and makes its label afresh, same number.
    void replace(int row, TQuest quest);
    // Removes the rows (any order; out-of-range rows are ignored).
    void remove(const std::vector<int>& rows);
    // Exchanges two rows and renumbers both.
    void swapRows(int a, int b);

private:
    std::vector<QuestionRow> m_rows;
};

// The listing of a test as text. The window shows Heading lines navy and
// bold (with answers), Plain lines black (without), Answer lines black.
enum class ListingStyle { Heading, Plain, Answer };

struct ListingLine {
    ListingStyle style = ListingStyle::Plain;
    std::string text;

    bool operator==(const ListingLine&) const = default;
};

// " 1. text" for each question (line break marks start new lines indented
// by four blanks; without answers the variables section is left out) and,
// with answers, one line per answer: "    + " right, "    - " wrong, and
// "    left <-> right" for matching pairs.
std::vector<ListingLine> buildQuestionListing(const std::vector<TQuest>& questions,
                                              bool withAnswers);

// How the listing window presents it.
struct QuestionListing {
    std::string title;  // the test's title
    std::vector<ListingLine> lines;
};

std::string_view listingCaption();     // "Вопросы и ответы"
std::string_view listingPrintTitle();  // "Печать вопросов и ответов теста"
std::string_view listingSaveTitle();  // "Сохранение вопросов и ответов теста"
std::string_view listingDefaultExt();  // "*.html"
std::string_view listingSaveFilter();  // web pages, text files, all files

}  // namespace quizora::srv
