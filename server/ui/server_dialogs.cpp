/*
 * Shows the catalog window's dialogs and hands their results back to the caller. Almost every
 * showing goes through execModal, which keeps a StayOnTopGuard alive while the dialog runs and
 * emits dialogShown once the event loop turns; results leave the lambdas through locals captured
 * by reference. The editor, new-test, multi-test, help and archive forms are made on first use
 * with the owner as parent and kept in QPointers, while the others live on the stack for one
 * showing. The batch and variants folders are remembered between showings, starting from the
 * settings' data folder.
 */
#include "server_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "archive_form.h"
#include "batch_form.h"
#include "catalog/catalog_rules.h"
#include "cp1251.h"
#include "dpi_scale.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "help_form.h"
#include "html_paths_form.h"
#include "log_form.h"
#include "multi_form.h"
#include "new_test_form.h"
#include "qedit_form.h"
#include "qt_text.h"
#include "run_form.h"
#include "scale_form.h"
#include "server_art.h"
#include "stay_on_top.h"
#include "variants_form.h"

namespace quizora::srv {

ServerDialogs::ServerDialogs(Messages& messages, FileDialogs& files, QObject* parent)
    : QObject(parent), m_messages(messages), m_files(files) {}

// The kept forms are parented on the owner, not on this object, so without these deletes they
// would outlive it. A QPointer already cleared by the owner's own teardown gives null, and
// deleting null does nothing.
ServerDialogs::~ServerDialogs() {
    delete m_edit.data();
    delete m_newTest.data();
    delete m_multi.data();
    delete m_help.data();
    delete m_archive.data();
}

// The guard lives exactly as long as exec runs. The zero-delay timer fires from inside the
// dialog's event loop, so the window is up when dialogShown arrives. With this object as context,
// the call is dropped if the object is gone.
int ServerDialogs::execModal(QWidget* dialog, const std::function<int()>& exec) {
    StayOnTopGuard guard;
    // Tests act on the dialog as soon as it is up.
    QTimer::singleShot(0, this, [this, dialog] { emit dialogShown(dialog); });
    return exec();
}

// Null until the form is made, and again after it is destroyed, since QPointer clears itself.
TQEditForm* ServerDialogs::editForm() const {
    return m_edit;
}
TMultiForm* ServerDialogs::multiForm() const {
    return m_multi;
}
TNewTestForm* ServerDialogs::newTestForm() const {
    return m_newTest;
}

// The form takes whatever owner is set when it is made; a later setOwner does not move it.
TQEditForm& ServerDialogs::editorWindow() {
    if (!m_edit) m_edit = new TQEditForm(m_messages, m_files, m_owner);
    return *m_edit;
}

TMultiForm& ServerDialogs::multiWindow() {
    if (!m_multi) m_multi = new TMultiForm(m_messages, m_owner);
    return *m_multi;
}

// result stays empty when the form's edit gives nothing. The lambda's 0 only fills execModal's int
// result, which is ignored here.
std::optional<TQuest> ServerDialogs::edit(const TQuest& quest, const std::string& testDir) {
    TQEditForm& form = editorWindow();
    std::optional<TQuest> result;
    execModal(&form, [&] {
        result = form.edit(quest, testDir);
        return 0;
    });
    return result;
}

bool ServerDialogs::show(NewTestFields& fields) {
    if (!m_newTest) m_newTest = new TNewTestForm(m_owner);
    bool ok = false;
    execModal(m_newTest, [&] {
        ok = m_newTest->ask(fields);
        return 0;
    });
    return ok;
}

void ServerDialogs::showMultiTest(MultiTest& multiTest) {
    TMultiForm& form = multiWindow();
    execModal(&form, [&] {
        form.showFor(multiTest);
        return 0;
    });
}

// apply runs only after OK; any other exec result returns false with nothing applied.
bool ServerDialogs::editScale(MarksScale& scale) {
    TScaleForm form(scale, m_messages, m_owner);
    if (execModal(&form, [&] { return form.exec(); }) != QDialog::Accepted) return false;
    form.apply(scale);
    return true;
}

void ServerDialogs::editHtmlPaths(WebExportPaths& paths) {
    THtmlPathsForm form(paths, m_owner);
    execModal(&form, [&] { return form.exec(); });
}

int ServerDialogs::batchExport(Console& console) {
    // The first time the pages go to the program's folder.
    if (m_batchFolder.empty()) m_batchFolder = console.settings().folders().data;
    // console.batchExport runs this form, not execModal, so the guard and the dialogShown notice
    // are set up here by hand.
    TBatchForm form(m_files, m_batchFolder, m_owner);
    form.onEditPaths = [this](WebExportPaths& paths) { editHtmlPaths(paths); };
    // f is captured by reference, which holds because the form stays on this stack frame until
    // batchExport returns.
    form.onShown = [this](TBatchForm& f) {
        QTimer::singleShot(0, this, [this, &f] { emit dialogShown(&f); });
    };
    StayOnTopGuard guard;
    const int saved = console.batchExport(form, m_batchFolder);
    // The folder is kept whatever the export did, so the next showing opens where this one ended.
    m_batchFolder = form.folder();
    return saved;
}

void ServerDialogs::generateVariants(Console& console) {
    // Without a multi-test, nothing is shown and the folder stays as it was.
    if (!console.multiTestOn()) return;
    if (m_variantsFolder.empty()) m_variantsFolder = console.settings().folders().data;
    TVariantsForm form(console, m_messages, m_files, m_variantsFolder, m_owner);
    execModal(&form, [&] { return form.exec(); });
    m_variantsFolder = form.folder();
}

namespace {

// The listing's lines as the answer-log view styles them.
std::vector<LogLine> listingLogLines(const std::vector<ListingLine>& lines) {
    // Heading lines become Question, Answer lines become Answer, and any other style becomes
    // Plain; text and order are kept.
    std::vector<LogLine> out;
    out.reserve(lines.size());
    for (const ListingLine& l : lines) {
        LogStyle style = LogStyle::Plain;
        if (l.style == ListingStyle::Heading) style = LogStyle::Question;
        if (l.style == ListingStyle::Answer) style = LogStyle::Answer;
        out.push_back({l.text, style});
    }
    return out;
}

}  // namespace

void ServerDialogs::showListing(const QuestionListing& listing, const std::string& saveFolder) {
    TLogForm form(m_messages, m_files, m_owner);
    form.setWindowTitle(toQt(listingCaption()));
    form.setSaveFolder(saveFolder);
    form.setSaveDialog(toQt(listingSaveTitle()), toQt(listingSaveFilter()),
                       toQt(listingDefaultExt()));
    form.setPrintTitle(toQt(listingPrintTitle()));
    // Shown as the list shows questions: plain text, marks as blanks.
    form.showLines(listing.title, listingLogLines(listing.lines), true);
    execModal(&form, [&] { return form.exec(); });
}

// A page with no URL gives an error and no form is made. Help is modeless: it is shown and raised
// rather than run through execModal, so no stay-on-top guard applies and dialogShown is emitted at
// once.
void ServerDialogs::showHelp(const QString& page) {
    if (THelpForm::pageUrl(page).isEmpty()) {
        m_messages.error(
            std::string("Справочная система не найдена: в программе нет страницы '"_cp) +
            fromQt(page) + "'.");
        return;
    }
    if (!m_help) m_help = new THelpForm(m_owner);
    m_help->showPage(page);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
    emit dialogShown(m_help);
}

void ServerDialogs::showAbout() {
    // Built afresh each time; tests find the dialog, the version label and the OK button by these
    // object names.
    QDialog about(m_owner);
    about.setObjectName(QStringLiteral("AboutForm"));
    about.setWindowTitle(QStringLiteral("О программе"));
    auto* icon = new QLabel(&about);
    icon->setPixmap(serverIcon().pixmap(dpiScaled(64), dpiScaled(64)));
    auto* name = new QLabel(QStringLiteral("Quizora — сервер компьютерного тестирования"), &about);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* version = new QLabel(toQt(aboutText(m_version)), &about);
    version->setObjectName(QStringLiteral("VersionLabel"));
    auto* buttons = new QDialogButtonBox(&about);
    auto* ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    auto* layout = new QVBoxLayout(&about);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    execModal(&about, [&] { return about.exec(); });
}

void ServerDialogs::showArchive(ServerSettings& settings) {
    // The settings passed on the first call are the ones the kept form was made with; later calls
    // reuse that form.
    if (!m_archive) m_archive = new TArchiveForm(settings, m_messages, m_files, m_owner);
    execModal(m_archive, [&] { return m_archive->showArchive(); });
}

void ServerDialogs::runSession(RunSession& run, Console& console,
                               std::function<void()> toggleTcpLog) {
    RunFormHost host = runFormHost(console);
    host.toggleTcpLog = std::move(toggleTcpLog);
    // The catalog window is hidden meanwhile; the session window stands alone.
    TRunForm form(run, std::move(host), m_messages, m_files, nullptr);
    execModal(&form, [&] { return form.exec(); });
    // The archive reads the results of this run at its next showing.
    if (m_archive) m_archive->runStored();
}

}  // namespace quizora::srv
