#pragma once
// One question as the test screen shows it: the text lines with the run
// number dropped and the font directive applied, the answers of the
// choosing kinds in shuffled order, the matching lists with their key, and
// what each of the five answer rows holds.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quest.h"
#include "random_source.h"

namespace quizora::cln {

inline constexpr int kMinFontScale = 1;
inline constexpr int kMaxFontScale = 30;
// The longest match a drop-down list offers.
inline constexpr std::size_t kMaxMatchLength = 999;

// A question line of the queue. A line naming more than five answers keeps
// its first five, so a damaged package still shows a question.
TQuest readQuestionLine(std::string_view line);

// The question text cut into display lines: everything up to its first "."
// (the run number) dropped, cut at "&#&". A line starting "<fN>" (the ">"
// within its first five bytes) loses that prefix and sets fontScale to N,
// brought into 1..30; a non-number leaves the scale alone.
std::vector<std::string> questionTextLines(std::string_view text, int& fontScale);

// The answer box caption of a kind; kinds beyond the six get the typed one.
std::string answerCaption(int kind);

// Kinds 0 and 1: N exchanges of two random answers with their flags.
void shuffleAnswers(TQuest& quest, RandomSource& random);

struct MatchingRow {
    std::string item;   // before the first "&#&", trimmed
    std::string match;  // after it, trimmed, at most kMaxMatchLength bytes
    // The text held "&#&". A row without it is an item with nothing to
    // match: shown, but with no list, and it does not count.
    bool hasMatch = false;
    // Item and match both there; a row with an empty item only offers its
    // match as a distractor.
    bool listVisible = false;
};

struct MatchingSetup {
    std::vector<MatchingRow> rows;     // rows 1..N
    std::vector<std::string> offered;  // what every list holds, in order
    // Per row: the offered position of its match; -1 for a row without one.
    std::vector<int> key;
};

// Lists the matches, shuffles them by 10 random exchanges, drops later
// duplicates (equal texts share one entry, right for both rows) and builds
// the key.
MatchingSetup setUpMatching(const TQuest& quest, RandomSource& random);

// Where a matching list goes: as wide as the widest match (scroll-bar
// allowance included) plus 35, 10 pixels right of the widest item; one that
// would pass the answer box's right edge gives up half the overflow in width
// and moves left by the other half.
struct ListPlace {
    int left = 0;
    int width = 0;
};
ListPlace placeMatchingList(int itemLeft, int widestItem, int widestMatch, int scrollBarWidth,
                            int windowWidth);

enum class RowControl { Hidden, Radio, Check, List, TextOnly };

struct AnswerRow {
    RowControl control = RowControl::Hidden;
    // Markup text of the row's label: "    " + the answer for kinds 0 and 1,
    // the item for kind 5.
    std::string text;
};

struct QuestionView {
    // The record as shown: answers of kinds 0 and 1 in their shuffled
    // places, so row i is Answer[i - 1].
    TQuest quest;
    std::vector<std::string> lines;
    std::string caption;
    bool valueEdit = false;  // kinds 2 to 4
    std::array<AnswerRow, kMaxAnswers> rows{};
    MatchingSetup matching;  // kind 5 only

    // The text is the single line "_": the picture fills the middle.
    bool pictureOnly() const { return lines.size() == 1 && lines[0] == "_"; }
    // The question text as rich text; baseSize is the display's font size.
    std::string textRtf(int baseSize, int fontScale) const;
    // A row's label as rich text; answers keep scale 1.
    std::string rowRtf(int row, int baseSize) const;
};

// Reads the line and prepares everything the screen shows for it; fontScale
// carries the scale from question to question.
QuestionView makeQuestionView(std::string_view line, int& fontScale, RandomSource& random);

}  // namespace quizora::cln
