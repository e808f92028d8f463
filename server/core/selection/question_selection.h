#pragma once
// The question selection panel of the catalog window: how many questions a
// run asks, from which range, drawn how, and for how many minutes. The
// window binds its spin fields, radio buttons and labels to this class and
// forwards the events that make the fields react.

#include <cstdint>
#include <optional>
#include <string>

#include "messages.h"

namespace quizora::srv {

enum class SelectionMode { Random, Consecutive };

// The fields that take part in the default-button rule.
enum class PanelField { Count, From, To, Time };

// How a question list is drawn.
struct DrawMode {
    bool random = true;
    bool differentSets = true;  // every station draws its own set
};

class SelectionPanel {
public:
    static constexpr int kStartMinutes = 10;

    enum class SaveOutcome {
        Saved,
        MultiTest,    // the multi-test's settings are to be saved instead
        NoTest,       // nothing open; the error box was shown
        WriteFailed,  // test.dsc stays as it was; the error box was shown
    };
    struct SaveResult {
        SaveOutcome outcome = SaveOutcome::NoTest;
        // The test-list entry number after a save: N * 1000 + M.
        std::int64_t entryNumber = 0;
    };

    // Called when a test is opened (not while the multi-test box is ticked).
    // storedCount is line 3 of test.dsc, 0 for all questions.
    void setUpForTest(int total, int storedCount, int minutes);
    // Called after a question was added or deleted.
    void resetToAllQuestions(int total);

    // Radio buttons "случайный" / "подряд".
    void setMode(SelectionMode mode);
    void setDifferentSets(bool on);

    // Typing into a field: the field holds the value (brought into its
    // bounds) but nothing reacts yet.
    void typeValue(PanelField field, int value);
    // A field reacts (spin arrow, click, Enter, leaving it) with the value it
    // holds; the value is first brought into the field's bounds.
    void commitCount(int value);
    void commitFrom(int value);
    void commitTo(int value);
    // The time field has no reaction of its own; 1..600.
    void setMinutes(int value);
    // Double click on the total label.
    void doubleClickTotal();

    // Keyboard focus entering and leaving a field: Enter there must not
    // start a run.
    void enterField(PanelField field);
    void leaveField(PanelField field);

    // The main window's "Мультитест" box.
    void setMultiTest(bool ticked);
    // The multi-test window hands over its totals: M questions in all, N
    // chosen.
    void applyMultiTestTotals(int total, int chosen);

    // "Сохранить новое время" for the open test in testDir (nothing open:
    // nullptr).
    SaveResult saveTimeAndCount(const std::string* testDir, Messages& messages);

    int total() const { return m_total; }
    // What the total label shows; nothing before a test was set up.
    std::optional<int> totalLabel() const { return m_totalLabel; }
    int count() const { return m_count; }
    int from() const { return m_from; }
    int to() const { return m_to; }
    int minutes() const { return m_minutes; }
    int storedCount() const { return m_storedCount; }
    SelectionMode mode() const { return m_mode; }
    bool differentSets() const { return m_differentSets; }
    bool multiTest() const { return m_multiTest; }
    DrawMode drawMode() const { return {m_mode == SelectionMode::Random, m_differentSets}; }

    // Field bounds (the lower bound of count, from and to is 1).
    int countMax() const { return m_countMax; }
    int fromMax() const { return m_fromMax; }
    int toMax() const { return m_toMax; }
    int minutesMax() const { return m_minutesMax; }

    bool countEnabled() const { return m_countEnabled; }
    bool rangeEnabled() const { return m_rangeEnabled; }
    bool randomEnabled() const { return m_randomEnabled; }
    bool consecutiveEnabled() const { return m_consecutiveEnabled; }
    bool differentSetsEnabled() const { return m_differentSetsEnabled; }
    bool startEnabled() const { return m_startEnabled; }
    bool startIsDefault() const { return m_startIsDefault; }

private:
    // Program changes of the fields; they carry what the fields' handlers
    // do even while the guard is set.
    void assignCount(int value);
    void assignFrom(int value);
    void assignTo(int value);

    void fromChanged();
    void toChanged();
    void countChanged();
    void fitCountToRange();
    void applyEnabledForTotal();

    int m_total = 0;
    std::optional<int> m_totalLabel;
    int m_count = 0;
    int m_from = 0;
    int m_to = 0;
    int m_minutes = kStartMinutes;
    int m_storedCount = 0;
    SelectionMode m_mode = SelectionMode::Random;
    bool m_differentSets = true;
    bool m_multiTest = false;

    int m_countMax = 0;
    int m_fromMax = 0;
    int m_toMax = 0;
    int m_minutesMax = 600;

    bool m_countEnabled = true;
    bool m_rangeEnabled = true;
    bool m_randomEnabled = true;
    bool m_consecutiveEnabled = true;
    bool m_differentSetsEnabled = true;
    bool m_startEnabled = false;
    bool m_startIsDefault = true;

    bool m_guard = false;
};

}  // namespace quizora::srv
