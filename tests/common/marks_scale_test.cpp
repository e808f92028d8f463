/*
 * Tests MarksScale, which turns a percentage score into a mark through per-mark thresholds, and
 * the station-side parsing of the scale's one-line form. A scale is either standard, with
 * thresholds derived from the top mark and the top percentage, or special, with thresholds listed
 * from the top mark down. load reads either kind from an ini [Marks] section, clamping
 * out-of-range values; a broken list falls back to the standard scale with one error message.
 * marksLine serialises the scale for stations, and parseMarksLine and marksTableFromLine rebuild
 * from it a table that must give the same marks.
 */
#include "marks_scale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp1251.h"
#include "ini_file.h"
#include "messages.h"
#include "temp_dir.h"

using namespace quizora;

namespace {

// Windows-1251 text as a std::string.
std::string str(std::string_view cp) {
    return std::string(cp);
}

const std::string kBadScale(str("Неверная шкала отметок в файле QUIZSRV.INI"_cp));

// Loads from ini bytes held in memory, so no file is needed; messages collects whatever load
// reports.
MarksScale loaded(const std::string& ini, RecordingMessages& messages) {
    MarksScale scale;
    scale.load(IniFile::fromBytes(ini), messages);
    return scale;
}

// fromTop[i] becomes the threshold of mark hiMark - i, and marks left out keep threshold 0; the
// top percentage is fixed at 95.
MarksScale special(int hiMark, std::vector<int> fromTop) {
    MarksThresholds t{};
    for (std::size_t i = 0; i < fromTop.size(); ++i) t[hiMark - i] = fromTop[i];
    MarksScale scale;
    scale.setSpecial(hiMark, 95, t);
    return scale;
}

std::vector<int> thresholdsFromTop(const MarksScale& scale) {
    std::vector<int> out;
    // Reads thresholds from the top mark down to mark 0, the order in which the cases list them.
    for (int k = scale.hiMark(); k >= 0; --k) out.push_back(scale.thresholds()[k]);
    return out;
}

TEST(MarksScaleTest, StandardThresholds) {
    struct Case {
        int hiMark, hiPercent;
        std::vector<int> fromTop;
    } cases[] = {
        {5, 90, {90, 72, 54, 36, 18, 0}},
        {3, 100, {100, 66, 33, 0}},
        {1, 1, {1, 0}},
        {100, 50, {50, 49, 49, 48}},  // only the top four marks checked
    };
    // The expected values are mark × hiPercent / hiMark, truncated: for 3/100, mark 2 gives 200 /
    // 3 = 66, and for 100/50, mark 99 gives 4950 / 100 = 49.
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < c.fromTop.size(); ++i)
            EXPECT_EQ(MarksScale::standardThreshold(c.hiMark - static_cast<int>(i), c.hiMark,
                                                    c.hiPercent),
                      c.fromTop[i])
                << c.hiMark << "/" << c.hiPercent << " mark " << c.hiMark - static_cast<int>(i);
    }
}

TEST(MarksScaleTest, MarkOfScore) {
    MarksScale standard;
    standard.setStandard(5, 90);
    MarksScale specialScale = special(5, {85, 70, 50});
    struct Case {
        const MarksScale& scale;
        int score, mark;
    } cases[] = {
        {standard, 89, 4},     {standard, 90, 5},     {standard, 100, 5},    {standard, 17, 0},
        {standard, 18, 1},     {standard, 0, 0},      {specialScale, 85, 5}, {specialScale, 84, 4},
        {specialScale, 69, 3}, {specialScale, 50, 3}, {specialScale, 49, 2}, {specialScale, 0, 2},
    };
    // markOf picks the highest mark whose threshold is at or below the score: on 5/90, a score of
    // 89 reaches 72 but not 90, so it gets 4. On the special scale, marks 2 to 0 have threshold 0,
    // so any score below 50 gets 2.
    for (const auto& c : cases)
        EXPECT_EQ(c.scale.markOf(c.score), c.mark) << c.scale.marksLine() << " score " << c.score;
}

TEST(MarksScaleTest, LoadsSettings) {
    // Out-of-range numbers are clamped to 1..100, unreadable ones keep the defaults 5 and 95, and
    // names match in any letter case, with 0x0A read as hex. A non-number, an empty field, or more
    // values than hiMark + 1 gives the one error and a standard scale. An empty or missing Scale,
    // or SpecScale=0, silently keeps the standard scale.
    struct Case {
        const char* ini;
        int hiMark, hiPercent;
        bool specialScale;
        std::string scaleText;
        std::vector<int> fromTop;  // checked when specialScale
        bool message;
    } cases[] = {
        {"", 5, 95, false, "", {}, false},
        {"[Marks]\r\nHiMark=4\r\nHiPercent=80\r\n", 4, 80, false, "", {}, false},
        {"[Marks]\r\nHiPercent=0\r\nHiMark=250\r\n", 100, 1, false, "", {}, false},
        {"[Marks]\r\nHiPercent=150\r\nHiMark=0\r\n", 1, 100, false, "", {}, false},
        {"[Marks]\r\nHiMark=-7\r\nHiPercent=abc\r\n", 1, 95, false, "", {}, false},
        {"[marks]\r\nhimark=0x0A\r\n", 10, 95, false, "", {}, false},
        {"[Marks]\r\nSpecScale=1\r\nScale=85|70|50|\r\n",
         5,
         95,
         true,
         "85|70|50|",
         {85, 70, 50, 0, 0, 0},
         false},
        {"[Marks]\r\nSpecScale=1\r\nScale=85 | 70| 50\r\n",
         5,
         95,
         true,
         "85 | 70| 50",
         {85, 70, 50, 0, 0, 0},
         false},
        {"[Marks]\r\nHiMark=2\r\nSpecScale=1\r\nScale=90|60|0|\r\n",
         2,
         95,
         true,
         "90|60|0|",
         {90, 60, 0},
         false},
        {"[Marks]\r\nSpecScale=1\r\nScale=85|x|\r\n", 5, 95, false, "", {}, true},
        {"[Marks]\r\nSpecScale=1\r\nScale=85||70|\r\n", 5, 95, false, "", {}, true},
        {"[Marks]\r\nHiMark=2\r\nSpecScale=1\r\nScale=90|60|30|10|\r\n",
         2,
         95,
         false,
         "",
         {},
         true},
        {"[Marks]\r\nSpecScale=1\r\nScale=\r\n", 5, 95, false, "", {}, false},
        {"[Marks]\r\nSpecScale=1\r\n", 5, 95, false, "", {}, false},
        {"[Marks]\r\nSpecScale=0\r\nScale=85|70|\r\n", 5, 95, false, "", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        RecordingMessages messages;
        MarksScale scale = loaded(c.ini, messages);
        EXPECT_EQ(scale.hiMark(), c.hiMark);
        EXPECT_EQ(scale.hiPercent(), c.hiPercent);
        EXPECT_EQ(scale.specScale(), c.specialScale);
        // scaleText keeps the list as written, spaces included, and is empty whenever the special
        // scale is not in use.
        EXPECT_EQ(scale.scaleText(), c.scaleText);
        if (c.specialScale) {
            EXPECT_EQ(thresholdsFromTop(scale), c.fromTop);
        }
        if (c.message) {
            ASSERT_EQ(messages.entries.size(), 1u);
            EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Error);
            EXPECT_EQ(messages.entries[0].text, kBadScale);
        } else {
            EXPECT_TRUE(messages.entries.empty());
        }
    }
}

TEST(MarksScaleTest, BrokenScaleFallsBackToStandardMarks) {
    RecordingMessages messages;
    MarksScale scale =
        loaded("[Marks]\r\nHiMark=5\r\nHiPercent=90\r\nSpecScale=1\r\nScale=85|x|\r\n", messages);
    // The fallback uses HiMark and HiPercent from the same section, so 89 on 5/90 is mark 4.
    EXPECT_EQ(scale.markOf(89), 4);
    EXPECT_EQ(scale.marksLine(), "0|5|90");
}

TEST(MarksScaleTest, MarksLine) {
    MarksScale standard;
    standard.setStandard(5, 90);
    EXPECT_EQ(standard.marksLine(), "0|5|90");
    // A standard line is 0, the top mark and the top percent; a special line is 1 followed by
    // mark|threshold pairs from the top mark down to 0.
    EXPECT_EQ(special(5, {85, 70, 50, 0, 0, 0}).marksLine(), "1|5|85|4|70|3|50|2|0|1|0|0|0");
}

TEST(MarksScaleTest, SetSpecialRebuildsStoredText) {
    MarksScale scale = special(5, {85, 70, 50});
    EXPECT_TRUE(scale.specScale());
    // setSpecial rewrites the stored text from the thresholds, listing all six marks with a bar
    // after each.
    EXPECT_EQ(scale.scaleText(), "85|70|50|0|0|0|");
    // setStandard clamps 0 up to 1 and 200 down to 100, and drops the special text.
    scale.setStandard(0, 200);
    EXPECT_FALSE(scale.specScale());
    EXPECT_EQ(scale.scaleText(), "");
    EXPECT_EQ(scale.hiMark(), 1);
    EXPECT_EQ(scale.hiPercent(), 100);
}

TEST(MarksScaleTest, Caption) {
    struct Case {
        int hiMark, hiPercent;
        std::string_view word;
    } cases[] = {
        {5, 95, "баллов"_cp},  {5, 91, "балл"_cp},    {5, 93, "балла"_cp},
        {12, 12, "баллов"_cp}, {3, 100, "баллов"_cp},
    };
    for (const auto& c : cases) {
        MarksScale scale;
        scale.setStandard(c.hiMark, c.hiPercent);
        // The caption puts the top mark between two fixed bytes, then the percentage and a word
        // that agrees with it in number: 91 takes the singular, 93 the few form, and 95, 12 and
        // 100 the many form.
        EXPECT_EQ(scale.caption(), "\xAB" + std::to_string(c.hiMark) + "\xBB = " +
                                       std::to_string(c.hiPercent) + " " + std::string(c.word));
    }
}

TEST(MarksScaleTest, SaveAndLoadAgain) {
    quizora::testing::TempDir dir;
    const std::string path = dir.file("quizsrv.ini");
    dir.write("quizsrv.ini", "[General]\r\nNetDir=x\r\n");
    // Saves a special scale and then a standard one over the same file, reloading after each;
    // every save must leave the [General] section intact.
    for (const MarksScale& original : {special(4, {85, 70, 50}), [] {
                                           MarksScale s;
                                           s.setStandard(10, 77);
                                           return s;
                                       }()}) {
        IniFile ini(path);
        ASSERT_TRUE(original.save(ini));
        RecordingMessages messages;
        MarksScale again;
        again.load(IniFile(path), messages);
        EXPECT_TRUE(messages.entries.empty());
        EXPECT_EQ(again.marksLine(), original.marksLine());
        EXPECT_EQ(again.scaleText(), original.scaleText());
    }
    // The standard scale was saved last: the special text is gone.
    EXPECT_EQ(dir.read("quizsrv.ini"),
              "[General]\r\nNetDir=x\r\n\r\n[Marks]\r\nHiMark=10\r\nHiPercent=77\r\n"
              "SpecScale=0\r\nScale=\r\n");
}

TEST(MarksScaleTest, SaveReportsWriteFailure) {
    quizora::testing::TempDir dir;
    IniFile ini(dir.file("missing-folder/quizsrv.ini"));
    // A path inside a missing folder cannot be written, so save returns false.
    EXPECT_FALSE(MarksScale().save(ini));
}

// The station's table gives the same marks as the server's scale.
TEST(MarksLineTest, StationTableMatchesScale) {
    std::vector<MarksScale> scales;
    // 12/73 gives thresholds that do not divide evenly, so both sides must truncate the same way.
    for (auto [m, p] : {std::pair{5, 90}, {5, 95}, {3, 100}, {1, 1}, {100, 50}, {12, 73}}) {
        MarksScale s;
        s.setStandard(m, p);
        scales.push_back(s);
    }
    scales.push_back(special(5, {85, 70, 50}));
    scales.push_back(special(2, {99, 1, 0}));
    for (const auto& scale : scales) {
        MarksLineTable table = parseMarksLine(scale.marksLine());
        EXPECT_EQ(table.hiMark, scale.hiMark());
        // Every score from 0 to 100 must map to the same mark on both sides.
        for (int score = 0; score <= 100; ++score)
            ASSERT_EQ(table.markOf(score), scale.markOf(score))
                << scale.marksLine() << " score " << score;
    }
}

TEST(MarksLineTest, TableEntries) {
    MarksThresholds specialScale = marksTableFromLine("1|5|85|4|70|3|50|2|0|1|0|0|0");
    MarksThresholds expected{};
    expected[5] = 85;
    expected[4] = 70;
    expected[3] = 50;
    // Marks left out of a special line stay 0 in the table.
    EXPECT_EQ(specialScale, expected);

    MarksThresholds standard = marksTableFromLine("0|5|90");
    expected = {};
    // 5/90 gives each mark k the threshold k × 90 / 5 = 18k.
    for (int k = 0; k <= 5; ++k) expected[k] = 18 * k;
    EXPECT_EQ(standard, expected);
}

// A damaged or foreign line still gives a usable table.
TEST(MarksLineTest, BrokenLines) {
    struct Case {
        std::string line;
        int hiMark;
        int markOf50;
    } cases[] = {
        {"", 5, 2},  // default standard scale 5/95
        {"garbage", 5, 2},
        {"2|5|90", 5, 2},
        {"0|0|90", 1, 0},   // no division by a zero
                            // mark
        {"0|-4|-4", 1, 1},  // threshold of mark 1 is 1
        {"0|abc|", 5, 2},
        {"0|500|100", 100, 50},
        {"0|5", 5, 2},
        {"1", 5, 2},
        {"1|x|y", 5, 2},
        {"1|200|5|3|50|1|x", 3, 3},  // pairs out of range or unreadable skipped
        {"1|0|0", 0, 0},
        {"1|5|85|4", 5, 4},  // unpaired mark ignored
    };
    // An empty or unreadable line falls back to 5/95, where thresholds are 19k: a score of 50
    // reaches 38 for mark 2 but not 57 for mark 3. In 1|200|5|3|50|1|x only the pair 3|50
    // survives, giving hiMark 3 and mark 3 for 50. In 1|5|85|4, marks 4 and below have threshold
    // 0, so 50 gives mark 4.
    for (const auto& c : cases) {
        MarksLineTable table = parseMarksLine(c.line);
        EXPECT_EQ(table.hiMark, c.hiMark) << c.line;
        EXPECT_EQ(table.markOf(50), c.markOf50) << c.line;
    }
}

TEST(MarksLineTest, LongLineIsCut) {
    std::string line = "1";
    // Every pair sets mark 7, so its final threshold shows which pair was the last one read before
    // the line was cut.
    for (int i = 0; i < 100000; ++i) line += "|7|" + std::to_string(i);
    MarksLineTable table = parseMarksLine(line);
    EXPECT_EQ(table.hiMark, 7);
    EXPECT_EQ(table.thresholds[7], 100);  // the last pair within the field limit
}

}  // namespace
