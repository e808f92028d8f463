// The results page of the session window and the reports of both pages:
// copy, save, print and the spreadsheet export; the answer log of a row.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "archive/answer_log_view.h"
#include "archive/archive_view.h"
#include "cp1251.h"
#include "dpi_scale.h"
#include "extra_time.h"
#include "file_dialogs.h"
#include "log_form.h"
#include "qt_text.h"
#include "reports/session_reports.h"
#include "run_form.h"
#include "run_form_art.h"
#include "run_form_grid.h"
#include "run_form_print.h"
#include "run_form_stats.h"
#include "settings/server_settings.h"
#include "spreadsheet/workbooks.h"
#include "stats/stats_workbook.h"

namespace quizora::srv {

namespace {

// Lines are joined with CRLF between them and none after the last; {"a","b"} gives "a\r\nb", and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Keeps everything up to and including the last '/'; "C:/x/r.txt" gives "C:/x/". A path with no
// '/' gives an empty string, and backslashes are not searched.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Makes the Copy, Save, Print and Excel buttons in that order. Callers index the returned vector 0
// to 3 by this order, and object names are prefix plus name. autoDefault is off, so Enter never
// presses them.
std::vector<QPushButton*> TRunForm::reportButtons(QWidget* page, const char* prefix,
                                                  QHBoxLayout* row) {
    struct ReportButton {
        const char* name;
        RunGlyph glyph;
        QString text;
        QString hint;
    };
    const ReportButton buttons[] = {
        {"CopyBtn", RunGlyph::Copy, QStringLiteral("Копировать"),
         QStringLiteral("Копировать в буфер обмена (Ctrl+C)")},
        {"SaveBtn", RunGlyph::Save, QStringLiteral("Сохранить"),
         QStringLiteral("Сохранить в файл (Ctrl+S)")},
        {"PrintBtn", RunGlyph::Print, QStringLiteral("Печать"), QStringLiteral("Печать")},
        {"ExcelBtn", RunGlyph::Excel, QStringLiteral("Excel"),
         QStringLiteral("Экспортировать в формат Excel (F4)")},
    };
    std::vector<QPushButton*> out;
    for (const ReportButton& s : buttons) {
        auto* b = new QPushButton(runGlyph(s.glyph), s.text, page);
        b->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(s.name));
        b->setToolTip(s.hint);
        b->setAutoDefault(false);
        row->addWidget(b);
        out.push_back(b);
    }
    return out;
}

QWidget* TRunForm::buildResultsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ResultSheet"));
    m_grid = new ResultGridView(page);
    auto* row = new QHBoxLayout;
    m_resultButtons = reportButtons(page, "", row);
    m_addTimeBtn = new QPushButton(QStringLiteral("Добавить время…"), page);
    m_addTimeBtn->setObjectName(QStringLiteral("AddTimeBtn"));
    m_addTimeBtn->setToolTip(
        QStringLiteral("Добавить минуты выбранному ученику (без выбора — всем)"));
    m_addTimeBtn->setAutoDefault(false);
    row->addWidget(m_addTimeBtn);
    row->addStretch();
    m_showQuestCounterCB = new QCheckBox(QStringLiteral("количество верных ответов"), page);
    m_showQuestCounterCB->setObjectName(QStringLiteral("ShowQuestCounterCB"));
    row->addWidget(m_showQuestCounterCB);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);

    // The setting counts as off when there are no settings. The engine's grid is given the same
    // value before any poll, so the checkbox and the grid agree from the start.
    const bool counter = m_host.settings && m_host.settings->showQuestCounter;
    m_showQuestCounterCB->setChecked(counter);
    m_run.monitor()->grid().setShowQuestCounter(counter);
    connect(m_showQuestCounterCB, &QCheckBox::toggled, this, [this](bool on) {
        // A toggle changes the engine's grid through withEngine, then redraws the copy; an empty
        // Then means nothing follows.
        withEngine([this, on]() -> Then {
            m_run.monitor()->grid().setShowQuestCounter(on);
            refreshResults();
            return {};
        });
    });
    connect(m_grid, &ResultGridView::headingClicked, this, &TRunForm::headingClicked);
    connect(m_grid, &ResultGridView::rowDoubleClicked, this, &TRunForm::openLog);
    // These indices follow the order set in reportButtons.
    connect(m_resultButtons[0], &QPushButton::clicked, this, &TRunForm::copyReport);
    connect(m_resultButtons[1], &QPushButton::clicked, this, &TRunForm::saveReport);
    connect(m_resultButtons[2], &QPushButton::clicked, this, &TRunForm::printReport);
    connect(m_resultButtons[3], &QPushButton::clicked, this, &TRunForm::exportWorkbook);
    connect(m_addTimeBtn, &QPushButton::clicked, this, [this] { addTime(false); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* one = menu.addAction(QStringLiteral("Добавить время…"));
        // The single-pupil entry is disabled without a selected row; the entry for everyone is
        // always enabled.
        one->setEnabled(m_grid->selectedRow() > 0);
        QAction* all = menu.addAction(QStringLiteral("Добавить время всем…"));
        QAction* chosen = menu.exec(m_grid->viewport()->mapToGlobal(at));
        if (chosen == one) addTime(false);
        if (chosen == all) addTime(true);
    });
    // A callable already assigned to askMinutes is kept; only a missing one gets the input dialog.
    if (!askMinutes)
        askMinutes = [this](const QString& prompt) -> std::optional<int> {
            bool ok = false;
            const int minutes =
                QInputDialog::getInt(this, QStringLiteral("Добавить время"), prompt, 10,
                                     kMinGrantMinutes, kMaxGrantMinutes, 1, &ok);
            if (!ok) return std::nullopt;
            return minutes;
        };
    return page;
}

void TRunForm::addTime(bool all) {
    withEngine([this, all]() -> Then {
        const ResultGrid& grid = m_run.monitor()->grid();
        const ResultEntry* entry = all ? nullptr : grid.entry(m_grid->selectedRow());
        std::vector<std::string> prefixes;
        QString prompt = QStringLiteral("Сколько минут добавить всем ученикам?");
        QString who = QStringLiteral("всем ученикам");
        if (entry && entry->name != "???") {
            prefixes.push_back(entry->data.computer);
            // The name stands alone, so that any surname reads right.
            who = toQt(entry->name);
            prompt = QStringLiteral("Сколько минут добавить? Ученик: %1").arg(who);
        }
        // The prompt runs in the returned step, after the engine work, with copies of what it
        // needs. The grant then goes back through withEngine.
        return [this, prefixes, prompt, who] {
            const auto minutes = askMinutes ? askMinutes(prompt) : std::nullopt;
            // The range is checked again because askMinutes may be any callable.
            if (!minutes || *minutes < kMinGrantMinutes || *minutes > kMaxGrantMinutes) return;
            withEngine([this, prefixes, minutes, who]() -> Then {
                // When the grant reports failure, no note is shown.
                if (!m_run.grantExtraTime(prefixes, *minutes)) return {};
                return [this, minutes, who] {
                    showNote(QStringLiteral("Добавлено %1 мин: %2").arg(*minutes).arg(who));
                };
            });
        };
    });
}

void TRunForm::refreshResults() {
    m_grid->showGrid(m_run.monitor()->grid());
}

void TRunForm::headingClicked(int column) {
    withEngine([this, column]() -> Then {
        m_run.monitor()->headerClick(column);
        refreshResults();
        return {};
    });
}

bool TRunForm::resultsShown() const {
    // Every page other than the analysis sheet counts as the results page.
    return m_pageControl->currentWidget() != m_analysisSheet;
}

// ---- the answer log of a row ----

void TRunForm::openLog(int row) {
    withEngine([this, row]() -> Then {
        ResultMonitor& monitor = *m_run.monitor();
        const ResultEntry* entry = monitor.grid().entry(row);
        const auto name = monitor.grid().answerLogNameAt(row);
        // Nothing happens without an entry, without a log name, or while a log window is already
        // open.
        if (!entry || !name || monitor.logWindowOpen()) return {};
        // The entry is copied because the pointer refers into the engine's grid.
        const ResultEntry chosen = *entry;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The wait cursor covers only the file read; it is restored before the error box can open.
        const auto lines = m_run.readStationFile(*name);
        QGuiApplication::restoreOverrideCursor();
        if (!lines) {
            m_messages.error(answerLogReadError(*name));
            return {};
        }
        PreparedLog log = prepareAnswerLog(*lines, chosen.name, chosen.data.computer);
        log.notes = monitor.stationNotesAt(row);
        // Marking the window open here makes a second double-click stop at the check above until
        // showLog clears it.
        monitor.setLogWindowOpen(true);
        refreshButtons();
        return [this, log = std::move(log)] { showLog(log); };
    });
}

void TRunForm::showLog(const PreparedLog& log) {
    // Made once and reused.
    if (!m_logForm) m_logForm = new TLogForm(m_messages, m_files, this);
    TLogForm& form = *m_logForm;
    form.setSettings(m_host.settings);
    form.setSaveFolder(m_saveFolder);
    form.showPupilLog(log, m_host.settings && m_host.settings->logSort);
    // The zero-delay timer fires once exec has started its event loop, so listeners get a form
    // that is already showing.
    QTimer::singleShot(0, this, [this] { emit logFormShown(m_logForm); });
    // exec blocks until the form closes; only then is the open flag cleared through the engine.
    form.exec();
    withEngine([this]() -> Then {
        m_run.monitor()->setLogWindowOpen(false);
        refreshButtons();
        return {};
    });
}

// ---- reports ----

std::vector<std::string> TRunForm::analysisReport() const {
    // The statistics are attached only when a direct LiveStatistics child exists.
    AnalysisReportInput in = analysisReportInput(m_run.values(), m_run.monitor()->analysis(),
                                                 m_run.runTitle(), reportStamp());
    // The item statistics close the report.
    if (const auto* stats = findChild<LiveStatistics*>(QString(), Qt::FindDirectChildrenOnly))
        in.statistics = &stats->statistics();
    return buildAnalysisReport(in);
}

void TRunForm::copyReport() {
    // The page is read at the click, so the report matches the page shown then.
    const bool results = resultsShown();
    withEngine([this, results]() -> Then {
        const auto report = results ? m_run.resultsReport() : analysisReport();
        if (!reportReady(report, m_messages)) return {};
        QApplication::clipboard()->setText(toQt(joined(report)));
        return {};
    });
}

void TRunForm::saveReport() {
    const bool results = resultsShown();
    withEngine([this, results]() -> Then {
        auto report = results ? m_run.resultsReport() : analysisReport();
        if (!reportReady(report, m_messages)) return {};
        // The report is moved into the step that opens the file dialog, after the engine work.
        return [this, report = std::move(report)] {
            FileDialogRequest r;
            r.title = QStringLiteral("Сохранить отчёт в файле");
            r.folder = dialogFolder(m_saveFolder);
            r.name = proposedFileName(m_run.values().title, "txt");
            r.filter = toQt(resultsSaveFilter());
            r.defaultSuffix = QStringLiteral("txt");
            const auto path = m_files.saveFile(this, r);
            if (!path) return;
            // The chosen folder is remembered even when writing then fails.
            m_saveFolder = folderOf(*path);
            if (!srv::saveReport(*path, report))
                m_messages.error(std::string("Не удалось сохранить файл '"_cp) + *path + "'.");
        };
    });
}

void TRunForm::printReport() {
    const bool results = resultsShown();
    withEngine([this, results]() -> Then {
        auto report = results ? m_run.resultsReport() : analysisReport();
        if (!reportReady(report, m_messages)) return {};
        // The report kind follows the page, and the run title goes in as the short title.
        PrintJob job = reportPrintJob(results ? ReportKind::Results : ReportKind::Analysis,
                                      std::move(report), m_run.values().title);
        return [this, job = std::move(job)] {
            // Without a preview callable, nothing is shown.
            if (preview) preview(job);
        };
    });
}

void TRunForm::exportWorkbook() {
    const bool results = resultsShown();
    withEngine([this, results]() -> Then {
        const std::string title = m_run.values().title;
        std::function<bool(const std::string&)> write;
        if (results) {
            // With no results, the export stops silently.
            if (m_run.monitor()->grid().resultCount() == 0) return {};
            // The grid's rows are captured now, so the write later uses this copy.
            write = [this, title, rows = gridRows(m_run.monitor()->grid())](const std::string& p) {
                return exportResultsWorkbook(p, rows, title, WorkbookTime::now(), m_messages);
            };
        } else {
            // The analysis report is built here only to check that it is ready.
            if (!reportReady(analysisReport(), m_messages)) return {};
            const Analysis& analysis = m_run.monitor()->analysis();
            // A BIFF2 file holds one sheet: the item statistics go beside.
            std::shared_ptr<const RunStatistics> stats;
            if (const auto* live =
                    findChild<LiveStatistics*>(QString(), Qt::FindDirectChildrenOnly))
                stats = std::make_shared<const RunStatistics>(live->statistics());
            // Questions, results and sections are copied into the closure for the later write.
            write = [this, title, questions = analysis.questions(),
                     results = m_run.monitor()->results(), sections = m_run.values().sections,
                     stats](const std::string& p) {
                const QuestionSheetData data{title, questions, results, sections};
                if (!exportQuestionWorkbook(p, data, WorkbookTime::now(), m_messages)) return false;
                // The statistics file is written only after the question workbook succeeds, and
                // its result does not change the return value.
                if (stats)
                    exportStatisticsWorkbook(statisticsWorkbookName(p), *stats, title,
                                             WorkbookTime::now(), m_messages);
                return true;
            };
        }
        return [this, write = std::move(write)] {
            FileDialogRequest r;
            r.title = QStringLiteral("Экспорт в формат Excel");
            r.folder = dialogFolder(m_xlsFolder);
            r.name = proposedFileName(m_run.values().title, "xls");
            r.filter = QStringLiteral("Файлы MS Excel (*.xls)|*.xls|Все файлы (*.*)|*.*");
            r.defaultSuffix = QStringLiteral("xls");
            const auto path = m_files.saveFile(this, r);
            if (!path) return;
            m_xlsFolder = folderOf(*path);
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // write's result is unused here; the wait cursor spans the write alone.
            write(*path);
            QGuiApplication::restoreOverrideCursor();
        };
    });
}

}  // namespace quizora::srv
