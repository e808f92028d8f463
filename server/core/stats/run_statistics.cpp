/*
 * Turns a run's answer logs into item statistics. start builds each question's kind and options
 * from the question lines. parseLog reads one log's question blocks into points and ticked-option
 * bits. compute puts each log's items into one row of an ItemMatrix and hands it to
 * computeItemStatistics. refresh drives all of this through the parsed-file cache on each poll.
 * m_questions is shared and changing state, because parseLog may append options or settle a kind,
 * so the option numbers stored as tick bits depend on the order logs are parsed. start must come
 * first, since it sizes m_questions and m_kindKnown, which parseLog indexes by question.
 */
#include "stats/run_statistics.h"

#include <algorithm>

#include "exchange_names.h"
#include "markup.h"
#include "quest.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// "  + (+)  " and its three siblings: what a choice question logs before
// each option's text.
constexpr std::size_t kOptionPrefix = 9;

// The size test comes first so that indexes 0..8 are in range. The mark at 2 is the tick and the
// mark in brackets at 5 is rightness, so "  + (-)  text" is a ticked wrong option.
bool isOptionLine(std::string_view line) {
    return line.size() >= kOptionPrefix && line[0] == ' ' && line[1] == ' ' &&
           (line[2] == '+' || line[2] == '-') && line[3] == ' ' && line[4] == '(' &&
           (line[5] == '+' || line[5] == '-') && line[6] == ')' && line[7] == ' ' && line[8] == ' ';
}

// The logs write an answer with "\|" as "|".
std::string optionText(std::string_view answer) {
    // Both the question lines and the log lines go through this, so their texts compare equal in
    // optionIndex.
    return replaceAll(answer, "\\|", "|");
}

// Lines of a deciphered text: CR LF ends a line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The loop runs while start <= size, and at start == size nothing is pushed. So "a\r\nb" gives
    // "a" and "b", "a\r\n" gives only "a", and an empty text gives no lines. An empty line between
    // two CR LF is kept. The views point into `text`, which must outlive them.
    while (start <= text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            if (start < text.size()) out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

}  // namespace

void RunStatistics::start(const std::vector<std::string>& questionTexts,
                          const std::vector<std::string>& questionLines) {
    m_index.start(questionTexts, questionLines);
    m_cache.clear();
    // The questions are sized by the index, not by questionLines. A question whose line is missing
    // or fails to parse keeps kind -1 and m_kindKnown false, so the logs decide its kind.
    m_questions.assign(static_cast<std::size_t>(m_index.size()), {});
    m_kindKnown.assign(m_questions.size(), false);
    for (std::size_t i = 0; i < questionLines.size() && i < m_questions.size(); ++i) {
        auto quest = TQuest::fromLine(questionLines[i]);
        if (!quest) continue;
        StatsQuestion& q = m_questions[i];
        q.kind = quest->Kind;
        m_kindKnown[i] = true;
        // Only kinds 0 and 1 get options. Other kinds keep an empty list, and parseLog skips their
        // option lines.
        if (q.kind != 0 && q.kind != 1) continue;
        for (int a = 0; a < quest->Count && a < kMaxAnswers; ++a)
            q.options.push_back({optionText(quest->Answer[static_cast<std::size_t>(a)]),
                                 quest->Right[static_cast<std::size_t>(a)] != 0});
    }
    m_stats = {};
    // One empty entry per question, so statistics() can be indexed by question before any compute.
    m_stats.questions.resize(m_questions.size());
}

// Options match by text alone and the first match wins. `right` only matters for an option added
// here. Returning -1 once 32 options are held keeps the bit shift in parseLog inside a uint32_t.
int RunStatistics::optionIndex(int question, std::string_view text, bool right) {
    StatsQuestion& q = m_questions[static_cast<std::size_t>(question)];
    for (std::size_t i = 0; i < q.options.size(); ++i)
        if (q.options[i].text == text) return static_cast<int>(i);
    if (q.options.size() >= static_cast<std::size_t>(kMaxStatsOptions)) return -1;
    q.options.push_back({std::string(text), right});
    return static_cast<int>(q.options.size()) - 1;
}

LogItems RunStatistics::parseLog(std::string_view text) {
    LogItems out;
    const auto lines = splitLines(text);
    // The second line holds the pupil, and question blocks are sought from the third line on.
    if (lines.size() >= 2) out.pupil = trim(lines[1]);
    std::vector<bool> seen(m_questions.size(), false);
    std::size_t i = 2;
    while (i < lines.size()) {
        // Each line is tried as a question line. A line that is not one is passed over by itself,
        // while a matched line's indented answer lines are all consumed by the inner loop.
        auto question = m_index.findQuestion(lines[i]);
        ++i;
        if (!question) continue;
        StatsQuestion& q = m_questions[static_cast<std::size_t>(*question)];
        BlockTally tally;
        std::uint32_t ticks = 0;
        bool unticked = false;  // an unticked wrong option: all are listed
        bool options = false;
        for (; i < lines.size() && startsWith(lines[i], "  "); ++i) {
            const std::string_view line = lines[i];
            // Every answer line is tallied, including those of non-choice questions. Only option
            // parsing is limited to kinds 0, 1 and the still unknown -1, so an unknown kind can be
            // learned.
            tallyAnswerLine(line, tally);
            if (!isOptionLine(line) || (q.kind != -1 && q.kind != 0 && q.kind != 1)) continue;
            options = true;
            const bool ticked = line[2] == '+';
            const bool right = line[5] == '+';
            if (!ticked && !right) unticked = true;
            const int at = optionIndex(*question, optionText(line.substr(kOptionPrefix)), right);
            // An option past the limit (at == -1) loses its tick.
            if (ticked && at >= 0) ticks |= std::uint32_t{1} << at;
        }
        // Options met in this block have already been added to m_questions even when the block is
        // dropped below.
        auto points = blockPercent(tally);
        // A block that counts for nothing, or a repeated one (only a damaged
        // log has it), is left out as the analysis leaves it out.
        if (!points || seen[static_cast<std::size_t>(*question)]) continue;
        seen[static_cast<std::size_t>(*question)] = true;
        // Without the question line the kind shows in the log: only "all
        // right options" questions list the wrong options left unticked.
        if (!m_kindKnown[static_cast<std::size_t>(*question)]) {
            // A block with only ticked or right lines makes an unknown kind 0. Any unticked wrong
            // line makes it 1, overriding an earlier 0, and a later log cannot turn 1 back into 0.
            if (options && q.kind == -1) q.kind = 0;
            if (unticked) q.kind = 1;
        }
        out.items.push_back({*question, *points, ticks});
    }
    return out;
}

void RunStatistics::compute(const std::vector<const LogItems*>& logs) {
    ItemMatrix matrix;
    // The matrix gets a copy of m_questions, including options learned from logs. Row p is
    // logs[p], and cells no item fills stay unseen.
    matrix.reset(static_cast<int>(logs.size()), m_questions);
    for (std::size_t p = 0; p < logs.size(); ++p)
        for (const auto& item : logs[p]->items) {
            // Question numbers outside the matrix are skipped, so a bad item cannot write out of
            // range.
            if (item.question < 0 || item.question >= matrix.questionCount()) continue;
            const std::size_t at = matrix.at(static_cast<int>(p), item.question);
            matrix.points[at] = static_cast<std::int16_t>(item.points);
            matrix.ticks[at] = item.ticks;
        }
    m_stats = computeItemStatistics(matrix);
}

void RunStatistics::refresh(ServerExchange& exchange) {
    auto listing = exchange.listRecordsAndLogs();
    refresh(exchange, listing.logs, listing.listedAfter);
}

void RunStatistics::refresh(ServerExchange& exchange, const std::vector<StampedFile>& logs,
                            std::int64_t listedAfter) {
    // The size read is the one the listing recorded in the log's stamp.
    refresh(logs, listedAfter, [&](const StampedFile& log) {
        return exchange.readStationText(log.name, log.stamp.size);
    });
}

void RunStatistics::refresh(const std::vector<StampedFile>& logs, std::int64_t listedAfter,
                            const LogReader& readLog) {
    m_cache.beginPoll();
    std::vector<const LogItems*> read;
    read.reserve(logs.size());
    for (const auto& log : logs) {
        // The fill callback reads and parses the log, and returns false when the reader gives no
        // text.
        const LogItems* items = m_cache.get(log.name, log.stamp, listedAfter, [&](LogItems& out) {
            auto text = readLog(log);
            if (!text) return false;
            out = parseLog(*text);
            return true;
        });
        // Logs with no result, and logs with no counted item, are left out, so every matrix row is
        // a pupil with at least one answer.
        if (items && !items->items.empty()) read.push_back(items);
    }
    // The figures are recomputed on every refresh, even when no log changed.
    compute(read);
    m_cache.endPoll();
}

RunLogs listRunLogs(const std::string& dir, int session) {
    RunLogs out;
    // The clock is taken before listing, and the cache receives it as listedAfter.
    out.listedAfter = wallClockNs();
    out.logs = listStampedFiles(
        dir, [session](std::string_view name) { return isRunFileOfKind(name, kLogKind, session); });
    std::sort(out.logs.begin(), out.logs.end(),
              [](const StampedFile& a, const StampedFile& b) { return a.name < b.name; });
    // A station writes its final log before it removes the interim one.
    std::vector<std::string> replaced;
    // interimNameOf gives the interim name a final log replaces. Any listed file of that name is
    // dropped, so while both exist only the final one counts.
    for (const auto& f : out.logs)
        if (auto interim = interimNameOf(f.name)) replaced.push_back(*interim);
    // std::binary_search below needs this sort.
    std::sort(replaced.begin(), replaced.end());
    std::erase_if(out.logs, [&](const StampedFile& f) {
        return std::binary_search(replaced.begin(), replaced.end(), f.name);
    });
    return out;
}

std::string RunStatistics::caption(int question) const {
    // Out of range gives an empty caption.
    if (question < 0 || question >= m_index.size()) return {};
    const std::string& text = m_index.question(question).text;
    // "&#&" becomes a space before the number prefix is split off. The caption is numbered
    // question + 1, whatever number the text carried.
    NumberPrefix split = splitNumberPrefix(replaceAll(text, "&#&", " "));
    return std::to_string(question + 1) + ". " + renderPlain(split.rest);
}

}  // namespace quizora::srv
