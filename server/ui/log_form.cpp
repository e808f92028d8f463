/*
 * The answer-log dialog. AnswerLogView m_view holds the lines, titles and sort order, and it
 * saves, splits pages and prints. redraw copies the view's lines into the TextViewer with colours
 * from logLook and shows the name label and sort controls as the view decides. showPupilLog and
 * showLines load the view and redraw, and the check box re-sorts and redraws. printJob takes a
 * shared copy of the view so that its page callbacks do not depend on the form, and print hands
 * the job to the preview seam.
 */
#include "log_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "cp1251.h"
#include "dpi_scale.h"
#include "file_dialogs.h"
#include "print_preview.h"
#include "qt_text.h"
#include "run_form_art.h"
#include "settings/server_settings.h"
#include "stay_on_top.h"
#include "text_viewer.h"

namespace quizora::srv {

namespace {

// Width and least height in unscaled pixels; each use passes them through dpiScaled.
constexpr int kWidth = 632;
constexpr int kMinHeight = 469;

// The printed page, in centimetres from the text area's corner.
constexpr double kHeaderY = -0.5;
// The page number is drawn at this x, on the header's line.
constexpr double kPageNumberX = 17.5;
constexpr double kRuleFrom = -0.2;
constexpr double kRuleTo = 17.0;
constexpr double kRuleY = 0.2;
constexpr double kNameY = 0.4;
constexpr double kFirstLineY = 1.3;  // page 1, below the pupil's name
constexpr double kLineY = 0.5;       // later pages
// Each printed line is 0.4 cm below the last: on page 1 the lines sit at 1.3, 1.7, 2.1 and so on.
constexpr double kLineStep = 0.4;

std::string folderOf(const std::string& path) {
    // Example: "C:/a/b.html" gives "C:/a/", keeping the trailing slash. Only '/' is searched, and
    // a path with none gives an empty string.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

LogLook logLook(LogStyle style) {
    // Question draws navy and bold, Error red and bold; Plain and Answer break to the shared
    // black, regular return.
    switch (style) {
        case LogStyle::Question:
            return {QColor(0, 0, 128), true};
        case LogStyle::Error:
            return {QColor(255, 0, 0), true};
        case LogStyle::Plain:
        case LogStyle::Answer:
            break;
    }
    return {QColor(0, 0, 0), false};
}

TLogForm::TLogForm(Messages& messages, FileDialogs& files, QWidget* parent)
    : QDialog(parent), m_messages(messages), m_files(files) {
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Ответы на вопросы теста"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The pupil-log save dialog is the default. Catalog callers replace it with setSaveDialog, and
    // showPupilLog sets it back.
    setSaveDialog(toQt(answerLogSaveTitle()), toQt(answerLogSaveFilter()), QStringLiteral("html"));

    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("NameLabel"));
    m_nameLabel->setFont(pixelFont(QStringLiteral("Arial"), 21, true));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_logMemo = new TextViewer(this);
    m_logMemo->setObjectName(QStringLiteral("LogMemo"));
    m_logMemo->setGutterVisible(false);
    // Selection white on navy.
    m_logMemo->setSelectionColours(QColor(0, 0, 128), Qt::white);
    m_logMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_saveByNumBtn = new QToolButton(this);
    m_saveByNumBtn->setObjectName(QStringLiteral("SaveByNumBtn"));
    m_saveByNumBtn->setIcon(runGlyph(RunGlyph::Save));
    m_saveByNumBtn->setToolTip(QStringLiteral("Сохранить настройки в файле"));
    m_byNoCB = new QCheckBox(QStringLiteral("по номерам вопросов"), this);
    m_byNoCB->setObjectName(QStringLiteral("byNoCB"));
    auto* ok = new QPushButton(QStringLiteral("Закрыть"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* copyBtn = new QPushButton(runGlyph(RunGlyph::Copy), QString(), this);
    copyBtn->setObjectName(QStringLiteral("CopyBtn"));
    copyBtn->setToolTip(QStringLiteral("Копировать в буфер обмена"));
    auto* saveBtn = new QPushButton(runGlyph(RunGlyph::Save), QString(), this);
    saveBtn->setObjectName(QStringLiteral("SaveBtn"));
    saveBtn->setToolTip(QStringLiteral("Сохранить в файле"));
    auto* printBtn = new QPushButton(runGlyph(RunGlyph::Print), QString(), this);
    printBtn->setObjectName(QStringLiteral("PrintBtn"));
    printBtn->setToolTip(QStringLiteral("Печать"));
    for (QPushButton* b : {copyBtn, saveBtn, printBtn}) b->setAutoDefault(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_saveByNumBtn);
    bar->addWidget(m_byNoCB);
    bar->addStretch();
    bar->addWidget(ok);
    bar->addWidget(copyBtn);
    bar->addWidget(saveBtn);
    bar->addWidget(printBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_logMemo, 1);
    layout->addLayout(bar);

    // Width fixed; height from its least up to the work area.
    setFixedWidth(dpiScaled(kWidth));
    setMinimumHeight(dpiScaled(kMinHeight));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the largest height falls back to the least, so the window cannot
    // grow.
    const int most = screen ? screen->availableGeometry().height() : dpiScaled(kMinHeight);
    setMaximumHeight(std::max(dpiScaled(kMinHeight), most));
    // Example at scale 1: a 1040-pixel work area gives max(469, min(1040, 600)) = 600; a 500-pixel
    // area gives 500; a 400-pixel area still gives 469.
    resize(dpiScaled(kWidth), std::max(dpiScaled(kMinHeight), std::min(most, dpiScaled(600))));

    // The preview runs modally for the whole of exec, with a StayOnTopGuard held until it returns.
    preview = [this](const PrintJob& job) {
        StayOnTopGuard guard;
        PrintPreview p(job, this);
        p.exec();
    };

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(copyBtn, &QPushButton::clicked, this, &TLogForm::copy);
    connect(saveBtn, &QPushButton::clicked, this, &TLogForm::save);
    connect(printBtn, &QPushButton::clicked, this, &TLogForm::print);
    connect(m_byNoCB, &QCheckBox::toggled, this, [this](bool on) {
        // The view's sort follows the box, and the text is redrawn at once.
        m_view.setByNumber(on);
        redraw();
    });
    connect(m_saveByNumBtn, &QToolButton::clicked, this, [this] {
        // Without settings the button does nothing.
        if (m_settings) m_view.storeSortSetting(*m_settings, m_messages);
    });
}

void TLogForm::setSaveDialog(QString title, QString filter, QString suffix) {
    m_saveTitle = std::move(title);
    m_saveFilter = std::move(filter);
    m_saveSuffix = std::move(suffix);
}

void TLogForm::showPupilLog(const PreparedLog& log, bool byNumber) {
    setSaveDialog(toQt(answerLogSaveTitle()), toQt(answerLogSaveFilter()), QStringLiteral("html"));
    {
        // The blocker stops the toggled handler while the box is set, so the view is set once
        // below and redrawn only once.
        const QSignalBlocker block(m_byNoCB);
        m_byNoCB->setChecked(byNumber);
    }
    m_view.setByNumber(byNumber);
    m_view.showPrepared(log);
    redraw();
}

void TLogForm::showLines(const std::string& title, std::vector<LogLine> lines, bool convertMarkup) {
    m_view.setTitle(title);
    // Any pupil left by an earlier showPupilLog is cleared.
    m_view.setPupil({}, {});
    // Unlike showPupilLog, the save dialog is not reset here, so a catalog caller sets it with
    // setSaveDialog.
    m_view.showLines(std::move(lines), convertMarkup, true);
    redraw();
}

void TLogForm::redraw() {
    m_nameLabel->setText(toQt(m_view.nameLabel()));
    // The label is hidden when the view gives no name, so no empty row is left above the text.
    m_nameLabel->setVisible(!m_view.nameLabel().empty());
    const bool controls = m_view.sortControlsVisible();
    m_saveByNumBtn->setVisible(controls);
    m_byNoCB->setVisible(controls);
    QStringList lines;
    std::vector<TextLineStyle> styles;
    for (const LogLine& line : m_view.lines()) {
        lines << toQt(line.text);
        const LogLook look = logLook(line.style);
        styles.push_back({look.colour, look.bold, false});
    }
    m_logMemo->setPlainLines(lines, std::move(styles));
    // Each redraw starts at the top, even if the old text was scrolled.
    m_logMemo->scrollToTop();
}

void TLogForm::copy() {
    QApplication::clipboard()->setText(toQt(m_view.text()));
}

void TLogForm::save() {
    FileDialogRequest r;
    r.title = m_saveTitle;
    r.folder = dialogFolder(m_saveFolder);
    QString suffix = m_saveSuffix;
    // A suffix given as "*.txt" becomes "txt", and "html" stays as it is; an empty suffix proposes
    // "html" below.
    suffix.remove(QStringLiteral("*."));
    r.name =
        proposedFileName(m_view.title(), suffix.isEmpty() ? std::string("html") : fromQt(suffix));
    r.filter = m_saveFilter;
    r.defaultSuffix = m_saveSuffix;
    const auto path = m_files.saveFile(this, r);
    if (!path) return;
    // The chosen folder is kept for the next save dialog, even if the write below fails.
    m_saveFolder = folderOf(*path);
    if (!m_view.save(*path))
        m_messages.error(std::string("Не удалось сохранить файл '"_cp) + *path + "'.");
}

PrintJob TLogForm::printJob() {
    // The pages are prepared before the copy, so the copy carries the page split and later changes
    // to m_view do not reach the job.
    m_view.preparePrint();
    // Both callbacks share this copy, which lives as long as the job does, even after the form is
    // gone.
    auto view = std::make_shared<const AnswerLogView>(m_view);
    PrintJob job;
    // An empty print title falls back to the answer log's own print title.
    job.title = m_printTitle.isEmpty() ? toQt(answerLogPrintTitle()) : m_printTitle;
    job.portrait = true;
    // Page margins in millimetres: left 25, right 10, top 15.
    job.marginLeftMm = 25;
    job.marginRightMm = 10;
    job.marginTopMm = 15;
    job.pageCount = [view] { return view->printPageCount(); };
    job.drawPage = [view](QPainter& p, int page, const PageSurface& s) {
        p.setPen(Qt::black);
        const QFont header = pageFont(QStringLiteral("Arial"), 12, false, true);
        drawPageText(p, s, 0, kHeaderY, header, toQt(view->printHeader()));
        drawPageText(p, s, kPageNumberX, kHeaderY, header, QString::number(page));
        drawPageRule(p, s, kRuleFrom, kRuleTo, kRuleY);
        double y = kLineY;
        // Page 1 draws the name at 0.4 cm and starts the text at 1.3 cm. Later pages start at 0.5
        // cm, just below the rule at 0.2 cm.
        if (page == 1) {
            p.setPen(Qt::black);
            drawPageText(p, s, 0, kNameY, pageFont(QStringLiteral("Arial"), 14),
                         toQt(view->nameLabel()));
            y = kFirstLineY;
        }
        const QFont body = pageFont(QStringLiteral("Courier New"), 10);
        const QFont bold = pageFont(QStringLiteral("Courier New"), 10, true);
        for (const LogLine& line : view->printPage(page)) {
            p.setPen(Qt::black);
            // In print only Question lines are bold and every line is black; the screen colours
            // from logLook are not used here.
            drawPageText(p, s, 0, y, line.style == LogStyle::Question ? bold : body,
                         toQt(line.text));
            y += kLineStep;
        }
    };
    return job;
}

void TLogForm::print() {
    const PrintJob job = printJob();
    // The job is always built, but with no preview set nothing is shown.
    if (preview) preview(job);
}

}  // namespace quizora::srv
