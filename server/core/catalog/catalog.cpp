/*
 * Catalog keeps the current root's test entries, the one open test and that test's question list
 * with its selection. rebuildTests lists the root and calls openTest, which first writes a pending
 * reorder, then clears the list and selection and reloads the questions from the test folder. Add,
 * edit and delete change m_list and m_selection together, save the whole list with saveAll and
 * then tell CatalogEvents the count changed. Moves only set m_orderChanged; that order is written
 * later by savePendingOrder, openTest or shutdown. editable() gates every write, so a question
 * file that could not be read is never overwritten.
 */
#include "catalog/catalog.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "cp1251.h"
#include "file_util.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// A new test's folder may show up late on a network drive.
constexpr auto kFolderWaitStep = std::chrono::milliseconds(50);
// With 50 ms steps this allows about 40 polls in waitForFolder, fewer when the message pump takes
// time.
constexpr auto kFolderWaitLimit = std::chrono::milliseconds(2000);

// Text made only of blanks counts as empty, so the editor's result is then dropped rather than
// stored.
bool hasText(const TQuest& q) {
    return !trimView(q.Text).empty();
}

// A name that makes a test folder directly under the root, one the test
// list will show.
bool isTestFolderName(std::string_view name) {
    // Refuses names starting with '.' (this covers '.', '..' and hidden folders), any '/', which
    // would reach below the root, and an embedded NUL byte.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string folderMessage(std::string_view before, const std::string& folder,
                          std::string_view after) {
    return std::string(before) + folder + std::string(after);
}

}  // namespace

// Without an events object, m_events is bound to m_noEvents, whose methods do nothing, so later
// calls through m_events need no null check.
Catalog::Catalog(RecentRoots& roots, Messages& messages, QuestionEditor& editor,
                 NewTestDialog& newTestDialog, CatalogEvents* events)
    : m_roots(roots),
      m_messages(messages),
      m_editor(editor),
      m_newTestDialog(newTestDialog),
      m_events(events ? *events : m_noEvents) {}

// --- roots and tests

void Catalog::scanRoot() {
    // Opens index 0, the default of openAt, or no test when the root lists none.
    rebuildTests();
}

void Catalog::chooseRoot(int index) {
    // Moving the entry to the head reselects it in the window's list; that
    // must not start the whole change again.
    if (m_choosingRoot || index < 0 || index >= m_roots.size()) return;
    m_choosingRoot = true;
    m_roots.moveToHead(index);
    // The reorder pending for the test that is still open is written before the root's tests are
    // listed again.
    savePendingOrder();
    rebuildTests();
    // Changing roots always leaves multi-test mode; if it was on, setMultiTest(false) reopens the
    // test at m_openIndex and tells the events object.
    setMultiTest(false);
    m_choosingRoot = false;
}

void Catalog::chooseRootFolder(const std::string& folder) {
    // A blank folder is ignored, and so is a pick made while a root change is already running;
    // after choose() records the folder, chooseRoot(0) handles the head of the recent list.
    if (trimView(folder).empty() || m_choosingRoot) return;
    m_roots.choose(folder);
    chooseRoot(0);
}

void Catalog::rebuildTests(int openAt) {
    const std::string root = rootDir();
    m_tests = root.empty() ? std::vector<TestEntry>{} : listTests(root);
    // openAt is clamped into the list: with 5 tests, openAt 9 opens index 4. An empty list passes
    // -1, which only closes the open test.
    openTest(m_tests.empty() ? -1 : std::clamp(openAt, 0, static_cast<int>(m_tests.size()) - 1));
}

Catalog::EntryParts Catalog::splitEntry(const TestEntry& entry) const {
    // The entry is title + " (" + folder + ")". Titles and folder names may
    // hold parentheses themselves, so the split is the last " (" that names
    // a test folder of this root; only when none does the plain rule (text
    // after the last "(") decide.
    std::string_view text = entry.text;
    const std::string root = rootDir();
    if (!root.empty() && endsWith(text, ")")) {
        // Walks the '(' positions from right to left; open > 0 keeps open - 1 valid for the space
        // check and for the next rfind.
        for (std::size_t open = text.rfind('('); open != std::string_view::npos && open > 0;
             open = text.rfind('(', open - 1)) {
            if (text[open - 1] != ' ') continue;
            // The candidate is the text between this '(' and the final ')': for "Quiz (a) (b)",
            // the last '(' is at 9 and substr(10, 1) gives "b".
            std::string folder(text.substr(open + 1, text.size() - open - 2));
            // A candidate counts only if it is a plain folder name that holds the description
            // file.
            if (isTestFolderName(folder) &&
                fileExists(root + folder + "/" + std::string(kDescriptionFile)))
                return {std::move(folder), trim(text.substr(0, open))};
        }
    }
    // Fallback rule. A folder that cannot name a directory under the root is cleared, which leaves
    // the test with no dir and so not editable.
    std::string folder = folderOfEntry(text, &m_messages);
    if (!isTestFolderName(folder)) folder.clear();
    return {std::move(folder), trim(titleOfEntry(text, &m_messages))};
}

// Drops the list without saving; callers that need the order kept call saveAll or savePendingOrder
// first.
void Catalog::closeQuestions() {
    m_list.clear();
    m_orderChanged = false;
    m_selection.clear();
}

void Catalog::openTest(int index) {
    // Only a reorder can be pending here, because add, edit and delete save at once. It is written
    // to the test still open before that test is replaced.
    if (m_open && m_orderChanged) saveAll();
    closeQuestions();
    m_open.reset();
    m_openIndex = -1;
    // An out-of-range index, -1 included, leaves no test open.
    if (index < 0 || index >= static_cast<int>(m_tests.size())) return;

    m_openIndex = index;
    OpenTest t;
    t.entry = m_tests[static_cast<std::size_t>(index)];
    // The entry's number packs count × 1000 + minutes: 25030 gives 25 questions to ask and 30
    // minutes. The count is capped at INT_MAX before the cast.
    t.questionsToAsk = static_cast<int>(std::min<std::int64_t>(t.entry.number / 1000, INT_MAX));
    t.minutes = static_cast<int>(t.entry.number % 1000);
    EntryParts parts = splitEntry(t.entry);
    t.folder = std::move(parts.folder);
    t.title = std::move(parts.title);
    if (!t.folder.empty()) {
        t.dir = rootDir() + t.folder + "/";
        if (fileExists(t.dir + std::string(kQuestionFile))) {
            t.hasQuestionFile = true;
            // loadQuestions is given questionsToAsk through a pointer, so it can adjust the count
            // while reading.
            if (auto loaded = loadQuestions(t.dir, m_messages, &t.questionsToAsk)) {
                m_list.assign(std::move(*loaded));
                m_list.trimTexts();
                m_list.renumber();
            } else {
                // The list stays empty and the flag blocks editable(), so no save can replace the
                // questions that could not be read.
                t.unreadable = true;
            }
        }
    }
    m_open = std::move(t);
    // The question panel is set up only for a test with a question file, and not while multi-test
    // mode is on.
    if (m_open->hasQuestionFile && !m_multiTest)
        m_events.setUpForTest(m_list.size(), m_open->questionsToAsk, m_open->minutes);
}

void Catalog::storeOpenTestNumber(std::int64_t number) {
    // Does nothing without an open test at a valid index. Both the listed entry and the open copy
    // are updated, so reopening the test decodes the new number.
    if (!m_open || m_openIndex < 0 || m_openIndex >= static_cast<int>(m_tests.size())) return;
    m_tests[static_cast<std::size_t>(m_openIndex)].number = number;
    m_open->entry.number = number;
    m_open->questionsToAsk = static_cast<int>(std::min<std::int64_t>(number / 1000, INT_MAX));
    m_open->minutes = static_cast<int>(number % 1000);
}

// --- the question list

void Catalog::press(int row, KeyMods mods) {
    m_selection.press(row, m_list.size(), mods);
}

void Catalog::arrowReleased(bool up, bool shift) {
    m_selection.arrowReleased(up, shift, m_list.size());
}

CatalogButtons Catalog::buttons() const {
    CatalogButtons b;
    const bool open = m_open.has_value();
    b.testViews = open;
    b.add = editable();
    b.newTest = !rootDir().empty();
    const int n = m_list.size();
    const int selected = m_selection.count();
    // Edit needs exactly one selected row; remove accepts any number of rows.
    b.edit = n > 0 && selected == 1;
    b.remove = n > 0 && selected >= 1;
    // With a gap, up is allowed even when the first selected row is 0, because gathering still
    // moves the rows below it; down follows the same rule at the last row.
    b.up = selected > 0 && (m_selection.first() > 0 || m_selection.hasGap());
    b.down = selected > 0 && (m_selection.last() < n - 1 || m_selection.hasGap());
    return b;
}

bool Catalog::editable() const {
    return m_open && !m_open->dir.empty() && !m_open->unreadable;
}

bool Catalog::saveAll() {
    // On a failed write m_orderChanged stays set, so a later savePendingOrder tries again.
    if (!editable()) return false;
    if (!saveQuestions(m_open->dir, m_list.questions(), m_messages)) return false;
    // The whole list went to the file, its order included.
    m_orderChanged = false;
    return true;
}

bool Catalog::savePendingOrder() {
    // True when nothing is pending; otherwise the result of the save.
    return !m_orderChanged || saveAll();
}

void Catalog::questionsCountChanged() {
    // In multi-test mode the question panel is left alone, but the multi-test window is refreshed
    // in both modes.
    if (!m_multiTest) m_events.resetToAllQuestions(m_list.size());
    m_events.refreshMultiTest();
}

int Catalog::storeNewQuestion(TQuest quest) {
    // Inserted after the last selected row, or appended when nothing is selected: with rows 2 and
    // 5 selected, the new question goes to row 6.
    const int row = m_selection.empty() ? m_list.size() : m_selection.last() + 1;
    m_list.insert(row, std::move(quest));
    saveAll();
    questionsCountChanged();
    m_selection.addRow(row);
    return row;
}

int Catalog::addQuestion() {
    if (!buttons().add) return -1;
    // Starts from an empty question; buttons().add true means editable(), so m_open is set.
    auto edited = m_editor.edit(TQuest{}, m_open->dir);
    if (!edited || !hasText(*edited)) return -1;
    return storeNewQuestion(std::move(*edited));
}

int Catalog::editQuestion(KeyMods mods) {
    const int row = m_selection.focus();
    if (row < 0 || row >= m_list.size() || !editable()) return -1;
    const TQuest& source = m_list.at(row).quest;
    if (!mods.ctrl) {
        // The list keeps its question until the editor hands back one with text.
        auto edited = m_editor.edit(source, m_open->dir);
        if (!edited || !hasText(*edited)) return -1;
        m_list.replace(row, std::move(*edited));
        saveAll();
        return row;
    }
    // Edit-as-new keeps the text, kind, picture and sound. With Shift it also keeps the count,
    // answers and right marks; otherwise it has one answer " " with Right[0] set to 1.
    TQuest fresh;
    fresh.Text = source.Text;
    fresh.Kind = source.Kind;
    fresh.Picture = source.Picture;
    fresh.Sound = source.Sound;
    if (mods.shift) {
        fresh.Count = source.Count;
        fresh.Answer = source.Answer;
        fresh.Right = source.Right;
    } else {
        fresh.Count = 1;
        fresh.Answer[0] = " ";
        fresh.Right[0] = 1;
    }
    auto edited = m_editor.edit(fresh, m_open->dir);
    if (!edited || !hasText(*edited)) return -1;
    return storeNewQuestion(std::move(*edited));
}

bool Catalog::deleteQuestions() {
    if (!buttons().remove) return false;
    const std::vector<int> rows = m_selection.sorted();
    std::string question;
    if (rows.size() == 1) {
        question = std::string("Вы действительно хотите удалить вопрос '"_cp) +
                   m_list.at(rows.front()).label + "'?";
    } else {
        std::string numbers;
        for (int r : rows) {
            if (!numbers.empty()) numbers += ", ";
            // Rows are shown to the user counting from 1: rows 0, 3 and 4 are listed as "1, 4, 5"
            // with a total of 3.
            numbers += std::to_string(r + 1);
        }
        question =
            std::string(
                "Вы действительно хотите удалить все выделеные вопросы (номера вопросов: "_cp) +
            numbers + std::string("; всего - "_cp) + std::to_string(rows.size()) + ")?";
    }
    // Nothing is removed unless the user confirms.
    if (!m_messages.askDestructive(question)) return false;

    // The selection then falls on the row that took the first deleted row's place, or on the new
    // last row: deleting rows 3 and 4 of 5 selects row 2.
    const int firstBefore = rows.front();
    m_list.remove(rows);
    saveAll();
    m_list.trimTexts();
    m_list.renumber();
    if (m_list.empty())
        m_selection.clear();
    else
        m_selection.selectOnly(std::min(firstBefore, m_list.size() - 1));
    questionsCountChanged();
    return true;
}

int Catalog::moveUp() {
    if (!buttons().up) return -1;
    std::vector<int> rows = m_selection.sorted();
    auto exchange = [this](int a, int b) {
        m_list.swapRows(a, b);
        m_selection.swapRows(a, b);
    };
    // A contiguous block moves up one row by swapping each row with the one above it, top first:
    // rows 3–5 become 2–4. With a gap, rows 1, 4 and 6 are gathered to 1, 2 and 3.
    if (!m_selection.hasGap()) {
        for (int r : rows) exchange(r - 1, r);
    } else {
        // Gathered upwards: each selected row climbs until it follows the
        // selected row before it.
        for (std::size_t i = 1; i < rows.size(); ++i)
            for (; rows[i] > rows[i - 1] + 1; --rows[i]) exchange(rows[i] - 1, rows[i]);
    }
    // A move only marks the order; it is written by savePendingOrder, openTest or shutdown.
    m_orderChanged = true;
    m_selection.focusFirst();
    return m_selection.first();
}

int Catalog::moveDown() {
    if (!buttons().down) return -1;
    std::vector<int> rows = m_selection.sorted();
    auto exchange = [this](int a, int b) {
        m_list.swapRows(a, b);
        m_selection.swapRows(a, b);
    };
    // Bottom first, so the lowest row makes room before the next one follows: rows 3–5 become 4–6.
    // With a gap, each row is pushed down to just above the next selected row: rows 1, 4 and 6
    // become 4, 5 and 6.
    if (!m_selection.hasGap()) {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) exchange(*it, *it + 1);
    } else {
        for (std::size_t i = rows.size() - 1; i-- > 0;)
            for (; rows[i] < rows[i + 1] - 1; ++rows[i]) exchange(rows[i], rows[i] + 1);
    }
    m_orderChanged = true;
    m_selection.focusFirst();
    return m_selection.last();
}

// --- other operations

Catalog::FolderWait Catalog::waitForFolder(const std::string& folder) {
    const auto deadline = std::chrono::steady_clock::now() + kFolderWaitLimit;
    // The pump, when set, runs between polls; its false answer means the program is closing.
    while (!dirExists(folder)) {
        if (std::chrono::steady_clock::now() >= deadline) return FolderWait::Missing;
        if (m_pump && !m_pump()) return FolderWait::Closing;
        std::this_thread::sleep_for(kFolderWaitStep);
    }
    return FolderWait::Ready;
}

void Catalog::newTest() {
    const std::string root = rootDir();
    if (root.empty()) return;
    NewTestFields fields;
    fields.minutes = m_newTestMinutes;
    std::string name;
    std::string folder;
    for (;;) {
        const bool ok = m_newTestDialog.show(fields);
        // The minutes are clamped to 1–50 and kept even when the dialog is cancelled, so the next
        // dialog starts with them; 80 becomes 50.
        m_newTestMinutes =
            std::clamp(fields.minutes, NewTestDialog::kMinMinutes, NewTestDialog::kMaxMinutes);
        fields.minutes = m_newTestMinutes;
        if (!ok) return;
        name = trim(fields.folder);
        folder = root + name;
        // An existing folder is refused, and the dialog opens again with the same fields.
        if (dirExists(folder)) {
            m_messages.error(folderMessage(
                "Каталог '"_cp, folder, "' уже существует. Надо выбрать другое имя каталога."_cp));
            continue;
        }
        bool created = false;
        if (isTestFolderName(name)) {
            if (makeDirs(folder)) {
                FolderWait wait = waitForFolder(folder);
                // The program is being closed meanwhile: stop without a word.
                if (wait == FolderWait::Closing) return;
                created = wait == FolderWait::Ready;
            }
        }
        if (created) break;
        // An unsafe name, a failed makeDirs or a folder not seen in time all end in this message
        // and another round of the dialog.
        m_messages.error(folderMessage("Не удалось создать каталог '"_cp, folder,
                                       "'. Надо выбрать другое имя каталога."_cp));
    }

    folder += "/";
    // A failed write is reported, but the root is still listed again and an entry opened.
    if (!writeNewDescription(folder, fields.title, m_newTestMinutes) ||
        !writeFileAtomic(folder + std::string(kQuestionFile), std::string()))
        m_messages.error(folderMessage("Не удалось сохранить тест в каталог '"_cp, folder,
                                       "'. Возможно, надо разрешить запись или выбрать другое "
                                       "имя каталога."_cp));

    // Open the new test: found by its folder; failing that, the first
    // entry that starts with the title as typed; else the first entry.
    std::vector<TestEntry> entries = listTests(root);
    int target = -1;
    // Matching on " (name)" follows the entry format that splitEntry reads. When nothing matches
    // at all, the first entry opens.
    const std::string suffix = " (" + name + ")";
    for (std::size_t i = 0; i < entries.size() && target < 0; ++i)
        if (endsWith(entries[i].text, suffix)) target = static_cast<int>(i);
    for (std::size_t i = 0; i < entries.size() && target < 0; ++i)
        if (startsWith(entries[i].text, fields.title)) target = static_cast<int>(i);
    m_tests = std::move(entries);
    openTest(m_tests.empty() ? -1 : std::max(target, 0));
}

std::optional<QuestionListing> Catalog::listQuestions() {
    if (!m_open) {
        m_messages.error(
            std::string("Невозможно вывести список вопросов, поскольку нет активного теста."_cp));
        return std::nullopt;
    }
    const std::string& dir = m_open->dir;
    if (dir.empty() || !fileExists(dir + std::string(kQuestionFile))) {
        m_messages.error(std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) +
                         dir + "'.");
        return std::nullopt;
    }
    // The answer is asked for before the file is read, and any later failure returns nothing.
    const bool withAnswers = m_messages.ask(std::string("Включать в список ответы на вопросы?"_cp));
    // The saved state, not the list on screen.
    auto saved = loadQuestions(dir, m_messages);
    if (!saved) return std::nullopt;
    return QuestionListing{m_open->title, buildQuestionListing(*saved, withAnswers)};
}

void Catalog::setMultiTest(bool on) {
    if (on == m_multiTest) return;
    m_multiTest = on;
    if (on) {
        m_events.multiTestOn(rootDir());
    } else {
        // Reopening the current test makes setUpForTest, which is skipped while the mode is on,
        // run again.
        openTest(m_openIndex);
        m_events.multiTestOff();
    }
}

void Catalog::shutdown() {
    // Only a pending reorder needs saving here; every other change was saved when it was made.
    savePendingOrder();
    closeQuestions();
    m_open.reset();
    m_openIndex = -1;
}

}  // namespace quizora::srv
