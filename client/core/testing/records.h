#pragma once
// The two records a station keeps for the server while a test runs: the
// result record (surname, elapsed time, answer points per answer) and the
// answer log (title, surname, then each answered question with its answer
// lines). Both stay whole in memory and are sent whole after every answer,
// so a write that succeeds after an outage carries every answer so far.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "answer_check.h"
#include "exchange/station_exchange.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "testing/question_view.h"
#include "testing/test_setup.h"

namespace quizora::cln {

// After the pupil chose to wait for the server, the records are tried
// again this long, one attempt every kRecordRetryStep, before the question
// comes back: a server that refuses at once would otherwise bring it back
// at once.
inline constexpr Millis kRecordRetrySpan{10000};
inline constexpr Millis kRecordRetryStep{500};

// «07:05»: minutes and seconds, at least two digits each.
std::string elapsedText(std::int64_t seconds);

// "." + ("0" when the pupil stopped the test) + a random number below
// 2147483647. A normal end never draws 0, whose suffix would read as
// stopped on the server.
std::string makeFinalSuffix(bool early, RandomSource& random);

// The answer log's lines for one accepted answer: the question's text as
// its record holds it, then the answer lines of its kind, answers in the
// order shown.
std::vector<std::string> answerLogLines(const QuestionView& view, const AnswerState& state);

// The small "please wait" window shown while records are written.
class TransferNotice {
public:
    virtual ~TransferNotice() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
};

class ResultRecords {
public:
    ResultRecords(StationExchange& exchange, Messages& messages, const TestSetup& setup,
                  TransferNotice* notice = nullptr);

    // Surname and an empty time line; title and surname. Nothing is written.
    void start();
    // Appends the answer to both records (once) and writes them under their
    // running names. While a write fails the pupil is asked whether to wait;
    // false when he will not: the program ends and nothing more is written.
    bool recordAnswer(int points, const std::vector<std::string>& logLines,
                      std::int64_t elapsedSeconds);
    // recordAnswer in its two steps, so the answer can be journaled before
    // the records leave: take it, then write both.
    void append(int points, const std::vector<std::string>& logLines);
    bool send(std::int64_t elapsedSeconds) { return writeBoth(elapsedSeconds); }
    // A test continued after the station stopped: both records as journaled.
    void restore(std::vector<std::string> result, std::vector<std::string> log);
    // Writes both records once more under their final names (one suffix for
    // both, so the server pairs them), the running ones deleted first.
    bool finish(bool early, std::int64_t elapsedSeconds, RandomSource& random);

    const std::vector<std::string>& resultLines() const { return m_result; }
    const std::vector<std::string>& logLines() const { return m_log; }
    // Prefix + kind + N, e.g. «WORK1@45120377.res.3».
    std::string runningName(std::string_view kind) const;
    // Empty until finish() has drawn it.
    const std::string& finalSuffix() const { return m_suffix; }

private:
    bool writeBoth(std::int64_t elapsedSeconds);
    bool writeOnce();
    // Attempts for kRecordRetrySpan; false when none succeeded.
    bool retryAfterYes();

    StationExchange& m_exchange;
    Messages& m_messages;
    TransferNotice* m_notice;
    std::string m_code;
    int m_session;
    std::string m_surname;
    std::string m_title;
    std::vector<std::string> m_result;
    std::vector<std::string> m_log;
    std::string m_suffix;
};

}  // namespace quizora::cln
