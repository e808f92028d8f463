#include "results/analysis.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cp1251.h"
#include "exchange_names.h"
#include "key_xor_crypt.h"
#include "quest.h"
#include "results/result_data.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Every log line is looked up, so the case table is copied once into a
// plain array.
struct LowerTable {
    unsigned char lower[256];
    LowerTable() {
        for (int c = 0; c < 256; ++c)
            lower[c] = static_cast<unsigned char>(cp1251Lower(static_cast<char>(c)));
    }
    unsigned char operator()(char c) const { return lower[static_cast<unsigned char>(c)]; }
};
const LowerTable kLower;

// FNV-1a over the lower-case form, so texts equal without regard to case
// share a hash.
std::uint64_t foldedHash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) {
        h ^= kLower(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && kLower(a[i]) != kLower(b[i])) return false;
    return true;
}

// CR LF + " 67% (" + name + ")": the percentage right-aligned in three
// places. Built in one piece, since the lists are rebuilt on every poll.
void appendListed(std::string& out, int percent, std::string_view name) {
    char head[8] = {'\r', '\n', ' ', ' ', ' ', '%', ' ', '('};
    int at = 4;
    do {
        head[at--] = static_cast<char>('0' + percent % 10);
        percent /= 10;
    } while (percent > 0 && at >= 2);
    out.append(head, sizeof head).append(name) += ')';
}

std::string showAnswer(std::string_view answer) {
    std::string s = replaceAll(answer, "|", "\\|");
    s = replaceAll(s, "$%$", "|");
    return replaceAll(s, "&#&", " <-> ");
}

}  // namespace

namespace {

// tallyAnswerLine where the bytes up to `readable` may be loaded, though
// they lie past the line's end: a line inside a whole text is then looked
// at sixteen bytes at a time to its end.
void tallyAnswerLineIn(std::string_view line, const char* readable, BlockTally& t) {
    // One pass over the line for all six marks: every answer line of every
    // log is looked at on each poll. Only three bytes can start a mark.
    static constexpr std::string_view kRight = "верно"_cp;
    static constexpr std::string_view kWrong = "неверно"_cp;
    constexpr char kV = kRight[0];
    constexpr char kN = kWrong[0];
    bool right = false, wrong = false;
    bool plus = false, minus = false, tickedPlus = false, tickedMinus = false;
    const std::size_t n = line.size();
    const char* p = line.data();
    auto look = [&](std::size_t i) {
        const char c = p[i];
        if (c == '(') {
            if (i + 2 >= n || p[i + 2] != ')') return;
            const char sign = p[i + 1];
            // "+ (+)" and "+ (-)": the pupil ticked the option.
            const bool ticked = i >= 2 && p[i - 1] == ' ' && p[i - 2] == '+';
            if (sign == '+') {
                plus = true;
                tickedPlus = tickedPlus || ticked;
            } else if (sign == '-') {
                minus = true;
                tickedMinus = tickedMinus || ticked;
            }
        } else if (c == kV || c == kN) {
            // " верно", " неверно"
            if (i == 0 || p[i - 1] != ' ') return;
            std::string_view rest = line.substr(i);
            if (c == kV && startsWith(rest, kRight))
                right = true;
            else if (c == kN && startsWith(rest, kWrong))
                wrong = true;
        }
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time to the few that can start a mark.
    const __m128i open = _mm_set1_epi8('(');
    const __m128i v = _mm_set1_epi8(kV);
    const __m128i nn = _mm_set1_epi8(kN);
    for (; i < n && readable - (p + i) >= 16; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, open),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, v), _mm_cmpeq_epi8(chunk, nn)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        // Bytes past the line's end are not its own.
        if (n - i < 16) mask &= (1u << (n - i)) - 1;
        for (; mask != 0; mask &= mask - 1) look(i + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
#endif
    for (; i < n; ++i) look(i);
    if (right) {
        t.k += 100;
        t.m += 1;
    } else if (wrong) {
        t.m += 1;
    } else {
        if (plus) t.m += 1;
        if (minus) t.l += 1;
        if (tickedPlus) t.k += 100;
        if (tickedMinus) t.f += 100;
    }
}

}  // namespace

void tallyAnswerLine(std::string_view line, BlockTally& t) {
    tallyAnswerLineIn(line, line.data() + line.size(), t);
}

std::int64_t roundHalfEven(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    // Compare 2r with den without overflow: r < den.
    if (r > den - r || (r == den - r && (q & 1) != 0)) ++q;
    return q;
}

namespace {

// roundHalfEven in 32 bits, where every block of a real log fits: a
// division of half the cost, for every question of every log on each poll.
std::int32_t roundHalfEven32(std::int32_t num, std::int32_t den) {
    std::int32_t q = num / den;
    std::int32_t r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (r > den - r || (r == den - r && (q & 1) != 0)) ++q;
    return q;
}

}  // namespace

namespace {

// The percentages of the blocks of real logs, a few options each, looked
// up instead of divided: by right options, wrong options, right ticked and
// wrong ticked, each below kSmall.
constexpr int kSmall = 8;
std::optional<int> dividedPercent(const BlockTally& t);
struct SmallPercents {
    std::int8_t percent[kSmall][kSmall][kSmall][kSmall];
    SmallPercents();
};
const SmallPercents kSmallPercents;

}  // namespace

std::optional<int> blockPercent(const BlockTally& t) {
    if (t.m <= 0) return std::nullopt;
    if (t.m < kSmall && t.l >= 0 && t.l < kSmall && t.k >= 0 && t.k < 100 * kSmall &&
        t.k % 100 == 0 && t.f >= 0 && t.f < 100 * kSmall && t.f % 100 == 0)
        return kSmallPercents.percent[t.m][t.l][t.k / 100][t.f / 100];
    return dividedPercent(t);
}

namespace {

SmallPercents::SmallPercents() {
    for (int m = 0; m < kSmall; ++m)
        for (int l = 0; l < kSmall; ++l)
            for (int k = 0; k < kSmall; ++k)
                for (int f = 0; f < kSmall; ++f) {
                    const BlockTally t{100 * k, m, l, 100 * f};
                    percent[m][l][k][f] =
                        static_cast<std::int8_t>(m > 0 ? dividedPercent(t).value_or(0) : 0);
                }
}

std::optional<int> dividedPercent(const BlockTally& t) {
    if (t.m <= 0) return std::nullopt;
    // One right answer or option and no wrong ones, the most usual block:
    // no division.
    if (t.m == 1 && t.l == 0) return static_cast<int>(std::clamp<std::int64_t>(t.k, 0, 100));
    // k/m - f/l as one fraction, so that exact halves stay exact.
    // Counts of a block stay far below 2^15, so the products fit 32 bits.
    const bool small = t.k >= 0 && t.k < 32768 && t.m < 32768 && t.l >= 0 && t.l < 32768 &&
                       t.f >= 0 && t.f < 32768;
    std::int64_t p;
    if (small)
        p = t.l > 0
                ? roundHalfEven32(static_cast<std::int32_t>(t.k * t.l - t.f * t.m),
                                  static_cast<std::int32_t>(t.m * t.l))
                : roundHalfEven32(static_cast<std::int32_t>(t.k), static_cast<std::int32_t>(t.m));
    else
        p = t.l > 0 ? roundHalfEven(t.k * t.l - t.f * t.m, t.m * t.l) : roundHalfEven(t.k, t.m);
    return static_cast<int>(std::clamp<std::int64_t>(p, 0, 100));
}

}  // namespace

std::string answersTextOf(std::string_view questionLine) {
    auto q = TQuest::fromLine(questionLine);
    if (!q) return {};
    if (q->Count == 1) return "  " + showAnswer(q->Answer[0]);
    std::string out;
    for (int i = 0; i < q->Count && i < kMaxAnswers; ++i) {
        if (i > 0) out += "\r\n";
        out += q->Right[i] ? "  (+) " : "  (-) ";
        out += showAnswer(q->Answer[i]);
    }
    return out;
}

void Analysis::start(const std::vector<std::string>& questionTexts,
                     const std::vector<std::string>& questionLines) {
    const std::size_t n = std::max(questionTexts.size(), questionLines.size());
    // Kept counts name questions of the old list.
    m_cache.clear();
    dropPendingLists();
    m_questions.assign(n, {});
    m_index.clear();
    m_lengths.clear();
    for (std::size_t i = 0; i < n; ++i) {
        AnalysisQuestion& q = m_questions[i];
        if (i < questionLines.size()) {
            q.data.questionLine = questionLines[i];
            q.data.answersText = answersTextOf(questionLines[i]);
        }
        if (i < questionTexts.size()) {
            q.text = questionTexts[i];
        } else if (auto parsed = TQuest::fromLine(questionLines[i])) {
            q.text = parsed->Text;
        }
        if (m_lengths.size() <= q.text.size()) m_lengths.resize(q.text.size() + 1, false);
        m_lengths[q.text.size()] = true;
    }
    // The hash finds the first question of a text; the number shortcut may
    // be used only when no two questions share a text.
    m_byNumber = true;
    for (std::size_t i = 0; i < n; ++i) {
        auto& bucket = m_index[foldedHash(m_questions[i].text)];
        for (int other : bucket)
            if (equalNoCase(m_questions[other].text, m_questions[i].text)) m_byNumber = false;
        bucket.push_back(static_cast<int>(i));
    }
}

std::optional<int> Analysis::findQuestion(std::string_view line) const {
    if (line.size() >= m_lengths.size() || !m_lengths[line.size()]) return std::nullopt;
    if (m_byNumber) {
        // Texts carry their package number: one comparison for most lines.
        std::size_t i = 0;
        std::size_t number = 0;
        while (i < line.size() && i < 9 && isDigit(line[i]))
            number = number * 10 + (line[i++] - '0');
        if (i > 0 && number < m_questions.size() && equalNoCase(line, m_questions[number].text))
            return static_cast<int>(number);
    }
    auto it = m_index.find(foldedHash(line));
    if (it == m_index.end()) return std::nullopt;
    for (int i : it->second)
        if (equalNoCase(line, m_questions[i].text)) return i;
    return std::nullopt;
}

void Analysis::clearCounts() {
    dropPendingLists();
    m_seen.assign(m_questions.size(), 0);
    m_logNumber = 0;
    for (auto& q : m_questions) {
        q.data.total = 0;
        q.data.count = 0;
        q.data.byComputer.clear();
        q.data.byPupil.clear();
    }
}

LogCounts Analysis::countLog(std::string_view fileName, const std::vector<std::string>& lines,
                             int session) {
    return countLog(fileName, std::vector<std::string_view>(lines.begin(), lines.end()), session);
}

namespace {

// Lines of a vector, one after another.
class VectorLines {
public:
    explicit VectorLines(const std::vector<std::string_view>& lines) : m_lines(lines) {}
    bool next(std::string_view& line) {
        if (m_at >= m_lines.size()) return false;
        line = m_lines[m_at++];
        return true;
    }
    const char* readableEnd(std::string_view line) const { return line.data() + line.size(); }

private:
    const std::vector<std::string_view>& m_lines;
    std::size_t m_at = 0;
};

// Lines of a deciphered text as cipherLines splits them, without building
// the vector: every log of the run is read on a poll. The line feeds are
// found 64 bytes at a time, most lines being shorter than that.
class TextLines {
public:
    explicit TextLines(std::string_view text) : m_text(text.data()), m_size(text.size()) {
        if (m_size > 0) m_mask = feedsAt(0);
    }
    bool next(std::string_view& line) {
        if (m_at >= m_size) return false;
        const std::size_t start = m_at;
        // Lines end at CR LF only; a lone CR or LF belongs to its line.
        std::size_t lf;
        while (nextFeed(lf)) {
            if (lf > start && m_text[lf - 1] == '\r') {
                line = std::string_view(m_text + start, lf - 1 - start);
                m_at = lf + 1;
                return true;
            }
        }
        line = std::string_view(m_text + start, m_size - start);
        m_at = m_size;
        return true;
    }
    const char* readableEnd(std::string_view) const { return m_text + m_size; }

private:
    static constexpr std::size_t kBlock = 64;

    // Bit i set where byte block + i is a line feed.
    std::uint64_t feedsAt(std::size_t block) const {
        const char* p = m_text + block;
        char padded[kBlock];
        if (m_size - block < kBlock) {
            std::memset(padded, 0, kBlock);
            std::memcpy(padded, p, m_size - block);
            p = padded;
        }
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        for (std::size_t i = 0; i < kBlock; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            mask |= static_cast<std::uint64_t>(
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf))))
                    << i;
        }
#else
        for (std::size_t i = 0; i < kBlock; ++i)
            if (p[i] == '\n') mask |= std::uint64_t{1} << i;
#endif
        return mask;
    }

    // The next line feed after the last one given.
    bool nextFeed(std::size_t& at) {
        while (m_mask == 0) {
            m_block += kBlock;
            if (m_block >= m_size) return false;
            m_mask = feedsAt(m_block);
        }
        at = m_block + static_cast<std::size_t>(__builtin_ctzll(m_mask));
        m_mask &= m_mask - 1;
        return true;
    }

    const char* m_text;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::size_t m_block = 0;
    std::uint64_t m_mask = 0;
};

}  // namespace

LogCounts Analysis::countLog(std::string_view fileName, const std::vector<std::string_view>& lines,
                             int session) {
    VectorLines source(lines);
    return countLines(fileName, source, session);
}

LogCounts Analysis::countLogText(std::string_view fileName, std::string_view text, int session) {
    TextLines source(text);
    return countLines(fileName, source, session);
}

template <class Lines>
LogCounts Analysis::countLines(std::string_view fileName, Lines& lines, int session) {
    LogCounts counts;
    std::string_view line;
    bool more = lines.next(line) && lines.next(line);
    counts.pupil = more ? trim(line) : std::string();
    // The lists repeat the name once per question; a hostile one is cut.
    if (counts.pupil.size() > kMaxListedName) counts.pupil.resize(kMaxListedName);
    std::string& key = counts.key;
    if (auto parts = splitStationName(fileName, kLogKind, session)) {
        key = matchKeyOf(*parts);
    } else {
        key = std::string(fileName);
        if (auto at = key.find(".log"); at != std::string::npos) key.erase(at, 4);
    }
    if (key.size() > kMaxListedName) key.resize(kMaxListedName);
    if (m_seen.size() != m_questions.size()) m_seen.assign(m_questions.size(), 0);
    ++m_logNumber;
    counts.answers.reserve(m_questions.size());

    more = more && lines.next(line);
    while (more) {
        auto question = findQuestion(line);
        more = lines.next(line);
        if (!question) continue;
        BlockTally tally;
        for (; more && startsWith(line, "  "); more = lines.next(line))
            tallyAnswerLineIn(line, lines.readableEnd(line), tally);
        auto percent = blockPercent(tally);
        if (!percent) continue;
        // A pupil answers a question once; a repeated block can only come
        // from a damaged log and would count the pupil twice.
        if (m_seen[*question] == m_logNumber) continue;
        m_seen[*question] = m_logNumber;
        counts.answers.push_back({*question, *percent});
    }
    return counts;
}

void Analysis::addCounts(const LogCounts& counts) {
    // Appended after what earlier adds listed.
    fillAllLists();
    for (const auto& a : counts.answers) {
        if (a.question < 0 || a.question >= size()) continue;
        TAnalysisData& d = m_questions[a.question].data;
        d.total += a.percent;
        d.count += 1;
        appendListed(d.byComputer, a.percent, counts.key);
        appendListed(d.byPupil, a.percent, counts.pupil);
    }
}

void Analysis::addCounts(const std::vector<const LogCounts*>& logs) {
    fillAllLists();
    const std::size_t questions = m_questions.size();
    // Percent of each log for each question, -1 where it has none.
    std::vector<std::int8_t> table(logs.size() * questions, -1);
    for (std::size_t l = 0; l < logs.size(); ++l) {
        for (const auto& a : logs[l]->answers) {
            if (a.question < 0 || static_cast<std::size_t>(a.question) >= questions) continue;
            std::int8_t& cell = table[l * questions + static_cast<std::size_t>(a.question)];
            if (cell >= 0 || a.percent < 0 || a.percent > 100) {
                // Not as countLog makes them: add one by one.
                for (const LogCounts* counts : logs) addCounts(*counts);
                return;
            }
            cell = static_cast<std::int8_t>(a.percent);
        }
    }
    bool any = false;
    for (std::size_t q = 0; q < questions; ++q) {
        TAnalysisData& d = m_questions[q].data;
        for (std::size_t l = 0; l < logs.size(); ++l) {
            const int percent = table[l * questions + q];
            if (percent < 0) continue;
            d.total += percent;
            d.count += 1;
            any = true;
        }
    }
    if (!any) return;
    // The lists wait until asked for; the names are kept, as the cache may
    // drop its entries before then.
    m_pendingNames.resize(logs.size());
    for (std::size_t l = 0; l < logs.size(); ++l) {
        m_pendingNames[l].key.assign(logs[l]->key);
        m_pendingNames[l].pupil.assign(logs[l]->pupil);
    }
    m_pendingLogs = logs.size();
    m_pendingTable = std::move(table);
    m_listsPending.assign(questions, true);
    m_anyPending = true;
}

void Analysis::fillLists(std::size_t q) const {
    if (!m_anyPending || q >= m_listsPending.size() || !m_listsPending[q]) return;
    m_listsPending[q] = false;
    const std::size_t questions = m_listsPending.size();
    TAnalysisData& d = m_questions[q].data;
    std::size_t computers = 0, pupils = 0;
    for (std::size_t l = 0; l < m_pendingLogs; ++l) {
        if (m_pendingTable[l * questions + q] < 0) continue;
        computers += 9 + m_pendingNames[l].key.size();
        pupils += 9 + m_pendingNames[l].pupil.size();
    }
    if (computers == 0) return;
    d.byComputer.reserve(d.byComputer.size() + computers);
    d.byPupil.reserve(d.byPupil.size() + pupils);
    for (std::size_t l = 0; l < m_pendingLogs; ++l) {
        const int percent = m_pendingTable[l * questions + q];
        if (percent < 0) continue;
        appendListed(d.byComputer, percent, m_pendingNames[l].key);
        appendListed(d.byPupil, percent, m_pendingNames[l].pupil);
    }
}

void Analysis::fillAllLists() const {
    if (!m_anyPending) return;
    for (std::size_t q = 0; q < m_listsPending.size(); ++q) fillLists(q);
    m_anyPending = false;
}

void Analysis::dropPendingLists() {
    m_anyPending = false;
    m_listsPending.clear();
    m_pendingLogs = 0;
}

const std::vector<AnalysisQuestion>& Analysis::questions() const {
    fillAllLists();
    return m_questions;
}

const AnalysisQuestion& Analysis::question(int index) const {
    fillLists(static_cast<std::size_t>(index));
    return m_questions[static_cast<std::size_t>(index)];
}

void Analysis::addLog(std::string_view fileName, const std::vector<std::string>& lines,
                      int session) {
    addCounts(countLog(fileName, lines, session));
}

void Analysis::refresh(ServerExchange& exchange) {
    auto listing = exchange.listRecordsAndLogs();
    refresh(exchange, listing.logs, listing.listedAfter);
}

void Analysis::refresh(ServerExchange& exchange, const std::vector<StampedFile>& logs,
                       std::int64_t listedAfter) {
    clearCounts();
    m_cache.beginPoll();
    // Kept entries stay where they are until endPoll().
    std::vector<const LogCounts*> read(logs.size());
    std::vector<std::size_t> stale;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        read[i] = m_cache.kept(logs[i].name, logs[i].stamp);
        if (!read[i]) stale.push_back(i);
    }
    // The changed logs are read a group at a time, their digests checked
    // together; a group stays small enough to be counted while in cache.
    std::vector<const StampedFile*> group;
    for (std::size_t from = 0; from < stale.size(); from += kReadGroup) {
        const std::size_t to = std::min(stale.size(), from + kReadGroup);
        group.clear();
        for (std::size_t k = from; k < to; ++k) group.push_back(&logs[stale[k]]);
        auto texts = exchange.readStationTexts(group);
        for (std::size_t k = from; k < to; ++k) {
            const StampedFile& log = logs[stale[k]];
            std::optional<LogCounts> counts;
            if (auto& text = texts[k - from])
                counts = countLogText(log.name, *text, exchange.session());
            read[stale[k]] = m_cache.store(log.name, log.stamp, listedAfter, std::move(counts));
        }
    }
    std::erase(read, nullptr);
    addCounts(read);
    m_cache.endPoll();
}

std::optional<int> Analysis::average(int index) const {
    if (index < 0 || index >= size()) return std::nullopt;
    const TAnalysisData& d = m_questions[index].data;
    if (d.count <= 0) return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(roundHalfEven(d.total, d.count), 0, 100));
}

}  // namespace quizora::srv
