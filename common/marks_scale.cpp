/*
 * Turns scores into marks for the server and the stations. MarksScale holds either the standard
 * scale or a special table of thresholds, with that table's stored text. The standard scale
 * computes its thresholds from HiMark and HiPercent on each lookup. load always sets the standard
 * scale first and switches to the special one only when its text parses. marksLine writes the
 * scale for the stations. parseMarksLine rebuilds it as a MarksLineTable, turning a standard line
 * into explicit thresholds so that both kinds are looked up through markByThresholds.
 */
#include "marks_scale.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cp1251.h"
#include "ini_file.h"
#include "messages.h"
#include "text_util.h"
#include "word_forms.h"

namespace quizora {

namespace {

constexpr std::string_view kSection = "Marks";
constexpr std::string_view kHiMarkKey = "HiMark";
constexpr std::string_view kHiPercentKey = "HiPercent";
constexpr std::string_view kSpecScaleKey = "SpecScale";
constexpr std::string_view kScaleKey = "Scale";

// Marks stay in 1..kMaxMark, so every mark up to hiMark indexes a MarksThresholds entry.
int clampMark(int v) {
    return std::clamp(v, 1, MarksScale::kMaxMark);
}
int clampPercent(int v) {
    return std::clamp(v, 1, 100);
}

// The stored special scale: thresholds from hiMark downwards, each followed
// by "|"; marks it does not reach get 0. False on a value that is not an
// integer or on more values than marks.
bool parseScaleText(std::string_view text, int hiMark, MarksThresholds& out) {
    // Example with hiMark 5 and "85|70|50|0|0|0|": the values fill out[5] down to out[0]. The
    // trailing "|" leaves an empty rest, which ends the loop. A seventh value would meet k = -1
    // and fail before any write.
    int k = hiMark;
    std::string_view rest = trimView(text);
    for (;;) {
        std::size_t bar = rest.find('|');
        auto value = parseInt(trimView(rest.substr(0, bar)));
        if (!value || k < 0) return false;
        out[static_cast<std::size_t>(k)] = *value;
        --k;
        if (bar == std::string_view::npos) break;
        rest = trimView(rest.substr(bar + 1));
        if (rest.empty()) break;
    }
    // A shorter text such as "85|70" fills marks 5 and 4, and marks 3..0 get 0.
    for (; k >= 0; --k) out[static_cast<std::size_t>(k)] = 0;
    return true;
}

int markByThresholds(const MarksThresholds& t, int hiMark, int score) {
    // Walks down from hiMark to the first mark whose threshold the score reaches. Mark 0 is the
    // floor whatever its threshold. With 85, 70, 50, 0, 0, 0 for marks 5..0, score 72 gives 4.
    int k = hiMark;
    while (k > 0 && score < t[static_cast<std::size_t>(k)]) --k;
    return k;
}

}  // namespace

// m_thresholds is left as it was; markOf does not read it while m_specScale is false.
void MarksScale::setStandard(int hiMark, int hiPercent) {
    m_hiMark = clampMark(hiMark);
    m_hiPercent = clampPercent(hiPercent);
    m_specScale = false;
    m_scaleText.clear();
}

void MarksScale::setSpecial(int hiMark, int hiPercent, const MarksThresholds& thresholds) {
    m_hiMark = clampMark(hiMark);
    m_hiPercent = clampPercent(hiPercent);
    m_specScale = true;
    m_thresholds = thresholds;
    m_scaleText.clear();
    // Written from the clamped hiMark down to 0, each value followed by "|", the form
    // parseScaleText reads back.
    for (int k = m_hiMark; k >= 0; --k) {
        m_scaleText += std::to_string(m_thresholds[static_cast<std::size_t>(k)]);
        m_scaleText += '|';
    }
}

void MarksScale::load(const IniFile& ini, Messages& messages) {
    int hiPercent = ini.readInteger(kSection, kHiPercentKey, kDefaultHiPercent);
    // Below 1 there is no scale at all (and the standard thresholds divide
    // by HiMark), so such a value becomes the least valid mark.
    int hiMark = ini.readInteger(kSection, kHiMarkKey, kDefaultHiMark);
    bool specialOn = ini.readBool(kSection, kSpecScaleKey, false);
    std::string text = ini.readString(kSection, kScaleKey);

    // The standard scale is set first, so a missing or bad Scale still leaves the file's HiMark
    // and HiPercent in force.
    setStandard(hiMark, hiPercent);
    if (!specialOn || text.empty()) return;
    // Parsing into a copy leaves the object unchanged on bad text, and entries above hiMark keep
    // their earlier values.
    MarksThresholds thresholds = m_thresholds;
    if (!parseScaleText(text, m_hiMark, thresholds)) {
        messages.error(std::string("Неверная шкала отметок в файле QUIZSRV.INI"_cp));
        return;
    }
    m_specScale = true;
    m_thresholds = thresholds;
    // The text is kept as read, not rebuilt, so save writes it back unchanged.
    m_scaleText = text;
}

bool MarksScale::save(IniFile& ini) const {
    // Scale is written empty for the standard scale, and load then stays on the standard scale.
    return ini.writeInteger(kSection, kHiMarkKey, m_hiMark) &&
           ini.writeInteger(kSection, kHiPercentKey, m_hiPercent) &&
           ini.writeBool(kSection, kSpecScaleKey, m_specScale) &&
           ini.writeString(kSection, kScaleKey, m_specScale ? m_scaleText : std::string());
}

// Integer division truncates. With hiMark 5 and hiPercent 95, marks 1..5 need 19, 38, 57, 76 and
// 95, and mark 0 needs 0.
int MarksScale::standardThreshold(int mark, int hiMark, int hiPercent) {
    if (mark <= 0 || hiMark < 1) return 0;
    // Both factors are at most 100 here; the product cannot overflow.
    return mark * hiPercent / hiMark;
}

int MarksScale::markOf(int score) const {
    if (m_specScale) return markByThresholds(m_thresholds, m_hiMark, score);
    // On the standard scale, score 80 with 5/95 is below 95 but not below 76, so it gives 4. A
    // score below the mark-1 threshold ends at 0.
    int k = m_hiMark;
    while (k >= 1 && score < standardThreshold(k, m_hiMark, m_hiPercent)) --k;
    return k;
}

std::string MarksScale::marksLine() const {
    // The standard line carries only hiMark and hiPercent. The special line lists each mark from
    // hiMark down to 0 with its threshold, as pairs for parseMarksLine.
    if (!m_specScale) return "0|" + std::to_string(m_hiMark) + "|" + std::to_string(m_hiPercent);
    std::string line = "1";
    for (int k = m_hiMark; k >= 0; --k) {
        line += "|" + std::to_string(k) + "|";
        line += std::to_string(m_thresholds[static_cast<std::size_t>(k)]);
    }
    return line;
}

std::string MarksScale::caption() const {
    // 0xAB and 0xBB are the Windows-1251 guillemets around the mark.
    std::string text(1, '\xAB');
    text += std::to_string(m_hiMark);
    text += '\xBB';
    text += " = " + std::to_string(m_hiPercent) + " " + ballWord(m_hiPercent);
    return text;
}

int MarksLineTable::markOf(int score) const {
    // hiMark is a public field, so it is clamped before it indexes the thresholds.
    return markByThresholds(thresholds, std::clamp(hiMark, 0, MarksScale::kMaxMark), score);
}

MarksLineTable parseMarksLine(std::string_view line) {
    // An unreadable field stays empty instead of stopping the split. The loop always pushes at
    // least one field, so fields[0] exists even for an empty line.
    std::vector<std::optional<int>> fields;
    std::string_view rest = line;
    while (fields.size() < kMaxMarksLineFields) {
        std::size_t bar = rest.find('|');
        fields.push_back(parseInt(trimView(rest.substr(0, bar))));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }

    MarksLineTable table;
    // Sets thresholds 1..hiMark from the standard formula and 0 everywhere else, so a standard
    // line is looked up like a special one.
    auto standard = [&](int hiMark, int hiPercent) {
        table.hiMark = clampMark(hiMark);
        table.thresholds.fill(0);
        for (int k = table.hiMark; k >= 1; --k)
            table.thresholds[static_cast<std::size_t>(k)] =
                MarksScale::standardThreshold(k, table.hiMark, clampPercent(hiPercent));
        return table;
    };

    // Pairs with an unreadable or out-of-range mark, or an unreadable threshold, are skipped, and
    // an odd trailing field is ignored. hiMark becomes the highest valid mark: "1|4|70|5|85" gives
    // 5. If no pair survives, the default standard scale is used.
    if (fields[0] == 1) {
        int highest = -1;
        for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
            const auto& mark = fields[i];
            const auto& threshold = fields[i + 1];
            if (!mark || *mark < 0 || *mark > MarksScale::kMaxMark || !threshold) continue;
            table.thresholds[static_cast<std::size_t>(*mark)] = *threshold;
            highest = std::max(highest, *mark);
        }
        if (highest >= 0) {
            table.hiMark = highest;
            return table;
        }
    } else if (fields[0] == 0) {
        // A missing or unreadable hiMark or hiPercent falls back to its own default; the lambda
        // clamps both.
        int hiMark = fields.size() > 1 && fields[1] ? *fields[1] : MarksScale::kDefaultHiMark;
        int hiPercent = fields.size() > 2 && fields[2] ? *fields[2] : MarksScale::kDefaultHiPercent;
        return standard(hiMark, hiPercent);
    }
    // Any other flag, or an unreadable one, gives the default standard scale.
    return standard(MarksScale::kDefaultHiMark, MarksScale::kDefaultHiPercent);
}

MarksThresholds marksTableFromLine(std::string_view line) {
    return parseMarksLine(line).thresholds;
}

}  // namespace quizora
