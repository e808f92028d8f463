/*
 * Checks substituteVariables. It reads the part of the text after %% as definitions separated by
 * &#&, each a name with a comma list of values. It draws one variant index and puts the value at
 * that index for every name found in the text, the answers, the picture and the sound. The section
 * is removed, and the result is true only if some name was replaced.
 */
#include <gtest/gtest.h>

#include "cp1251.h"
#include "quest.h"

using namespace quizora;

namespace {
TQuest numberQuestion(std::string_view text, std::string_view answer) {
    TQuest q;
    q.Text = std::string(text);
    q.Kind = kKindNumber;
    q.Count = 1;
    q.Answer[0] = std::string(answer);
    q.Right[0] = 1;
    return q;
}
}  // namespace

TEST(QuestVariables, AllVariablesMoveTogether) {
    for (int variant = 0; variant < 3; ++variant) {
        auto q = numberQuestion("Найдите $a + $b.%%$a=2, 3, 4&#&$b=5, 6, 7&#&$s=7, 9, 11"_cp, "$s");
        // One scripted index drives every variable: variant 1 gives 3 + 6 with answer 9, so the
        // answer stays right for the text.
        ScriptedRandom random({variant});
        EXPECT_TRUE(q.substituteVariables(random));
        const char* a[] = {"2", "3", "4"};
        const char* b[] = {"5", "6", "7"};
        const char* s[] = {"7", "9", "11"};
        EXPECT_EQ(q.Text, std::string("Найдите "_cp) + a[variant] + " + " + b[variant] + ".");
        EXPECT_EQ(q.Answer[0], s[variant]);
    }
}

TEST(QuestVariables, ShorterListsRepeatTheirLastValue) {
    auto q = numberQuestion("$a $b%%$a=1, 2, 3&#&$b=x, y", "");
    // Index 2 is past the end of the two values of $b, so its last value y is used.
    ScriptedRandom random({2});
    q.substituteVariables(random);
    EXPECT_EQ(q.Text, "3 y");
}

TEST(QuestVariables, ValueSplitting) {
    struct Case {
        const char* definitions;
        int variant;
        const char* value;
    } cases[] = {
        {"$v='New York', 'San Jose'", 0, "New York"},
        {"$v='New York', 'San Jose'", 1, "San Jose"},
        {"$v='a'", 0, "a"},
        {"$v=''", 0, "''"},
        {"$v=  1 ,, 2", 1, "2"},
        {"$vv=1&#&$v=2", 0, "2"},  // «$v» first meets «$vv» and searches on
        {"$v=&#&$v=7", 0, "7"},    // a definition without values acts as missing
        {"$v = 5", 0, "5"},        // the text after the name is trimmed
    };
    // Quotes around a value are dropped, but an empty quoted pair stays as typed. An empty item
    // between commas is skipped, so index 1 of 1 ,, 2 gives 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definitions);
        auto q = numberQuestion(std::string("[$v]%%") + c.definitions, "");
        ScriptedRandom random({c.variant});
        EXPECT_TRUE(q.substituteVariables(random));
        EXPECT_EQ(q.Text, std::string("[") + c.value + "]");
    }
}

TEST(QuestVariables, UnknownNamesStayAndLoneDollarIsLeftOut) {
    // The lone dollar after 5 is removed, while the undefined $y stays in both the text and the
    // answer.
    auto q = numberQuestion("5$ за $x и $y%%$x=1"_cp, "$y");
    ScriptedRandom random({0});
    EXPECT_TRUE(q.substituteVariables(random));
    EXPECT_EQ(q.Text, "5 за 1 и $y"_cp);
    EXPECT_EQ(q.Answer[0], "$y");
}

TEST(QuestVariables, PictureAndSoundTakeTheSameVariant) {
    auto q = numberQuestion("Q%%$p=a.bmp, b.bmp&#&$w=a.wav, b.wav", "1");
    q.Picture = "$p";
    q.Sound = "$w";
    ScriptedRandom random({1});
    q.substituteVariables(random);
    EXPECT_EQ(q.Picture, "b.bmp");
    EXPECT_EQ(q.Sound, "b.wav");
    EXPECT_EQ(q.Text, "Q");
}

TEST(QuestVariables, NoSectionOrNoValueMeansNo) {
    StdRandom random(1);
    auto plain = numberQuestion("Без переменных"_cp, "1");
    EXPECT_FALSE(plain.substituteVariables(random));
    EXPECT_EQ(plain.Text, "Без переменных"_cp);

    // A section whose names never appear still returns false but is stripped from the text.
    auto unused = numberQuestion("Text%%$a=1", "2");
    EXPECT_FALSE(unused.substituteVariables(random));
    EXPECT_EQ(unused.Text, "Text");  // the section goes even so
}

TEST(QuestVariables, ManyUsesOfOneNameStayLinear) {
    std::string text;
    // Twenty thousand uses of one name, each of which must be replaced.
    for (int i = 0; i < 20000; ++i) text += "$a ";
    auto q = numberQuestion(text + "%%$a=1, 2", "");
    ScriptedRandom random({1});
    EXPECT_TRUE(q.substituteVariables(random));
    EXPECT_EQ(q.Text.substr(0, 6), "2 2 2 ");
}
