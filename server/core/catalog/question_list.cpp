/*
 * Keeps the catalog's question rows with their numbered labels and builds the text listing of a
 * test. insert, replace and swapRows give each touched label the number of its row plus one, using
 * listLabel for fresh labels and renumberLabel where only the number changes; remove leaves labels
 * as they were until renumber restores the sequence. buildQuestionListing numbers each question
 * itself, turns its text into lines through listingText, and adds styled answer lines when asked.
 * The remaining functions give the fixed texts of the listing window and its dialogs.
 */
#include "catalog/question_list.h"

#include <algorithm>
#include <cstdio>

#include "cp1251.h"
#include "markup.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kBreakMark = "&#&";
constexpr std::string_view kListingBreak = "\n    ";
// Where the variables section of a question text starts in the listing.
constexpr std::string_view kVariablesMarker = "   %%";

// The question text as the listing shows it, before numbering.
std::string listingText(std::string_view questionText, bool withAnswers) {
    // Each break mark becomes a newline plus four blanks, so later lines of a question are
    // indented under its number.
    std::string text = replaceAll(questionText, kBreakMark, kListingBreak);
    std::size_t marker = text.find(kVariablesMarker);
    if (marker == std::string::npos) return text;
    // Without answers everything from the marker on is cut and the rest trimmed.
    if (!withAnswers) return trim(std::string_view(text).substr(0, marker));
    // Only the marker's own line goes; the definitions after it stay.
    std::size_t lineStart = text.rfind('\n', marker);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    std::size_t lineEnd = text.find('\n', marker);
    text.erase(lineStart,
               lineEnd == std::string::npos ? std::string::npos : lineEnd + 1 - lineStart);
    return text;
}

}  // namespace

std::vector<TQuest> QuestionList::questions() const {
    std::vector<TQuest> out;
    out.reserve(m_rows.size());
    for (const auto& r : m_rows) out.push_back(r.quest);
    return out;
}

void QuestionList::assign(std::vector<TQuest> questions) {
    m_rows.clear();
    m_rows.reserve(questions.size());
    int n = 0;
    for (auto& q : questions) {
        // The number is pre-incremented, so the first label gets 1.
        std::string label = listLabel(++n, q.Text);
        m_rows.push_back({std::move(label), std::move(q)});
    }
}

void QuestionList::trimTexts() {
    for (auto& r : m_rows) r.quest.Text = trim(r.quest.Text);
}

void QuestionList::renumber() {
    int n = 0;
    for (auto& r : m_rows) r.label = renumberLabel(r.label, ++n);
}

void QuestionList::insert(int row, TQuest quest) {
    // The row is clamped, so -1 inserts at the front and anything past the end appends.
    row = std::clamp(row, 0, size());
    std::string label = listLabel(row + 1, quest.Text);
    m_rows.insert(m_rows.begin() + row, {std::move(label), std::move(quest)});
    // Only rows after the insertion shift down and need a new number; rows before it keep theirs.
    for (int r = row + 1; r < size(); ++r) {
        auto& item = m_rows[static_cast<std::size_t>(r)];
        item.label = renumberLabel(item.label, r + 1);
    }
}

void QuestionList::replace(int row, TQuest quest) {
    auto& item = m_rows.at(static_cast<std::size_t>(row));
    item.label = listLabel(row + 1, quest.Text);
    item.quest = std::move(quest);
}

void QuestionList::remove(const std::vector<int>& rows) {
    std::vector<int> sorted(rows);
    // Erasing from the highest row down keeps lower indices valid, and unique after sorting drops
    // duplicates so no row is erased twice: {1,3,1} becomes {3,1}. Labels are not renumbered here.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int r : sorted)
        if (r >= 0 && r < size()) m_rows.erase(m_rows.begin() + r);
}

void QuestionList::swapRows(int a, int b) {
    auto& ra = m_rows.at(static_cast<std::size_t>(a));
    auto& rb = m_rows.at(static_cast<std::size_t>(b));
    // After the swap ra holds b's former row, which then takes the number a+1, and rb takes b+1.
    std::swap(ra, rb);
    ra.label = renumberLabel(ra.label, a + 1);
    rb.label = renumberLabel(rb.label, b + 1);
}

std::vector<ListingLine> buildQuestionListing(const std::vector<TQuest>& questions,
                                              bool withAnswers) {
    std::vector<ListingLine> out;
    const ListingStyle textStyle = withAnswers ? ListingStyle::Heading : ListingStyle::Plain;
    int n = 0;
    for (const TQuest& q : questions) {
        char number[16];
        // %2d pads to two characters, so question 3 starts " 3. "; three-digit numbers widen it.
        std::snprintf(number, sizeof number, "%2d. ", ++n);
        for (auto& piece : splitLines(number + listingText(q.Text, withAnswers)))
            out.push_back({textStyle, std::move(piece)});
        if (!withAnswers) continue;
        // Count is held to 0..kMaxAnswers before Answer and Right are indexed with it.
        const int count = std::clamp<int>(q.Count, 0, kMaxAnswers);
        for (int i = 0; i < count; ++i) {
            const std::string& answer = q.Answer[static_cast<std::size_t>(i)];
            std::string line;
            // A matching answer keeps both sides in one string split by the break mark; only its
            // first occurrence becomes " <-> ".
            if (q.Kind == kKindMatching) {
                line = "    " + answer;
                std::size_t mark = line.find(kBreakMark);
                if (mark != std::string::npos) line.replace(mark, kBreakMark.size(), " <-> ");
            } else {
                // Other kinds show plus or minus by the Right flag at the same index.
                line = (q.Right[static_cast<std::size_t>(i)] ? "    + " : "    - ") + answer;
            }
            out.push_back({ListingStyle::Answer, std::move(line)});
        }
    }
    return out;
}

std::string_view listingCaption() {
    return "Вопросы и ответы"_cp;
}
std::string_view listingPrintTitle() {
    return "Печать вопросов и ответов теста"_cp;
}
std::string_view listingSaveTitle() {
    return "Сохранение вопросов и ответов теста"_cp;
}
std::string_view listingDefaultExt() {
    return "*.html";
}
std::string_view listingSaveFilter() {
    return "Веб-страницы (*.html)|*.html|Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"_cp;
}

}  // namespace quizora::srv
