#include "selection/question_selection.h"

#include <algorithm>

#include "cp1251.h"
#include "file_util.h"
#include "test_dir.h"

namespace quizora::srv {

namespace {

// A spin field brings a typed value back into its bounds. Fields whose upper
// bound is below the lower one (a test without questions) hold the upper.
int intoBounds(int value, int lo, int hi) {
    return std::max(std::min(value, hi), std::min(lo, hi));
}

// Sets the flag for the lifetime of the object and restores the old value,
// so nested program changes keep the guard of their caller.
class GuardScope {
public:
    explicit GuardScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~GuardScope() { m_flag = m_old; }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

}  // namespace

void SelectionPanel::assignCount(int value) {
    m_count = value;
    // The start button follows the count even during program changes.
    m_startEnabled = m_count > 0;
}

void SelectionPanel::assignFrom(int value) {
    m_from = value;
}

void SelectionPanel::assignTo(int value) {
    m_to = value;
    // "от" can never be set above "до".
    m_fromMax = m_to;
}

void SelectionPanel::applyEnabledForTotal() {
    const bool any = m_total > 0;
    m_countEnabled = any;
    m_rangeEnabled = any;
    m_randomEnabled = any;
    m_consecutiveEnabled = any;
}

void SelectionPanel::setUpForTest(int total, int storedCount, int minutes) {
    GuardScope guard(m_guard);
    m_total = std::max(0, total);
    m_totalLabel = m_total;
    m_minutesMax = kMaxMinutes;
    m_minutes = std::clamp(minutes, kMinMinutes, kMaxMinutes);
    m_countMax = m_total;
    applyEnabledForTotal();
    // A stored count above the total was reset when the test was opened;
    // treat it the same here whatever the caller did.
    m_storedCount = storedCount > 0 && storedCount <= m_total ? storedCount : 0;
    assignCount(m_storedCount > 0 ? m_storedCount : m_total);
    m_fromMax = m_total;
    assignFrom(m_total > 0 ? 1 : 0);
    m_toMax = m_total;
    assignTo(m_mode == SelectionMode::Random ? m_total : m_count);
}

void SelectionPanel::resetToAllQuestions(int total) {
    GuardScope guard(m_guard);
    m_total = std::max(0, total);
    m_totalLabel = m_total;
    m_countMax = m_total;
    m_toMax = m_total;
    assignCount(m_total);
    assignTo(m_total);
    assignFrom(intoBounds(1, 1, m_fromMax));
    // A test that was empty when opened had its fields disabled; one that
    // now has questions must let the teacher choose among them again.
    if (!m_multiTest) applyEnabledForTotal();
}

void SelectionPanel::setMode(SelectionMode mode) {
    GuardScope guard(m_guard);
    m_mode = mode;
    m_rangeEnabled = !(m_mode == SelectionMode::Random && m_multiTest);
    if (m_mode == SelectionMode::Random) {
        m_differentSetsEnabled = true;
        return;
    }
    // Consecutive: the range is exactly as long as the count (nothing to
    // fit while there is nothing to ask).
    if (m_count > 0 && m_from + m_count - 1 <= m_total) {
        assignTo(m_from + m_count - 1);
    } else if (m_count > 0) {
        assignTo(m_total);
        assignFrom(m_total - m_count + 1);
    }
    m_differentSetsEnabled = false;
}

void SelectionPanel::setDifferentSets(bool on) {
    m_differentSets = on;
}

void SelectionPanel::fitCountToRange() {
    GuardScope guard(m_guard);
    const int length = m_to - m_from + 1;
    if (m_mode == SelectionMode::Random) {
        if (m_count > length) assignCount(length);
    } else {
        assignCount(length);
    }
}

void SelectionPanel::fromChanged() {
    if (m_guard) return;
    {
        GuardScope guard(m_guard);
        if (m_to > m_total) assignTo(m_total);
        if (m_to < 1) assignTo(1);
    }
    fitCountToRange();
}

void SelectionPanel::toChanged() {
    m_fromMax = m_to;
    if (m_guard) return;
    {
        GuardScope guard(m_guard);
        if (m_from > m_to) assignFrom(m_to);
        if (m_to < 1) assignTo(1);
    }
    fitCountToRange();
}

void SelectionPanel::countChanged() {
    m_startEnabled = m_count > 0;
    if (m_guard) return;
    GuardScope guard(m_guard);
    const int d = m_count - (m_to - m_from + 1);
    if (d > 0) {
        // The count exceeds the range: grow the range upwards, and downwards
        // once it reaches the last question.
        const int room = m_total - m_to;
        if (room < d) {
            assignTo(m_total);
            assignFrom(m_from - (d - room));
        } else {
            assignTo(m_to + d);
        }
    } else if (d < 0 && m_mode == SelectionMode::Consecutive) {
        assignTo(m_to + d);
    }
    // Random mode with a range longer than the count: a draw takes fewer.
}

void SelectionPanel::typeValue(PanelField field, int value) {
    switch (field) {
        case PanelField::Count:
            m_count = intoBounds(value, 1, m_countMax);
            break;
        case PanelField::From:
            m_from = intoBounds(value, 1, m_fromMax);
            break;
        case PanelField::To:
            m_to = intoBounds(value, 1, m_toMax);
            break;
        case PanelField::Time:
            m_minutes = intoBounds(value, kMinMinutes, m_minutesMax);
            break;
    }
}

void SelectionPanel::commitCount(int value) {
    typeValue(PanelField::Count, value);
    countChanged();
}

void SelectionPanel::commitFrom(int value) {
    typeValue(PanelField::From, value);
    fromChanged();
}

void SelectionPanel::commitTo(int value) {
    typeValue(PanelField::To, value);
    toChanged();
}

void SelectionPanel::setMinutes(int value) {
    typeValue(PanelField::Time, value);
}

void SelectionPanel::doubleClickTotal() {
    if (!m_totalLabel) return;
    m_count = *m_totalLabel;
    countChanged();
}

void SelectionPanel::enterField(PanelField) {
    m_startIsDefault = false;
}

void SelectionPanel::leaveField(PanelField field) {
    if (field != PanelField::Count || m_count != m_to - m_from + 1) m_startIsDefault = true;
}

void SelectionPanel::setMultiTest(bool ticked) {
    m_multiTest = ticked;
    if (ticked) {
        // The multi-test window decides count and ranges.
        m_countEnabled = false;
        m_consecutiveEnabled = false;
        m_rangeEnabled = false;
    } else {
        applyEnabledForTotal();
    }
}

void SelectionPanel::applyMultiTestTotals(int total, int chosen) {
    GuardScope guard(m_guard);
    m_total = std::max(0, total);
    m_totalLabel = m_total;
    m_countMax = m_total;
    assignCount(std::clamp(chosen, 0, m_total));
    assignFrom(1);
    m_toMax = m_total;
    assignTo(m_count);
}

SelectionPanel::SaveResult SelectionPanel::saveTimeAndCount(const std::string* testDir,
                                                            Messages& messages) {
    if (m_multiTest) return {SaveOutcome::MultiTest, 0};
    if (!testDir) {
        messages.error(
            std::string("Невозможно сохранить данные, поскольку нет активного теста."_cp));
        return {SaveOutcome::NoTest, 0};
    }
    if (!saveDescriptionSettings(*testDir, m_minutes, m_count, m_total)) {
        messages.error(std::string("Не удалось сохранить файл '"_cp) + withSlash(*testDir) +
                       std::string(kDescriptionFile) + "'.");
        return {SaveOutcome::WriteFailed, 0};
    }
    m_storedCount = m_count != m_total ? m_count : 0;
    return {SaveOutcome::Saved, static_cast<std::int64_t>(m_storedCount) * 1000 + m_minutes};
}

}  // namespace quizora::srv
