#pragma once
// The test catalog, the server's main window without its drawing: tests
// roots, the tests of the current root, the open test and its question
// list with selection, adding, editing, deleting and reordering, new
// tests, and the listing of a test's questions.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_selection.h"
#include "catalog/question_list.h"
#include "messages.h"
#include "quest.h"
#include "settings/server_settings.h"
#include "test_dir.h"

namespace quizora::srv {

// The question editor window, modal. Nothing, or a question whose text is
// empty, means that nothing is to be stored.
class QuestionEditor {
public:
    virtual ~QuestionEditor() = default;
    virtual std::optional<TQuest> edit(const TQuest& quest, const std::string& testDir) = 0;
};

// "Создание нового теста": the fields as the dialog shows them and hands
// them back.
struct NewTestFields {
    std::string folder;  // "Название каталога"
    std::string title;   // "Название теста"
    int minutes = 10;    // "Время на тест"
};

class NewTestDialog {
public:
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 50;
    virtual ~NewTestDialog() = default;
    // False for anything but OK.
    virtual bool show(NewTestFields& fields) = 0;
};

// What the rest of the main window does when the catalog changes: the
// question selection panel and the multi-test window. All do nothing by
// default.
class CatalogEvents {
public:
    virtual ~CatalogEvents() = default;
    // A test was opened (not while the multi-test box is ticked).
    virtual void setUpForTest(int /*total*/, int /*questionsToAsk*/, int /*minutes*/) {}
    // Questions were added or deleted (not while the multi-test box is ticked).
    virtual void resetToAllQuestions(int /*total*/) {}
    // Questions were added or deleted.
    virtual void refreshMultiTest() {}
    // The multi-test box was ticked: load the root's multi-tests, open their window.
    virtual void multiTestOn(const std::string& /*root*/) {}
    // The box was cleared: the multi-test window drops its state.
    virtual void multiTestOff() {}
};

// The test the catalog has open.
struct OpenTest {
    TestEntry entry;
    std::string folder;
    std::string dir;         // root + folder + "/"; "" when the entry names no folder
    std::string title;       // trimmed
    int questionsToAsk = 0;  // 0: all; reset when the test has fewer questions
    int minutes = 0;
    bool hasQuestionFile = false;
    // The question file could not be read: the list is empty and stays
    // unchanged, so that no save overwrites the unread questions.
    bool unreadable = false;
};

// What the question tool buttons and the test-dependent controls allow.
struct CatalogButtons {
    bool add = false;
    bool edit = false;
    bool remove = false;
    bool up = false;
    bool down = false;
    // List as text, import, export and web export.
    bool testViews = false;
    bool newTest = false;
};

class Catalog {
public:
    Catalog(RecentRoots& roots, Messages& messages, QuestionEditor& editor,
            NewTestDialog& newTestDialog, CatalogEvents* events = nullptr);

    // --- roots and tests
    const RecentRoots& roots() const { return m_roots; }
    // The current root with its trailing "/"; "" when there is none.
    std::string rootDir() const { return m_roots.currentDir(); }
    // Lists the tests of the current root and opens the first (start-up).
    void scanRoot();
    // A root picked from the recent-roots list; it moves to the head.
    void chooseRoot(int index);
    // A folder picked with the folder dialog.
    void chooseRootFolder(const std::string& folder);

    const std::vector<TestEntry>& tests() const { return m_tests; }
    // Index of the open entry, -1 when none.
    int openIndex() const { return m_openIndex; }
    const std::optional<OpenTest>& openTest() const { return m_open; }
    void openTest(int index);
    // "Сохранить новое время" wrote the open test's time and count: its entry
    // takes their number (count × 1000 + minutes), so that opening the test
    // again in this run of the program shows the saved values.
    void storeOpenTestNumber(std::int64_t number);

    // --- the question list
    const QuestionList& questions() const { return m_list; }
    const ListSelection& selection() const { return m_selection; }
    void press(int row, KeyMods mods);
    void arrowReleased(bool up, bool shift);
    void leaveList() { m_selection.leaveList(); }
    CatalogButtons buttons() const;

    // Each returns the row to bring into view (-1 when nothing happened):
    // the new row for add and edit-as-new (scrolled to the top), the first
    // moved row for up, the last for down.
    int addQuestion();
    // With Ctrl: a new question made from the focus row (with Shift also
    // its answers) is edited and added.
    int editQuestion(KeyMods mods);
    bool deleteQuestions();
    int moveUp();
    int moveDown();

    // Questions moved and not yet saved.
    bool orderChanged() const { return m_orderChanged; }
    // Saves a pending order change (also before a network test starts).
    bool savePendingOrder();

    // --- other operations
    void newTest();
    // The open test's saved questions, for the listing window; nothing
    // after a message.
    std::optional<QuestionListing> listQuestions();

    bool multiTest() const { return m_multiTest; }
    void setMultiTest(bool on);

    // The window is destroyed: a pending order change is saved and the
    // questions are dropped. The settings are written by the caller.
    void shutdown();

    // Handles window messages while a new folder is awaited; false when
    // the program is being closed.
    void setMessagePump(std::function<bool()> pump) { m_pump = std::move(pump); }

private:
    void rebuildTests(int openAt = 0);
    void closeQuestions();
    bool saveAll();
    int storeNewQuestion(TQuest quest);
    void questionsCountChanged();
    enum class FolderWait { Ready, Missing, Closing };
    FolderWait waitForFolder(const std::string& folder);
    // A test with a folder whose questions were read (or that has none yet).
    bool editable() const;
    struct EntryParts {
        std::string folder;
        std::string title;
    };
    EntryParts splitEntry(const TestEntry& entry) const;

    RecentRoots& m_roots;
    Messages& m_messages;
    QuestionEditor& m_editor;
    NewTestDialog& m_newTestDialog;
    CatalogEvents m_noEvents;
    CatalogEvents& m_events;
    std::function<bool()> m_pump;

    std::vector<TestEntry> m_tests;
    int m_openIndex = -1;
    std::optional<OpenTest> m_open;
    QuestionList m_list;
    ListSelection m_selection;
    bool m_orderChanged = false;
    bool m_multiTest = false;
    bool m_choosingRoot = false;
    int m_newTestMinutes = 10;
};

}  // namespace quizora::srv
