/*
 * Drives ArchiveWindow over a temporary folder that holds a results database named "alltests",
 * with every message box captured in RecordingMessages. The fixture writes the database and calls
 * show() first, so each test starts with the file loaded and the date lists filled. Tests then use
 * the window as a user would: choosing files, setting a name, a test and a date range, sorting by
 * header, building the results text and print pages, moving the database into an archive file
 * through scripted dialogs, and resolving web page reports. A last test checks that the archive
 * settings page writes straight into ServerSettings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "../temp_dir.h"
#include "archive/archive_view.h"
#include "archive_fixture.h"
#include "cp1251.h"
#include "messages.h"
#include "session/results_database.h"
#include "settings/server_settings.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::cp;
using quizora::testing::kStamp;
using quizora::testing::oldRun;
using quizora::testing::sampleDatabase;
using quizora::testing::storedRun;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Stands in for the archive name dialog. Each call records the folder it was offered and hands out
// the next queued answer; once the queue is empty it returns nullopt, which the window takes as a
// cancel.
class ScriptedDialogs : public ArchiveDialogs {
public:
    std::optional<ArchiveTarget> archiveName(const std::string& folder) override {
        asked.push_back(folder);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<ArchiveTarget>> answers;
    std::vector<std::string> asked;
};

class ArchiveWindowTest : public ::testing::Test {
protected:
    // The database must exist before show(), because show() is what first loads it.
    ArchiveWindowTest() {
        dir.write("alltests", sampleDatabase());
        win.show();
    }

    // Row 0 is the header, so values start at row 1; the result is one column's data cells from
    // top to bottom.
    std::vector<std::string> column(int c) const {
        std::vector<std::string> out;
        for (int r = 1; r < win.rowCount(); ++r) out.push_back(win.cell(c, r));
        return out;
    }

    // The listing is sorted so it can be compared no matter what order the file system returns
    // entries in.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    quizora::testing::TempDir dir;
    RecordingMessages messages;
    // Declared after dir and messages because it is built from both, and members initialise in
    // declaration order. The lambda fixes today's date at "20.05.2008" for the results text.
    ArchiveWindow win{dir.path(), messages, [] { return std::string("20.05.2008"); }};
};

}  // namespace

TEST_F(ArchiveWindowTest, ShowLoadsTheDatabaseAgainOnlyAfterARun) {
    EXPECT_EQ(win.fileName(), "alltests");
    EXPECT_EQ(win.folder(), dir.path());
    // The test list opens with "(любой)" before the titles. The date range starts on the first
    // date and ends on the last, index 3 of four dates.
    EXPECT_THAT(win.testList(), ElementsAre(cp("(любой)"_cp), cp("Алгебра"_cp), cp("Геометрия"_cp),
                                            cp("Физика"_cp)));
    EXPECT_EQ(win.fromChoice(), 0);
    EXPECT_EQ(win.toChoice(), 3);
    EXPECT_TRUE(win.canMoveToArchive());

    // Rewriting the file alone does not make show() reload: the count stays at four until
    // runStored() marks that a run was written.
    dir.write("alltests",
              sampleDatabase() + storedRun("Химия (chem)"_cp, "", "21.05.2008   10:00:00",
                                           {{"Новиков"_cp, "50 (5 из 10)"_cp, "3:05:00"}}));
    win.show();
    EXPECT_EQ(win.testList().size(), 4u);
    win.runStored();
    win.show();
    EXPECT_EQ(win.testList().size(), 5u);
    // The new run adds a fifth date, and the end of the range moves to it.
    EXPECT_EQ(win.toChoice(), 4);
    EXPECT_THAT(messages.entries, IsEmpty());
}

TEST_F(ArchiveWindowTest, AFileThatCannotLoadLeavesThePreviousOne) {
    const std::string missing = dir.file("old.sav");
    // A file that fails to load brings an error box naming the path, and the window keeps the
    // database it already had.
    EXPECT_FALSE(win.chooseFile(missing));
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Не удалось загрузить файл '"_cp) + missing + "'"));
    EXPECT_EQ(win.testList().size(), 4u);
    EXPECT_EQ(win.fileName(), "alltests");

    dir.write("saved/old.sav", oldRun());
    EXPECT_TRUE(win.chooseFile(dir.file("saved/old.sav")));
    EXPECT_EQ(win.fileName(), "old.sav");
    // The folder becomes the chosen file's folder, ending in a separator.
    EXPECT_EQ(win.folder(), dir.file("saved/"));
    EXPECT_THAT(win.testList(), ElementsAre(cp("(любой)"_cp), cp("Физика"_cp)));
    // Only the results database itself can be moved to an archive, not a file opened from
    // elsewhere.
    EXPECT_FALSE(win.canMoveToArchive());
    // Later loads come from the chosen folder.
    EXPECT_TRUE(win.reload());
}

// Before the first stored run there is no database: the window opens on
// an empty archive without a box, by either way of loading.
TEST(ArchiveWindowFirstOpen, NoDatabaseYetIsAnEmptyArchive) {
    quizora::testing::TempDir dir;
    RecordingMessages messages;
    ArchiveWindow win{dir.path(), messages, [] { return std::string("20.05.2008"); }};
    win.show();
    EXPECT_THAT(messages.entries, IsEmpty());
    // With no database file, show() stays silent and the view is empty.
    EXPECT_TRUE(win.file().view().empty());
    EXPECT_FALSE(win.canMoveToArchive());

    win.runStored();
    const auto path = win.pendingLoad();
    ASSERT_TRUE(path.has_value());
    // Passing false marks the file as not chosen by the user, so a failed load of the missing
    // database counts as an empty archive: it succeeds without a box. The true case in the next
    // test behaves differently.
    EXPECT_TRUE(win.takeFile(*path, ArchiveFile::load(*path), false));
    EXPECT_THAT(messages.entries, IsEmpty());
    EXPECT_EQ(win.fileName(), "alltests");
}

// A large file is read on another thread: the window asks which path to
// read, then hands over what was read, with the same outcome as a load.
TEST_F(ArchiveWindowTest, LoadingElsewhereTakesTheFileAsALoadWould) {
    // The fixture's show() has already used up the load mark, so there is none to take.
    EXPECT_EQ(win.pendingLoad(), std::nullopt);  // shown already
    win.runStored();
    const auto path = win.pendingLoad();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, dir.file("alltests"));
    // pendingLoad hands out the mark once and then clears it, so each run is loaded only once.
    EXPECT_EQ(win.pendingLoad(), std::nullopt);  // the mark is taken

    dir.write("alltests",
              sampleDatabase() + storedRun("Химия (chem)"_cp, "", "21.05.2008   10:00:00",
                                           {{"Новиков"_cp, "50 (5 из 10)"_cp, "3:05:00"}}));
    EXPECT_TRUE(win.takeFile(*path, ArchiveFile::load(*path), false));
    EXPECT_EQ(win.testList().size(), 5u);
    EXPECT_EQ(win.toChoice(), 4);

    // Nothing read: the box, and the contents stay.
    EXPECT_FALSE(win.takeFile(dir.file("gone.sav"), std::nullopt, true));
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Не удалось загрузить файл '"_cp) + dir.file("gone.sav") + "'"));
    EXPECT_EQ(win.fileName(), "alltests");
    EXPECT_EQ(win.testList().size(), 5u);

    // A chosen file becomes the shown one.
    dir.write("saved/old.sav", oldRun());
    const std::string chosen = dir.file("saved/old.sav");
    EXPECT_TRUE(win.takeFile(chosen, ArchiveFile::load(chosen), true));
    EXPECT_EQ(win.fileName(), "old.sav");
    EXPECT_EQ(win.folder(), dir.file("saved/"));
}

TEST_F(ArchiveWindowTest, FindSaysWhatItFound) {
    // With neither a name nor a test, find refuses and warns instead of listing everything.
    EXPECT_EQ(win.find(), ArchiveWindow::SearchOutcome::NeedPattern);
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Нужно ввести образец для поиска или выбрать один из тестов!"_cp)));
    EXPECT_THAT(messages.kinds(), ElementsAre(RecordingMessages::Entry::Warning));
    messages.entries.clear();

    win.setName(cp("иван"_cp));
    EXPECT_EQ(win.find(), ArchiveWindow::SearchOutcome::Found);
    // "иван" matches regardless of letter case and anywhere in the name, here four records.
    EXPECT_EQ(win.countLabel(), cp("Найдено 4 записи."_cp));
    EXPECT_TRUE(win.actionsEnabled());
    // Newest first at the start.
    EXPECT_THAT(column(1), ElementsAre(cp("Иванова Анна"_cp), cp("Иван Кузнецов"_cp),
                                       cp("Иванов Пётр"_cp), cp("Петров-Иванов"_cp)));

    win.setName(cp("Нет такого"_cp));
    EXPECT_EQ(win.find(), ArchiveWindow::SearchOutcome::NoHits);
    EXPECT_THAT(messages.texts(), ElementsAre(cp("Поиск не дал результатов."_cp)));
    EXPECT_THAT(messages.kinds(), ElementsAre(RecordingMessages::Entry::Warning));
    EXPECT_EQ(win.countLabel(), cp("Ничего не найдено..."_cp));
    EXPECT_FALSE(win.actionsEnabled());
    // Even with no hits, the grid keeps one empty row under the header.
    EXPECT_EQ(win.rowCount(), 2);
    EXPECT_EQ(win.cell(1, 1), "");
}

TEST_F(ArchiveWindowTest, ChangesSearchAgainOnlyWithANameOrATest) {
    // Changing strictness or a date while neither a name nor a test is set starts no search, so no
    // warning appears.
    win.setStrict(true);
    win.chooseFrom(1);
    EXPECT_THAT(messages.entries, IsEmpty());
    EXPECT_THAT(win.hits(), IsEmpty());

    win.chooseTest(1);  // Алгебра
    // Choosing a test searches at once, here finding all five algebra records.
    EXPECT_EQ(win.hits().size(), 5u);
    win.setName(cp("иван"_cp));
    win.setStrict(false);
    // Turning strictness off searches again with the name and the test together: three of the
    // algebra records contain "иван".
    EXPECT_EQ(win.hits().size(), 3u);
    win.chooseTest(0);  // "(любой)" clears the test; the name still searches
    EXPECT_EQ(win.testChoice(), 0);
    // With the test cleared, the name alone matches four records across all tests.
    EXPECT_EQ(win.hits().size(), 4u);
    EXPECT_THAT(messages.entries, IsEmpty());
}

TEST_F(ArchiveWindowTest, DateListsKeepTheirOrder) {
    win.setName(cp("иван"_cp));
    // Ending the range at 12.05 drops the later records, leaving two.
    win.chooseTo(1);  // 12.05
    EXPECT_EQ(win.fromChoice(), 0);
    EXPECT_THAT(column(1), ElementsAre(cp("Иванов Пётр"_cp), cp("Петров-Иванов"_cp)));

    // Moving the start past the end drags the end along to the same date, 13.05, leaving one
    // record.
    win.chooseFrom(2);  // after "до": "до" follows
    EXPECT_EQ(win.toChoice(), 2);
    EXPECT_THAT(column(1), ElementsAre(cp("Иван Кузнецов"_cp)));

    // Moving the end before the start drags the start back, so the range holds only 1.05, where no
    // "иван" record lies.
    win.chooseTo(0);  // before "от": "от" follows
    EXPECT_EQ(win.fromChoice(), 0);
    EXPECT_EQ(win.toChoice(), 0);
    EXPECT_EQ(win.countLabel(), cp("Ничего не найдено..."_cp));
}

TEST_F(ArchiveWindowTest, GridShowsTheHits) {
    win.chooseTest(1);
    // The default order is by date, newest first.
    EXPECT_THAT(column(1), ElementsAre(cp("Иван Кузнецов"_cp), cp("Ли"_cp), cp("Иванов Пётр"_cp),
                                       cp("Петров-Иванов"_cp), cp("Сидоров"_cp)));
    EXPECT_THAT(column(0),
                ElementsAre("13.05.2008", "13.05.2008", "12.05.2008", "12.05.2008", "12.05.2008"));
    EXPECT_THAT(column(3), ElementsAre("90", "55", "75", "100", "40"));
    EXPECT_THAT(column(4), ElementsAre("5", "3", "4", "5", "2"));
    // cell() keeps the raw stamped test name, while shownCell() gives the displayed text with the
    // stamp removed.
    EXPECT_EQ(win.cell(2, 1), "@" + kStamp + " " + cp("Алгебра"_cp));
    EXPECT_EQ(win.shownCell(2, 1), cp("Алгебра"_cp));
    // blueRow is true for row 1, which holds a stamped run, and false for the unstamped row 3 and
    // for the header.
    EXPECT_TRUE(win.blueRow(1));
    EXPECT_FALSE(win.blueRow(3));
    EXPECT_FALSE(win.blueRow(0));
    EXPECT_THAT((std::vector<std::string>{win.cell(0, 0), win.cell(1, 0), win.cell(2, 0),
                                          win.cell(3, 0), win.cell(4, 0)}),
                ElementsAre(cp("Дата"_cp), cp("Участник"_cp), cp("Тест"_cp), cp("Результат"_cp),
                            cp("Отметка"_cp)));
    // With five hits the test column is 307 wide; compare 300 with fourteen hits below.
    EXPECT_EQ(win.columnWidth(2), 307);
    // Asking for a row past the grid gives an empty string instead of failing.
    EXPECT_EQ(win.cell(0, 9), "");

    // Old lines: a one-digit day gets its "0", the bracketed part follows
    // the score; unknown numbers show as "?".
    dir.write("odd.sav", oldRun() + cp("Без отметки 70% - ?\r\n"_cp));
    ASSERT_TRUE(win.chooseFile(dir.file("odd.sav")));
    win.chooseTest(1);
    EXPECT_THAT(column(0), ElementsAre("01.05.2008", "01.05.2008"));
    // The bracketed count follows the score, and the line without one shows the score alone.
    EXPECT_THAT(column(3), ElementsAre("70 (7/10)", "70"));
    EXPECT_THAT(column(4), ElementsAre("4", "?"));
}

TEST_F(ArchiveWindowTest, HeaderClickFlipsOrStartsAscending) {
    win.chooseTest(1);
    // A click on a new column sorts it ascending; a second click on the same column flips it to
    // descending.
    win.headerClick(3);
    EXPECT_EQ(win.sortKey(), 3);
    EXPECT_FALSE(win.descending());
    EXPECT_THAT(column(3), ElementsAre("40", "55", "75", "90", "100"));
    win.headerClick(3);
    EXPECT_TRUE(win.descending());
    EXPECT_THAT(column(3), ElementsAre("100", "90", "75", "55", "40"));
    win.headerClick(1);
    EXPECT_FALSE(win.descending());
    EXPECT_THAT(column(1), ElementsAre(cp("Иван Кузнецов"_cp), cp("Иванов Пётр"_cp), cp("Ли"_cp),
                                       cp("Петров-Иванов"_cp), cp("Сидоров"_cp)));
    EXPECT_TRUE(win.arrowOn(1));
    EXPECT_FALSE(win.arrowOn(3));
    // Column 4 sorts by the score in column 3, so the scores come out ascending.
    win.headerClick(4);  // the mark column sorts by score
    EXPECT_THAT(column(3), ElementsAre("40", "55", "75", "90", "100"));
}

TEST_F(ArchiveWindowTest, WideGridFromFourteenHits) {
    // Fourteen identical rows in one stored run, enough to switch the grid to its other column
    // widths.
    std::vector<quizora::testing::ArchiveRow> rows(14, {"Ученик"_cp, "50 (5 из 10)"_cp, "3:01:00"});
    dir.write("many.sav", storedRun("Много (m)"_cp, "", "01.06.2008   10:00:00", rows));
    ASSERT_TRUE(win.chooseFile(dir.file("many.sav")));
    win.chooseTest(1);
    // The noun in the count label changes form with the number: "записи" for four, "записей" for
    // fourteen.
    EXPECT_EQ(win.countLabel(), cp("Найдено 14 записей."_cp));
    EXPECT_EQ(win.columnWidth(0), 73);
    EXPECT_EQ(win.columnWidth(2), 300);
    EXPECT_EQ(win.columnWidth(4), 80);
}

TEST_F(ArchiveWindowTest, ResultsTextForCopySaveAndPrint) {
    win.setName(cp("Иван"_cp));
    // Strict matching keeps only "Иван Кузнецов" of the four names that "иван" matched loosely.
    win.setStrict(true);
    // A name search opens with a header: the title, the supplied date, the participant line and an
    // empty line, then one line per hit. In the hit line the 13-character name is padded with 12
    // spaces to 25, followed by the stamped test name and the score.
    const std::vector<std::string> expected{
        cp("Результаты компьютерного тестирования"_cp),
        "20.05.2008",
        cp("Участник: Иван"_cp),
        "",
        "13.05.2008 " + cp("Иван Кузнецов"_cp) + std::string(12, ' ') + " @" + kStamp + " " +
            cp("Алгебра"_cp) + "  90% -  5",
    };
    EXPECT_EQ(win.resultsText(), expected);

    // A missing target folder makes the save fail instead of creating the folder.
    EXPECT_FALSE(win.saveResults(dir.file("out/r.txt")));  // no such folder
    ASSERT_TRUE(win.saveResults(dir.file("r.txt")));
    // The saved file holds the lines joined with CR LF.
    EXPECT_EQ(dir.read("r.txt"), joinLinesCrLf(expected));

    EXPECT_EQ(win.printPageCount(), 1);
    const ArchivePrintPage page = win.printPage(1);
    // Page 1 holds six texts: the title, a text at x 23, the page number, the date, the
    // participant line and the single result.
    ASSERT_EQ(page.texts.size(), 6u);
    EXPECT_EQ(page.texts[0].text, expected[0]);
    EXPECT_EQ(page.texts[0].font, ArchivePrintFont::Title);
    EXPECT_EQ(page.texts[1].x, 23);
    EXPECT_EQ(page.texts[2].text, "1");
    EXPECT_EQ(page.texts[3].text, "20.05.2008");
    EXPECT_EQ(page.texts[4].text, expected[2]);
    EXPECT_EQ(page.texts[5].text, expected[4]);
    EXPECT_EQ(page.texts[5].font, ArchivePrintFont::Result);
    // y is floating-point, hence EXPECT_DOUBLE_EQ; the first result sits at y 2.1.
    EXPECT_DOUBLE_EQ(page.texts[5].y, 2.1);
}

TEST_F(ArchiveWindowTest, PrintFillsPagesOfThirtySevenLessTheHeader) {
    std::vector<quizora::testing::ArchiveRow> rows(40, {"Ученик"_cp, "50 (5 из 10)"_cp, "3:01:00"});
    dir.write("many.sav", storedRun("Много (m)"_cp, "", "01.06.2008   10:00:00", rows));
    ASSERT_TRUE(win.chooseFile(dir.file("many.sav")));
    win.chooseTest(1);
    // Title, date, "Тест: ", empty line: 33 results a page.
    EXPECT_EQ(win.resultsText()[2], cp("Тест: Много"_cp));
    EXPECT_EQ(win.printPageCount(), 2);
    auto results = [](const ArchivePrintPage& p) {
        return std::count_if(p.texts.begin(), p.texts.end(), [](const ArchivePrintText& t) {
            return t.font == ArchivePrintFont::Result;
        });
    };
    // Thirty-seven lines a page, less four header lines, leave 33 results on page 1. The other 7
    // of the 40 go to page 2, whose third text is its number.
    EXPECT_EQ(results(win.printPage(1)), 33);
    EXPECT_EQ(results(win.printPage(2)), 7);
    EXPECT_EQ(win.printPage(2).texts[2].text, "2");
    // All pages at once, as the preview takes them, are the same pages.
    const auto pages = win.printPages();
    ASSERT_EQ(pages.size(), 2u);
    for (int p = 1; p <= 2; ++p) {
        const ArchivePrintPage one = win.printPage(p);
        const ArchivePrintPage& all = pages[static_cast<std::size_t>(p - 1)];
        ASSERT_EQ(all.texts.size(), one.texts.size());
        for (std::size_t i = 0; i < one.texts.size(); ++i) {
            EXPECT_EQ(all.texts[i].text, one.texts[i].text);
            EXPECT_EQ(all.texts[i].y, one.texts[i].y);
        }
    }
}

TEST_F(ArchiveWindowTest, MoveToArchiveAsksAgainThenMovesTheWholeDatabase) {
    const std::string before = dir.read("alltests");
    dir.write("taken.sav", "x");
    ScriptedDialogs dialogs;
    // Four answers in order: a name whose ".sav" file already exists, two names that climb out of
    // the folder with either separator, and finally a free one.
    dialogs.answers = {ArchiveTarget{dir.path(), "taken"}, ArchiveTarget{dir.path(), "../escape"},
                       ArchiveTarget{dir.path(), "..\\escape"},
                       ArchiveTarget{dir.path(), "may2008"}};
    // The taken name and both escaping names are each refused with a box, and the dialog is asked
    // again, four asks in all.
    EXPECT_TRUE(win.moveToArchive(dialogs));

    EXPECT_THAT(
        messages.texts(),
        ElementsAre(cp("Файл '"_cp) + dir.file("taken.sav") +
                        cp("' уже существует. Выберите другое имя файла."_cp),
                    cp("Недопустимое имя файла '../escape'. Выберите другое имя файла."_cp),
                    cp("Недопустимое имя файла '..\\escape'. Выберите другое имя файла."_cp)));
    EXPECT_EQ(dialogs.asked.size(), 4u);
    // The archive file gets the database bytes unchanged, and the database file is gone.
    EXPECT_EQ(dir.read("may2008.sav"), before);
    EXPECT_FALSE(dir.exists("alltests"));
    EXPECT_FALSE(dir.exists("../escape.sav"));
    EXPECT_EQ(win.fileName(), "may2008.sav");
    EXPECT_FALSE(win.canMoveToArchive());
    EXPECT_FALSE(win.file().view().empty());
    // No temporary file is left behind.
    EXPECT_THAT(folderEntries(), ElementsAre("alltests.lock", "may2008.sav", "taken.sav"));

    // The next run starts a new database.
    ASSERT_TRUE(appendToResultsDatabase(dir.file("alltests"), {"T (t)", "-----"}));
    // A fresh database begins with two CR LF before the first title.
    EXPECT_EQ(dir.read("alltests"), "\r\n\r\nT (t)\r\n-----\r\n");
}

TEST_F(ArchiveWindowTest, MoveToArchiveKeepsTheDatabaseWhenTheCopyFails) {
    const std::string before = dir.read("alltests");
    ScriptedDialogs dialogs;
    // A folder that does not exist makes the copy fail; the database is then left as it was, and
    // the window keeps showing it.
    dialogs.answers = {ArchiveTarget{dir.file("no/such"), "x.sav"}};
    EXPECT_FALSE(win.moveToArchive(dialogs));
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Не удалось очистить текущий файл результатов '"_cp) +
                            dir.file("alltests") + "'."));
    EXPECT_EQ(dir.read("alltests"), before);
    EXPECT_EQ(win.fileName(), "alltests");

    // Cancelling changes nothing and says nothing.
    messages.entries.clear();
    ScriptedDialogs cancel;
    // An empty queue answers nullopt, the cancel path.
    EXPECT_FALSE(win.moveToArchive(cancel));
    EXPECT_THAT(messages.entries, IsEmpty());
    EXPECT_EQ(dir.read("alltests"), before);
}

TEST_F(ArchiveWindowTest, MoveToArchiveKeepsATypedExtension) {
    ScriptedDialogs dialogs;
    // A name typed with an extension keeps it and is not given ".sav" on top.
    dialogs.answers = {ArchiveTarget{dir.path(), "spring.bak"}};
    EXPECT_TRUE(win.moveToArchive(dialogs));
    EXPECT_TRUE(dir.exists("spring.bak"));
    EXPECT_EQ(win.fileName(), "spring.bak");
}

TEST_F(ArchiveWindowTest, WebPageReportsOpenOnlyInsideTheArchiveFolder) {
    const std::string db = dir.file("DB/");
    dir.write("DB/" + kStamp + ".html", "<html></html>");
    win.setName(cp("кузнецов"_cp));
    win.find();
    // A stamped row resolves to the stamp's HTML file in the given reports folder; row 1 is
    // Кузнецов's stamped run.
    EXPECT_EQ(win.reportForRow(1, db), db + kStamp + ".html");

    // The view line of that run.
    const auto& view = win.file().view();
    std::size_t line = 0;
    while (line < view.size() && view[line].style != ArchiveLineStyle::StampedTitle) ++line;
    ASSERT_LT(line, view.size());
    EXPECT_EQ(win.reportForViewLine(line, db), db + kStamp + ".html");
    EXPECT_EQ(win.reportForViewLine(line + 1, db), std::nullopt);
    EXPECT_THAT(messages.entries, IsEmpty());

    std::filesystem::remove(db + kStamp + ".html");
    // Once the file is gone, the lookup fails with a box naming the path.
    EXPECT_EQ(win.reportForRow(1, db), std::nullopt);
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Не удалось открыть файл с результатами теста "_cp) + db + kStamp +
                            ".html."));

    // A stamp from a foreign file never leads out of the folder.
    messages.entries.clear();
    // evil.html exists one level above the reports folder, so the refusal comes from the stamp's
    // path, not from a missing file.
    dir.write("evil.html", "<html></html>");
    dir.write("evil.sav", cp("@../evil Алгебра (alg)\r\n----\r\n10.05.2008 10:00:00\r\n"
                             "Иванов 50% - 3\r\n"_cp));
    ASSERT_TRUE(win.chooseFile(dir.file("evil.sav")));
    win.setName(cp("иванов"_cp));
    win.find();
    EXPECT_EQ(win.reportForRow(1, db), std::nullopt);
    EXPECT_EQ(win.reportForViewLine(1, db), std::nullopt);
    // Both lookups fail, each with its own box.
    EXPECT_EQ(messages.entries.size(), 2u);
}

TEST(ArchiveSettings, ChangesTheSettingsInMemory) {
    ServerSettings settings(ProgramFolders{"/opt/q/", "/opt/q/", "/opt/q/", "", true});
    // The page writes through to the ServerSettings it was given, so the fields change without any
    // save step.
    ArchiveSettingsPage page(settings);
    page.setFullArchive(true);
    // A folder chosen without a trailing separator is stored with one.
    page.chooseArchiveFolder("/srv/reports");
    page.setXlsArchive(true);
    page.chooseXlsFolder("/srv/xls/");
    EXPECT_TRUE(settings.fullArchive);
    EXPECT_EQ(settings.archiveDir, (PathSetting{"/srv/reports/", false}));
    EXPECT_TRUE(settings.xlsArchive);
    EXPECT_EQ(page.xlsFolder(), "/srv/xls/");
    EXPECT_EQ(fullArchiveHint(true), "Сохраняется полный архив в формате HTML"_cp);
    EXPECT_EQ(fullArchiveHint(false), "Полный архив в формате HTML не сохраняется"_cp);
}
