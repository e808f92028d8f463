#pragma once
// A pupil's test on the station, from the first question to the end
// window: the question queue and position, answering and putting off, the
// clock, closing, and the records sent after every accepted answer. The
// test window binds its controls to this class and draws what it reports;
// a simulator drives it the same way without a screen.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "answer_check.h"
#include "exchange/station_exchange.h"
#include "messages.h"
#include "random_source.h"
#include "result_totals.h"
#include "testing/end_window.h"
#include "testing/question_view.h"
#include "testing/records.h"
#include "testing/run_snapshot.h"
#include "testing/test_setup.h"

namespace quizora::cln {

// "Отвечу потом" allowance that never runs out.
inline constexpr int kUnlimitedLater = 255;

struct TestRunOptions {
    int fontScale = kMinFontScale;  // the station's starting scale
    bool resume = false;            // back to registration after a test
    // Keeps the run so a station started again can go on with it; may be
    // null.
    RunJournalSink* journal = nullptr;
};

// The clock saves the journal at least this often, so a station killed
// between answers gives back less than these seconds of the pupil's time
// (a save without a flush costs little; see RunJournal).
inline constexpr int kJournalClockSeconds = 5;

enum class RunState {
    NotStarted,
    Question,  // a question is shown and waits for the pupil
    Sending,   // an answer or the end is being recorded; the clock stands
    Finished,
    Abandoned,  // the pupil stopped waiting for the server
};

enum class EndReason { None, AllAnswered, TimeUp, Stopped };

// What the window does after an event.
enum class RunOutcome {
    Continue,        // show the current question (it may be a new one)
    Refused,         // the answer was refused with its box; same question
    Ignored,         // nothing happened (button disabled, test not running)
    ToRegistration,  // the test ended; open registration for the next one
    CloseWindow,     // the test ended, or closing needs no question
    QuitProgram,     // a record could not be sent and the pupil gave up
};

class TestRun {
public:
    TestRun(TestSetup setup, StationExchange& exchange, Messages& messages, RandomSource& random,
            EndWindow* endWindow = nullptr, TransferNotice* notice = nullptr,
            TestRunOptions options = {});

    // The first question; a setup without questions ends at once.
    RunOutcome start();
    // "Отправить ответ". Controls the question does not show are ignored,
    // and a matching list's visibility is the question's own.
    RunOutcome answer(AnswerState state);
    // "Отвечу потом": the next question, nothing recorded.
    RunOutcome later();
    // One second of the clock.
    RunOutcome tick();
    // The window is asked to close: with questions left the pupil confirms
    // giving up.
    RunOutcome close();
    // Ends the test early without asking (close() after Yes).
    RunOutcome giveUp();

    // Font larger / smaller within 1..30; false when already at the bound.
    bool fontLarger();
    bool fontSmaller();

    RunState state() const { return m_state; }
    bool running() const { return m_state == RunState::Question; }
    EndReason endReason() const { return m_reason; }
    const TestSetup& setup() const { return m_setup; }

    // The question on screen (valid while running).
    const QuestionView& current() const { return m_view; }
    // Grows whenever a question is put on screen, even the same one again:
    // its picture and sound are fetched anew.
    int shownCount() const { return m_shown; }
    int position() const { return m_position; }
    int questionsLeft() const { return static_cast<int>(m_queue.size()); }
    int questionCount() const { return m_questionCount; }
    int answeredCount() const { return m_answered; }
    int laterAllowance() const { return m_allowance; }
    bool canAnswer() const { return running(); }
    bool canPutOff() const;

    int fontScale() const { return m_fontScale; }
    bool canEnlarge() const { return m_fontScale < kMaxFontScale; }
    bool canShrink() const { return m_fontScale > kMinFontScale; }
    std::string questionRtf(int baseSize) const { return m_view.textRtf(baseSize, m_fontScale); }

    std::int64_t elapsed() const { return m_elapsed; }
    std::int64_t limitSeconds() const { return m_limit; }
    // «12 мин 35 сек», or «59 сек» in the last minute.
    std::string timeLeftText() const;
    // Green while the share of answered questions keeps up with the share
    // of time used, red otherwise.
    bool timeGaugeGreen() const;

    bool showCurrentResult() const { return m_setup.restriction.showCurrent; }
    // «(+3)» or «(0)», as of the question shown.
    const std::string& currentResult() const { return m_currentResult; }
    // After a refused matching answer: the 0-based row of the list that
    // takes the focus, else -1.
    int refusedFocusRow() const { return m_focusRow; }

    const ResultRecords& records() const { return m_records; }
    // Known once the test has ended.
    const ResultTotals& totals() const { return m_totals; }
    const std::optional<EndWindowModel>& endWindowShown() const { return m_endModel; }

    // Times the pupil left the test window while a question was shown, and
    // the seconds of the clock spent away (counted by tick()).
    int leaveCount() const { return m_leaves; }
    std::int64_t awaySeconds() const { return m_awaySeconds; }
    bool away() const { return m_away; }
    // Minutes the teacher has added to this run so far.
    int extraMinutes() const { return m_extraMinutes; }
    // The line the test window shows once time was added, so the pupil
    // knows why the clock jumped: «Добавлено времени: 5 мин»; empty before.
    std::string extraTimeNote() const;
    // Times this run was continued after the station stopped.
    int resumeCount() const { return m_resumes; }

    // The test window lost the focus or was minimised; ignored unless a
    // question is shown or while already away.
    void windowLeft();
    void windowReturned();
    // The teacher's running total of extra minutes for this station: only
    // what exceeds the total already applied lengthens the test, so the
    // same total read again changes nothing.
    void grantExtraMinutes(int totalForThisStation);
    void setResumeCount(int count) { m_resumes = std::max(count, 0); }

    // What a station started again needs to go on with this run.
    RunSnapshot snapshot() const;
    // Instead of start(): the run goes on from `snapshot` (taken of a run
    // over the same setup) as one more continuation. The question on screen
    // comes back with the same shuffles, both records are sent again at once
    // (the server may have missed the last answer), and a run whose
    // questions were all answered, or whose time was up, ends.
    RunOutcome resume(const RunSnapshot& snapshot);

private:
    void showQuestion();
    void sanitize(AnswerState& state) const;
    RunOutcome end(EndReason reason);
    RunOutcome afterEnd() const;
    void journal();

    TestSetup m_setup;
    Messages& m_messages;
    RandomSource& m_random;
    EndWindow* m_endWindow;
    TestRunOptions m_options;
    ResultRecords m_records;

    RunState m_state = RunState::NotStarted;
    EndReason m_reason = EndReason::None;
    std::vector<std::string> m_queue;
    int m_position = 0;
    int m_questionCount = 0;
    int m_answered = 0;
    int m_allowance = 0;
    std::int64_t m_elapsed = 0;
    std::int64_t m_limit = 0;
    int m_fontScale = kMinFontScale;
    QuestionView m_view;
    std::string m_currentResult;
    int m_focusRow = -1;
    int m_shown = 0;
    ResultTotals m_totals;
    std::optional<EndWindowModel> m_endModel;
    int m_leaves = 0;
    std::int64_t m_awaySeconds = 0;
    bool m_away = false;
    int m_extraMinutes = 0;
    int m_resumes = 0;
    // The random source before the question on screen was prepared.
    std::string m_randomBefore;
    // The clock as last journaled.
    std::int64_t m_journaledElapsed = 0;
};

}  // namespace quizora::cln
