/*
 * Paints the text reports onto preview pages from page plans the engine computes. reportPrintJob
 * takes the kind's title, orientation and margins. It builds a PrintJob whose pageCount and
 * drawPage closures share one immutable copy of the report lines. drawPage asks reportPagePlan for
 * one page's texts and rules, and drawReportPage paints them through the page helpers, which take
 * centimetre positions.
 */
#include "run_form_print.h"

#include <QPainter>
#include <memory>

#include "qt_text.h"

namespace quizora::srv {

void drawReportPage(QPainter& painter, const PageSurface& surface, const PagePlan& plan) {
    painter.setPen(Qt::black);
    for (const PageText& t : plan.texts) {
        // Each text's font id resolves to a family, point size and italic flag; bold is always
        // passed false.
        const FontFace face = fontFace(t.font);
        painter.setPen(Qt::black);
        drawPageText(
            painter, surface, t.xCm, t.yCm,
            pageFont(QString::fromLatin1(face.family.data(), static_cast<int>(face.family.size())),
                     face.points, false, face.italic),
            toQt(t.text));
    }
    for (const PageRule& r : plan.rules) drawPageRule(painter, surface, r.x1Cm, r.x2Cm, r.yCm);
}

PrintJob reportPrintJob(ReportKind kind, std::vector<std::string> report, std::string shortTitle) {
    const PrintSetup setup = reportPrintSetup(kind);
    PrintJob job;
    job.title = toQt(setup.title);
    job.portrait = setup.portrait;
    job.marginLeftMm = setup.marginLeftMm;
    job.marginRightMm = setup.marginRightMm;
    job.marginTopMm = setup.marginTopMm;
    // Both closures share one read-only copy of the lines, which lives as long as the job does.
    auto lines = std::make_shared<const std::vector<std::string>>(std::move(report));
    job.pageCount = [lines] { return reportPageCount(lines->size()); };
    job.drawPage = [lines, title = std::move(shortTitle)](QPainter& p, int page,
                                                          const PageSurface& s) {
        drawReportPage(p, s, reportPagePlan(*lines, title, page));
    };
    return job;
}

}  // namespace quizora::srv
