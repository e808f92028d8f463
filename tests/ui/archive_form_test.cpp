// The archive window over a small results database: loading on its own
// thread with the loading window, search by name, test and dates, the
// grid's sort, the web-page reports, "В архив", the settings page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

#include "../server/archive_fixture.h"
#include "../temp_dir.h"
#include "archive_form.h"
#include "archive_form_grid.h"
#include "archive_form_loader.h"
#include "file_dialogs.h"
#include "gui_test.h"
#include "qt_text.h"
#include "settings/server_settings.h"
#include "text_viewer.h"

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Press and release, then the second press the platform reports as a
// double click.
void doubleClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}

class ArchiveFormTest : public ::testing::Test {
protected:
    ArchiveFormTest() { dir.write("alltests", sampleDatabase()); }

    void open() {
        form.openReport = [this](const std::string& path) {
            opened.push_back(path);
            return true;
        };
        ASSERT_TRUE(showAndWait(form));
        form.waitLoaded();
    }

    QStringList column(int c) {
        auto* grid = child<HitGridView>(&form, "ResultGrid");
        QStringList out;
        for (int r = 0; r < static_cast<int>(form.engine().hits().size()); ++r)
            out << grid->model()->index(r, c).data().toString();
        return out;
    }

    TempDir dir;
    RecordingMessages messages;
    ScriptedFileDialogs files;
    ServerSettings settings{ProgramFolders{dir.path(), dir.path(), dir.path(), "", true}};
    TArchiveForm form{settings, messages, files};
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(ArchiveFormTest, LoadsOnItsOwnThreadBehindTheLoadingWindow) {
    QSignalSpy loaded(&form, &TArchiveForm::loaded);
    form.show();
    // The file is read elsewhere; the loading window is up meanwhile.
    EXPECT_TRUE(form.loading());
    EXPECT_TRUE(form.loadForm()->isVisible());
    EXPECT_FALSE(child<QTabWidget>(&form, "PageControl")->isEnabled());
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_FALSE(form.loadForm()->isVisible());
    EXPECT_EQ(child<QProgressBar>(form.loadForm(), "LoadProgress")->value(), 100);
    EXPECT_TRUE(child<QTabWidget>(&form, "PageControl")->isEnabled());

    auto* tests = child<QComboBox>(&form, "TestCB");
    QStringList titles;
    for (int i = 0; i < tests->count(); ++i) titles << tests->itemText(i);
    EXPECT_EQ(titles, QStringList({QStringLiteral("(любой)"), QStringLiteral("Алгебра"),
                                   QStringLiteral("Геометрия"), QStringLiteral("Физика")}));
    EXPECT_EQ(child<QComboBox>(&form, "FromCB")->currentText(), QStringLiteral("  1.05.2008"));
    EXPECT_EQ(child<QComboBox>(&form, "ToCB")->currentText(), QStringLiteral(" 14.05.2008"));
    EXPECT_EQ(child<QLineEdit>(&form, "FileEdit")->text(), QStringLiteral("alltests"));

    // The whole file on "Просмотр", a stamped title in blue behind its stamp.
    auto* view = child<TextViewer>(&form, "ArchiveMemo");
    ASSERT_EQ(view->lineCount(), static_cast<int>(form.engine().file().view().size()));
    int stamped = -1;
    for (int i = 0; i < view->lineCount(); ++i)
        if (view->lineText(i).contains(QStringLiteral(" [@2008-05-12_10-15-00]"))) stamped = i;
    ASSERT_GE(stamped, 0);
    EXPECT_EQ(view->lineStyle(stamped).colour, QColor(0, 0, 255));
    EXPECT_TRUE(view->lineStyle(stamped).underline);

    // Reading again only after a run.
    form.hide();
    form.show();
    EXPECT_FALSE(form.loading());
    form.runStored();
    form.hide();
    form.show();
    EXPECT_TRUE(form.loading());
    form.waitLoaded();
}

TEST_F(ArchiveFormTest, SearchesByNameTestAndDates) {
    open();
    auto* label = child<QLabel>(&form, "CountLabel");
    // Nothing to look for: the warning, and the focus goes to the name.
    QTest::mouseClick(child<QPushButton>(&form, "FindBtn"), Qt::LeftButton);
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Нужно ввести образец для поиска или выбрать один из тестов!"_cp)));
    EXPECT_FALSE(child<QPushButton>(&form, "CopyBtn")->isEnabled());

    auto* name = child<QLineEdit>(&form, "NameEdit");
    name->setText(QStringLiteral("иван"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(label->text(), QStringLiteral("Найдено 4 записи."));
    EXPECT_TRUE(child<QPushButton>(&form, "CopyBtn")->isEnabled());

    // Whole words only.
    child<QCheckBox>(&form, "StrictCB")->click();
    EXPECT_EQ(label->text(), QStringLiteral("Найдена 1 запись."));
    EXPECT_EQ(column(1), QStringList{QStringLiteral("Иван Кузнецов")});
    child<QCheckBox>(&form, "StrictCB")->click();

    // From the 13th on: "до" stays, and the search runs again.
    auto* from = child<QComboBox>(&form, "FromCB");
    from->setCurrentIndex(2);
    emit from->activated(2);
    EXPECT_EQ(label->text(), QStringLiteral("Найдено 2 записи."));
    // "до" before "от" moves "от" along.
    auto* to = child<QComboBox>(&form, "ToCB");
    to->setCurrentIndex(1);
    emit to->activated(1);
    EXPECT_EQ(from->currentIndex(), 1);
    EXPECT_EQ(label->text(), QStringLiteral("Найдено 2 записи."));

    // A test alone, without a name.
    name->clear();
    from->setCurrentIndex(0);
    emit from->activated(0);
    to->setCurrentIndex(3);
    emit to->activated(3);
    auto* tests = child<QComboBox>(&form, "TestCB");
    tests->setCurrentIndex(1);
    emit tests->activated(1);
    EXPECT_EQ(label->text(), QStringLiteral("Найдено 5 записей."));

    QApplication::clipboard()->clear();
    child<QPushButton>(&form, "CopyBtn")->click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(
        QStringLiteral("Результаты компьютерного тестирования")));
}

// Every column shows whole in the window, at its first size and wider:
// no side scroll, "Отметка" not cut.
TEST_F(ArchiveFormTest, GridFitsItsWindow) {
    open();
    auto* name = child<QLineEdit>(&form, "NameEdit");
    name->setText(QStringLiteral("и"));
    form.find();
    auto* grid = child<HitGridView>(&form, "ResultGrid");
    for (int width : {form.width(), form.width() + 200}) {
        SCOPED_TRACE(width);
        form.resize(width, form.height());
        QApplication::processEvents();
        const int last = ArchiveWindow::kColumns - 1;
        EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last),
                  grid->viewport()->width());
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    }
}

// Save dialogs start in the documents folder, not the program's hidden
// data folder, with a name proposed; then where the teacher saved last.
TEST_F(ArchiveFormTest, SaveDialogsStartInTheDocumentsFolderWithAName) {
    open();
    auto* tests = child<QComboBox>(&form, "TestCB");
    tests->setCurrentIndex(1);
    emit tests->activated(1);
    ASSERT_TRUE(child<QPushButton>(&form, "ExcelBtn")->isEnabled());
    const std::string out = dir.path() + "out/";
    std::filesystem::create_directories(out);
    files.answers = {out + "algebra.xls", ""};
    child<QPushButton>(&form, "ExcelBtn")->click();
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].folder, documentsFolder());
    EXPECT_NE(files.requests[0].folder, settings.folders().data);
    EXPECT_EQ(files.requests[0].name, fromQt(tests->currentText()) + ".xls");
    child<QPushButton>(&form, "ExcelBtn")->click();
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[1].folder, out);

    files.answers = {""};
    child<QPushButton>(&form, "SaveBtn")->click();
    ASSERT_EQ(files.requests.size(), 3u);
    EXPECT_EQ(files.requests[2].folder, documentsFolder());
    EXPECT_EQ(files.requests[2].name, fromQt(tests->currentText()) + ".txt");
}

// Enter in "Фамилия" searches once: "Найти!" is the default button.
TEST_F(ArchiveFormTest, EnterInTheNameSearchesOnce) {
    open();
    auto* name = child<QLineEdit>(&form, "NameEdit");
    // After the button was pressed once, too.
    QTest::mouseClick(child<QPushButton>(&form, "FindBtn"), Qt::LeftButton);
    messages.entries.clear();
    name->setFocus();
    name->setText(QStringLiteral("Никого-нет"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_THAT(messages.texts(), ElementsAre(cp("Поиск не дал результатов."_cp)));
}

TEST_F(ArchiveFormTest, GridSortsByHeadingAndOpensWebPageReports) {
    dir.write("DB/2008-05-12_10-15-00.html", "<html></html>");
    settings.archiveDir.path = dir.path() + "DB/";
    open();
    auto* name = child<QLineEdit>(&form, "NameEdit");
    name->setText(QStringLiteral("и"));
    form.find();
    auto* grid = child<HitGridView>(&form, "ResultGrid");
    auto* header = grid->horizontalHeader();
    // "Участник" ascending, then descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, 5));
    QStringList names = column(1);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, 5));
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(column(1), sorted);

    // The stamped run's rows are blue and open its page; the test column
    // shows the title without its stamp.
    int blue = -1;
    for (int r = 0; r < static_cast<int>(form.engine().hits().size()); ++r)
        if (grid->model()->index(r, 1).data(Qt::ForegroundRole).value<QColor>() ==
            QColor(0, 0, 255))
            blue = r;
    ASSERT_GE(blue, 0);
    EXPECT_EQ(grid->model()->index(blue, 2).data().toString(), QStringLiteral("Алгебра"));
    doubleClick(grid->viewport(), grid->visualRect(grid->model()->index(blue, 1)).center());
    EXPECT_THAT(opened, ElementsAre(dir.path() + "DB/2008-05-12_10-15-00.html"));

    // A click on the stamped title of the view opens it too.
    auto* view = child<TextViewer>(&form, "ArchiveMemo");
    child<QTabWidget>(&form, "PageControl")->setCurrentIndex(1);
    int stamped = -1;
    for (int i = 0; i < view->lineCount(); ++i)
        if (view->lineText(i).contains(QStringLiteral(" [@"))) stamped = i;
    ASSERT_GE(stamped, 0);
    view->scrollToLine(stamped);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(40, (stamped - view->firstVisibleLine()) * view->lineHeight() + 3));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ArchiveFormTest, MovesTheDatabaseIntoAnArchiveFile) {
    open();
    auto* arc = child<QPushButton>(&form, "ArcBtn");
    ASSERT_TRUE(arc->isEnabled());
    files.answers.push_back(dir.path() + "2008.sav");
    arc->click();
    EXPECT_FALSE(dir.exists("alltests"));
    EXPECT_EQ(dir.read("2008.sav"), sampleDatabase());
    EXPECT_EQ(child<QLineEdit>(&form, "FileEdit")->text(), QStringLiteral("2008.sav"));
    EXPECT_FALSE(arc->isEnabled());
    EXPECT_THAT(messages.entries, IsEmpty());

    // A file that cannot be read: the box, and the contents stay.
    const int lines = child<TextViewer>(&form, "ArchiveMemo")->lineCount();
    files.answers.push_back(dir.path() + "missing.sav");
    child<QToolButton>(&form, "FileBtn")->click();
    form.waitLoaded();
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Не удалось загрузить файл '"_cp) + dir.path() + "missing.sav'"));
    EXPECT_EQ(child<TextViewer>(&form, "ArchiveMemo")->lineCount(), lines);
}

TEST_F(ArchiveFormTest, SettingsPageChangesTheSettingsInMemory) {
    open();
    child<QTabWidget>(&form, "PageControl")->setCurrentIndex(2);
    auto* html = child<QCheckBox>(&form, "FullArchiveCB");
    auto* htmlBtn = child<QToolButton>(&form, "ArchiveDirBtn");
    EXPECT_FALSE(html->isChecked());
    EXPECT_FALSE(htmlBtn->isVisible());
    html->click();
    EXPECT_TRUE(settings.fullArchive);
    EXPECT_TRUE(htmlBtn->isVisible());
    files.answers.push_back(dir.path() + "web");
    htmlBtn->click();
    EXPECT_EQ(settings.archiveDir.path, dir.path() + "web/");
    EXPECT_EQ(child<QLineEdit>(&form, "ArchiveDirEdit")->text(),
              QString::fromStdString(dir.path() + "web/"));
    auto* xls = child<QCheckBox>(&form, "XlsArchiveCB");
    xls->click();
    EXPECT_TRUE(settings.xlsArchive);
    // The buttons of the search page are not on the others.
    EXPECT_FALSE(child<QPushButton>(&form, "PrintBtn")->isVisible());
}

// A million participants load without holding the window: it keeps
// drawing while the file is read and indexed.
TEST(ArchiveLoader, ReadsInPiecesAndTellsHowFar) {
    TempDir dir;
    std::string big(10u << 20, 'x');
    dir.write("big", big);
    std::vector<double> shares;
    auto read =
        readInPieces(dir.path() + "big", big.size(), [&](double s) { shares.push_back(s); });
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), big.size());
    ASSERT_GE(shares.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);
    // Larger than allowed, missing, or cancelled: nothing.
    EXPECT_FALSE(readInPieces(dir.path() + "big", big.size() - 1, {}).has_value());
    EXPECT_FALSE(readInPieces(dir.path() + "none", big.size(), {}).has_value());
    std::atomic<bool> cancelled{true};
    EXPECT_FALSE(readInPieces(dir.path() + "big", big.size(), {}, &cancelled).has_value());
}
