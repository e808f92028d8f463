// Every printed report as a PDF made offscreen through the print preview's
// drawing: the results and analysis reports of a run, a pupil's answer log
// and the archive's search results. pdfinfo counts the pages and
// pdftotext reads the text back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "archive_form.h"
#include "log_form.h"
#include "print_preview.h"
#include "qt_text.h"
#include "run_fixture.h"

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Prints each report into a PDF through the print-preview path and checks page counts, page sizes
// and text, using pdfPages, pdfPageSize and pdfText. The run tests replace the session window's
// preview hook with a lambda that collects each PrintJob. They then start the run, write stations
// and trigger printing, and printed renders the last collected job to a PDF in the fixture's
// folder. The answer-log and archive tests build their own forms and hook preview in the same way.
// The two size strings are the point sizes of an A4 page upright and turned.
constexpr const char* kPortrait = "595 x 842";
constexpr const char* kLandscape = "842 x 595";

class ReportPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.start());
        ASSERT_TRUE(showAndWait(*f.form));
        // The hook is set before the start click, so every print request lands in jobs instead of
        // opening a preview window.
        f.form->preview = [this](const PrintJob& job) { jobs.push_back(job); };
        QTest::mouseClick(child<QPushButton>(f.form.get(), "StartBtn"), Qt::LeftButton);
    }

    // The job the window handed to the preview, printed to a PDF.
    std::string printed(const char* name) {
        // With no job collected, the test records a failure and returns an empty path rather than
        // reading from an empty vector.
        EXPECT_FALSE(jobs.empty());
        if (jobs.empty()) return {};
        const std::string pdf = f.dir().path() + name;
        EXPECT_TRUE(printToPdf(jobs.back(), QString::fromStdString(pdf)));
        return pdf;
    }

    RunFixture f;
    std::vector<PrintJob> jobs;
};

}  // namespace

// 60 participants: the report's lines 7 to 54 on page 1, the rest on 2.
TEST_F(ReportPrintTest, ResultsReportPrintsFortyEightLinesAPage) {
    for (int i = 0; i < 60; ++i)
        f.writeStation({"WORK" + std::to_string(i) + "@" + std::to_string(1000 + i),
                        cp("Ученик ") + std::to_string(100 + i),
                        "04:00",
                        {100},
                        f.answers({{0, true}}),
                        std::to_string(31000 + i)});
    f.form->pollNow();
    // Ctrl+P asks for the results report, and the job arrives through the hooked preview.
    QTest::keyClick(f.form.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return jobs.size() == 1u; }));
    EXPECT_EQ(jobs[0].title, QStringLiteral("Печать результатов теста"));
    // The results report is upright, which matches the portrait size checked on the PDF.
    EXPECT_TRUE(jobs[0].portrait);
    const std::string pdf = printed("results.pdf");
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(pdfPageSize(pdf), kPortrait);
    const std::string text = pdfText(pdf);
    EXPECT_THAT(text, HasSubstr("Физика (Quizora)"));
    EXPECT_THAT(text, HasSubstr("Шкала отметок"));
    EXPECT_THAT(text, HasSubstr("Ученик 100"));
    EXPECT_THAT(text, HasSubstr("Ученик 159"));
    // The page break falls after the 48th participant.
    const std::size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos);
    const std::string second = text.substr(pageBreak);
    int onSecond = 0;
    for (std::size_t at = second.find("Ученик "); at != std::string::npos;
         at = second.find("Ученик ", at + 1))
        ++onSecond;
    // 60 participants minus the 48 on page 1 leaves 12 names on page 2.
    EXPECT_EQ(onSecond, 12);
}

TEST_F(ReportPrintTest, AnalysisReportPrintsItsQuestionsAndSections) {
    f.writeStation(
        {"WORK1@1", cp("Антонов"), "12:00", {100, 0}, f.answers({{0, true}, {1, false}}), "31337"});
    f.form->pollNow();
    auto* tabs = child<QTabWidget>(f.form.get(), "PageControl");
    tabs->setCurrentWidget(f.form->findChild<QWidget*>(QStringLiteral("AnalysisSheet")));
    child<QPushButton>(f.form.get(), "APrintBtn")->click();
    ASSERT_TRUE(waitUntil([&] { return jobs.size() == 1u; }));
    EXPECT_EQ(jobs[0].title, QStringLiteral("Печать анализа результатов теста"));
    const std::string pdf = printed("analysis.pdf");
    EXPECT_EQ(pdfPages(pdf), 1);
    const std::string text = pdfText(pdf);
    EXPECT_THAT(text, HasSubstr("100%"));
    // The second question's 0% is padded with spaces to the width of 100%.
    EXPECT_THAT(text, HasSubstr("  0%"));
    EXPECT_THAT(text, HasSubstr("Результаты по разделам теста:"));
}

TEST_F(ReportPrintTest, NoResultsNoPrint) {
    f.form->pollNow();
    auto* print = child<QPushButton>(f.form.get(), "PrintBtn");
    // With no station results after the poll, the print button is disabled, and Ctrl+P produces no
    // job either.
    EXPECT_FALSE(print->isEnabled());
    QTest::keyClick(f.form.get(), Qt::Key_P, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_TRUE(jobs.empty());
}

// 64 lines on page 1 under the pupil's name, 66 on each later page.
TEST(AnswerLogPrint, PagesOfSixtyFourThenSixtySixLines) {
    TempDir dir;
    LockedMessages messages;
    ScriptedFileDialogs files;
    // The log form is built without a run, from messages and file dialogs only, so the log is fed
    // to it directly.
    TLogForm form(messages, files);
    std::vector<PrintJob> jobs;
    form.preview = [&](const PrintJob& job) { jobs.push_back(job); };
    std::vector<std::string> log{cp("Физика"), cp("Антонов")};
    for (int q = 0; q < 45; ++q) {
        log.push_back(std::to_string(q) + cp(".Вопрос номер ") + std::to_string(q + 1));
        log.push_back(cp("  + (+)  верно"));
        log.push_back(cp("  + (-)  неверно выбран"));
    }
    form.showPupilLog(prepareAnswerLog(log, cp("Антонов"), "WORK7@123"), false);
    // The two heading lines, subject and surname, are not among the view's lines: 2 + 45 × 3 raw
    // lines leave 135.
    ASSERT_EQ(form.view().lines().size(), 135u);
    child<QPushButton>(&form, "PrintBtn")->click();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("Печать протокола теста"));
    const std::string pdf = dir.path() + "log.pdf";
    ASSERT_TRUE(printToPdf(jobs[0], QString::fromStdString(pdf)));
    // (135 + 2) div 66 = 2 remainder 5: three pages.
    EXPECT_EQ(pdfPages(pdf), 3);
    EXPECT_EQ(pdfPageSize(pdf), kPortrait);
    const std::string text = pdfText(pdf);
    EXPECT_THAT(text, HasSubstr("Физика (Quizora)"));
    EXPECT_THAT(text, HasSubstr("Антонов (WORK7)"));
    const std::string first = text.substr(0, text.find('\f'));
    EXPECT_THAT(first, HasSubstr("22. Вопрос номер 22"));
    EXPECT_THAT(first, Not(HasSubstr("23. Вопрос номер 23")));
}

TEST(ArchivePrint, SearchResultsPrintLandscape) {
    TempDir dir;
    LockedMessages messages;
    ScriptedFileDialogs files;
    ServerSettings settings(ProgramFolders{dir.path(), dir.path(), dir.path(), "", true});
    std::string db;
    // Builds forty alltests entries, each with a test heading, a date line and one pupil line, so
    // a search for the pupil word matches all 40.
    for (int i = 0; i < 40; ++i)
        db += "\r\n\r\n" +
              cp("Физика (phys)\r\n-------------\r\nШкала отметок: «5» = 95 баллов\r\n\r\n") + "1" +
              std::to_string(i % 9) + ".05.2008   10:00:00\r\n\r\n" + cp("Ученик ") +
              std::to_string(i) + "     75% (15 из 20) -  4  (12:34)";
    dir.write("alltests", db);
    TArchiveForm form(settings, messages, files);
    std::vector<PrintJob> jobs;
    form.preview = [&](const PrintJob& job) { jobs.push_back(job); };
    form.show();
    // find relies on the archive having been read, so waitLoaded must come first.
    form.waitLoaded();
    child<QLineEdit>(&form, "NameEdit")->setText(QStringLiteral("ученик"));
    form.find();
    ASSERT_EQ(form.engine().hits().size(), 40u);
    child<QPushButton>(&form, "PrintBtn")->click();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, QStringLiteral("Печать результатов теста из архива"));
    // Archive prints are landscape, which matches the turned page size checked below.
    EXPECT_FALSE(jobs[0].portrait);
    const std::string pdf = dir.path() + "archive.pdf";
    ASSERT_TRUE(printToPdf(jobs[0], QString::fromStdString(pdf)));
    // The engine's own page count and the PDF agree, and with 40 hits both come to 2.
    EXPECT_EQ(pdfPages(pdf), form.engine().printPageCount());
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(pdfPageSize(pdf), kLandscape);
    const std::string text = pdfText(pdf);
    EXPECT_THAT(text, HasSubstr("Результаты компьютерного тестирования"));
    EXPECT_THAT(text, HasSubstr("Участник: ученик"));
    EXPECT_THAT(text, HasSubstr("Ученик 39"));
}

// The preview itself: paging, and its PDF button.
TEST_F(ReportPrintTest, PreviewPagesAndSavesAPdf) {
    for (int i = 0; i < 100; ++i)
        f.writeStation({"WORK" + std::to_string(i) + "@" + std::to_string(1000 + i),
                        cp("Ученик ") + std::to_string(100 + i),
                        "04:00",
                        {100},
                        f.answers({{0, true}}),
                        std::to_string(31000 + i)});
    f.form->pollNow();
    child<QPushButton>(f.form.get(), "PrintBtn")->click();
    ASSERT_TRUE(waitUntil([&] { return jobs.size() == 1u; }));
    // The preview is built straight from the collected job, so its own paging and buttons are
    // tested.
    PrintPreview preview(jobs[0]);
    ASSERT_TRUE(showAndWait(preview));
    // 106 lines: 48, 48 and 4 participants.
    EXPECT_EQ(preview.pageCount(), 3);
    auto* page = child<QSpinBox>(&preview, "PageSE");
    // The page spin box is limited to the page count.
    EXPECT_EQ(page->maximum(), 3);
    preview.setCurrentPage(3);
    EXPECT_EQ(preview.currentPage(), 3);
    EXPECT_EQ(page->value(), 3);
    const std::string pdf = f.dir().path() + "preview.pdf";
    // askPdfFile and askPrinter replace the preview's dialogs, returning a fixed path or a
    // configured printer.
    preview.askPdfFile = [&] { return QString::fromStdString(pdf); };
    child<QPushButton>(&preview, "PdfBtn")->click();
    EXPECT_EQ(pdfPages(pdf), 3);
    // The printer dialog's range: pages 2 to 3 only.
    const std::string ranged = f.dir().path() + "ranged.pdf";
    preview.askPrinter = [&](QPrinter& printer, int pages) {
        EXPECT_EQ(pages, 3);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(ranged));
        printer.setPrintRange(QPrinter::PageRange);
        // Only pages 2 and 3 are requested, so the ranged PDF has 2 of the 3 pages.
        printer.setFromTo(2, 3);
        return true;
    };
    EXPECT_TRUE(preview.print());
    EXPECT_EQ(pdfPages(ranged), 2);
}
