#pragma once
// Per-question analysis of a run: how well each question is answered,
// from the stations' answer logs, recomputed on every poll.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/server_exchange.h"
#include "parsed_file_cache.h"

namespace quizora::srv {

struct TAnalysisData {
    std::string questionLine;  // the whole unmasked question line
    // "  (+) " / "  (-) " + answer per line, CR LF between; "  " + answer
    // for a question with one answer.
    std::string answersText;
    std::int64_t total = 0;  // sum of the pupils' percentages
    int count = 0;           // pupils whose log has the question
    std::string byComputer;  // CR LF + " 67% (WORK1@45120377.3.0123)" per pupil
    std::string byPupil;     // CR LF + " 67% (Иванов)" per pupil
};

// An entry of the run's question list: the text as stations show it, with
// its number prefix, and its record.
struct AnalysisQuestion {
    std::string text;
    TAnalysisData data;
};

// Counters of one question's block of answer lines.
struct BlockTally {
    std::int64_t k = 0;  // points of right answers, right options ticked
    std::int64_t m = 0;  // right answers or right options in all
    std::int64_t l = 0;  // wrong options in all
    std::int64_t f = 0;  // points of wrong options ticked
};

// Adds one answer line to the tally.
void tallyAnswerLine(std::string_view line, BlockTally& tally);
// The pupil's percentage, 0..100; nothing when the block counts for
// nothing (no right answer or option among its lines).
std::optional<int> blockPercent(const BlockTally& tally);

// What one answer log adds to the analysis: the pupil's percentage for each
// question the log answers, in log order, under the log's names.
struct LogCounts {
    std::string key;    // the log's name without ".log", as the lists show it
    std::string pupil;  // line 1, trimmed
    struct Answer {
        int question = 0;
        int percent = 0;
        bool operator==(const Answer&) const = default;
    };
    std::vector<Answer> answers;

    bool operator==(const LogCounts&) const = default;
};

// num / den rounded to the nearest integer, halves to the even one; den > 0.
std::int64_t roundHalfEven(std::int64_t num, std::int64_t den);

// The answers as the analysis shows them: alternatives as the editor shows
// them ("$%$" as "|", a literal "|" as "\|") and "&#&" as " <-> ".
std::string answersTextOf(std::string_view questionLine);

class Analysis {
public:
    // Changed logs read at a time on a poll.
    static constexpr std::size_t kReadGroup = 32;
    // Longest pupil name or log name put into the per-pupil lists.
    static constexpr std::size_t kMaxListedName = 255;

    // The run's questions in package order: the texts as stations show them
    // and, at the same positions, their question lines (missing lines leave
    // the answers empty). Clears every count.
    void start(const std::vector<std::string>& questionTexts,
               const std::vector<std::string>& questionLines);

    // Empties every count and list, then counts every answer log of the
    // run; a log not read on this poll is skipped. A log unchanged since it
    // was read is not read again: what it added is kept.
    void refresh(ServerExchange& exchange);
    // The same over a listing already made (ServerExchange::listRecordsAndLogs).
    void refresh(ServerExchange& exchange, const std::vector<StampedFile>& logs,
                 std::int64_t listedAfter);

    // Counting, in parts: empty every count, then add logs one by one.
    void clearCounts();
    // `fileName` is the log's name without folder; `lines` its content.
    void addLog(std::string_view fileName, const std::vector<std::string>& lines, int session);
    // The same in two steps: what a log adds, then adding it.
    LogCounts countLog(std::string_view fileName, const std::vector<std::string_view>& lines,
                       int session);
    LogCounts countLog(std::string_view fileName, const std::vector<std::string>& lines,
                       int session);
    // The same over a deciphered text, split as cipherLines splits it.
    LogCounts countLogText(std::string_view fileName, std::string_view text, int session);
    void addCounts(const LogCounts& counts);
    // Adds many logs' counts, in order: the same as adding them one by one,
    // built question by question, each list in one piece.
    void addCounts(const std::vector<const LogCounts*>& logs);

    // What the logs added when they were last read; emptied by start().
    using Cache = ParsedFileCache<LogCounts>;
    Cache& cache() { return m_cache; }

    // The lists of pupils are made when first asked for after a poll: the
    // window shows them for one question at a time.
    const std::vector<AnalysisQuestion>& questions() const;
    // One question with its lists; index within 0..size()-1.
    const AnalysisQuestion& question(int index) const;
    int size() const { return static_cast<int>(m_questions.size()); }
    // round(total / count), 0..100; nothing while nobody has answered.
    std::optional<int> average(int index) const;

    // The question whose text equals the line without regard to case.
    std::optional<int> findQuestion(std::string_view line) const;

private:
    // The names one log is listed under.
    struct ListedNames {
        std::string key;
        std::string pupil;
    };
    // Makes the lists of question q from the counts of the last poll.
    void fillLists(std::size_t q) const;
    void fillAllLists() const;
    template <class Lines>
    LogCounts countLines(std::string_view fileName, Lines& lines, int session);
    void dropPendingLists();

    mutable std::vector<AnalysisQuestion> m_questions;
    // Counts whose lists are not made yet: names per log, and the percent of
    // each log for each question (-1 for none), logs by questions.
    std::vector<ListedNames> m_pendingNames;
    std::size_t m_pendingLogs = 0;
    std::vector<std::int8_t> m_pendingTable;
    mutable std::vector<bool> m_listsPending;
    mutable bool m_anyPending = false;
    // Case-folded hash of each text to the questions with that hash.
    std::unordered_map<std::uint64_t, std::vector<int>> m_index;
    std::vector<bool> m_lengths;  // lengths some question text has
    bool m_byNumber = false;      // every text is unique: try the "i." prefix first
    // Number of the log each question was last counted for.
    std::vector<std::uint32_t> m_seen;
    std::uint32_t m_logNumber = 0;
    Cache m_cache;
};

}  // namespace quizora::srv
