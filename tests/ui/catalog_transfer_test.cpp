// The catalog window's other windows against the files on disk: the marks
// scale reaches quizsrv.ini, a multi-test its multitest.tst, and a test
// goes out as text, XML and a web page and comes back in from text.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include "catalog_fixture.h"
#include "multi_form.h"
#include "new_test_form.h"
#include "qedit_form.h"
#include "qt_text.h"
#include "scale_form.h"
#include "text_util.h"

namespace quizora::testing {
namespace {

TEST(CatalogTransfer, SpecialScaleReachesTheSettingsFile) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    f.onDialog<srv::TScaleForm>(form, [&](srv::TScaleForm* d) {
        auto* standard = child<QCheckBox>(d, "StandardCB");
        auto* grid = child<QTableWidget>(d, "ScaleSG");
        EXPECT_TRUE(standard->isChecked());
        EXPECT_FALSE(grid->isVisible());
        standard->click();
        EXPECT_TRUE(grid->isVisible());
        // A wrong value is refused and the cell keeps its value.
        grid->item(1, 1)->setText(QStringLiteral("150"));
        EXPECT_EQ(grid->item(1, 1)->text(),
                  QString::number(MarksScale::standardThreshold(4, 5, 95)));
        // Lowering the top mark's "от" moves the score for it.
        grid->item(0, 1)->setText(QStringLiteral("85"));
        EXPECT_EQ(child<QSpinBox>(d, "HiScoreEdit")->value(), 85);
        child<QPushButton>(d, "OKBtn")->click();
    });
    child<QToolButton>(form, "ScaleBtn")->click();
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].text, cp("Ошибочное значение: число должно быть меньше 100!"));
    EXPECT_EQ(child<QLabel>(form, "MarksLabel")->text(), QStringLiteral("«5» = 85 баллов"));
    EXPECT_TRUE(form->console().settings().marks.specScale());
    f.closeAll();
    const std::string ini = f.ini();
    EXPECT_NE(ini.find("SpecScale=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("HiPercent=85"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Scale=85|"), std::string::npos) << ini;
}

TEST(CatalogTransfer, MultiTestOfAllQuestionsIsWrittenToTheRoot) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    int total = 0;
    for (const char* t : {"01-arifmetika", "02-geografiya", "03-fizika", "04-informatika"})
        total += static_cast<int>(f.saved(f.root + t + "/").size());
    QString shown;
    f.onDialog<srv::TMultiForm>(form, [&](srv::TMultiForm* d) {
        auto* grid = child<QTableWidget>(d, "TestsSG");
        EXPECT_EQ(grid->rowCount(), 4);
        child<QCheckBox>(d, "AllCB")->click();
        shown = child<QLabel>(d, "CountLabel")->text();
        child<QPushButton>(d, "CloseBtn")->click();
    });
    child<QCheckBox>(form, "MultiTestCB")->click();
    EXPECT_EQ(shown, QStringLiteral("Выбрано вопросов: %1 из %1").arg(total));
    EXPECT_TRUE(child<QPushButton>(form, "MultiSetBtn")->isVisible());
    EXPECT_FALSE(child<QSpinBox>(form, "QActualSE")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(form, "QActualSE")->value(), total);
    const auto file = readFile(f.root + "multitest.tst");
    ASSERT_TRUE(file);
    const auto lines = splitLines(*file);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], cp("Мультитест"));
    EXPECT_EQ(lines[2], std::to_string(f.saved(f.root + "01-arifmetika/").size()) +
                            cp("~Арифметика (01-arifmetika)"));
    EXPECT_TRUE(f.messages.entries.empty());

    // A second multi-test from the window's own button.
    f.onDialog<srv::TMultiForm>(form, [&](srv::TMultiForm* d) {
        child<QPushButton>(d, "NewBtn")->click();
        child<QPushButton>(d, "EditNameBtn")->click();
        child<QPushButton>(d, "CloseBtn")->click();
    });
    child<QPushButton>(form, "MultiSetBtn")->click();
    const auto second = readFile(f.root + "multitest1.tst");
    ASSERT_TRUE(second);
    EXPECT_EQ(splitLines(*second)[0], cp("Мультитест 1"));
}

// Enter in the name field only ends the name; Ins and Del work as their
// buttons wherever the focus is in the window, not only in the grid.
TEST(CatalogTransfer, MultiTestNameEndsWithEnterAndInsDelWorkAnywhere) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    bool stayedOpen = false;
    QString named;
    QString afterIns;
    QString afterDel;
    f.messages.answers = {true};
    f.onDialog<srv::TMultiForm>(form, [&](srv::TMultiForm* d) {
        auto* name = child<QLineEdit>(d, "NameEdit");
        auto* list = child<QComboBox>(d, "MultiTestsCB");
        auto* all = child<QCheckBox>(d, "AllCB");
        // A new multi-test, named and confirmed with Enter.
        child<QPushButton>(d, "NewBtn")->click();
        ASSERT_TRUE(name->isVisible());
        name->selectAll();
        typeText(name, QStringLiteral("Контрольная"));
        QTest::keyClick(name, Qt::Key_Return);
        stayedOpen = d->isVisible();
        named = list->currentText();
        EXPECT_FALSE(name->isVisible());
        // Its counts are chosen after the name, in the same window.
        all->click();

        // Ins with the focus on a check box: a new multi-test.
        all->setFocus();
        QTest::keyClick(all, Qt::Key_Insert);
        EXPECT_TRUE(name->isVisible());
        QTest::keyClick(name, Qt::Key_Return);
        afterIns = list->currentText();
        // Del with the focus on the list: the shown one goes, after asking.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        afterDel = list->currentText();
        child<QPushButton>(d, "CloseBtn")->click();
    });
    child<QCheckBox>(form, "MultiTestCB")->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(named, QStringLiteral("Контрольная"));
    EXPECT_EQ(afterIns, QStringLiteral("Мультитест 2"));
    EXPECT_EQ(afterDel, QStringLiteral("Контрольная"));
    ASSERT_FALSE(f.messages.entries.empty());
    EXPECT_EQ(f.messages.entries.back().text,
              cp("Вы действительно хотите удалить мультитест 'Мультитест 2'?"));
    EXPECT_FALSE(fileExists(f.root + "multitest2.tst"));
    // The named one kept the counts chosen after its name.
    const auto file = readFile(f.root + "multitest1.tst");
    ASSERT_TRUE(file);
    EXPECT_EQ(splitLines(*file)[0], cp("Контрольная"));
    EXPECT_NE(splitLines(*file)[2].rfind("0~", 0), 0u) << splitLines(*file)[2];
}

TEST(CatalogTransfer, TestGoesOutAsTextXmlAndWebPageAndComesBackFromText) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    const std::string source = f.root + "02-geografiya/";
    auto* tests = child<QComboBox>(form, "TestsCB");
    tests->setCurrentIndex(1);
    emit tests->activated(1);
    // Every question goes out, in file order.
    child<QSpinBox>(form, "QActualSE")->setValue(static_cast<int>(f.saved(source).size()));
    const std::string out = f.dir().path() + "out/";
    std::filesystem::create_directories(out);

    f.files.answers = {out + "geo.txt"};
    child<QToolButton>(form, "ExportBtn")->click();
    ASSERT_TRUE(fileExists(out + "geo.txt"));
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].text, cp("Файл geo.txt в текстовом формате успешно сохранён."));
    EXPECT_TRUE(startsWith(*readFile(out + "geo.txt"), cp(".title География")));
    // The pictures travel beside the file.
    EXPECT_TRUE(fileExists(out + "geo_files/flag.jpg"));

    f.files.answers = {out + "geo.xml"};
    child<QToolButton>(form, "ExportBtn")->click();
    EXPECT_TRUE(startsWith(readFile(out + "geo.xml").value_or(""),
                           "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));

    f.files.answers = {out + "geo.htm"};
    f.messages.choices = {Reply::No};
    child<QToolButton>(form, "WebExportBtn")->click();
    EXPECT_TRUE(fileExists(out + "geo.htm"));
    EXPECT_TRUE(fileExists(out + "geo_files/quizora.js"));
    EXPECT_EQ(f.messages.entries.back().text,
              cp("Файл ") + out + cp("geo.htm в формате веб-страницы успешно сохранён."));
    // Cancel on the question about wrong answers saves nothing.
    f.files.answers = {out + "none.htm"};
    f.messages.choices = {Reply::Cancel};
    child<QToolButton>(form, "WebExportBtn")->click();
    EXPECT_FALSE(fileExists(out + "none.htm"));

    // Back in, into an empty new test: every question passes the editor.
    f.onDialog<srv::TNewTestForm>(form, [](srv::TNewTestForm* d) {
        typeText(child<QLineEdit>(d, "FolderEdit"), QStringLiteral("imported"));
        typeText(child<QLineEdit>(d, "TitleEdit"), QStringLiteral("Импорт"));
        child<QPushButton>(d, "OKBtn")->click();
    });
    child<QPushButton>(form, "NewTestBtn")->click();
    const std::string target = f.root + "imported/";
    ASSERT_EQ(form->console().catalog().openTest()->dir, target);
    const auto original = f.saved(source);
    int confirmed = 0;
    f.onDialogs<srv::TQEditForm>(form, static_cast<int>(original.size()), [&](srv::TQEditForm* e) {
        ++confirmed;
        child<QPushButton>(e, "OKBtn")->click();
    });
    f.messages.entries.clear();
    f.messages.answers = {true};
    f.files.answers = {out + "geo.txt"};
    child<QToolButton>(form, "ImportBtn")->click();
    EXPECT_EQ(confirmed, static_cast<int>(original.size()));
    ASSERT_FALSE(f.messages.entries.empty());
    EXPECT_EQ(f.messages.entries[0].text,
              cp("Новые вопросы будут добавлены к текущему тесту 'Импорт'."));
    const auto imported = f.saved(target);
    ASSERT_EQ(imported.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(imported[i].Text, original[i].Text) << i;
        EXPECT_EQ(imported[i].Kind, original[i].Kind) << i;
        EXPECT_EQ(imported[i].Count, original[i].Count) << i;
        EXPECT_EQ(imported[i].Answer, original[i].Answer) << i;
        EXPECT_EQ(imported[i].Right, original[i].Right) << i;
        EXPECT_EQ(imported[i].Picture, original[i].Picture) << i;
    }
    EXPECT_TRUE(fileExists(target + "flag.jpg"));
    EXPECT_EQ(child<srv::QuestionListView>(form, "QuestLB")->model()->rowCount(),
              static_cast<int>(original.size()));
}

}  // namespace
}  // namespace quizora::testing
