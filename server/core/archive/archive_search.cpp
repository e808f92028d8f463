/*
 * Searches an archive's lines for pupils' records and sorts the hits it finds. searchArchive walks
 * the lines once. At each dash line it resets the current run header (title, date, time); each
 * later line holding "%" is a record, filtered by name, test and date range and then split by
 * splitParticipantLine into an ArchiveHit. sortedOrder gives a permutation of a current list by
 * date, name, test or score, and sortHits applies that permutation in place. foundLabel builds the
 * count text shown above the results.
 */
#include "archive/archive_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "archive/archive.h"
#include "cp1251.h"
#include "results/result_data.h"
#include "text_util.h"
#include "word_forms.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kDashes = "----";

// Built once: the Windows-1251 lower case of every byte, so lowering a line is one lookup per
// byte.
const std::array<char, 256>& lowerTable() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = cp1251Lower(static_cast<char>(c));
        return t;
    }();
    return table;
}

void appendLower(std::string& out, std::string_view s) {
    const auto& t = lowerTable();
    for (char c : s) out += t[static_cast<unsigned char>(c)];
}

std::string_view trimRightView(std::string_view s) {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

int numberOr(std::string_view s, int def) {
    return parseInt(s).value_or(def);
}

// The order compareNoCase gives single bytes, as dense ranks: comparing
// texts by their ranks, byte by byte, gives its order without weighing
// each byte again at every comparison of a sort.
const std::array<unsigned char, 256>& caselessRanks() {
    static const std::array<unsigned char, 256> ranks = [] {
        std::array<int, 256> bytes{};
        std::iota(bytes.begin(), bytes.end(), 0);
        auto text = [](int b) { return std::string(1, static_cast<char>(b)); };
        std::stable_sort(bytes.begin(), bytes.end(),
                         [&](int a, int b) { return compareNoCase(text(a), text(b)) < 0; });
        std::array<unsigned char, 256> r{};
        int rank = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Bytes that compareNoCase finds equal end up next to each other after the sort and
            // share a rank; there are at most 256 ranks, so each fits in one byte.
            if (i > 0 && compareNoCase(text(bytes[i - 1]), text(bytes[i])) != 0) ++rank;
            r[static_cast<std::size_t>(bytes[i])] = static_cast<unsigned char>(rank);
        }
        return r;
    }();
    return ranks;
}

// Writes one rank byte per text byte, so a key is exactly as long as its text.
void appendCaselessKey(std::string& out, std::string_view s) {
    const auto& ranks = caselessRanks();
    for (char c : s) out += static_cast<char>(ranks[static_cast<unsigned char>(c)]);
}

struct RunHeader {
    // These placeholders remain when a run's header lacks a title or date line, for instance a
    // dash line on the first line.
    std::string_view title = "???";
    std::string_view date = "??.??.????";
    std::string_view time = "??:??:??";
    int dateValue = -1;  // yyyymmdd; -1 while unknown or unreadable
};

}  // namespace

bool ArchiveQuery::usable() const {
    return !trimView(name).empty() || !test.empty();
}

ParticipantParts splitParticipantLine(std::string_view line) {
    ParticipantParts p;
    // A line without a blank is taken as a name alone; every other field keeps its default.
    if (line.find(' ') == std::string_view::npos) {
        p.name = std::string(line);
        return p;
    }
    std::string_view s = line;
    // Trace of "Pupil One 17 (85)% 5 (12:30)": participantTime is "(12:30)", mark is 5, the cut at
    // "%" leaves "Pupil One 17 (85)", detail is " (85)" with its blank, score is 17 and name is
    // "Pupil One".
    if (endsWith(s, ")")) {
        const std::size_t blank = s.rfind(' ');
        p.participantTime = std::string(s.substr(blank + 1));
        s = trimRightView(s.substr(0, blank));
    }
    const std::size_t blank = s.rfind(' ');
    if (blank == std::string_view::npos) {
        p.mark = numberOr(s, -1);
        s = {};
    } else {
        p.mark = numberOr(s.substr(blank + 1), -1);
        s = s.substr(0, blank);
    }
    // The percent sign may have gone with the parts cut off in an odd line;
    // then the rest stays whole.
    const std::size_t percent = s.rfind('%');
    if (percent != std::string_view::npos) s = s.substr(0, percent);
    if (endsWith(s, ")")) {
        std::size_t open = s.rfind('(');
        if (open != std::string_view::npos) {
            if (open > 0 && s[open - 1] == ' ') --open;
            p.detail = std::string(s.substr(open));
            s = s.substr(0, open);
        }
    }
    s = trimRightView(s);
    const std::size_t last = s.rfind(' ');
    if (last == std::string_view::npos) {
        // A single word left is the score when it reads as a number, otherwise it is the name.
        if (auto score = parseInt(s))
            p.score = *score;
        else
            p.name = std::string(trimView(s));
    } else {
        p.score = numberOr(s.substr(last + 1), -1);
        p.name = std::string(trimView(s.substr(0, last)));
    }
    return p;
}

std::vector<ArchiveHit> searchArchive(const std::vector<std::string_view>& lines,
                                      const ArchiveQuery& query) {
    std::vector<ArchiveHit> hits;
    if (!query.usable()) return hits;

    std::string pattern;
    appendLower(pattern, trimView(query.name));
    // Strict mode pads both the pattern and the name with blanks, so " ann " matches " pupil ann "
    // but not " annette ".
    if (query.strict && !pattern.empty()) pattern = " " + pattern + " ";
    const bool ranged = query.from || query.to;
    const std::string_view scale = "Шкала"_cp;

    RunHeader run;
    int counter = 0;
    std::string namePart;  // reused: the search touches every line
    const std::size_t n = lines.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = lines[i];
        if (startsWith(line, kDashes)) {
            // Resets the run header. The title comes from the line before the dash line, and the
            // date and time from the line after it, or from the next one when that line holds the
            // scale word.
            run = RunHeader{};
            if (i > 0) run.title = titleBeforeFolder(lines[i - 1]);
            std::size_t d = i + 1;
            if (d < n && lines[d].find(scale) != std::string_view::npos) ++d;
            if (d < n) {
                const std::size_t blank = lines[d].find(' ');
                // A date line without a date keeps the run's date unknown.
                if (blank != std::string_view::npos && blank > 0) {
                    run.date = lines[d].substr(0, blank);
                    run.time = trimView(lines[d].substr(blank + 1));
                    // A date containing "?" is never parsed and stays unknown (-1).
                    if (run.date.find('?') == std::string_view::npos)
                        run.dateValue = parseArchiveDate(run.date).value_or(-1);
                }
            }
            counter = 0;
            // The loop then resumes after the date line, so the scale and date lines are never
            // read as records.
            i = d;
            continue;
        }
        // A run's title line is never taken as a record, even when it holds "%".
        if (i + 1 < n && startsWith(lines[i + 1], kDashes)) continue;
        const std::size_t percent = line.rfind('%');
        if (percent == std::string_view::npos) continue;
        // Counts every record of the run, including ones filtered out below, so a hit's index is
        // its place among all of the run's records.
        ++counter;

        const std::string_view testTitle = splitStamp(run.title).rest;
        if (!pattern.empty()) {
            // The name part is what lies before the last blank ahead of the "%": for "Pupil One 17
            // (85)% 5" that is "Pupil One 17".
            const std::size_t blank = line.rfind(' ', percent);
            namePart.clear();
            if (query.strict) namePart += ' ';
            if (blank != std::string_view::npos)
                appendLower(namePart, trimView(line.substr(0, blank)));
            if (query.strict) namePart += ' ';
            if (namePart.find(pattern) == std::string::npos) continue;
        } else if (testTitle != query.test) {
            continue;
        }
        // Dates that cannot be read are let through like unknown ones.
        if (ranged && run.dateValue >= 0) {
            if (query.from && run.dateValue < *query.from) continue;
            if (query.to && run.dateValue > *query.to) continue;
        }
        // With a name, a given test still has to match.
        if (!query.test.empty() && testTitle != query.test) continue;

        ParticipantParts parts = splitParticipantLine(line);
        ArchiveHit hit;
        hit.name = std::move(parts.name);
        hit.data.date = std::string(run.date);
        hit.data.time = std::string(run.time);
        hit.data.title = std::string(run.title);
        hit.data.participantTime = std::move(parts.participantTime);
        hit.data.score = parts.score;
        hit.data.detail = std::move(parts.detail);
        hit.data.mark = parts.mark;
        // The title keeps its stamp; the stamp is also stored on its own.
        const StampSplit stamp = splitStamp(run.title);
        if (stamp.stamped) hit.data.stamp = std::string(stamp.stamp);
        hit.data.index = counter;
        hits.push_back(std::move(hit));
    }
    return hits;
}

std::vector<std::size_t> sortedOrder(const std::vector<ArchiveHit>& hits,
                                     const std::vector<std::size_t>& current, int key,
                                     bool descending) {
    // Works on the list as it stands (`current`); positions into it are
    // mapped back to positions into `hits` at the end.
    const std::size_t n = current.size();
    std::vector<std::size_t> order(n);
    auto hit = [&](std::size_t i) -> const ArchiveHit& { return hits[current[i]]; };

    // Ties go by position, so the result is the stable one in either
    // direction.
    auto sortNumbers = [&](auto valueOf) {
        std::vector<std::pair<long long, std::size_t>> items(n);
        for (std::size_t i = 0; i < n; ++i) {
            const long long v = valueOf(hit(i));
            // Descending negates the value but keeps positions ascending, so ties stay stable.
            items[i] = {descending ? -v : v, i};
        }
        std::sort(items.begin(), items.end());
        for (std::size_t i = 0; i < n; ++i) order[i] = items[i].second;
    };

    switch (key) {
        case kArchiveByDate:
            sortNumbers([](const ArchiveHit& h) {
                const auto date = parseArchiveDate(h.data.date);
                const auto time = parseArchiveTime(h.data.time);
                // Unknown dates come first; their times still order them.
                return static_cast<long long>(date.value_or(-1)) * 100000 + time.value_or(-1) + 1;
            });
            break;
        case kArchiveByName:
        case kArchiveByTest: {
            // Texts become rank keys in one buffer; the first eight ranks,
            // read as one number, settle most comparisons.
            struct Item {
                std::uint64_t prefix;
                std::size_t index;
            };
            std::string flat;
            std::vector<std::pair<std::size_t, std::size_t>> spans(n);
            std::vector<Item> items(n);
            for (std::size_t i = 0; i < n; ++i) {
                // Sorts by name, or for the test key by the title with its stamp.
                const std::string& text = key == kArchiveByName ? hit(i).name : hit(i).data.title;
                spans[i] = {flat.size(), text.size()};
                appendCaselessKey(flat, text);
                std::uint64_t prefix = 0;
                for (std::size_t k = 0; k < 8; ++k)
                    prefix = prefix << 8 |
                             (k < text.size() ? static_cast<unsigned char>(flat[spans[i].first + k])
                                              : 0u);
                items[i] = {prefix, i};
            }
            auto keyOf = [&](std::size_t i) {
                return std::string_view(flat).substr(spans[i].first, spans[i].second);
            };
            std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
                if (a.prefix != b.prefix)
                    return descending ? a.prefix > b.prefix : a.prefix < b.prefix;
                const int c = keyOf(a.index).compare(keyOf(b.index));
                if (c != 0) return descending ? c > 0 : c < 0;
                return a.index < b.index;
            });
            for (std::size_t i = 0; i < n; ++i) order[i] = items[i].index;
            break;
        }
        // Any other key sorts by score.
        default:
            sortNumbers([](const ArchiveHit& h) { return static_cast<long long>(h.data.score); });
            break;
    }
    // Turns positions in `current` into positions in `hits`.
    for (auto& i : order) i = current[i];
    return order;
}

void sortHits(std::vector<ArchiveHit>& hits, int key, bool descending) {
    const std::size_t n = hits.size();
    std::vector<std::size_t> identity(n);
    // With the identity as `current`, the order indexes `hits` directly: order[at] is the hit that
    // belongs at `at`.
    std::iota(identity.begin(), identity.end(), std::size_t{0});
    const std::vector<std::size_t> order = sortedOrder(hits, identity, key, descending);
    // Moves each hit into place along the permutation's cycles: no copies,
    // nothing allocated or freed.
    std::vector<bool> placed(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start]) continue;
        ArchiveHit held = std::move(hits[start]);
        std::size_t at = start;
        while (true) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == start) {
                hits[at] = std::move(held);
                break;
            }
            // For order {2,0,1}: slot 0 takes old hit 2, slot 2 takes old hit 1, and slot 1 takes
            // the held old hit 0.
            hits[at] = std::move(hits[from]);
            at = from;
        }
    }
}

std::string foundLabel(std::size_t count) {
    // The modulo keeps the int conversion in range; the full count is still printed.
    const int n = static_cast<int>(count % 1000000000);
    const std::string word = recordWord(n);
    // "Найдена" goes with the word form "запись", "Найдено" with every other form.
    std::string out(word == "запись"_cp ? "Найдена "_cp : "Найдено "_cp);
    out += std::to_string(count);
    out += ' ';
    out += word;
    out += '.';
    return out;
}

}  // namespace quizora::srv
