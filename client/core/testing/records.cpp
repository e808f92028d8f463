/*
 * Keeps the pupil's result record and answer log and sends both to the server after each answer
 * and at the end. The result record is the surname, a time line at index 1 and one points line per
 * answer, and the log is the title, the surname and the lines answerLogLines builds per question.
 * Each write sends the result record, then the log, under running names; finish() adds a suffix
 * that marks the final names. When a send fails, the pupil is asked whether to wait, and each
 * "yes" retries for a bounded span.
 */
#include "testing/records.h"

#include <algorithm>
#include <cstdio>

#include "cp1251.h"
#include "exchange_names.h"
#include "text_util.h"
#include "typed_match.h"

namespace quizora::cln {

namespace {

// Below 2147483647, as the server expects.
constexpr int kSuffixRange = 2147483647;

std::string shown(const std::string& answer) {
    return replaceAll(answer, "\\|", "|");
}

std::string verdict(bool right) {
    return std::string(right ? ")  верно"_cp : ")  неверно"_cp);
}

int rowCount(const TQuest& quest) {
    return std::clamp<std::int32_t>(quest.Count, 0, kMaxAnswers);
}

bool isRight(const TQuest& quest, int row) {
    // Only a flag of exactly 1 counts as right.
    return quest.Right[row] == 1;
}

void logChoices(const TQuest& quest, const AnswerState& state, std::vector<std::string>& out) {
    const int n = rowCount(quest);
    for (int i = 0; i < n; ++i) {
        const bool right = isRight(quest, i);
        // For a single choice, only the picked row and the right row are logged; "+"/"-" tells
        // whether it was picked, "(+)"/"(-)" whether it is right.
        if (quest.Kind == kKindOne) {
            if (state.radio[i])
                out.push_back((right ? "  + (+)  " : "  + (-)  ") + shown(quest.Answer[i]));
            else if (right)
                out.push_back("  - (+)  " + shown(quest.Answer[i]));
            continue;
        }
        const bool ticked = state.checked[i];
        std::string line = ticked ? "  + " : "  - ";
        line += right ? "(+)  " : "(-)  ";
        out.push_back(line + shown(quest.Answer[i]));
    }
}

std::string logNumber(const TQuest& quest, const AnswerState& state) {
    const auto typed = parseTypedNumber(state.value);
    const bool right = typed && *typed == expectedNumber(quest);
    // A parsed number is logged in its normalised form, an unparsable entry as typed.
    const std::string number = typed ? std::to_string(*typed) : state.value;
    return "  " + number + " (" + quest.Answer[0] + verdict(right);
}

std::string logTyped(const TQuest& quest, const AnswerState& state) {
    TypedMatch best;
    // String questions compare against the first answer only; the variants kind tries every row.
    const int candidates = quest.Kind == kKindString ? 1 : rowCount(quest);
    for (int i = 0; i < candidates; ++i) {
        TypedMatch m = matchTyped(state.value, quest.Answer[i]);
        if (m.matched) {
            // The first exact match wins.
            best = std::move(m);
            break;
        }
        // Otherwise the closest answer is kept; on equal distance the earlier one stays, because
        // the test is strict.
        if (i == 0 || m.distance < best.distance) best = std::move(m);
    }
    return "  " + normalizeTyped(state.value) + " (" + best.closest + verdict(best.matched);
}

void logMatching(const QuestionView& view, const AnswerState& state,
                 std::vector<std::string>& out) {
    const MatchingSetup& m = view.matching;
    for (std::size_t i = 0; i < m.rows.size() && i < state.lists.size(); ++i) {
        const MatchingRow& row = m.rows[i];
        if (!row.listVisible) continue;
        const int chosen = state.lists[i].chosen;
        // A row counts as right only when something was chosen and it is the row's key position.
        if (chosen >= 0 && chosen == m.key[i]) {
            out.push_back("  + " + row.item + " <-> (" + row.match + verdict(true));
            continue;
        }
        const std::string picked =
            chosen >= 0 && static_cast<std::size_t>(chosen) < m.offered.size() ? m.offered[chosen]
                                                                               : std::string();
        out.push_back("  - " + row.item + " <-> " + picked + " (" + row.match + verdict(false));
    }
}

}  // namespace

std::string elapsedText(std::int64_t seconds) {
    // Minutes are not capped at 59: 3725 seconds gives "62:05".
    seconds = std::max<std::int64_t>(seconds, 0);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string makeFinalSuffix(bool early, RandomSource& random) {
    // An early end adds ".0" before its number; a normal end adds 1 to the drawn number, so it
    // cannot start with "0" and the two never look alike.
    if (early) return ".0" + std::to_string(random.below(kSuffixRange));
    return "." + std::to_string(1 + random.below(kSuffixRange - 1));
}

std::vector<std::string> answerLogLines(const QuestionView& view, const AnswerState& state) {
    const TQuest& quest = view.quest;
    // The log block of every kind starts with the question text; other kinds log only that.
    std::vector<std::string> out{quest.Text};
    switch (quest.Kind) {
        case kKindOne:
        case kKindAll:
            logChoices(quest, state, out);
            break;
        case kKindNumber:
            out.push_back(logNumber(quest, state));
            break;
        case kKindString:
        case kKindVariants:
            out.push_back(logTyped(quest, state));
            break;
        case kKindMatching:
            logMatching(view, state, out);
            break;
        default:
            break;
    }
    return out;
}

ResultRecords::ResultRecords(StationExchange& exchange, Messages& messages, const TestSetup& setup,
                             TransferNotice* notice)
    : m_exchange(exchange),
      m_messages(messages),
      m_notice(notice),
      m_code(setup.code),
      m_session(setup.session),
      m_surname(trim(setup.surname)),
      m_title(setup.title) {}

void ResultRecords::start() {
    // Index 1 is the time line that each write fills; clearing the suffix makes writes use the
    // running names again.
    m_result = {m_surname, std::string()};
    m_log = {m_title, m_surname};
    m_suffix.clear();
}

std::string ResultRecords::runningName(std::string_view kind) const {
    return stationFileName(m_exchange.prefix(), kind, m_session);
}

bool ResultRecords::recordAnswer(int points, const std::vector<std::string>& logLines,
                                 std::int64_t elapsedSeconds) {
    append(points, logLines);
    // False when the pupil declined to wait for the server.
    return writeBoth(elapsedSeconds);
}

void ResultRecords::append(int points, const std::vector<std::string>& logLines) {
    m_result.push_back(std::to_string(points));
    m_log.insert(m_log.end(), logLines.begin(), logLines.end());
}

void ResultRecords::restore(std::vector<std::string> result, std::vector<std::string> log) {
    m_result = std::move(result);
    m_log = std::move(log);
    // The time line is rewritten by every write.
    if (m_result.size() < 2) m_result.resize(2);
    m_suffix.clear();
}

bool ResultRecords::finish(bool early, std::int64_t elapsedSeconds, RandomSource& random) {
    // The suffix stays set, so this and every later write use the final names.
    m_suffix = makeFinalSuffix(early, random);
    return writeBoth(elapsedSeconds);
}

bool ResultRecords::writeOnce() {
    // The answer log is not tried after a failed result record: the server
    // is gone, and each write waits its full time.
    return m_exchange.sendRecord(runningName(kResultKind) + m_suffix, m_result, m_code) &&
           m_exchange.sendRecord(runningName(kLogKind) + m_suffix, m_log, m_code);
}

bool ResultRecords::retryAfterYes() {
    Pacer& pacer = m_exchange.pacer();
    const Millis until = pacer.now() + kRecordRetrySpan;
    // Bounded in attempts too, should the clock not move.
    const auto attempts = kRecordRetrySpan / kRecordRetryStep + 1;
    for (std::int64_t i = 0;; ++i) {
        if (writeOnce()) return true;
        // An attempt that itself waits out the span (a folder that is not
        // there) is not followed by another.
        if (i + 1 >= attempts || pacer.closing() || pacer.now() + kRecordRetryStep > until)
            return false;
        pacer.pause(kRecordRetryStep);
    }
}

bool ResultRecords::writeBoth(std::int64_t elapsedSeconds) {
    if (m_notice) m_notice->show();
    // The time is rewritten before each send, so both records carry the current elapsed time.
    m_result[1] = elapsedText(elapsedSeconds);
    bool sent = writeOnce();
    while (!sent) {
        // No transfer goes on while the pupil is asked: the notice would
        // only lie under the question.
        if (m_notice) m_notice->hide();
        if (!m_messages.ask(std::string("Сервер не отвечает, не удалось передать данные.\r\n"
                                        "Ожидать восстановления связи после сбоя?"_cp)))
            return false;
        if (m_notice) m_notice->show();
        sent = retryAfterYes();
    }
    if (m_notice) m_notice->hide();
    return true;
}

}  // namespace quizora::cln
