/*
 * Checks TQuest's bar-separated line form: text, picture, sound, kind, count, then an answer and a
 * right flag for each answer, with every field ended by a bar. Reading is lenient about numbers
 * but refuses more than five answers, either by throwing QuestLineError or by fromLine returning
 * false with a message.
 */
#include <gtest/gtest.h>

#include "cp1251.h"
#include "quest.h"

using namespace quizora;

TEST(QuestLine, EmptyLineGivesEmptyRecordAndWritesBack) {
    TQuest q("");
    EXPECT_EQ(q, TQuest());
    EXPECT_EQ(q.toLine(), "|||0|0|");
}

TEST(QuestLine, WritesTheDocumentedExample) {
    TQuest q;
    q.Text = std::string("Сколько будет 2+2?"_cp);
    q.Kind = 0;
    q.Count = 2;
    q.Answer[0] = "3";
    q.Answer[1] = "4";
    q.Right[1] = 1;
    // Right[0] stays 0, so the first answer is written with flag 0, and reading the line back
    // gives an equal record.
    EXPECT_EQ(q.toLine(), "Сколько будет 2+2?|||0|2|3|0|4|1|"_cp);
    EXPECT_EQ(TQuest(q.toLine()), q);
}

TEST(QuestLine, BarsInTextsAreEscapedButNotInFileNames) {
    TQuest q;
    q.Text = "a|b";
    q.Picture = "p.bmp";
    q.Kind = 3;
    q.Count = 1;
    q.Answer[0] = "x|y";
    q.Right[0] = 1;
    // Bars inside the text and the answers become %#% so the field split survives, while the
    // picture name is written as it is.
    EXPECT_EQ(q.toLine(), "a%#%b|p.bmp||3|1|x%#%y|1|");
    EXPECT_EQ(TQuest(q.toLine()), q);
}

TEST(QuestLine, ReadsFieldsLeniently) {
    struct Case {
        const char* line;
        int kind, count;
        int right0;
        const char* answer0;
    } cases[] = {
        {"x|||1|2|a|1|b|0|", 1, 2, 1, "a"},
        {"x|||  0 |  1 | a |yes|", 0, 1, 0, "a"},  // trimmed; «yes» reads as 0
        {"x|||abc|zz|", 0, 0, 0, ""},
        {"x|||300|1|a|257|", 300 & 0xFF, 1, 1, "a"},  // low 8 bits
        {"x|||2|1|  tail", 2, 1, 0, "  tail"},        // last field untrimmed, flag missing
        {"x|||2|-3|a|1|", 2, -3, 0, ""},
        {"x|||2|99999999999|a|1|", 2, 0, 0, ""},  // out of range is not a number
    };
    // Kind and flags keep their low 8 bits, so 300 gives 44 and 257 gives 1. A negative count
    // reads no answers, and a count beyond int range reads as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TQuest q(c.line);
        EXPECT_EQ(q.Text, "x");
        EXPECT_EQ(q.Kind, c.kind);
        EXPECT_EQ(q.Count, c.count);
        EXPECT_EQ(q.Right[0], c.right0);
        EXPECT_EQ(q.Answer[0], c.answer0);
    }
}

TEST(QuestLine, MoreThanFiveAnswersIsRefused) {
    std::string seven = "x|||4|7|";
    for (int i = 0; i < 7; ++i) seven += "a|1|";
    EXPECT_THROW(TQuest{seven}, QuestLineError);
    std::string error;
    EXPECT_FALSE(TQuest::fromLine(seven, &error));
    EXPECT_FALSE(error.empty());
    // A count of 6 fails even when the line holds fewer pairs.
    EXPECT_FALSE(TQuest::fromLine("x|||4|6|a|1|"));
    EXPECT_TRUE(TQuest::fromLine("x|||4|5|a|1|b|1|c|1|d|1|e|1|"));
}

TEST(QuestLine, ManyFieldsAndRandomBytesNeverBreakReading) {
    // Fields past the declared count of two are ignored.
    std::string wide = "x|||1|2|";
    for (int i = 0; i < 300; ++i) wide += "f|";
    TQuest q(wide);
    EXPECT_EQ(q.Count, 2);
    EXPECT_EQ(q.Answer[1], "f");

    std::string bytes;
    // Bytes 1 to 255 include bars, digits and the escape characters, and the line must still
    // parse.
    for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
    auto r = TQuest::fromLine(bytes);
    ASSERT_TRUE(r);
}

TEST(QuestLine, CopyKeepsSlotsAboveCount) {
    TQuest q;
    q.Count = 1;
    q.Answer[4] = "hidden";
    q.Right[4] = 1;
    // Slots above Count are copied as well, not only the used ones.
    TQuest copy(q);
    EXPECT_EQ(copy.Answer[4], "hidden");
    EXPECT_EQ(copy.Right[4], 1);
}

TEST(QuestKinds, CaptionsInOrder) {
    EXPECT_EQ(kindCaption(0), "выбрать один ответ"_cp);
    EXPECT_EQ(kindCaption(5), "соответствие"_cp);
    // Captions exist for kinds 0 to 5; any other kind gives an empty caption.
    EXPECT_TRUE(kindCaption(6).empty());
}
