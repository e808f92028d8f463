#pragma once
// The multi-test window ("Настройка мультитеста"): the multi-tests of a
// folder, the one being edited, and its grid of per-test selections. The
// window binds its list, name field, grid and boxes to these classes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "selection/multi_test_file.h"
#include "selection/question_selection.h"

namespace quizora::srv {

enum class GridColumn { Title, Count, From, To, Total };
// The three boxes above the grid; at most one is ticked.
enum class GridBox { None, AllZero, OnePerTest, AllSelected };

// One row per test of the root: "Название теста", "Выбрать", "От", "До",
// "Всего".
class MultiTestGrid {
public:
    // Told M (sum of "Всего") and N (sum of "Выбрать") after every change.
    using TotalsHandler = std::function<void(int total, int chosen)>;
    void onTotals(TotalsHandler handler) { m_onTotals = std::move(handler); }

    // New rows (catalog order); the box is unticked.
    void setRows(std::vector<SelectionRecord> rows);
    const std::vector<SelectionRecord>& rows() const { return m_rows; }
    std::size_t rowCount() const { return m_rows.size(); }
    // The test's title as the catalog entry carries it, trimmed.
    std::string title(std::size_t row) const;
    int value(std::size_t row, GridColumn column) const;

    bool canEdit(std::size_t row, GridColumn column) const;
    // The edited cell is left with this text. Anything but a whole number
    // >= 0 gives the error box and false (the focus goes back to the cell).
    bool commitCell(std::size_t row, GridColumn column, std::string_view text, Messages& messages);

    // Ticks a box (unticking the others), or None to untick.
    void setBox(GridBox box);
    GridBox box() const { return m_box; }
    bool readOnly() const { return m_box == GridBox::AllZero || m_box == GridBox::AllSelected; }
    bool countColumnGrey() const { return m_box != GridBox::None; }

    void zeroCounts();

    int questionTotal() const;  // M
    int chosenTotal() const;    // N

private:
    void totalsChanged();

    std::vector<SelectionRecord> m_rows;
    GridBox m_box = GridBox::None;
    TotalsHandler m_onTotals;
};

class MultiTest {
public:
    // The panel shows the totals and holds the time limit.
    MultiTest(SelectionPanel& panel, Messages& messages);

    // "Мультитест" ticked: the multi-tests in folder (as a rule the tests
    // root) for the tests of testsRoot; selects the current file's entry,
    // else the first, and loads it.
    void open(const std::string& testsRoot, const std::string& folder);
    void open(const std::string& testsRoot) { open(testsRoot, testsRoot); }
    // "Мультитест" unticked.
    void forget();
    // The tests changed (a question added or deleted): merge again.
    void refresh();

    const std::vector<MultiTestEntry>& entries() const { return m_entries; }
    // -1 when there is no current multi-test.
    int selected() const { return m_selected; }
    // The current file name and name; empty when there is none.
    std::string currentFile() const;
    std::string name() const;
    const std::string& testsRoot() const { return m_root; }
    const std::string& folder() const { return m_folder; }

    // Another entry chosen in the list: the current one is saved first.
    void select(std::size_t index);
    // "Новый мультитест (Ins)".
    void create();
    // "Удалить мультитест (Del)"; true when it was deleted.
    bool remove();

    // The name field and its toggle button.
    void startNameEdit();
    bool finishNameEdit();
    bool nameEditing() const { return m_nameEditing; }
    void setNameFieldText(std::string text) { m_nameField = std::move(text); }
    const std::string& nameFieldText() const { return m_nameField; }
    bool canCreateOrDelete() const { return !m_nameEditing; }

    // "Закрыть" and hiding the window: ends name editing and saves; false
    // (the window stays) when the name is empty.
    bool close();
    // Writes the current multi-test; true when there was nothing to write.
    bool save();

    MultiTestGrid& grid() { return m_grid; }
    const MultiTestGrid& grid() const { return m_grid; }
    // What the run reads: every test's selection, in catalog order.
    const std::vector<SelectionRecord>& subTests() const { return m_grid.rows(); }

private:
    void load();
    std::string pathOf(const MultiTestEntry& entry) const;

    SelectionPanel& m_panel;
    Messages& m_messages;
    std::string m_root;
    std::string m_folder;
    std::vector<MultiTestEntry> m_entries;
    int m_selected = -1;
    // Kept while the box is unticked and ticked again in one root.
    std::string m_rememberedFile;
    std::string m_nameField;
    bool m_nameEditing = false;
    // The current file could not be read: its previous content must not be
    // overwritten with the lists left in place.
    bool m_saveBlocked = false;
    MultiTestGrid m_grid;
};

}  // namespace quizora::srv
