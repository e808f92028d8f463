#pragma once
// Printed pages that their caller draws: it gives the page count and draws
// page p onto a surface given with the text area's size and the surface's
// resolution, so that positions in centimetres convert. The same drawing
// goes to the preview, to a printer and to a PDF file.

#include <QDialog>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <climits>
#include <functional>

class QPainter;
class QPrinter;
class QPrintPreviewWidget;
class QSpinBox;
class QLabel;

namespace quizora {

// Where a page is drawn: the painter's origin is the top-left corner of the
// text area (inside the left and top margins); the header of a page may go
// above it, into the top margin.
struct PageSurface {
    QSizeF size;  // the text area, in device pixels
    double dpiX = 96;
    double dpiY = 96;

    double x(double cm) const { return cm * dpiX / 2.54; }
    double y(double cm) const { return cm * dpiY / 2.54; }
};

struct PrintJob {
    QString title;  // of the preview window and the print job
    bool portrait = true;
    double marginLeftMm = 25;
    double marginRightMm = 10;
    double marginTopMm = 15;
    double marginBottomMm = 10;
    std::function<int()> pageCount;
    // Page p, from 1.
    std::function<void(QPainter&, int, const PageSurface&)> drawPage;
};

// A4 in the job's orientation; the painter will cover the whole paper, the
// margins being the job's own.
void setUpPrinter(QPrinter& printer, const PrintJob& job);

// Prints pages `from` to `to` (clamped to the job's pages) on a printer set
// up for the job, with the printer's copies and collation. False when there
// is nothing to print or the printer cannot be painted on.
bool printPages(QPrinter& printer, const PrintJob& job, int from = 1, int to = INT_MAX);

// The whole job as a PDF file at a disk path.
bool printToPdf(const PrintJob& job, const QString& diskFile);

// A font of a printed page; points follow the device's resolution, so a page
// looks the same in the preview and on paper. "Courier New" falls back to
// the system's fixed-pitch font and "Arial" to its sans-serif one.
QFont pageFont(const QString& family, double points, bool bold = false, bool italic = false);

// Drawing primitives in centimetres from the text area's corner: a text
// whose top is at y, and a horizontal rule.
void drawPageText(QPainter& painter, const PageSurface& surface, double xCm, double yCm,
                  const QFont& font, const QString& text);
void drawPageRule(QPainter& painter, const PageSurface& surface, double x1Cm, double x2Cm,
                  double yCm);

// Where "Сохранить в PDF" starts: the folder of the last PDF saved, else
// the documents folder, with the title as the file's name.
QString proposedPdfPath(const QString& title);

// The preview: pages one by one or side by side, zoom, "Печать" and
// "Сохранить в PDF". Printing asks for the printer, the range (pages 1 to
// the count) and the copies.
class PrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit PrintPreview(PrintJob job, QWidget* parent = nullptr);
    ~PrintPreview() override;

    int pageCount() const;
    int currentPage() const;
    void setCurrentPage(int page);
    QPrintPreviewWidget* previewWidget() const { return m_preview; }

    // Seams for tests and other front ends. The printer dialog: true when the
    // printer was chosen (its range and copies set). The PDF file: a disk path,
    // empty when cancelled.
    std::function<bool(QPrinter&, int pages)> askPrinter;
    std::function<QString()> askPdfFile;

    // "Печать" and "Сохранить в PDF" as the buttons do them.
    bool print();
    bool saveAsPdf();

private:
    void updatePageControls();

    PrintJob m_job;
    QPrinter* m_printer;
    QPrintPreviewWidget* m_preview;
    QSpinBox* m_pageSE;
    QLabel* m_pagesLabel;
    QLabel* m_statusLabel;
};

}  // namespace quizora
