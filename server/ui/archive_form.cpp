/*
 * A modal dialog for past test results with three tabs (search, view and settings) over an archive
 * engine that holds the loaded results file, the search choices and the hits. Widgets only forward
 * edits to the engine, and refreshFile and refreshHits then pull the lists, the current choices,
 * the grid and the count label back from it. A file is read in the background by an ArchiveLoader
 * while a progress form is shown, and takeLoaded hands the result to the engine. The copy, save,
 * spreadsheet and print buttons read their output from the engine and appear only on the search
 * tab.
 */
#include "archive_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "archive_form_grid.h"
#include "archive_form_loader.h"
#include "cp1251.h"
#include "disk_path.h"
#include "dpi_scale.h"
#include "file_dialogs.h"
#include "print_preview.h"
#include "qt_text.h"
#include "run_form_art.h"
#include "settings/server_settings.h"
#include "spreadsheet/workbooks.h"
#include "stay_on_top.h"
#include "text_util.h"
#include "text_viewer.h"

namespace quizora::srv {

namespace {

// The dialog's size before DPI scaling; the constructor passes both values through dpiScaled.
constexpr int kWidth = 800;
constexpr int kHeight = 469;

// Keeps the trailing slash: "a/b/c.arc" gives "a/b/", and a path without '/' gives "". Only '/'
// counts as a separator.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "a/b/c.arc" gives "c.arc", and a path without '/' comes back whole, so folderOf(p) + nameOf(p)
// rebuilds p.
std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fixed-pitch font for the date lists; the TypeWriter hint lets Qt fall back to another
// monospaced face when Courier New is absent.
QFont courier() {
    QFont f = pixelFont(QStringLiteral("Courier New"), 13);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

// "В архив" asks for the archive file's name in the save dialog.
class SaveDialogTarget : public ArchiveDialogs {
public:
    // Borrows the dialogs service and the parent widget; moveToArchive creates it on the stack for
    // one call.
    SaveDialogTarget(FileDialogs& files, QWidget* parent) : m_files(files), m_parent(parent) {}
    // A cancelled dialog gives nullopt. Otherwise the chosen path is split into its folder, with
    // the trailing slash, and its file name; the folder passed in only sets where the dialog
    // starts.
    std::optional<ArchiveTarget> archiveName(const std::string& folder) override {
        FileDialogRequest r;
        r.title = toQt(archiveSaveTitle());
        r.folder = folder;
        r.filter = toQt(archiveSaveFilter());
        r.defaultSuffix = toQt(kArchiveExtension);
        const auto path = m_files.saveFile(m_parent, r);
        if (!path) return std::nullopt;
        return ArchiveTarget{folderOf(*path), nameOf(*path)};
    }

private:
    FileDialogs& m_files;
    QWidget* m_parent;
};

// Builds a "..." button for the settings tab; the caller places it and connects its click.
QToolButton* folderButton(const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Выбор каталога для хранения HTML-отчётов"));
    return b;
}

// Titles and headers use Arial; Result, and any value the switch does not list, falls through to
// Courier New so the result columns stay aligned.
QFont printFont(ArchivePrintFont font) {
    switch (font) {
        case ArchivePrintFont::Title:
            return pageFont(QStringLiteral("Arial"), 12, false, true);
        case ArchivePrintFont::Header:
            return pageFont(QStringLiteral("Arial"), 12);
        case ArchivePrintFont::Result:
            break;
    }
    return pageFont(QStringLiteral("Courier New"), 12);
}

}  // namespace

// The engine is built from the data folder, and m_xlsFolder starts empty, so the first export
// opens the dialog's default folder. The three pages must be built before m_findBtn is used below,
// because buildSearchPage creates it.
TArchiveForm::TArchiveForm(ServerSettings& settings, Messages& messages, FileDialogs& files,
                           QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_messages(messages),
      m_files(files),
      m_engine(settings.folders().data, messages),
      m_settingsPage(settings),
      m_loader(std::make_unique<ArchiveLoader>()),
      m_xlsFolder() {
    setObjectName(QStringLiteral("ArchiveForm"));
    setWindowTitle(QStringLiteral("Результаты прошлых тестов"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_searchSheet = buildSearchPage();
    m_viewSheet = buildViewPage();
    m_settingsSheet = buildSettingsPage();
    m_pages->addTab(m_searchSheet, QStringLiteral("Поиск"));
    m_pages->addTab(m_viewSheet, QStringLiteral("Просмотр"));
    m_pages->addTab(m_settingsSheet, QStringLiteral("Настройка"));
    // Enter in the fields searches once, through the default button (made
    // so once the page is in the dialog, so the dialog knows it).
    m_findBtn->setDefault(true);

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("CountLabel"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    // Without autoDefault off, a focused button here could take Enter away from the Find button.
    close->setAutoDefault(false);
    auto button = [this](const char* name, RunGlyph glyph, const QString& hint) {
        auto* b = new QPushButton(runGlyph(glyph), QString(), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    m_copyBtn = button("CopyBtn", RunGlyph::Copy, QStringLiteral("Копировать в буфер обмена"));
    m_saveBtn = button("SaveBtn", RunGlyph::Save, QStringLiteral("Сохранить в файл"));
    m_excelBtn =
        button("ExcelBtn", RunGlyph::Excel, QStringLiteral("Экспортировать в формат Excel (F4)"));
    // The button is hidden off the search tab and disabled when there is nothing to act on;
    // exportHits repeats the engine check anyway.
    m_excelBtn->setShortcut(QKeySequence(Qt::Key_F4));
    m_printBtn = button("PrintBtn", RunGlyph::Print, QStringLiteral("Печать"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_countLabel, 1);
    for (QPushButton* b : {m_copyBtn, m_saveBtn, m_excelBtn, m_printBtn}) bar->addWidget(b);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bar);
    resize(dpiScaled(kWidth), dpiScaled(kHeight));

    // Maps the path through diskPath and the local file-name encoding to a file URL and opens it
    // with the system's handler; the result tells whether opening started.
    openReport = [](const std::string& path) {
        return QDesktopServices::openUrl(
            QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(diskPath(path)))));
    };
    // The guard is held for the whole modal run of the preview.
    preview = [this](const PrintJob& job) {
        StayOnTopGuard guard;
        PrintPreview p(job, this);
        p.exec();
    };

    // The loader's progress signal drives the percentage shown by this form.
    m_loadForm = new TLoadForm(this);
    connect(m_loader.get(), &ArchiveLoader::progress, m_loadForm, &TLoadForm::setPercent);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_copyBtn, &QPushButton::clicked, this, &TArchiveForm::copyHits);
    connect(m_saveBtn, &QPushButton::clicked, this, &TArchiveForm::saveHits);
    connect(m_excelBtn, &QPushButton::clicked, this, &TArchiveForm::exportHits);
    connect(m_printBtn, &QPushButton::clicked, this, &TArchiveForm::printHits);
    connect(m_pages, &QTabWidget::currentChanged, this, &TArchiveForm::pageChanged);
    // refreshFile must run first: it fills the test and date lists, and refreshHits then selects
    // their current entries.
    refreshFile();
    refreshHits();
}

TArchiveForm::~TArchiveForm() = default;

QWidget* TArchiveForm::buildSearchPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SearchSheet"));
    auto* nameLabel = new QLabel(QStringLiteral("Фамилия"), page);
    m_nameEdit = new QLineEdit(page);
    m_nameEdit->setObjectName(QStringLiteral("NameEdit"));
    nameLabel->setBuddy(m_nameEdit);
    m_strictCB = new QCheckBox(QStringLiteral("Строгое соответствие"), page);
    m_strictCB->setObjectName(QStringLiteral("StrictCB"));
    auto* testLabel = new QLabel(QStringLiteral("Тест"), page);
    m_testCB = new QComboBox(page);
    m_testCB->setObjectName(QStringLiteral("TestCB"));
    m_testCB->setMinimumContentsLength(30);
    m_testCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    testLabel->setBuddy(m_testCB);
    m_findBtn = new QPushButton(QStringLiteral("Найти!"), page);
    m_findBtn->setObjectName(QStringLiteral("FindBtn"));
    m_findBtn->setToolTip(QStringLiteral("Начать поиск"));
    auto* fromLabel = new QLabel(QStringLiteral("За период от"), page);
    m_fromCB = new QComboBox(page);
    m_fromCB->setObjectName(QStringLiteral("FromCB"));
    auto* toLabel = new QLabel(QStringLiteral("до"), page);
    m_toCB = new QComboBox(page);
    m_toCB->setObjectName(QStringLiteral("ToCB"));
    for (QComboBox* c : {m_fromCB, m_toCB}) {
        c->setFont(courier());
        // " dd.mm.yyyy" whole.
        c->setMinimumContentsLength(11);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // The grid reads its rows straight from the engine; refreshHits makes it redraw.
    m_grid = new HitGridView(m_engine, page);

    auto* top = new QGridLayout;
    top->addWidget(nameLabel, 0, 0);
    top->addWidget(m_nameEdit, 0, 1);
    top->addWidget(m_strictCB, 0, 2);
    top->addWidget(testLabel, 0, 3);
    top->addWidget(m_testCB, 0, 4);
    top->addWidget(m_findBtn, 0, 5);
    auto* dates = new QHBoxLayout;
    dates->addWidget(fromLabel);
    dates->addWidget(m_fromCB);
    dates->addWidget(toLabel);
    dates->addWidget(m_toCB);
    dates->addStretch();
    top->addLayout(dates, 1, 0, 1, 6);
    top->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    // Typing only stores the name pattern. The search runs on Find or on Enter, whereas the
    // strict, test, date and heading changes below take effect at once.
    connect(m_nameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_engine.setName(fromQt(text)); });
    connect(m_findBtn, &QPushButton::clicked, this, &TArchiveForm::find);
    connect(m_strictCB, &QCheckBox::toggled, this, [this](bool on) {
        m_engine.setStrict(on);
        refreshHits();
    });
    // activated fires only on a user's choice, so refreshHits setting the current index does not
    // call back into the engine.
    connect(m_testCB, &QComboBox::activated, this, [this](int index) {
        m_engine.chooseTest(index);
        refreshHits();
    });
    connect(m_fromCB, &QComboBox::activated, this, [this](int index) {
        m_engine.chooseFrom(index);
        refreshHits();
    });
    connect(m_toCB, &QComboBox::activated, this, [this](int index) {
        m_engine.chooseTo(index);
        refreshHits();
    });
    // A heading click goes to the engine, which may reorder the hits before the grid is refreshed.
    connect(m_grid, &HitGridView::headingClicked, this, [this](int column) {
        m_engine.headerClick(column);
        refreshHits();
    });
    // Only rows the engine marks as blue open a report; reportForRow may still give nothing, and
    // openWebReport then does nothing.
    connect(m_grid, &HitGridView::rowDoubleClicked, this, [this](int row) {
        if (m_engine.blueRow(row))
            openWebReport(m_engine.reportForRow(row, m_settings.archiveDir.path));
    });
    return page;
}

QWidget* TArchiveForm::buildViewPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ViewSheet"));
    auto* fileLabel = new QLabel(QStringLiteral("Файл"), page);
    m_fileEdit = new QLineEdit(page);
    m_fileEdit->setObjectName(QStringLiteral("FileEdit"));
    // Read-only; the file changes only through the "..." button and a load.
    m_fileEdit->setReadOnly(true);
    m_fileBtn = new QToolButton(page);
    m_fileBtn->setObjectName(QStringLiteral("FileBtn"));
    m_fileBtn->setText(QStringLiteral("..."));
    m_fileBtn->setToolTip(QStringLiteral("Выбор файла с результатами"));
    m_arcBtn = new QPushButton(QStringLiteral("В архив"), page);
    m_arcBtn->setObjectName(QStringLiteral("ArcBtn"));
    m_arcBtn->setAutoDefault(false);
    m_arcBtn->setToolTip(
        QStringLiteral("Перенести текущую базу результатов в файл-архив и начать новую"));
    m_view = new TextViewer(page);
    m_view->setObjectName(QStringLiteral("ArchiveMemo"));
    auto* row = new QHBoxLayout;
    row->addWidget(fileLabel);
    row->addWidget(m_fileEdit, 1);
    row->addWidget(m_fileBtn);
    row->addWidget(m_arcBtn);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(m_view, 1);

    connect(m_fileBtn, &QToolButton::clicked, this, &TArchiveForm::chooseFile);
    connect(m_arcBtn, &QPushButton::clicked, this, &TArchiveForm::moveToArchive);
    // Only lines containing " [@" lead to a report; the column of the click is ignored.
    connect(m_view, &TextViewer::lineClicked, this, [this](int line, int) {
        if (!m_view->lineText(line).contains(QStringLiteral(" [@"))) return;
        openWebReport(
            m_engine.reportForViewLine(static_cast<std::size_t>(line), m_settings.archiveDir.path));
    });
    return page;
}

QWidget* TArchiveForm::buildSettingsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SettingsSheet"));
    m_fullArchiveCB = new QCheckBox(
        QStringLiteral("Сохранять полный архив результатов тестирования в формате HTML"), page);
    m_fullArchiveCB->setObjectName(QStringLiteral("FullArchiveCB"));
    m_archiveDirLabel = new QLabel(QStringLiteral("в каталоге "), page);
    m_archiveDirEdit = new QLineEdit(page);
    m_archiveDirEdit->setObjectName(QStringLiteral("ArchiveDirEdit"));
    m_archiveDirEdit->setReadOnly(true);
    m_archiveDirBtn = folderButton("ArchiveDirBtn", page);
    m_xlsArchiveCB = new QCheckBox(
        QStringLiteral("Сохранять архив результатов тестирования в формате XLS"), page);
    m_xlsArchiveCB->setObjectName(QStringLiteral("XlsArchiveCB"));
    m_xlsDirLabel = new QLabel(QStringLiteral("в каталоге "), page);
    m_xlsDirEdit = new QLineEdit(page);
    m_xlsDirEdit->setObjectName(QStringLiteral("XlsDirEdit"));
    m_xlsDirEdit->setReadOnly(true);
    m_xlsDirBtn = folderButton("XlsDirBtn", page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(m_fullArchiveCB, 0, 0, 1, 3);
    grid->addWidget(m_archiveDirLabel, 1, 0);
    grid->addWidget(m_archiveDirEdit, 1, 1);
    grid->addWidget(m_archiveDirBtn, 1, 2);
    grid->addWidget(m_xlsArchiveCB, 2, 0, 1, 3);
    grid->addWidget(m_xlsDirLabel, 3, 0);
    grid->addWidget(m_xlsDirEdit, 3, 1);
    grid->addWidget(m_xlsDirBtn, 3, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    // toggled also fires on setChecked, which refreshSettings blocks, so this runs only for the
    // user's clicks.
    connect(m_fullArchiveCB, &QCheckBox::toggled, this, [this](bool on) {
        m_settingsPage.setFullArchive(on);
        refreshSettings();
    });
    connect(m_xlsArchiveCB, &QCheckBox::toggled, this, [this](bool on) {
        m_settingsPage.setXlsArchive(on);
        refreshSettings();
    });
    // One picker for both folders: it starts in the current folder of the chosen kind, and
    // cancelling leaves the setting as it was.
    auto pick = [this](bool xls) {
        FileDialogRequest r;
        r.title = toQt(archiveFolderTitle());
        r.folder = xls ? m_settingsPage.xlsFolder() : m_settingsPage.archiveFolder();
        const auto folder = m_files.folder(this, r);
        if (!folder) return;
        if (xls)
            m_settingsPage.chooseXlsFolder(*folder);
        else
            m_settingsPage.chooseArchiveFolder(*folder);
        refreshSettings();
    };
    // Each button copies the lambda, which captures this.
    connect(m_archiveDirBtn, &QToolButton::clicked, this, [pick] { pick(false); });
    connect(m_xlsDirBtn, &QToolButton::clicked, this, [pick] { pick(true); });
    return page;
}

// ---- loading ----

void TArchiveForm::runStored() {
    m_engine.runStored();
}

int TArchiveForm::showArchive() {
    // Every call opens on the search tab, and exec returns the dialog's result code.
    m_pages->setCurrentWidget(m_searchSheet);
    refreshSettings();
    return exec();
}

// Each showing refreshes the settings and starts any load the engine has pending, marked as not
// chosen by the user.
void TArchiveForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refreshSettings();
    if (auto path = m_engine.pendingLoad()) startLoad(*path, false);
}

bool TArchiveForm::loading() const {
    return m_loader->busy();
}

void TArchiveForm::waitLoaded() {
    m_loader->waitIdle();
}

void TArchiveForm::startLoad(const std::string& path, bool chosen) {
    // A request made while a load is running is dropped, not queued.
    if (m_loader->busy()) return;
    // The engine is not touched until the file is in.
    m_pages->setEnabled(false);
    // The pages and the action buttons stay off until takeLoaded re-enables the pages and
    // refreshHits runs pageChanged.
    for (QPushButton* b : {m_copyBtn, m_saveBtn, m_excelBtn, m_printBtn}) b->setEnabled(false);
    m_loadForm->setPercent(0);
    m_loadForm->adjustSize();
    // Centres the progress form over the dialog.
    m_loadForm->move(geometry().center() - m_loadForm->rect().center());
    m_loadForm->show();
    // The callback does all the follow-up; nothing after this line waits for the file.
    m_loader->start(path,
                    [this, chosen](LoadedArchive file) { takeLoaded(std::move(file), chosen); });
}

void TArchiveForm::takeLoaded(LoadedArchive file, bool chosen) {
    // The pages must be enabled before refreshHits, because pageChanged leaves the action buttons
    // off while the pages are disabled.
    m_loadForm->hide();
    m_pages->setEnabled(true);
    // Read before the file is moved into the engine.
    const int longest = file.longestViewLine;
    // When the engine refuses the file, the view keeps its old lines and only the lists and grid
    // are refreshed.
    const bool ok = m_engine.takeFile(file.path, std::move(file.file), chosen);
    if (ok) {
        // The view reads the engine's file, which stays until the next load.
        m_view->setLines(std::make_shared<ArchiveTextLines>(m_engine.file(), longest));
        // The newest run is at the end.
        m_view->scrollToEnd();
        m_grid->scrollToTop();
    }
    refreshFile();
    refreshHits();
    // Emitted after the window already shows the new file.
    emit loaded(ok);
}

void TArchiveForm::chooseFile() {
    FileDialogRequest r;
    r.title = toQt(archiveOpenTitle());
    r.folder = m_engine.folder();
    r.filter = toQt(archiveOpenFilter());
    r.defaultSuffix = toQt(kArchiveExtension);
    const auto path = m_files.openFile(this, r);
    // true marks the load as one the user picked.
    if (path) startLoad(*path, true);
}

void TArchiveForm::moveToArchive() {
    // Also guarded here, although the button's enabled state follows the same engine check in
    // refreshFile.
    if (!m_engine.canMoveToArchive()) return;
    SaveDialogTarget dialogs(m_files, this);
    m_engine.moveToArchive(dialogs);
    // Updates the file name and the archive button; the hits are left as they are.
    refreshFile();
}

// ---- the pages ----

void TArchiveForm::refreshFile() {
    // Rebuilds the file name, the archive button and the test and date lists from the engine;
    // signals are blocked while the lists are cleared and refilled, and their current entries are
    // set later by refreshHits.
    m_fileEdit->setText(toQt(m_engine.fileName()));
    m_arcBtn->setEnabled(m_engine.canMoveToArchive());
    const QSignalBlocker blockTests(m_testCB);
    const QSignalBlocker blockFrom(m_fromCB);
    const QSignalBlocker blockTo(m_toCB);
    m_testCB->clear();
    for (const std::string& t : m_engine.testList()) m_testCB->addItem(toQt(t));
    m_fromCB->clear();
    m_toCB->clear();
    // Both date lists get the same dates, so any from or to choice indexes the same list.
    for (const std::string& d : m_engine.file().dates()) {
        m_fromCB->addItem(toQt(d));
        m_toCB->addItem(toQt(d));
    }
}

void TArchiveForm::refreshHits() {
    {
        // The inner block releases the blockers before the grid and the buttons are refreshed.
        const QSignalBlocker blockTests(m_testCB);
        const QSignalBlocker blockFrom(m_fromCB);
        const QSignalBlocker blockTo(m_toCB);
        m_testCB->setCurrentIndex(m_engine.testChoice());
        m_fromCB->setCurrentIndex(m_engine.fromChoice());
        m_toCB->setCurrentIndex(m_engine.toChoice());
    }
    m_grid->refresh();
    m_countLabel->setText(toQt(m_engine.countLabel()));
    // The hits may have changed whether the actions are allowed, so the buttons are recomputed.
    pageChanged();
}

void TArchiveForm::pageChanged() {
    // Copy, save, spreadsheet and print belong to the search page.
    const bool search = m_pages->currentWidget() == m_searchSheet;
    // While a load runs the pages are disabled, which keeps the buttons off even when the engine
    // allows them.
    const bool on = m_engine.actionsEnabled() && m_pages->isEnabled();
    for (QPushButton* b : {m_copyBtn, m_saveBtn, m_excelBtn, m_printBtn}) {
        b->setVisible(search);
        b->setEnabled(on);
    }
}

void TArchiveForm::refreshSettings() {
    // Blocked so setChecked does not feed the same value back to the settings page.
    const QSignalBlocker a(m_fullArchiveCB);
    const QSignalBlocker b(m_xlsArchiveCB);
    const bool html = m_settingsPage.fullArchive();
    const bool xls = m_settingsPage.xlsArchive();
    m_fullArchiveCB->setChecked(html);
    m_archiveDirEdit->setText(toQt(m_settingsPage.archiveFolder()));
    m_archiveDirEdit->setEnabled(html);
    m_archiveDirLabel->setEnabled(html);
    // The folder buttons are hidden, not just disabled, when their archive option is off.
    m_archiveDirBtn->setVisible(html);
    m_xlsArchiveCB->setChecked(xls);
    m_xlsDirEdit->setText(toQt(m_settingsPage.xlsFolder()));
    m_xlsDirEdit->setEnabled(xls);
    m_xlsDirLabel->setEnabled(xls);
    m_xlsDirBtn->setVisible(xls);
}

void TArchiveForm::find() {
    // When a pattern is needed the cursor goes to the name field; the hits are refreshed in every
    // case.
    if (m_engine.find() == ArchiveWindow::SearchOutcome::NeedPattern) m_nameEdit->setFocus();
    refreshHits();
}

// ---- copy, save, spreadsheet, print ----

void TArchiveForm::copyHits() {
    QApplication::clipboard()->setText(toQt(m_engine.clipboardText()));
}

std::string TArchiveForm::searchFileTitle() const {
    // When a test is chosen (an index above 0) its shown name titles the file; otherwise the
    // trimmed name pattern does, which may be empty.
    if (m_engine.testChoice() > 0) return fromQt(m_testCB->currentText());
    return std::string(trimView(m_engine.name()));
}

void TArchiveForm::saveHits() {
    FileDialogRequest r;
    r.title = toQt(resultsSaveTitle());
    r.folder = dialogFolder(m_engine.saveFolder());
    r.name = proposedFileName(searchFileTitle(), "txt");
    r.filter = toQt(resultsSaveFilter());
    r.defaultSuffix = QStringLiteral("txt");
    const auto path = m_files.saveFile(this, r);
    if (!path) return;
    // The message is built from a Windows-1251 literal and the chosen path.
    if (!m_engine.saveResults(*path))
        m_messages.error(std::string("Не удалось сохранить файл '"_cp) + *path + "'.");
}

void TArchiveForm::exportHits() {
    if (!m_engine.actionsEnabled()) return;
    FileDialogRequest r;
    r.title = QStringLiteral("Экспорт в формат Excel");
    r.folder = dialogFolder(m_xlsFolder);
    r.name = proposedFileName(searchFileTitle(), "xls");
    r.filter = QStringLiteral("Файлы MS Excel (*.xls)|*.xls|Все файлы (*.*)|*.*");
    r.defaultSuffix = QStringLiteral("xls");
    const auto path = m_files.saveFile(this, r);
    if (!path) return;
    // Remembered only for the next export in this dialog.
    m_xlsFolder = folderOf(*path);
    std::vector<HitRow> rows;
    // The grid's rows in their order, as shown.
    const int hits = static_cast<int>(m_engine.hits().size());
    // Rows run from 1 to the number of hits and stop early if the grid has fewer rows; with 3 hits
    // and 4 grid rows it takes rows 1, 2 and 3, five columns each.
    for (int row = 1; row <= hits && row < m_engine.rowCount(); ++row)
        rows.push_back({m_engine.cell(0, row), m_engine.cell(1, row), m_engine.cell(2, row),
                        m_engine.cell(3, row), m_engine.cell(4, row)});
    exportSearchWorkbook(*path, rows, m_messages);
}

// A landscape job with left, right and top margins in millimetres; the page plans come from the
// engine.
PrintJob TArchiveForm::printJob() const {
    PrintJob job;
    job.title = toQt(archivePrintTitle());
    job.portrait = false;
    job.marginLeftMm = 25;
    job.marginRightMm = 10;
    job.marginTopMm = 15;
    // The pages are made from a copy, so the window may search again while
    // the preview is open.
    struct Pages {
        int count = 0;
        std::vector<ArchivePrintPage> pages;
    };
    // Shared by both lambdas, so the plans live as long as the job does, whatever the engine does
    // meanwhile.
    auto pages = std::make_shared<Pages>();
    pages->pages = m_engine.printPages();
    pages->count = static_cast<int>(pages->pages.size());
    job.pageCount = [pages] { return pages->count; };
    job.drawPage = [pages](QPainter& painter, int page, const PageSurface& s) {
        // Pages are numbered from 1, and a number outside the plan draws nothing.
        if (page < 1 || page > pages->count) return;
        const ArchivePrintPage& plan = pages->pages[static_cast<std::size_t>(page - 1)];
        painter.setPen(Qt::black);
        for (const ArchivePrintText& t : plan.texts) {
            painter.setPen(Qt::black);
            drawPageText(painter, s, t.x, t.y, printFont(t.font), toQt(t.text));
        }
        // Each page plan carries one horizontal rule.
        drawPageRule(painter, s, plan.ruleFrom, plan.ruleTo, plan.ruleY);
    };
    return job;
}

void TArchiveForm::printHits() {
    if (!m_engine.actionsEnabled()) return;
    // The wait cursor covers only the building of the page plans and is restored before the
    // preview opens.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const PrintJob job = printJob();
    QGuiApplication::restoreOverrideCursor();
    // Nothing is shown when no preview function is set.
    if (preview) preview(job);
}

void TArchiveForm::openWebReport(const std::optional<std::string>& report) {
    // Does nothing when there is no report or no opener.
    if (report && openReport) openReport(*report);
}

}  // namespace quizora::srv
