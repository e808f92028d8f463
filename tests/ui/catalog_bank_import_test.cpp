// A bank of another system comes into the open test through the catalog's
// import button: every question passes the editor, what could not come is
// listed in one box at the end.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "catalog_fixture.h"
#include "cp1251.h"
#include "new_test_form.h"
#include "qedit_form.h"
#include "qt_text.h"
#include "text_util.h"

namespace quizora::testing {
namespace {

// The GIFT bank holds three questions, but only two editor windows are expected: the third has
// empty braces and is reported in the closing warning instead of reaching the editor.
TEST(CatalogBankImport, GiftFileLandsInTheOpenTest) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    // The handler is registered before the click that opens the dialog, so it fills in the folder
    // and title of the new test and confirms it.
    f.onDialog<srv::TNewTestForm>(form, [](srv::TNewTestForm* d) {
        typeText(child<QLineEdit>(d, "FolderEdit"), QStringLiteral("gift"));
        typeText(child<QLineEdit>(d, "TitleEdit"), QStringLiteral("Из GIFT"));
        child<QPushButton>(d, "OKBtn")->click();
    });
    child<QPushButton>(form, "NewTestBtn")->click();
    const std::string target = f.root + "gift/";
    ASSERT_EQ(form->console().catalog().openTest()->dir, target);

    const std::string bank = f.dir().path() + "bank.gift";
    // The bank has a comment line, then a choice question where "=" marks the right answer and "~"
    // the wrong ones, a true/false question written {T}, and an essay with empty braces.
    f.dir().write("bank.gift",
                  "// Урок 1\n"
                  "::Столица:: Столица России? {=Москва ~Париж ~Лондон}\n\n"
                  "::Земля:: Земля круглая. {T}\n\n"
                  "::Эссе:: Опишите каникулы. {}\n");
    int confirmed = 0;
    // Exactly two editor windows are expected; each is confirmed unchanged, and the counter is
    // checked afterwards.
    f.onDialogs<srv::TQEditForm>(form, 2, [&](srv::TQEditForm* e) {
        ++confirmed;
        child<QPushButton>(e, "OKBtn")->click();
    });
    f.messages.entries.clear();
    // One "yes" is queued for the question box that comes before the summary warning.
    f.messages.answers = {true};
    // The path is handed to the open-file dialog that the import button shows.
    f.files.answers = {bank};
    child<QToolButton>(form, "ImportBtn")->click();

    EXPECT_EQ(confirmed, 2);
    ASSERT_FALSE(f.files.requests.empty());
    EXPECT_TRUE(f.files.requests.back().filter.contains(QStringLiteral("*.gift")));
    const auto imported = f.saved(target);
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[0].Text, cp("Столица России?"));
    EXPECT_EQ(imported[0].Kind, kKindOne);
    EXPECT_EQ(imported[0].Count, 3);
    EXPECT_EQ(imported[0].Answer[0], cp("Москва"));
    EXPECT_EQ(imported[0].Right[0], 1);
    EXPECT_EQ(imported[1].Text, cp("Земля круглая."));
    // A {T} question is stored as one answer, "Верно", marked right.
    EXPECT_EQ(imported[1].Answer[0], cp("Верно"));
    EXPECT_EQ(imported[1].Right[0], 1);
    EXPECT_EQ(child<srv::QuestionListView>(form, "QuestLB")->model()->rowCount(), 2);

    // The question first, then one box naming the essay that stayed out.
    ASSERT_EQ(f.messages.entries.size(), 2u);
    EXPECT_EQ(f.messages.entries[1].kind, RecordingMessages::Entry::Warning);
    // The recorded text is in cp1251, so it is converted to UTF-8 before searching for literals
    // written in this source.
    const std::string box = cp1251ToUtf8(f.messages.entries[1].text);
    EXPECT_NE(box.find("вопрос 3 «Эссе»"), std::string::npos) << box;
    EXPECT_NE(box.find("добавлено вопросов: 2"), std::string::npos) << box;
}

}  // namespace
}  // namespace quizora::testing
