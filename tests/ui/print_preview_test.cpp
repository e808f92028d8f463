// The print preview component: pages drawn by their caller, in the caller's
// orientation and margins, to the preview, a printer range and a PDF file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <cstdlib>
#include <regex>

#include "../temp_dir.h"
#include "file_util.h"
#include "gui_test.h"
#include "print_preview.h"
#include "screen_fit.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string run(const std::string& command) {
    const std::string out = command + " > /tmp/quizora-pdf-probe-" + std::to_string(::getpid());
    if (std::system(out.c_str()) != 0) return {};
    return readFile("/tmp/quizora-pdf-probe-" + std::to_string(::getpid())).value_or("");
}

int pages(const std::string& pdf) {
    std::smatch m;
    const std::string info = run("pdfinfo '" + pdf + "'");
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// Pages that say which they are, at 2 cm from the text area's corner, with
// the surface they were drawn on remembered.
struct NumberedPages {
    int count = 3;
    std::vector<PageSurface> surfaces;
    PrintJob job(bool portrait) {
        PrintJob j;
        j.title = QStringLiteral("Проба печати");
        j.portrait = portrait;
        j.pageCount = [this] { return count; };
        j.drawPage = [this](QPainter& p, int page, const PageSurface& s) {
            surfaces.push_back(s);
            drawPageText(p, s, 2, 2, pageFont(QStringLiteral("Arial"), 12),
                         QStringLiteral("Страница номер %1").arg(page));
            drawPageRule(p, s, 0, 17, 3);
        };
        return j;
    }
};

}  // namespace

TEST(PrintPreview, PdfHasEveryPageInTheJobsOrientation) {
    TempDir dir;
    struct Case {
        bool portrait;
        const char* size;
    };
    for (const Case& c : {Case{true, "595 x 842 pts (A4)"}, Case{false, "842 x 595 pts (A4)"}}) {
        NumberedPages pagesDrawn;
        const std::string pdf = dir.path() + (c.portrait ? "p.pdf" : "l.pdf");
        ASSERT_TRUE(printToPdf(pagesDrawn.job(c.portrait), QString::fromStdString(pdf)));
        EXPECT_EQ(pages(pdf), 3);
        EXPECT_THAT(run("pdfinfo '" + pdf + "'"), HasSubstr(c.size));
        const std::string text = run("pdftotext '" + pdf + "' -");
        EXPECT_THAT(text, HasSubstr("Страница номер 1"));
        EXPECT_THAT(text, HasSubstr("Страница номер 3"));
        // The surface: A4 less the margins (25 + 10 mm across, 15 + 10 down).
        ASSERT_EQ(pagesDrawn.surfaces.size(), 3u);
        const PageSurface& s = pagesDrawn.surfaces[0];
        const double widthMm = s.size.width() / s.dpiX * 25.4;
        const double heightMm = s.size.height() / s.dpiY * 25.4;
        EXPECT_NEAR(widthMm, (c.portrait ? 210 : 297) - 35, 1);
        EXPECT_NEAR(heightMm, (c.portrait ? 297 : 210) - 25, 1);
        EXPECT_NEAR(s.x(2.54), s.dpiX, 1e-9);
    }
}

struct FitCase {
    QRect frame;
    QSize minimum;
    QRect fitted;
};

TEST(ScreenFit, AFrameShrinksAndMovesIntoTheAvailableArea) {
    const QRect available(0, 24, 800, 776);  // a panel at the top
    const FitCase cases[] = {
        {{100, 100, 400, 300}, {}, {100, 100, 400, 300}},  // fits: stays
        {{20, 0, 760, 820}, {}, {20, 24, 760, 776}},       // taller: shrinks
        {{600, 700, 400, 300}, {}, {400, 500, 400, 300}},  // beyond the edges: moves
        {{-50, 30, 2000, 500}, {}, {0, 30, 800, 500}},
        {{10, 30, 300, 300}, {900, 100}, {0, 30, 900, 300}},  // cannot shrink enough
    };
    for (const FitCase& c : cases) EXPECT_EQ(fittedFrame(c.frame, available, c.minimum), c.fitted);
}

// Designed for a larger display, the preview opens on a small one with its
// buttons on the screen.
TEST(ScreenFit, APrintPreviewOpensWithinTheScreen) {
    ScreenFit fit;
    qApp->installEventFilter(&fit);
    NumberedPages drawn;
    PrintPreview preview(drawn.job(true));
    const bool shown = quizora::testing::showAndWait(preview);
    qApp->removeEventFilter(&fit);
    ASSERT_TRUE(shown);
    const QRect work = preview.screen()->availableGeometry();
    ASSERT_LT(work.height(), 820);  // the offscreen screen is smaller than the design
    EXPECT_TRUE(work.contains(preview.frameGeometry())) << preview.frameGeometry().height();
    auto* close = quizora::testing::child<QPushButton>(&preview, "CloseBtn");
    EXPECT_TRUE(work.contains(QRect(close->mapToGlobal(QPoint()), close->size())));
}

TEST(PrintPreview, PagesZoomsAndPrintsARange) {
    TempDir dir;
    NumberedPages drawn;
    PrintPreview preview(drawn.job(true));
    ASSERT_TRUE(quizora::testing::showAndWait(preview));
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Проба печати"));
    EXPECT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.previewWidget()->pageCount(), 3);
    auto* page = quizora::testing::child<QSpinBox>(&preview, "PageSE");
    page->setValue(2);
    EXPECT_EQ(preview.currentPage(), 2);
    const qreal before = preview.previewWidget()->zoomFactor();
    preview.previewWidget()->zoomIn();
    EXPECT_GT(preview.previewWidget()->zoomFactor(), before);

    const std::string pdf = dir.path() + "range.pdf";
    preview.askPrinter = [&](QPrinter& printer, int count) {
        EXPECT_EQ(count, 3);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    };
    EXPECT_TRUE(preview.print());
    EXPECT_EQ(pages(pdf), 2);
    const std::string text = run("pdftotext '" + pdf + "' -");
    EXPECT_THAT(text, Not(HasSubstr("Страница номер 1")));
    EXPECT_THAT(text, HasSubstr("Страница номер 2"));

    // A saved PDF is noted in the window's status line; the next one is
    // proposed in the same folder under the title.
    const std::string saved = dir.path() + "saved.pdf";
    preview.askPdfFile = [&] { return QString::fromStdString(saved); };
    auto* status = quizora::testing::child<QLabel>(&preview, "StatusLabel");
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_TRUE(preview.saveAsPdf());
    EXPECT_EQ(status->text(), QStringLiteral("Сохранено: saved.pdf"));
    EXPECT_EQ(proposedPdfPath(QStringLiteral("Итоги: 5/6")),
              QDir(QString::fromStdString(dir.path())).filePath(QStringLiteral("Итоги_ 5_6.pdf")));

    // Cancelled dialogs print nothing.
    preview.askPrinter = [](QPrinter&, int) { return false; };
    EXPECT_FALSE(preview.print());
    preview.askPdfFile = [] { return QString(); };
    EXPECT_FALSE(preview.saveAsPdf());
}

TEST(PrintPreview, NothingToPrintGivesNoPages) {
    NumberedPages drawn;
    drawn.count = 0;
    TempDir dir;
    EXPECT_FALSE(printToPdf(drawn.job(true), QString::fromStdString(dir.path() + "none.pdf")));
}
