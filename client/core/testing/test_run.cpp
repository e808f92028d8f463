/*
 * Runs a pupil's test as a state machine over RunState. start or resume fill the queue and the
 * clock, answer and later move through the queue, tick advances the clock, and end writes the
 * final records and builds the end window. Each accepted answer is appended to ResultRecords,
 * journaled through the optional sink, then sent. A send the pupil stops waiting for makes the run
 * Abandoned and asks the program to quit. While anything is recorded the state is Sending, so
 * tick, answer and giveUp return Ignored meanwhile.
 */
#include "testing/test_run.h"

#include <algorithm>
#include <utility>

#include "cp1251.h"

namespace quizora::cln {

namespace {

// Bounds the question's Count to 0..kMaxAnswers, so a bad count cannot index past the answer
// arrays.
int rowCount(const TQuest& quest) {
    return std::clamp<std::int32_t>(quest.Count, 0, kMaxAnswers);
}

}  // namespace

TestRun::TestRun(TestSetup setup, StationExchange& exchange, Messages& messages,
                 RandomSource& random, EndWindow* endWindow, TransferNotice* notice,
                 TestRunOptions options)
    : m_setup(std::move(setup)),
      m_messages(messages),
      m_random(random),
      m_endWindow(endWindow),
      m_options(options),
      m_records(exchange, messages, m_setup, notice),
      m_fontScale(std::clamp(options.fontScale, kMinFontScale, kMaxFontScale)) {}

RunOutcome TestRun::start() {
    if (m_state != RunState::NotStarted) return RunOutcome::Ignored;
    m_queue = m_setup.questions;
    m_questionCount = static_cast<int>(m_queue.size());
    m_position = 0;
    m_allowance = m_setup.restriction.laterAllowance;
    m_elapsed = 0;
    // Limit in seconds, e.g. 10 minutes plus 5 extra give 900. A negative minutes value counts as
    // 0, and minutes granted before start are included here.
    m_limit = static_cast<std::int64_t>(std::max(m_setup.minutes, 0) + m_extraMinutes) * 60;
    m_records.start();
    if (m_queue.empty()) {
        // Registration never hands over an empty test; should one come, it
        // ends as if every question were answered.
        m_state = RunState::Sending;
        return end(EndReason::AllAnswered);
    }
    showQuestion();
    journal();
    m_state = RunState::Question;
    return RunOutcome::Continue;
}

// randomState is the source as it was before the question on screen was shuffled, not as it is
// now.
RunSnapshot TestRun::snapshot() const {
    RunSnapshot s;
    s.queue = m_queue;
    s.position = m_position;
    s.answered = m_answered;
    s.laterAllowance = m_allowance;
    s.elapsed = m_elapsed;
    s.limit = m_limit;
    s.fontScale = m_fontScale;
    s.resultLines = m_records.resultLines();
    s.logLines = m_records.logLines();
    s.randomState = m_randomBefore;
    s.leaveCount = m_leaves;
    s.awaySeconds = m_awaySeconds;
    s.extraMinutes = m_extraMinutes;
    s.resumeCount = m_resumes;
    return s;
}

RunOutcome TestRun::resume(const RunSnapshot& s) {
    if (m_state != RunState::NotStarted) return RunOutcome::Ignored;
    m_queue = s.queue;
    // The count comes from the setup, because the snapshot queue holds only unanswered questions.
    m_questionCount = static_cast<int>(m_setup.questions.size());
    // The saved position is clamped into what is left, e.g. position 4 with 3 questions left
    // becomes 2.
    m_position = m_queue.empty() ? 0 : std::clamp(s.position, 0, questionsLeft() - 1);
    m_answered = s.answered;
    m_allowance = s.laterAllowance;
    m_elapsed = s.elapsed;
    m_limit = s.limit;
    m_leaves = s.leaveCount;
    m_awaySeconds = s.awaySeconds;
    m_extraMinutes = s.extraMinutes;
    // Set before anything is sent: the server learns of it with the records.
    m_resumes = s.resumeCount + 1;
    m_records.start();
    m_records.restore(s.resultLines, s.logLines);
    // Sending until the records are out, so tick and answer are ignored meanwhile.
    m_state = RunState::Sending;
    if (m_queue.empty()) return end(EndReason::AllAnswered);
    // A clock already at its limit ends as time up rather than showing a question.
    if (m_elapsed >= m_limit) return end(EndReason::TimeUp);
    // Restored before showQuestion draws from it, so the pupil sees the same shuffles again.
    if (!s.randomState.empty()) m_random.restore(s.randomState);
    m_fontScale = s.fontScale;
    showQuestion();
    // The scale the pupil had chosen, not the question's directive again.
    m_fontScale = std::clamp(s.fontScale, kMinFontScale, kMaxFontScale);
    journal();
    // Both records go out again at once; if the pupil will not wait, the run is abandoned.
    if (!m_records.send(m_elapsed)) {
        m_state = RunState::Abandoned;
        return RunOutcome::QuitProgram;
    }
    m_state = RunState::Question;
    return RunOutcome::Continue;
}

void TestRun::journal() {
    // Stored even without a sink, so tick measures its save interval from here.
    m_journaledElapsed = m_elapsed;
    if (m_options.journal) m_options.journal->save(snapshot());
}

void TestRun::showQuestion() {
    const ResultTotals totals =
        computeTotals(m_records.resultLines(), m_questionCount, m_setup.marks.thresholds);
    m_currentResult = currentResultLabel(totals.rightCount);
    // Taken before makeQuestionView draws from the source, so a snapshot can replay these
    // shuffles.
    m_randomBefore = m_random.state();
    m_view = makeQuestionView(m_queue[m_position], m_fontScale, m_random);
    m_focusRow = -1;
    ++m_shown;
}

bool TestRun::canPutOff() const {
    // Needs another question to move to and allowance left; kUnlimitedLater (255) always passes
    // the >= 1 test.
    return running() && m_queue.size() >= 2 && m_allowance >= 1;
}

void TestRun::sanitize(AnswerState& state) const {
    const TQuest& quest = m_view.quest;
    // Rows past the question's count are cleared, and each control kind is kept only when it
    // matches the question kind.
    const int n = rowCount(quest);
    bool radioSeen = false;
    for (int i = 0; i < kMaxAnswers; ++i) {
        const bool shown = i < n;
        // One radio button at most, as the screen allows.
        state.radio[i] = shown && quest.Kind == kKindOne && state.radio[i] && !radioSeen;
        radioSeen = radioSeen || state.radio[i];
        state.checked[i] = shown && quest.Kind == kKindAll && state.checked[i];
        ChoiceList& list = state.lists[i];
        list.visible = shown && quest.Kind == kKindMatching && m_view.matching.rows[i].listVisible;
        const int offered = static_cast<int>(m_view.matching.offered.size());
        // A choice on a hidden list, or outside the offered matches, becomes -1, meaning no
        // choice.
        if (!list.visible || list.chosen < 0 || list.chosen >= offered) list.chosen = -1;
    }
}

RunOutcome TestRun::answer(AnswerState state) {
    if (m_state != RunState::Question) return RunOutcome::Ignored;
    // Set first so a second answer or a tick arriving meanwhile is ignored; a refusal returns the
    // state to Question.
    m_state = RunState::Sending;
    sanitize(state);
    const CheckResult check = checkComplete(m_view.quest, state);
    if (!check.accepted) {
        m_messages.error(check.message);
        m_focusRow = check.focusRow;
        m_state = RunState::Question;
        return RunOutcome::Refused;
    }
    // Score and log lines are taken from the current view before the queue moves on.
    const int points =
        scoreAnswer(m_view.quest, state, m_view.matching.key, m_setup.restriction.strict);
    const std::vector<std::string> logLines = answerLogLines(m_view, state);

    m_queue.erase(m_queue.begin() + m_position);
    // Erasing shifts the next question into the same position, and past the end the position
    // wraps, e.g. answering the last of 3 at position 2 leaves 2 questions at position 0.
    if (m_position >= static_cast<int>(m_queue.size())) m_position = 0;
    m_records.append(points, logLines);
    ++m_answered;
    // The next question is prepared before journaling, so the snapshot holds its random state.
    if (!m_queue.empty()) showQuestion();
    // Journaled before the records leave: a station stopped during the send
    // neither asks this question again nor loses the answer.
    journal();
    if (!m_records.send(m_elapsed)) {
        m_state = RunState::Abandoned;
        return RunOutcome::QuitProgram;
    }
    if (m_queue.empty()) return end(EndReason::AllAnswered);
    m_state = RunState::Question;
    return RunOutcome::Continue;
}

RunOutcome TestRun::later() {
    if (!canPutOff()) return RunOutcome::Ignored;
    if (m_allowance != kUnlimitedLater) --m_allowance;
    // Wraps around, e.g. position 2 of 3 goes to 0.
    m_position = (m_position + 1) % static_cast<int>(m_queue.size());
    showQuestion();
    journal();
    return RunOutcome::Continue;
}

RunOutcome TestRun::tick() {
    if (m_state != RunState::Question) return RunOutcome::Ignored;
    ++m_elapsed;
    if (m_away) ++m_awaySeconds;
    if (m_elapsed < m_limit) {
        // Counted from the last save, whatever made it (an answer, a put-off).
        if (m_elapsed - m_journaledElapsed >= kJournalClockSeconds) journal();
        return RunOutcome::Continue;
    }
    // Reaching the limit, e.g. elapsed 600 with limit 600, ends the test as time up.
    m_state = RunState::Sending;
    return end(EndReason::TimeUp);
}

RunOutcome TestRun::close() {
    switch (m_state) {
        case RunState::Question:
            if (!m_messages.askDestructive(
                    std::string("Вы ответили не на все вопросы теста. Вы действительно "
                                "хотите закончить тестирование?"_cp)))
                return RunOutcome::Continue;
            return giveUp();
        case RunState::Sending:
            // A record is on its way; the pupil may close once it is there.
            return RunOutcome::Continue;
        case RunState::Abandoned:
            return RunOutcome::QuitProgram;
        case RunState::NotStarted:
        case RunState::Finished:
            break;
    }
    return RunOutcome::CloseWindow;
}

RunOutcome TestRun::giveUp() {
    if (m_state != RunState::Question) return RunOutcome::Ignored;
    m_state = RunState::Sending;
    return end(EndReason::Stopped);
}

RunOutcome TestRun::end(EndReason reason) {
    m_reason = reason;
    // A stopped test passes early, giving the stopped suffix. On failure the run is abandoned and
    // the sink is not told that the run finished.
    if (!m_records.finish(reason == EndReason::Stopped, m_elapsed, m_random)) {
        m_state = RunState::Abandoned;
        return RunOutcome::QuitProgram;
    }
    m_state = RunState::Finished;
    if (m_options.journal) m_options.journal->finished();
    m_queue.clear();
    m_position = 0;
    m_totals = computeTotals(m_records.resultLines(), m_questionCount, m_setup.marks.thresholds);
    // A stopped test shows no end window, but its totals are still computed above.
    if (reason != EndReason::Stopped) {
        EndWindowInput input;
        input.timeUp = reason == EndReason::TimeUp;
        input.message = std::string(input.timeUp ? timeUpMessage() : allAnsweredMessage());
        input.mark = m_totals.mark;
        input.score = m_totals.score;
        input.rightCount = m_totals.rightCount;
        input.questionCount = m_questionCount;
        input.showMark = m_setup.restriction.showMark;
        input.showResult = m_setup.restriction.showResult;
        input.highestMark = m_setup.marks.hiMark;
        m_endModel = endWindowModel(input);
        if (m_endWindow) m_endWindow->show(*m_endModel);
    }
    return afterEnd();
}

RunOutcome TestRun::afterEnd() const {
    return m_options.resume ? RunOutcome::ToRegistration : RunOutcome::CloseWindow;
}

void TestRun::windowLeft() {
    // Counts one leave per absence, and only while a question is shown.
    if (!running() || m_away) return;
    m_away = true;
    ++m_leaves;
}

void TestRun::windowReturned() {
    m_away = false;
}

void TestRun::grantExtraMinutes(int totalForThisStation) {
    // Extra time is never taken back, and a finished test stays finished.
    constexpr int kMaxExtraMinutes = 24 * 60;
    // Capped at one day of minutes, and only the increase is added, e.g. 5 already applied and a
    // new total of 8 add 180 seconds.
    const int total = std::min(totalForThisStation, kMaxExtraMinutes);
    if (total <= m_extraMinutes) return;
    if (m_state == RunState::Finished || m_state == RunState::Abandoned) return;
    m_limit += static_cast<std::int64_t>(total - m_extraMinutes) * 60;
    m_extraMinutes = total;
}

bool TestRun::fontLarger() {
    if (!canEnlarge()) return false;
    ++m_fontScale;
    if (running()) journal();
    return true;
}

bool TestRun::fontSmaller() {
    if (!canShrink()) return false;
    --m_fontScale;
    if (running()) journal();
    return true;
}

std::string TestRun::timeLeftText() const {
    const std::int64_t left = std::max<std::int64_t>(m_limit - m_elapsed, 0);
    const std::string seconds = std::to_string(left % 60) + std::string(" сек"_cp);
    if (left < 60) return seconds;
    return std::to_string(left / 60) + std::string(" мин "_cp) + seconds;
}

std::string TestRun::extraTimeNote() const {
    if (m_extraMinutes <= 0) return {};
    return std::string("Добавлено времени: "_cp) + std::to_string(m_extraMinutes) +
           std::string(" мин"_cp);
}

// E.g. 3 of 10 answered at 200 of 600 seconds gives 1800 against 2000, so red; with no questions
// and no time elapsed it is green.
bool TestRun::timeGaugeGreen() const {
    // answered / count >= elapsed / limit, without division.
    return static_cast<std::int64_t>(m_answered) * m_limit >=
           m_elapsed * static_cast<std::int64_t>(m_questionCount);
}

}  // namespace quizora::cln
