/*
 * Lays out and prints the pages of a PrintJob, whose pageCount and drawPage callbacks supply the
 * content, on A4 with the job's orientation and millimetre margins. printPages is the one drawing
 * path: the preview widget calls it to build its pages, print() calls it after a print dialog, and
 * printToPdf after pointing a printer at a file. PrintPreview owns a copy of the job and the
 * printer the preview draws into, and keeps its toolbar spin box in step with the preview's
 * current page. askPrinter and askPdfFile are function members holding the dialogs, so they can be
 * replaced.
 */
#include "print_preview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "qt_messages.h"
#include "qt_text.h"
#include "stay_on_top.h"

namespace quizora {

namespace {

constexpr double kMmPerInch = 25.4;

int clampedCount(const PrintJob& job) {
    // A job without a pageCount callback has no pages, and a negative count is taken as zero.
    return job.pageCount ? std::max(0, job.pageCount()) : 0;
}

void drawOne(QPainter& painter, QPrinter& printer, const PrintJob& job, int page) {
    const double dpi = printer.resolution();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // Margins go from millimetres to device pixels: at 1200 dpi a 20 mm margin is 20 × 1200 / 25.4
    // ≈ 945 pixels.
    const double left = job.marginLeftMm * dpi / kMmPerInch;
    const double top = job.marginTopMm * dpi / kMmPerInch;
    PageSurface surface;
    surface.dpiX = dpi;
    surface.dpiY = dpi;
    // The drawable surface is the paper less all four margins, in device pixels, with the same
    // resolution on both axes.
    surface.size = QSizeF(paper.width() - left - job.marginRightMm * dpi / kMmPerInch,
                          paper.height() - top - job.marginBottomMm * dpi / kMmPerInch);
    // save and restore keep each page's translation from adding up over the following pages.
    painter.save();
    painter.translate(left, top);
    job.drawPage(painter, page, surface);
    painter.restore();
}

}  // namespace

QFont pageFont(const QString& family, double points, bool bold, bool italic) {
    QFont font(family);
    // A Courier family keeps a monospaced fallback if the font is missing, so columns stay
    // aligned; other families fall back to a sans-serif.
    if (family.contains(QStringLiteral("Courier"), Qt::CaseInsensitive)) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else {
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void drawPageText(QPainter& painter, const PageSurface& surface, double xCm, double yCm,
                  const QFont& font, const QString& text) {
    painter.setFont(font);
    // Metrics are taken for the painter's device, so the ascent is in printer pixels; the given
    // position is the top of the text, and adding the ascent turns it into the baseline drawText
    // expects.
    const QFontMetricsF metrics(font, painter.device());
    painter.drawText(QPointF(surface.x(xCm), surface.y(yCm) + metrics.ascent()), text);
}

void drawPageRule(QPainter& painter, const PageSurface& surface, double x1Cm, double x2Cm,
                  double yCm) {
    QPen pen(Qt::black);
    // One screen pixel at 96 dpi, scaled to the device: 12.5 pixels at 1200 dpi, never thinner
    // than 1.
    pen.setWidthF(std::max(1.0, surface.dpiY / 96.0));
    painter.setPen(pen);
    painter.drawLine(QPointF(surface.x(x1Cm), surface.y(yCm)),
                     QPointF(surface.x(x2Cm), surface.y(yCm)));
}

void setUpPrinter(QPrinter& printer, const PrintJob& job) {
    printer.setDocName(job.title);
    // In full-page mode the painter's origin is the paper corner, which is why drawOne adds the
    // margins itself.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(job.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setPageMargins(
        QMarginsF(job.marginLeftMm, job.marginTopMm, job.marginRightMm, job.marginBottomMm),
        QPageLayout::Millimeter);
}

bool printPages(QPrinter& printer, const PrintJob& job, int from, int to) {
    const int count = clampedCount(job);
    // The range is clamped to the existing pages; an empty job or a range wholly outside them
    // gives false before the painter is opened.
    from = std::max(from, 1);
    to = std::min(to, count);
    if (from > to || !job.drawPage) return false;
    // Copies the print system cannot make itself are drawn again.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // begin() already opens the first page, so newPage() is called only between pages.
    bool first = true;
    auto page = [&](int p) {
        if (!first) printer.newPage();
        first = false;
        drawOne(painter, printer, job, p);
    };
    // Example for pages 1 to 3 in two copies: collated gives 1,2,3,1,2,3; otherwise 1,1,2,2,3,3.
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p) page(p);
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c) page(p);
    }
    return painter.end();
}

bool printToPdf(const PrintJob& job, const QString& diskFile) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(diskFile);
    setUpPrinter(printer, job);
    // One copy only, so printPages draws each page once into the file.
    printer.setCopyCount(1);
    return printPages(printer, job);
}

namespace {

// The folder of the last PDF saved in this run of the program.
QString& lastPdfFolder() {
    // Static and in memory only, so the folder is forgotten when the program ends.
    static QString folder;
    return folder;
}

}  // namespace

QString proposedPdfPath(const QString& title) {
    QString folder = lastPdfFolder();
    // Falls back first to the user's documents folder, then to the home folder, when the
    // remembered folder is unset or no longer a folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    QString name = title.trimmed();
    if (name.isEmpty()) name = QStringLiteral("Документ");
    // Characters not allowed in file names, control characters included, become underscores: a
    // title "Тест: 5/6" gives "Тест_ 5_6.pdf".
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    name.replace(forbidden, QStringLiteral("_"));
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

// m_printer is a raw pointer freed in the destructor; the preview widget draws into it.
PrintPreview::PrintPreview(PrintJob job, QWidget* parent)
    : QDialog(parent), m_job(std::move(job)), m_printer(new QPrinter(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(m_job.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setUpPrinter(*m_printer, m_job);

    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(QStringLiteral("PreviewWidget"));
    // The preview asks for its pages whenever it needs them and always gets the whole job.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { printPages(*printer, m_job); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this,
            &PrintPreview::updatePageControls);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const QString& text, const char* name, const QString& hint,
                   const QKeySequence& key, auto&& slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("«"), "FirstPageBtn", QStringLiteral("Первая страница"),
        QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { setCurrentPage(1); });
    add(QStringLiteral("‹"), "PrevPageBtn", QStringLiteral("Предыдущая страница"),
        QKeySequence(Qt::Key_PageUp), [this] { setCurrentPage(currentPage() - 1); });
    m_pageSE = new QSpinBox(bar);
    m_pageSE->setObjectName(QStringLiteral("PageSE"));
    m_pageSE->setToolTip(QStringLiteral("Номер страницы"));
    // Without keyboard tracking the page changes when the typed number is confirmed, not on every
    // digit.
    m_pageSE->setKeyboardTracking(false);
    bar->addWidget(m_pageSE);
    m_pagesLabel = new QLabel(bar);
    m_pagesLabel->setObjectName(QStringLiteral("PagesLabel"));
    bar->addWidget(m_pagesLabel);
    connect(m_pageSE, &QSpinBox::valueChanged, this,
            [this](int p) { m_preview->setCurrentPage(p); });
    add(QStringLiteral("›"), "NextPageBtn", QStringLiteral("Следующая страница"),
        QKeySequence(Qt::Key_PageDown), [this] { setCurrentPage(currentPage() + 1); });
    add(QStringLiteral("»"), "LastPageBtn", QStringLiteral("Последняя страница"),
        QKeySequence(Qt::CTRL | Qt::Key_End), [this] { setCurrentPage(pageCount()); });
    bar->addSeparator();
    add(QStringLiteral("+"), "ZoomInBtn", QStringLiteral("Крупнее"), QKeySequence::ZoomIn,
        [this] { m_preview->zoomIn(); });
    add(QStringLiteral("−"), "ZoomOutBtn", QStringLiteral("Мельче"), QKeySequence::ZoomOut,
        [this] { m_preview->zoomOut(); });
    add(QStringLiteral("По ширине"), "FitWidthBtn", QStringLiteral("Страница во всю ширину окна"),
        QKeySequence(), [this] { m_preview->fitToWidth(); });
    add(QStringLiteral("Страница целиком"), "FitPageBtn", QStringLiteral("Страница целиком в окне"),
        QKeySequence(), [this] { m_preview->fitInView(); });
    add(QStringLiteral("Две страницы"), "FacingBtn", QStringLiteral("Две страницы рядом"),
        QKeySequence(), [this] {
            m_preview->setViewMode(m_preview->viewMode() == QPrintPreviewWidget::FacingPagesView
                                       ? QPrintPreviewWidget::SinglePageView
                                       : QPrintPreviewWidget::FacingPagesView);
        });

    auto* printBtn = new QPushButton(QStringLiteral("Печать..."), this);
    printBtn->setObjectName(QStringLiteral("PrintBtn"));
    printBtn->setDefault(true);
    printBtn->setShortcut(QKeySequence::Print);
    auto* pdfBtn = new QPushButton(QStringLiteral("Сохранить в PDF..."), this);
    pdfBtn->setObjectName(QStringLiteral("PdfBtn"));
    // Only Print reacts to Enter; the other two buttons do not take the default role.
    pdfBtn->setAutoDefault(false);
    auto* closeBtn = new QPushButton(QStringLiteral("Закрыть"), this);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    closeBtn->setAutoDefault(false);
    connect(printBtn, &QPushButton::clicked, this, [this] {
        if (print()) accept();
    });
    connect(pdfBtn, &QPushButton::clicked, this, &PrintPreview::saveAsPdf);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    // A short note of what was done (a saved PDF).
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_statusLabel, 1);
    buttons->addWidget(printBtn);
    buttons->addWidget(pdfBtn);
    buttons->addWidget(closeBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    layout->addLayout(buttons);

    // The dialog offers pages 1 to the job's count, with range, collation and print-to-file
    // options; only Accepted counts as a go-ahead.
    askPrinter = [this](QPrinter& printer, int pages) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(m_job.title);
        dialog.setMinMax(1, pages);
        dialog.setFromTo(1, pages);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        StayOnTopGuard guard;
        return dialog.exec() == QDialog::Accepted;
    };
    // An empty string from the save dialog means it was cancelled, and saveAsPdf then stops.
    askPdfFile = [this] {
        StayOnTopGuard guard;
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить в PDF"),
                                            proposedPdfPath(m_job.title),
                                            QStringLiteral("Документы PDF (*.pdf)"));
    };

    resize(760, 820);
    m_preview->fitToWidth();
    updatePageControls();
}

PrintPreview::~PrintPreview() {
    // The preview is deleted before the printer it draws into; left to the QObject child cleanup
    // it would go after this body, once the printer is already deleted.
    delete m_preview;
    delete m_printer;
}

int PrintPreview::pageCount() const {
    return clampedCount(m_job);
}

int PrintPreview::currentPage() const {
    return m_preview->currentPage();
}

void PrintPreview::setCurrentPage(int page) {
    // Clamped to 1 through the page count, and to 1 when there are no pages.
    m_preview->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    updatePageControls();
}

void PrintPreview::updatePageControls() {
    const int pages = std::max(1, pageCount());
    // Signals are blocked so that setting the spin box does not call back into the preview.
    const QSignalBlocker block(m_pageSE);
    m_pageSE->setRange(1, pages);
    m_pageSE->setValue(std::clamp(m_preview->currentPage(), 1, pages));
    m_pagesLabel->setText(QStringLiteral(" из %1 ").arg(pages));
}

bool PrintPreview::print() {
    const int pages = pageCount();
    if (pages < 1) return false;
    // A printer of its own, not the preview's, so choices made in the dialog leave the preview's
    // printer as it was.
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, m_job);
    if (!askPrinter || !askPrinter(printer, pages)) return false;
    int from = 1;
    int to = pages;
    // A page range counts only with a positive first page; "current page" prints the page shown;
    // anything else prints all pages. printPages clamps a range past the end.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = currentPage();
    }
    // The wait cursor covers only the drawing; the result is returned after restoring it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = printPages(printer, m_job, from, to);
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

bool PrintPreview::saveAsPdf() {
    if (!askPdfFile) return false;
    QString file = askPdfFile();
    if (file.isEmpty()) return false;
    // A name typed without the extension gets ".pdf"; the check ignores case, so "Report.PDF" is
    // kept as it is.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = printToPdf(m_job, file);
    QGuiApplication::restoreOverrideCursor();
    if (!ok) {
        QtMessages().error(fromQt(QStringLiteral("Не удалось сохранить файл '%1'.").arg(file)));
        return false;
    }
    // Only a successful save updates the remembered folder used by proposedPdfPath; the status
    // line shows the file name and its tooltip the full path.
    lastPdfFolder() = QFileInfo(file).absolutePath();
    m_statusLabel->setText(QStringLiteral("Сохранено: %1").arg(QFileInfo(file).fileName()));
    m_statusLabel->setToolTip(file);
    return true;
}

}  // namespace quizora
