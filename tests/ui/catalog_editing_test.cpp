// A teacher makes a test in the catalog window: a new test, one question of
// each kind through the question editor (typing, ticking, choosing a
// picture from another folder), then editing, moving and deleting, each
// step checked against the files on disk; and the editor's refusals.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "catalog_fixture.h"
#include "new_test_form.h"
#include "qedit_form.h"
#include "qt_text.h"

namespace quizora::testing {
namespace {

// What the teacher does in the editor for one question.
struct Typed {
    // The kind selects the radio button QTypeRB<kind>; the tests use kinds 0 to 5.
    int kind;
    QString text;
    std::vector<QString> left;   // AEdit1..
    std::vector<QString> right;  // BEdit1..
    std::vector<int> ticks;      // CB rows, from 0
    std::string picture;         // chosen with the picture dialog
};

// The kind is clicked first because the B fields are shown only for kind 5, as a later test
// checks. Each field gets the focus before typing, since an answer row is enabled only once the
// row above it has text.
void fill(srv::TQEditForm* e, const Typed& t) {
    child<QRadioButton>(e, qPrintable(QStringLiteral("QTypeRB%1").arg(t.kind)))->click();
    auto* memo = child<QPlainTextEdit>(e, "QMemo");
    memo->setFocus();
    typeText(memo, t.text);
    for (std::size_t i = 0; i < t.left.size(); ++i) {
        auto* a = child<QLineEdit>(e, qPrintable(QStringLiteral("AEdit%1").arg(i + 1)));
        a->setFocus();
        typeText(a, t.left[i]);
        // A left item without a right one is typed alone, so the refusal test can leave a pair
        // open.
        if (i < t.right.size()) {
            auto* b = child<QLineEdit>(e, qPrintable(QStringLiteral("BEdit%1").arg(i + 1)));
            b->setFocus();
            typeText(b, t.right[i]);
        }
    }
    // Ticks are rows counted from 0 and map to CB1, CB2 and so on; each click toggles the box.
    for (int row : t.ticks)
        child<QCheckBox>(e, qPrintable(QStringLiteral("CB%1").arg(row + 1)))->click();
    // The picture button opens a file dialog that takes its answer from f.files.answers, which
    // add() queues.
    if (!t.picture.empty()) child<QToolButton>(e, "FigFileBtn")->click();
}

class CatalogEditing : public ::testing::Test {
protected:
    // Tests that don't create a test work on 01-arifmetika, which is the open test after open().
    void SetUp() override {
        form = f.open();
        ASSERT_TRUE(form);
    }

    // "Новый тест": the dialog filled in and confirmed.
    void newTest(const QString& folder, const QString& title, int minutes) {
        // The lambda captures copies of the arguments.
        f.onDialog<srv::TNewTestForm>(form, [=](srv::TNewTestForm* d) {
            typeText(child<QLineEdit>(d, "FolderEdit"), folder);
            typeText(child<QLineEdit>(d, "TitleEdit"), title);
            child<QSpinBox>(d, "TimeSE")->setValue(minutes);
            child<QPushButton>(d, "OKBtn")->click();
        });
        child<QPushButton>(form, "NewTestBtn")->click();
    }

    // "Добавить вопрос" with the editor filled in and OK.
    void add(const Typed& t) {
        // The picture path is queued before the editor opens, so the FigFileBtn click inside
        // fill() receives it.
        if (!t.picture.empty()) f.files.answers.push_back(t.picture);
        f.onDialog<srv::TQEditForm>(form, [t](srv::TQEditForm* e) {
            fill(e, t);
            child<QPushButton>(e, "OKBtn")->click();
        });
        child<QToolButton>(form, "AddBtn")->click();
    }

    // Ctrl adds a row to the selection and Shift extends it to a range; the moving and deleting
    // steps rely on both.
    void clickRow(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        auto* list = child<srv::QuestionListView>(form, "QuestLB");
        // rowCentre gives the middle of the row in viewport coordinates, which is where the click
        // lands.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, rowCentre(list, row));
    }

    CatalogFixture f;
    srv::TMainForm* form = nullptr;
};

TEST_F(CatalogEditing, TeacherMakesATestWithEveryKindOfQuestion) {
    newTest(QStringLiteral("new-test"), QStringLiteral("Новый тест по истории"), 25);
    const std::string dir = f.root + "new-test/";
    // The title and the time limit are read back from the files the dialog wrote.
    const auto description = readDescription(dir);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->title, cp("Новый тест по истории"));
    EXPECT_EQ(description->minutes, 25);
    EXPECT_TRUE(fileExists(dir + "test.tst"));
    EXPECT_EQ(form->console().catalog().openTest()->dir, dir);
    // The combo shows a new test as "title (folder)".
    EXPECT_EQ(child<QComboBox>(form, "TestsCB")->currentText(),
              QStringLiteral("Новый тест по истории (new-test)"));

    // A picture from another folder is copied into the test.
    const std::string other = f.dir().path() + "pictures/";
    std::filesystem::create_directories(other);
    // The picture sits outside the catalog, so the editor has to copy it into the test's folder.
    std::filesystem::copy_file(f.root + "01-arifmetika/kletki.bmp", other + "kletki.bmp");

    // Seven questions go in: one of each kind from 0 to 5, then a second kind 0 question with the
    // picture.
    const Typed typed[] = {
        {0,
         QStringLiteral("Сколько будет 2+2?"),
         {QStringLiteral("4"), QStringLiteral("5")},
         {},
         {0},
         ""},
        {1,
         QStringLiteral("Чётные числа"),
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
         {},
         {0, 2},
         ""},
        {2, QStringLiteral("Сколько дней в неделе?"), {QStringLiteral("7")}, {}, {}, ""},
        {3, QStringLiteral("Столица России"), {QStringLiteral("Москва|Moscow")}, {}, {}, ""},
        {4,
         QStringLiteral("Назовите цвет"),
         {QStringLiteral("красный"), QStringLiteral("синий")},
         {},
         {},
         ""},
        {5,
         QStringLiteral("Соответствие"),
         {QStringLiteral("A"), QStringLiteral("B")},
         {QStringLiteral("1"), QStringLiteral("2")},
         {},
         ""},
        {0,
         QStringLiteral("Сколько клеток?"),
         {QStringLiteral("9"), QStringLiteral("12")},
         {},
         {1},
         other + "kletki.bmp"},
    };
    // Each add() opens one editor, fills it in and confirms it.
    for (const Typed& t : typed) add(t);

    const auto saved = f.saved(dir);
    ASSERT_EQ(saved.size(), 7u);
    const std::vector<int> kinds = {0, 1, 2, 3, 4, 5, 0};
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].Kind, kinds[i]) << "question " << i;
        EXPECT_EQ(saved[i].Text, fromQt(typed[i].text)) << "question " << i;
    }
    // For the choice kinds, Count is the number of answers and Right holds 1 or 0 for each answer.
    EXPECT_EQ(saved[0].Count, 2);
    EXPECT_EQ(saved[0].Answer[0], "4");
    EXPECT_EQ(saved[0].Right[0], 1);
    EXPECT_EQ(saved[0].Right[1], 0);
    EXPECT_EQ(saved[1].Count, 3);
    EXPECT_EQ((std::vector<int>{saved[1].Right[0], saved[1].Right[1], saved[1].Right[2]}),
              (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(saved[2].Count, 1);
    EXPECT_EQ(saved[2].Answer[0], "7");
    // Alternatives typed with '|' for kind 3 are stored joined by "$%$".
    EXPECT_EQ(saved[3].Answer[0], cp("Москва$%$Moscow"));
    EXPECT_EQ(saved[4].Count, 2);
    EXPECT_EQ(saved[4].Right[1], 1);
    EXPECT_EQ(saved[5].Count, 2);
    // Each kind 5 pair is stored as left "&#&" right in one answer.
    EXPECT_EQ(saved[5].Answer[0], "A&#&1");
    EXPECT_EQ(saved[5].Answer[1], "B&#&2");
    // Only the bare file name is stored; the file itself is copied into the test's folder.
    EXPECT_EQ(saved[6].Picture, "kletki.bmp");
    EXPECT_EQ(saved[6].Right[1], 1);
    EXPECT_TRUE(fileExists(dir + "kletki.bmp"));
    // The copy was announced before it was made.
    ASSERT_FALSE(f.messages.entries.empty());
    EXPECT_EQ(f.messages.entries.back().kind, RecordingMessages::Entry::Warning);
    EXPECT_NE(f.messages.entries.back().text.find("kletki.bmp"), std::string::npos);

    // The list and the selection panel follow: all 7 questions.
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    EXPECT_EQ(list->model()->rowCount(), 7);
    // The spin box and the total label both follow the new count of 7.
    EXPECT_EQ(child<QSpinBox>(form, "QActualSE")->value(), 7);
    EXPECT_EQ(child<QLabel>(form, "QTotalLabel")->text(), QStringLiteral("7"));

    // Editing the first question: its text changes on disk.
    clickRow(0);
    // EditBtn opens the selected row 0 with its current text; selectAll and then typing replace
    // that text.
    f.onDialog<srv::TQEditForm>(form, [](srv::TQEditForm* e) {
        auto* memo = child<QPlainTextEdit>(e, "QMemo");
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Сколько будет 2+2?"));
        memo->selectAll();
        typeText(memo, QStringLiteral("Сколько будет 3+1?"));
        child<QPushButton>(e, "OKBtn")->click();
    });
    child<QToolButton>(form, "EditBtn")->click();
    EXPECT_EQ(f.saved(dir)[0].Text, cp("Сколько будет 3+1?"));
    // The answers are left untouched by editing the text.
    EXPECT_EQ(f.saved(dir)[0].Answer[0], "4");

    // Cancelling an edit keeps the question as it was.
    f.onDialog<srv::TQEditForm>(form, [](srv::TQEditForm* e) {
        typeText(child<QPlainTextEdit>(e, "QMemo"), QStringLiteral(" лишнее"));
        child<QPushButton>(e, "CancelBtn")->click();
    });
    child<QToolButton>(form, "EditBtn")->click();
    EXPECT_EQ(f.saved(dir)[0].Text, cp("Сколько будет 3+1?"));
    // After a cancelled edit, both the file and the in-memory list keep the earlier text.
    EXPECT_EQ(form->console().catalog().questions().at(0).quest.Text, cp("Сколько будет 3+1?"));

    // Moving: rows 3 and 5 (from 0) gather up; the file keeps its order
    // until another test is opened.
    clickRow(3);
    clickRow(5, Qt::ControlModifier);
    child<QToolButton>(form, "UpBtn")->click();
    EXPECT_EQ(form->console().catalog().questions().at(3).quest.Kind, 3);
    EXPECT_EQ(form->console().catalog().questions().at(4).quest.Kind, 5);
    EXPECT_EQ(f.saved(dir)[4].Kind, 4);
    auto* tests = child<QComboBox>(form, "TestsCB");
    // The index is kept so the new test can be reopened after the order has been flushed to disk.
    const int newIndex = tests->currentIndex();
    // Opening another test writes the moved order to the file.
    tests->setCurrentIndex(0);
    emit tests->activated(0);
    const auto moved = f.saved(dir);
    EXPECT_EQ((std::vector<int>{moved[0].Kind, moved[1].Kind, moved[2].Kind, moved[3].Kind,
                                moved[4].Kind, moved[5].Kind, moved[6].Kind}),
              (std::vector<int>{0, 1, 2, 3, 5, 4, 0}));
    tests->setCurrentIndex(newIndex);
    emit tests->activated(newIndex);

    // Deleting rows 1 and 2 after the confirmation that names them.
    clickRow(1);
    clickRow(2, Qt::ShiftModifier);
    f.messages.entries.clear();
    // The confirmation is answered "yes".
    f.messages.answers = {true};
    child<QToolButton>(form, "DelBtn")->click();
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].text,
              cp("Вы действительно хотите удалить все выделеные вопросы (номера вопросов: 2, 3; "
                 "всего - 2)?"));
    const auto left = f.saved(dir);
    // From 0,1,2,3,5,4,0, deleting rows 1 and 2 leaves 0,3,5,4,0, so row 1 now has kind 3 and the
    // selection stays on row 1.
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left[1].Kind, 3);
    EXPECT_EQ(form->console().catalog().selection().sorted(), std::vector<int>{1});
    EXPECT_EQ(child<QSpinBox>(form, "QActualSE")->value(), 5);
}

TEST_F(CatalogEditing, CtrlEnterMakesANewQuestionFromTheSelectedOne) {
    const std::string dir = f.root + "01-arifmetika/";
    const auto before = f.saved(dir);
    clickRow(0);
    TQuest shown;
    // The draft is recorded before OK. OK is refused because of one blank right answer, which
    // leaves the window open, so it is cancelled.
    f.onDialog<srv::TQEditForm>(form, [&](srv::TQEditForm* e) {
        shown = e->engine().draft();
        child<QPushButton>(e, "OKBtn")->click();
        if (e->isVisible()) child<QPushButton>(e, "CancelBtn")->click();
    });
    auto* list = child<srv::QuestionListView>(form, "QuestLB");
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    // Text and kind come along with one blank right answer; OK refuses it.
    EXPECT_EQ(shown.Text, before[0].Text);
    EXPECT_EQ(shown.Kind, before[0].Kind);
    // The refused copy adds nothing to the file, and the refusal is recorded as a message.
    EXPECT_EQ(f.saved(dir).size(), before.size());
    ASSERT_FALSE(f.messages.entries.empty());

    f.messages.entries.clear();
    // With Ctrl+Shift+Enter the copy is accepted, so the Cancel branch is not expected to run.
    f.onDialog<srv::TQEditForm>(form, [&](srv::TQEditForm* e) {
        child<QPushButton>(e, "OKBtn")->click();
        // The refusal leaves the window open; cancel it.
        if (e->isVisible()) child<QPushButton>(e, "CancelBtn")->click();
    });
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    // With Shift the answers come too: OK stores the copy after the first.
    const auto after = f.saved(dir);
    ASSERT_EQ(after.size(), before.size() + 1);
    // The copy is inserted after the source row and compares equal to it as a whole TQuest.
    EXPECT_EQ(after[1], before[0]);
}

TEST_F(CatalogEditing, EditorRefusesAnIncompleteQuestionWithItsMessage) {
    // Each case pairs what is typed with the error text the editor must show.
    struct Case {
        Typed typed;
        const char* message;
    };
    // The cases are, in order: empty text; no answer; a kind 1 question with a single answer; two
    // answers with none ticked; a non-numeric answer for kind 2; and a kind 5 pair with no right
    // item for "B".
    const Case cases[] = {
        {{0, QString(), {}, {}, {}, ""}, "Вопрос не может быть пустым."},
        {{0, QStringLiteral("Текст"), {}, {}, {}, ""},
         "Не введен ни один ответ. Проверьте данные."},
        {{1, QStringLiteral("Текст"), {QStringLiteral("a")}, {}, {0}, ""},
         "Надо ввести по крайней мере 2 варианта ответа. Проверьте данные."},
        {{0, QStringLiteral("Текст"), {QStringLiteral("a"), QStringLiteral("b")}, {}, {}, ""},
         "Не отмечен ни один верный ответ. Проверьте данные."},
        {{2, QStringLiteral("Текст"), {QStringLiteral("семь")}, {}, {}, ""},
         "Не удалось раскодировать целое число 'семь'."},
        {{5,
          QStringLiteral("Текст"),
          {QStringLiteral("A"), QStringLiteral("B")},
          {QStringLiteral("1")},
          {},
          ""},
         "Не задано соответствие для «B»"},
    };
    const std::string dir = f.root + "01-arifmetika/";
    const std::size_t count = f.saved(dir).size();
    for (const Case& c : cases) {
        f.messages.entries.clear();
        bool stayedOpen = false;
        f.onDialog<srv::TQEditForm>(form, [&](srv::TQEditForm* e) {
            fill(e, c.typed);
            child<QPushButton>(e, "OKBtn")->click();
            // Visibility is read right after OK, because a refusal has to leave the editor open.
            stayedOpen = e->isVisible();
            child<QPushButton>(e, "CancelBtn")->click();
        });
        child<QToolButton>(form, "AddBtn")->click();
        EXPECT_TRUE(stayedOpen) << c.message;
        ASSERT_EQ(f.messages.entries.size(), 1u) << c.message;
        EXPECT_EQ(f.messages.entries[0].kind, RecordingMessages::Entry::Error);
        EXPECT_EQ(f.messages.entries[0].text, cp(c.message));
    }
    // No case may add a question to the file.
    EXPECT_EQ(f.saved(dir).size(), count);
}

TEST_F(CatalogEditing, EditorRowsCompactAndMarkupWrapsTheSelection) {
    f.onDialog<srv::TQEditForm>(form, [](srv::TQEditForm* e) {
        // Only AEdit1 starts enabled; each further row is enabled once the row above it has text.
        auto* a1 = child<QLineEdit>(e, "AEdit1");
        auto* a2 = child<QLineEdit>(e, "AEdit2");
        auto* a3 = child<QLineEdit>(e, "AEdit3");
        EXPECT_TRUE(a1->isEnabled());
        EXPECT_FALSE(a2->isEnabled());
        a1->setFocus();
        typeText(a1, QStringLiteral("x2"));
        EXPECT_TRUE(a2->isEnabled());
        a2->setFocus();
        typeText(a2, QStringLiteral("b"));
        // Emptying the first row moves the second one up.
        a1->setFocus();
        a1->selectAll();
        // Emptying row 1 moves "b" up from row 2, and row 3 is disabled again because only one row
        // now has text.
        QTest::keyClick(a1, Qt::Key_Backspace);
        EXPECT_EQ(a1->text(), QStringLiteral("b"));
        EXPECT_TRUE(a2->text().isEmpty());
        EXPECT_FALSE(a3->isEnabled());
        // Ctrl+K around a selection.
        a1->selectAll();
        // Ctrl+K wraps the selection in "[sub]" and "[/]" and keeps the inner text selected.
        QTest::keyClick(a1, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(a1->text(), QStringLiteral("[sub]b[/]"));
        EXPECT_EQ(a1->selectedText(), QStringLiteral("b"));
        // Kind 5 shows the right items; F2 shows the preview.
        QTest::keyClick(a1, Qt::Key_6, Qt::ControlModifier);
        EXPECT_TRUE(child<QLineEdit>(e, "BEdit1")->isVisible());
        auto* memo = child<QPlainTextEdit>(e, "QMemo");
        memo->setFocus();
        typeText(memo, QStringLiteral("H[sub]2[/]O"));
        // F2 swaps the text field for the QRichEdit preview and disables BoldBtn; F2 on the editor
        // window switches back.
        QTest::keyClick(memo, Qt::Key_F2);
        EXPECT_FALSE(memo->isVisible());
        EXPECT_TRUE(child<QWidget>(e, "QRichEdit")->isVisible());
        EXPECT_FALSE(child<QToolButton>(e, "BoldBtn")->isEnabled());
        QTest::keyClick(e, Qt::Key_F2);
        EXPECT_TRUE(memo->isVisible());
        child<QPushButton>(e, "CancelBtn")->click();
    });
    child<QToolButton>(form, "AddBtn")->click();
    // Cancelling the editor must record no messages.
    EXPECT_TRUE(f.messages.entries.empty());
}

// The formatting buttons are enabled only while the question text or an
// answer field has the focus, where they can act.
TEST_F(CatalogEditing, FormattingButtonsFollowTheFocus) {
    f.onDialog<srv::TQEditForm>(form, [](srv::TQEditForm* e) {
        auto* bold = child<QToolButton>(e, "BoldBtn");
        auto* eqn = child<QToolButton>(e, "EqnBtn");
        auto* cut = child<QToolButton>(e, "CutBtn");
        struct Case {
            const char* field;
            bool formatting;
        } cases[] = {{"QMemo", true}, {"FigEdit", false}, {"AEdit1", true}, {"SoundEdit", false}};
        // Bold and equation follow the focused field, while cut stays enabled for all four fields.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field);
            child<QWidget>(e, c.field)->setFocus();
            EXPECT_EQ(bold->isEnabled(), c.formatting);
            EXPECT_EQ(eqn->isEnabled(), c.formatting);
            EXPECT_TRUE(cut->isEnabled());
        }
        child<QPushButton>(e, "CancelBtn")->click();
    });
    child<QToolButton>(form, "AddBtn")->click();
    EXPECT_TRUE(f.messages.entries.empty());
}

TEST_F(CatalogEditing, ATypedPictureThatIsMissingIsReportedWhenTheFieldIsLeft) {
    f.onDialog<srv::TQEditForm>(form, [](srv::TQEditForm* e) {
        auto* fig = child<QLineEdit>(e, "FigEdit");
        fig->setFocus();
        typeText(fig, QStringLiteral("nothing.bmp"));
        // Moving the focus away from FigEdit runs the missing-picture check.
        child<QPlainTextEdit>(e, "QMemo")->setFocus();
        // The check sends the focus back to the field and shows the default picture.
        EXPECT_EQ(QApplication::focusWidget(), fig);
        EXPECT_EQ(e->paneMode(), srv::TQEditForm::PaneMode::Default);
        // The field is cleared before Cancel; the test then expects exactly one message.
        fig->clear();
        child<QPushButton>(e, "CancelBtn")->click();
    });
    child<QToolButton>(form, "AddBtn")->click();
    ASSERT_EQ(f.messages.entries.size(), 1u);
    // The message names the typed file and the open test's folder, without a trailing slash.
    EXPECT_EQ(f.messages.entries[0].text,
              cp("Рисунок 'nothing.bmp' не найден в каталоге '") + f.root + "01-arifmetika'.");
}

}  // namespace
}  // namespace quizora::testing
