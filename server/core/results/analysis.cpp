#include "results/analysis.h"

#include <algorithm>

#include "cp1251.h"
#include "exchange_names.h"
#include "quest.h"
#include "results/result_data.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

bool contains(std::string_view line, std::string_view part) {
    return line.find(part) != std::string_view::npos;
}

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

// " 67%": the percentage right-aligned in three places.
void appendPercent(std::string& out, int percent) {
    char digits[4];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + percent % 10);
        percent /= 10;
    } while (percent > 0 && n < 3);
    for (int pad = n; pad < 3; ++pad) out += ' ';
    while (n > 0) out += digits[--n];
    out += '%';
}

std::string showAnswer(std::string_view answer) {
    std::string s = replaceAll(answer, "|", "\\|");
    s = replaceAll(s, "$%$", "|");
    return replaceAll(s, "&#&", " <-> ");
}

}  // namespace

void tallyAnswerLine(std::string_view line, BlockTally& t) {
    if (contains(line, " верно"_cp)) {
        t.k += 100;
        t.m += 1;
    } else if (contains(line, " неверно"_cp)) {
        t.m += 1;
    } else {
        if (contains(line, "(+)")) t.m += 1;
        if (contains(line, "(-)")) t.l += 1;
        if (contains(line, "+ (+)")) t.k += 100;
        if (contains(line, "+ (-)")) t.f += 100;
    }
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

std::optional<int> blockPercent(const BlockTally& t) {
    if (t.m <= 0) return std::nullopt;
    // k/m - f/l as one fraction, so that exact halves stay exact.
    std::int64_t p =
        t.l > 0 ? roundHalfEven(t.k * t.l - t.f * t.m, t.m * t.l) : roundHalfEven(t.k, t.m);
    return static_cast<int>(std::clamp<std::int64_t>(p, 0, 100));
}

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
    m_seen.assign(m_questions.size(), 0);
    m_logNumber = 0;
    for (auto& q : m_questions) {
        q.data.total = 0;
        q.data.count = 0;
        q.data.byComputer.clear();
        q.data.byPupil.clear();
    }
}

void Analysis::addLog(std::string_view fileName, const std::vector<std::string>& lines,
                      int session) {
    std::string pupil = lines.size() >= 2 ? trim(lines[1]) : std::string();
    // The lists repeat the name once per question; a hostile one is cut.
    if (pupil.size() > kMaxListedName) pupil.resize(kMaxListedName);
    std::string key;
    if (auto parts = splitStationName(fileName, kLogKind, session)) {
        key = matchKeyOf(*parts);
    } else {
        key = std::string(fileName);
        if (auto at = key.find(".log"); at != std::string::npos) key.erase(at, 4);
    }
    if (key.size() > kMaxListedName) key.resize(kMaxListedName);
    if (m_seen.size() != m_questions.size()) m_seen.assign(m_questions.size(), 0);
    ++m_logNumber;

    const std::size_t n = lines.size();
    std::size_t i = 2;
    while (i < n) {
        auto question = findQuestion(lines[i]);
        ++i;
        if (!question) continue;
        BlockTally tally;
        for (; i < n && startsWith(lines[i], "  "); ++i) tallyAnswerLine(lines[i], tally);
        auto percent = blockPercent(tally);
        if (!percent) continue;
        // A pupil answers a question once; a repeated block can only come
        // from a damaged log and would count the pupil twice.
        if (m_seen[*question] == m_logNumber) continue;
        m_seen[*question] = m_logNumber;

        TAnalysisData& d = m_questions[*question].data;
        d.total += *percent;
        d.count += 1;
        d.byComputer += "\r\n";
        appendPercent(d.byComputer, *percent);
        d.byComputer.append(" (").append(key) += ')';
        d.byPupil += "\r\n";
        appendPercent(d.byPupil, *percent);
        d.byPupil.append(" (").append(pupil) += ')';
    }
}

void Analysis::refresh(ServerExchange& exchange) {
    clearCounts();
    for (const auto& name : exchange.listStationFiles(kLogKind)) {
        auto lines = exchange.readStationFile(name);
        if (lines) addLog(name, *lines, exchange.session());
    }
}

std::optional<int> Analysis::average(int index) const {
    if (index < 0 || index >= size()) return std::nullopt;
    const TAnalysisData& d = m_questions[index].data;
    if (d.count <= 0) return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(roundHalfEven(d.total, d.count), 0, 100));
}

}  // namespace quizora::srv
