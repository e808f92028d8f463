#pragma once
// The marks scale: scores 0..100 turn into school marks 0..HiMark, either by
// the standard scale (HiMark and the score HiPercent needed for it) or by a
// special scale with a least score for every mark. Stored in [Marks] of the
// server's settings file and sent to the stations as the marks line.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quizora {

class IniFile;
class Messages;

// Least score per mark 0..100, as a station keeps it.
using MarksThresholds = std::array<int, 101>;

class MarksScale {
public:
    static constexpr int kMaxMark = 100;
    static constexpr int kDefaultHiMark = 5;
    static constexpr int kDefaultHiPercent = 95;

    int hiMark() const { return m_hiMark; }
    int hiPercent() const { return m_hiPercent; }
    bool specScale() const { return m_specScale; }
    const MarksThresholds& thresholds() const { return m_thresholds; }
    // The special scale as stored; empty while the standard one is in force.
    const std::string& scaleText() const { return m_scaleText; }

    // The standard scale; both values are brought into 1..100.
    void setStandard(int hiMark, int hiPercent);
    // A special scale; Thresholds[hiMark..0] also become the stored text
    // ("85|70|50|0|0|0|"). Entries above hiMark are kept but play no part.
    void setSpecial(int hiMark, int hiPercent, const MarksThresholds& thresholds);

    // Reads [Marks]; a Scale that cannot be parsed is reported and the
    // standard scale is used instead.
    void load(const IniFile& ini, Messages& messages);
    // Writes [Marks]; stops at the first key that cannot be written.
    bool save(IniFile& ini) const;

    // Largest integer not above mark * hiPercent / hiMark (hiMark >= 1).
    static int standardThreshold(int mark, int hiMark, int hiPercent);
    // Highest mark whose threshold does not exceed the score.
    int markOf(int score) const;
    // "0|5|90" or "1|5|85|4|70|3|50|2|0|1|0|0|0".
    std::string marksLine() const;
    // «5» = 95 баллов
    std::string caption() const;

private:
    int m_hiMark = kDefaultHiMark;
    int m_hiPercent = kDefaultHiPercent;
    bool m_specScale = false;
    MarksThresholds m_thresholds{};
    std::string m_scaleText;
};

// The scale as a station rebuilds it from the marks line.
struct MarksLineTable {
    int hiMark = MarksScale::kDefaultHiMark;
    MarksThresholds thresholds{};

    int markOf(int score) const;
};

// The line comes from the network: at most this many "|" fields are looked
// at (flag and 101 pairs), the rest is ignored.
inline constexpr std::size_t kMaxMarksLineFields = 1 + 2 * 101;

// Standard line: the standard thresholds of marks HiMark..0. Special line:
// each (mark, threshold) pair; other entries 0. Values that cannot be read
// are skipped or replaced by defaults, so a broken line still gives a
// usable table (the default standard scale when nothing is readable).
MarksLineTable parseMarksLine(std::string_view line);
MarksThresholds marksTableFromLine(std::string_view line);

}  // namespace quizora
