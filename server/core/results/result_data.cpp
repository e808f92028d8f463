#include "results/result_data.h"

#include <algorithm>
#include <array>

#include "cp1251.h"
#include "exchange_names.h"
#include "text_util.h"

namespace quizora::srv {

std::optional<StationNameParts> splitStationName(std::string_view name, std::string_view kind,
                                                 int session) {
    const std::string part = std::string(kind) + std::to_string(session);
    for (std::size_t at = name.rfind(part); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : name.rfind(part, at - 1)) {
        const std::size_t end = at + part.size();
        if (end != name.size() && name[end] != '.') continue;
        StationNameParts parts;
        parts.prefix = name.substr(0, at);
        // The kind without its closing "." ("." + N stays with the rest).
        parts.afterKind = name.substr(at + kind.size() - 1);
        if (end < name.size()) {
            parts.hasFinalSuffix = true;
            parts.finalSuffix = name.substr(end + 1);
        }
        return parts;
    }
    return std::nullopt;
}

std::string matchKeyOf(const StationNameParts& parts) {
    std::string key;
    key.reserve(parts.prefix.size() + parts.afterKind.size());
    key += parts.prefix;
    key += parts.afterKind;
    return key;
}

std::int64_t rightCountOf(std::int64_t pointSum) {
    // Floor division first, so negative sums round the same way.
    std::int64_t q = pointSum / 100;
    std::int64_t r = pointSum % 100;
    if (r < 0) {
        r += 100;
        --q;
    }
    if (r > 50 || (r == 50 && (q & 1) != 0)) ++q;
    return q;
}

std::optional<RecordSummary> summarizeRecord(const std::vector<std::string>& lines) {
    return summarizeRecord(std::vector<std::string_view>(lines.begin(), lines.end()));
}

std::optional<RecordSummary> summarizeRecord(const std::vector<std::string_view>& lines) {
    if (lines.size() < 2) return std::nullopt;
    RecordSummary s;
    s.name = lines[0];
    s.time = lines[1];
    // Each line is at most a 32-bit value, so the sum cannot overflow for
    // any record a reader accepts.
    for (std::size_t i = 2; i < lines.size(); ++i) s.pointSum += parseInt(lines[i]).value_or(0);
    s.pointLines = static_cast<std::int64_t>(lines.size()) - 2;
    return s;
}

namespace {

// parseInt(line).value_or(0), quicker for the plain numbers records hold.
std::int64_t pointsOf(std::string_view line) {
    if (line.empty() || line.size() > 9) return parseInt(line).value_or(0);
    std::int64_t value = 0;
    for (char c : line) {
        if (!isDigit(c)) return parseInt(line).value_or(0);
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<RecordSummary> summarizeRecordText(std::string_view text) {
    RecordSummary s;
    std::int64_t lines = 0;
    auto add = [&](std::string_view line) {
        if (lines == 0)
            s.name = line;
        else if (lines == 1)
            s.time = line;
        else
            s.pointSum += pointsOf(line);
        ++lines;
    };
    // Lines end at CR LF only; a lone CR or LF belongs to its line. Record
    // lines are a few bytes each: a plain scan beats a search per line.
    const std::size_t n = text.size();
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (text[i] != '\n' || text[i - 1] != '\r' || i - 1 < start) continue;
        add(text.substr(start, i - 1 - start));
        start = i + 1;
    }
    if (start < n) add(text.substr(start));
    if (lines < 2) return std::nullopt;
    s.pointLines = lines - 2;
    return s;
}

std::optional<ResultEntry> resultFromSummary(std::string_view fileName,
                                             const RecordSummary& summary, int session,
                                             int questionCount, const MarksScale& scale) {
    auto parts = splitStationName(fileName, kResultKind, session);
    if (!parts) return std::nullopt;

    ResultEntry entry;
    entry.name = summary.name;
    TResultData& d = entry.data;
    d.computer = std::string(parts->prefix);
    d.matchKey = matchKeyOf(*parts);
    d.time = summary.time;

    const std::int64_t pointSum = summary.pointSum;
    std::int64_t score = questionCount > 0 ? pointSum / questionCount : 0;
    d.score = static_cast<int>(std::clamp<std::int64_t>(score, 0, 100));
    d.mark = scale.markOf(d.score);
    d.rightCount = rightCountOf(pointSum);

    if (parts->hasFinalSuffix) {
        std::string_view suffix = trimView(parts->finalSuffix);
        if (startsWith(suffix, "0"))
            d.status = kStatusStopped;
        else
            d.status = summary.pointLines == questionCount ? kStatusFinished : kStatusTimeUp;
        d.finalNumber = parseInt(suffix).value_or(-1);
    } else {
        d.status = kStatusWorking;
        d.finalNumber = -1;
    }
    return entry;
}

std::optional<ResultEntry> resultFromRecord(std::string_view fileName,
                                            const std::vector<std::string>& lines, int session,
                                            int questionCount, const MarksScale& scale) {
    if (!splitStationName(fileName, kResultKind, session)) return std::nullopt;
    auto summary = summarizeRecord(lines);
    if (!summary) return std::nullopt;
    return resultFromSummary(fileName, *summary, session, questionCount, scale);
}

std::string answerLogName(const TResultData& data) {
    // The match key is the log's name without ".log", so the rebuilt name is
    // exact whatever zeros or blanks the final suffix holds.
    std::string_view key = data.matchKey;
    std::string name = data.computer + ".log";
    if (startsWith(key, data.computer)) key.remove_prefix(data.computer.size());
    name += key;
    return name;
}

std::string_view statusHint(int status) {
    switch (status) {
        case kStatusWorking:
            return "выполняет тест"_cp;
        case kStatusFinished:
            return "тест завершен"_cp;
        case kStatusTimeUp:
            return "закончилось время"_cp;
        case kStatusStopped:
            return "прекратил тест"_cp;
        default:
            return {};
    }
}

namespace {

// Sort weight of every byte once lowered: other characters by their code,
// then digits, Latin letters and the Cyrillic alphabet, the letters outside
// the Russian one placed next to their nearest Russian letter.
std::array<int, 256> makeWeights() {
    std::array<int, 256> w{};
    for (int c = 0; c < 256; ++c) w[c] = c;
    for (int c = '0'; c <= '9'; ++c) w[c] = 0x100 + (c - '0');
    for (int c = 'a'; c <= 'z'; ++c) w[c] = 0x200 + (c - 'a');
    auto cyr = [](unsigned char russian) { return 0x300 + (russian - 0xE0) * 4; };
    for (int c = 0xE0; c <= 0xFF; ++c) w[c] = cyr(static_cast<unsigned char>(c));
    struct Extra {
        unsigned char letter;
        unsigned char after;
        int step;
    };
    constexpr Extra kExtras[] = {
        {0xB8, 0xE5, 1},  // ё after е
        {0xBA, 0xE5, 2},  // є
        {0xB4, 0xE3, 1},  // ґ after г
        {0x83, 0xE3, 2},  // ѓ
        {0x90, 0xE4, 1},  // ђ after д
        {0xBE, 0xE7, 1},  // ѕ after з
        {0xB3, 0xE8, 1},  // і after и
        {0xBF, 0xE8, 2},  // ї
        {0xBC, 0xE8, 3},  // ј
        {0x9D, 0xEA, 1},  // ќ after к
        {0x9A, 0xEB, 1},  // љ after л
        {0x9C, 0xED, 1},  // њ after н
        {0x9E, 0xF2, 1},  // ћ after т
        {0xA2, 0xF3, 1},  // ў after у
        {0x9F, 0xF7, 1},  // џ after ч
    };
    for (const auto& e : kExtras) w[e.letter] = cyr(e.after) + e.step;
    return w;
}

int weightOf(char c) {
    static const std::array<int, 256> kWeights = makeWeights();
    return kWeights[static_cast<unsigned char>(cp1251Lower(c))];
}

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int d = weightOf(a[i]) - weightOf(b[i]);
        if (d != 0) return d;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace quizora::srv
