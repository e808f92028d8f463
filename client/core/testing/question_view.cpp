/*
 * Turns one question line of the queue into what the test screen shows. A line is read with
 * TQuest::fromLine; when that fails, it is read again with the count field set to kMaxAnswers, and
 * then only its text is kept. The text is cut into lines that may carry a font scale, and the
 * answers are prepared by kind: choosing kinds are shuffled with their right flags, and matching
 * kinds get one shuffled, duplicate-free list of matches with a key into it. makeQuestionView
 * calls these steps in that order and fills the five answer rows.
 */
#include "testing/question_view.h"

#include <algorithm>
#include <utility>

#include "cp1251.h"
#include "markup.h"
#include "text_util.h"

namespace quizora::cln {

namespace {

constexpr std::string_view kBreak = "&#&";
constexpr int kMatchingExchanges = 10;
constexpr int kListExtra = 35;
constexpr int kListGap = 10;
// Skipping four '|' separators lands on the start of the count field.
constexpr int kCountField = 4;  // text, picture, sound, kind, count

std::string_view trimRightView(std::string_view s) {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

int rowCount(const TQuest& quest) {
    // Negative or oversized counts never index past the answer arrays.
    return std::clamp<std::int32_t>(quest.Count, 0, kMaxAnswers);
}

void applyFontDirective(std::string& line, int& fontScale) {
    if (!startsWith(line, "<f")) return;
    const std::size_t close = line.find('>');
    // The '>' must sit at byte 2, 3 or 4, so at most two digits are read: "<f12>Text" sets the
    // scale to 12 and leaves "Text".
    if (close == std::string::npos || close >= 5) return;
    if (auto n = parseInt(std::string_view(line).substr(2, close - 2)))
        fontScale = std::clamp<std::int32_t>(*n, kMinFontScale, kMaxFontScale);
    // The prefix is removed whether or not its digits parse.
    line.erase(0, close + 1);
}

}  // namespace

TQuest readQuestionLine(std::string_view line) {
    if (auto quest = TQuest::fromLine(line)) return std::move(*quest);
    // Only a count above five is refused: read the line again with five.
    std::size_t start = 0;
    for (int field = 0; field < kCountField && start != std::string_view::npos; ++field) {
        start = line.find('|', start);
        if (start != std::string_view::npos) ++start;
    }
    // Example: "T|p|s|1|7|a" becomes "T|p|s|1|" plus kMaxAnswers plus "|a"; a line with fewer than
    // four '|' skips this.
    if (start != std::string_view::npos) {
        const std::size_t end = line.find('|', start);
        std::string fixed(line.substr(0, start));
        fixed += std::to_string(kMaxAnswers);
        if (end != std::string_view::npos) fixed += line.substr(end);
        if (auto quest = TQuest::fromLine(fixed)) return std::move(*quest);
    }
    // Last resort: only the trimmed first field is kept, and every other field keeps its default.
    TQuest quest;
    quest.Text = std::string(trimView(line.substr(0, line.find('|'))));
    return quest;
}

std::vector<std::string> questionTextLines(std::string_view text, int& fontScale) {
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t cut = text.find(kBreak);
        if (cut == std::string_view::npos) {
            lines.emplace_back(text);
            break;
        }
        lines.emplace_back(text.substr(0, cut));
        // This trims only the tail of the rest of the text, so trailing blanks of the last line go
        // once a break exists: "1.A&#&B  " gives "A" and "B".
        text = trimRightView(text.substr(cut + kBreak.size()));
    }
    // Lines are applied in order, so a later directive overrides an earlier one, and the scale
    // carries over to the next question through the reference.
    for (auto& line : lines) applyFontDirective(line, fontScale);
    return lines;
}

std::string answerCaption(int kind) {
    switch (kind) {
        case kKindOne:
            return std::string(" Выберите верный ответ "_cp);
        case kKindAll:
            return std::string(" Отметьте все верные ответы "_cp);
        case kKindMatching:
            return std::string(" Выберите из списка соответствующие пары "_cp);
        default:
            return std::string(" Введите правильный ответ "_cp);
    }
}

void shuffleAnswers(TQuest& quest, RandomSource& random) {
    const int n = rowCount(quest);
    for (int k = 0; k < n; ++k) {
        const int a = random.below(n);
        const int b = random.below(n);
        if (a == b) continue;
        // Answer and Right move together, so each right flag stays with its answer.
        std::swap(quest.Answer[a], quest.Answer[b]);
        std::swap(quest.Right[a], quest.Right[b]);
    }
}

MatchingSetup setUpMatching(const TQuest& quest, RandomSource& random) {
    MatchingSetup setup;
    const int n = rowCount(quest);
    for (int i = 0; i < n; ++i) {
        const std::string_view text = quest.Answer[i];
        MatchingRow row;
        const std::size_t mark = text.find(kBreak);
        if (mark == std::string_view::npos) {
            row.item = trim(text);
        } else {
            row.item = trim(text.substr(0, mark));
            row.match = trim(text.substr(mark + kBreak.size()));
            if (row.match.size() > kMaxMatchLength) row.match.resize(kMaxMatchLength);
            row.hasMatch = true;
            row.listVisible = !row.item.empty();
            // A row with an empty item still puts its match in the list as a distractor.
            setup.offered.push_back(row.match);
        }
        setup.rows.push_back(std::move(row));
    }
    auto& offered = setup.offered;
    const int size = static_cast<int>(offered.size());
    for (int k = 0; k < kMatchingExchanges; ++k) {
        const int a = random.below(size);
        const int b = random.below(size);
        if (a != b) std::swap(offered[a], offered[b]);
    }
    // Walking backwards, each erase shifts only positions already visited, and the first copy is
    // kept.
    for (std::size_t i = offered.size(); i-- > 1;) {
        const auto earlier = offered.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::find(offered.begin(), earlier, offered[i]) != earlier) offered.erase(earlier);
    }
    for (const auto& row : setup.rows) {
        int position = -1;
        if (row.hasMatch) {
            // Every row with a match pushed its text, and one copy survives the dedup, so find
            // always succeeds.
            const auto at = std::find(offered.begin(), offered.end(), row.match);
            position = static_cast<int>(at - offered.begin());
        }
        setup.key.push_back(position);
    }
    return setup;
}

ListPlace placeMatchingList(int itemLeft, int widestItem, int widestMatch, int scrollBarWidth,
                            int windowWidth) {
    ListPlace place;
    place.left = itemLeft + widestItem + kListGap;
    place.width = widestMatch + 2 * scrollBarWidth + kListExtra;
    // Example: itemLeft 20, widestItem 200, widestMatch 400, scrollbar 17, window 741 gives left
    // 230, width 469 and boxRight 696; the overflow of 3 cuts the width by 1 and moves the list
    // left by 2, so its right edge is 696.
    const int boxRight = windowWidth - 741 + 696;
    const int overflow = place.left + place.width - boxRight;
    if (overflow > 0) {
        place.width -= overflow / 2;
        place.left -= overflow - overflow / 2;
    }
    return place;
}

std::string QuestionView::textRtf(int baseSize, int fontScale) const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return renderRtf(text, baseSize, fontScale);
}

std::string QuestionView::rowRtf(int row, int baseSize) const {
    // Rows are 1-based; any other number gives empty rich text rather than indexing out of range.
    if (row < 1 || row > kMaxAnswers) return renderRtf({}, baseSize, kMinFontScale);
    return renderRtf(rows[row - 1].text, baseSize, kMinFontScale);
}

QuestionView makeQuestionView(std::string_view line, int& fontScale, RandomSource& random) {
    QuestionView view;
    view.quest = readQuestionLine(line);
    view.lines = questionTextLines(view.quest.Text, fontScale);
    view.caption = answerCaption(view.quest.Kind);
    const int n = rowCount(view.quest);
    switch (view.quest.Kind) {
        case kKindOne:
        case kKindAll:
            // The shuffle runs before the rows are built, so row i shows the shuffled Answer[i -
            // 1].
            shuffleAnswers(view.quest, random);
            for (int i = 0; i < n; ++i) {
                view.rows[i].control =
                    view.quest.Kind == kKindOne ? RowControl::Radio : RowControl::Check;
                // Escaped "\|" in an answer is shown as a plain '|'.
                view.rows[i].text = "    " + replaceAll(view.quest.Answer[i], "\\|", "|");
            }
            break;
        case kKindMatching:
            view.matching = setUpMatching(view.quest, random);
            for (int i = 0; i < n; ++i) {
                const MatchingRow& row = view.matching.rows[i];
                // Rows without a list are still labelled; rows past the count stay Hidden.
                view.rows[i].control = row.listVisible ? RowControl::List : RowControl::TextOnly;
                view.rows[i].text = row.item;
            }
            break;
        default:
            // Typed kinds leave every row Hidden and use the value edit instead.
            view.valueEdit = true;
            break;
    }
    return view;
}

}  // namespace quizora::cln
