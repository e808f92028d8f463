// TMainForm: what its controls and keys do, start-up and closing.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "catalog/catalog_rules.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "log_tcp_form.h"
#include "main_form.h"
#include "qt_pacer.h"
#include "qt_text.h"
#include "question_list_view.h"
#include "server_dialogs.h"
#include "stay_on_top.h"

namespace quizora::srv {

namespace {

// Maps a Qt key code to the few keys the catalog rules know, and every other key to
// CatalogKey::Other. Both Return on the main keyboard and Enter on the keypad become
// CatalogKey::Enter. Only the letters N, P, H, E and L get their own values, so commandForKey
// never sees any other letter.
CatalogKey catalogKey(int key) {
    switch (key) {
        case Qt::Key_Delete:
            return CatalogKey::Delete;
        case Qt::Key_Insert:
            return CatalogKey::Insert;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return CatalogKey::Enter;
        case Qt::Key_F1:
            return CatalogKey::F1;
        case Qt::Key_N:
            return CatalogKey::N;
        case Qt::Key_P:
            return CatalogKey::P;
        case Qt::Key_H:
            return CatalogKey::H;
        case Qt::Key_E:
            return CatalogKey::E;
        case Qt::Key_L:
            return CatalogKey::L;
        default:
            return CatalogKey::Other;
    }
}

// Keeps the path up to and including its last '/'. For example, "d/tests/a.xml" gives "d/tests/",
// and "a.xml" with no slash gives an empty string. Backslashes are not searched for.
std::string folderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

// --- start-up and closing

bool TMainForm::start() {
    // A second call returns at once, so the pump is installed and the console is started only
    // once.
    if (m_started) return true;
    // Waiting for a new test's folder keeps the window alive; closing ends it.
    m_console->catalog().setMessagePump([this] {
        // Returns false once closeEvent or finishClosing has set m_ended, which tells the waiting
        // catalog that the window is gone.
        processWindowEvents();
        return !m_ended;
    });
    // On failure m_started stays false. A later close is then accepted without shutdown, and a
    // later start() tries again.
    if (!m_console->start()) return false;
    m_started = true;
    refreshAll();
    // refreshAll does not reload the question list, so the list is reloaded here separately.
    refreshQuestions();
    return true;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Stepping down for a box shows the window again: it stays down then.
    if (!StayOnTopGuard::anyOpen()) quizora::setStayOnTop(this, m_console->settings().stayOnTop);
    // The banner pixmap is rebuilt for the window's current width each time the window is shown.
    refreshBanner();
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The switch is applied again whenever the window is activated; while a
    // dialog of the program is open the window stays on the normal level.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        !QApplication::activeModalWidget() && !StayOnTopGuard::anyOpen())
        quizora::setStayOnTop(this, m_console->settings().stayOnTop);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The banner is stretched again to the new width on every resize.
    refreshBanner();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // After finishClosing every further close is accepted, whatever closeRequested would say.
    if (m_ended) {
        event->accept();
        return;
    }
    // A window whose console never started has nothing to shut down. It sets m_ended so the
    // catalog's message pump stops, and it skips finishClosing.
    if (!m_started) {
        m_ended = true;
        event->accept();
        return;
    }
    using Decision = platform::ServerCopies::CloseDecision;
    // closeRequested is told whether the window is visible. On HideAndWait the close is refused,
    // both windows are hidden and m_closeTimer is started; the program keeps running without a
    // visible window.
    if (m_console->closeRequested(isVisible()) == Decision::HideAndWait) {
        // The first copy serves the others' stations; it leaves when it is alone.
        event->ignore();
        hide();
        m_log->hide();
        m_closeTimer.start();
        return;
    }
    event->accept();
    // Any other decision ends the program through finishClosing after the close is accepted.
    finishClosing();
}

void TMainForm::finishClosing() {
    // The guard makes the shutdown steps run at most once, however many close paths reach this.
    if (m_ended) return;
    // m_ended is set before the console shuts down, so anything reentering this method during
    // shutdown returns at the guard.
    m_ended = true;
    m_closeTimer.stop();
    m_console->shutdown();
    m_log->hide();
    hide();
    emit programEnded();
    // The application quits only when the form was created with quitOnClose. Otherwise only
    // programEnded tells the owner.
    if (m_options.quitOnClose) QApplication::quit();
}

void TMainForm::desktopEnding() {
    // When the desktop session ends, a started form shuts down directly, without asking
    // closeRequested, so the hide-and-wait path is never taken. A form that never started does
    // nothing here.
    if (m_started) finishClosing();
}

// Each catalog or console change runs through this method so the whole form is redrawn afterwards.
// Callers capture locals by reference (for example, row in addQuestion) and read them after the
// call.
void TMainForm::operation(const std::function<void()>& body) {
    body();
    refreshAll();
    refreshQuestions();
}

// --- roots and tests

void TMainForm::chooseRoot(int index) {
    // Only another root changes anything.
    if (index <= 0) return;
    // Focus moves to the start button only while the window is shown.
    operation([&] { m_console->catalog().chooseRoot(index); });
    if (isVisible()) m_netTestBtn->setFocus();
}

void TMainForm::chooseRootFolder() {
    FileDialogRequest r;
    r.title = QStringLiteral(
        "Выберите каталог, содержащий тесты (тесты должны быть размещены в его подкаталогах).");
    // The dialog opens in the current root directory.
    r.folder = m_console->catalog().rootDir();
    const auto folder = m_dialogs->files().folder(this, r);
    // A cancelled dialog returns no folder and changes nothing.
    if (!folder) return;
    operation([&] { m_console->catalog().chooseRootFolder(withSlash(*folder)); });
    if (isVisible()) m_netTestBtn->setFocus();
}

void TMainForm::openTest(int index) {
    operation([&] { m_console->catalog().openTest(index); });
    if (isVisible()) m_netTestBtn->setFocus();
}

void TMainForm::newTest() {
    // A test can only be created inside a root. This matches refreshButtons, which disables the
    // new-test button when rootDir is empty, and it also stops the key path.
    if (m_console->catalog().rootDir().empty()) return;
    operation([&] { m_console->catalog().newTest(); });
}

// --- the question list

void TMainForm::pressRow(int row, KeyMods mods) {
    // A click changes only the selection, so only the list's marks and the buttons are redrawn,
    // not the whole form.
    m_console->catalog().press(row, mods);
    m_questLB->refreshSelection();
    refreshButtons();
}

void TMainForm::arrowReleased(bool up, bool shift) {
    m_console->catalog().arrowReleased(up, shift);
    m_questLB->refreshSelection();
    // The current row, which may have moved with the arrow, is scrolled into view.
    m_questLB->scrollRowIntoView(m_console->catalog().selection().current());
    refreshButtons();
}

void TMainForm::addQuestion() {
    // The same button rule guards the key path too, so Insert does nothing when the add button is
    // disabled.
    if (!m_console->catalog().buttons().add) return;
    int row = -1;
    operation([&] { row = m_console->catalog().addQuestion(); });
    // The new question's row is brought to the top of the list.
    m_questLB->scrollRowToTop(row);
}

void TMainForm::editQuestion(KeyMods mods) {
    if (!m_console->catalog().buttons().edit) return;
    int row = -1;
    operation([&] { row = m_console->catalog().editQuestion(mods); });
    // Ctrl+edit puts the edited row at the top; a plain edit only makes it visible.
    if (mods.ctrl)
        m_questLB->scrollRowToTop(row);
    else
        m_questLB->scrollRowIntoView(row);
}

void TMainForm::deleteQuestions() {
    if (!m_console->catalog().buttons().remove) return;
    operation([&] { m_console->catalog().deleteQuestions(); });
    // After deletion the view follows the first selected row.
    m_questLB->scrollRowIntoView(m_console->catalog().selection().first());
}

void TMainForm::moveUp() {
    // These bypass operation, so only the list and its buttons are redrawn. The returned row is
    // where the question ended up, and it is scrolled into view after the reload.
    const int row = m_console->catalog().moveUp();
    m_questLB->refreshSelection();
    m_questLB->reload();
    refreshButtons();
    m_questLB->scrollRowIntoView(row);
}

void TMainForm::moveDown() {
    const int row = m_console->catalog().moveDown();
    m_questLB->reload();
    refreshButtons();
    m_questLB->scrollRowIntoView(row);
}

void TMainForm::listQuestions() {
    std::optional<QuestionListing> listing;
    listing = m_console->catalog().listQuestions();
    // An empty result means there is nothing to list. The listing dialog starts from the last
    // folder used for a file.
    if (listing) m_dialogs->showListing(*listing, m_lastFolder);
}

// --- exports and import

void TMainForm::exportWebPage() {
    FileDialogRequest r;
    r.title = QStringLiteral("Экспорт теста в виде веб-страницы");
    // Save dialogs start in the folder of the last chosen file and propose a name built from the
    // test's short title.
    r.folder = dialogFolder(m_lastFolder);
    r.name = proposedFileName(m_console->shortTitle(), "htm");
    r.filter = QStringLiteral("Веб-страницы (*.htm;*.html)|*.htm;*.html|Все файлы (*.*)|*.*");
    r.defaultSuffix = QStringLiteral("*.htm");
    const auto file = m_dialogs->files().saveFile(this, r);
    if (!file) return;
    // m_lastFolder is remembered before the export runs, so the next dialog starts there even if
    // the export fails.
    m_lastFolder = folderOf(*file);
    operation([&] { m_console->exportWebPage(*file); });
}

void TMainForm::exportTest() {
    FileDialogRequest r;
    r.title = QStringLiteral("Экспорт теста");
    r.folder = dialogFolder(m_lastFolder);
    r.name = proposedFileName(m_console->shortTitle(), "xml");
    r.filter = QStringLiteral(
        "Файлы XML (*.xml)|*.xml|Текстовые файлы (*.txt)|*.txt|Moodle XML (*.xml)|*.xml|"
        "IMS QTI 2.1 (*.zip)|*.zip|Все файлы (*.*)|*.*");
    const auto file = m_dialogs->files().saveFile(this, r);
    if (!file) return;
    m_lastFolder = folderOf(*file);
    // Our XML and Moodle's share the extension: the chosen filter tells
    // them apart. Other names go by their extension.
    const QString filter = m_dialogs->files().chosenFilter;
    // For example, "IMS QTI 2.1 (*.zip)" exports a QTI bank. Both "Файлы XML" and the plain text
    // filter fall to exportTest, which goes by the file's extension.
    if (filter.startsWith(QStringLiteral("Moodle XML")))
        operation([&] { m_console->exportBank(*file, BankExportFormat::Moodle); });
    else if (filter.startsWith(QStringLiteral("IMS QTI")))
        operation([&] { m_console->exportBank(*file, BankExportFormat::Qti); });
    else
        operation([&] { m_console->exportTest(*file); });
}

void TMainForm::importQuestions() {
    // The console calls the callback when it needs a file, so the dialog opens only if the import
    // asks for one. Returning no file cancels it. The form is redrawn either way.
    operation([&] {
        m_console->importQuestions([this]() -> std::optional<std::string> {
            FileDialogRequest r;
            r.title = QStringLiteral("Импорт вопросов из текстового файла");
            r.folder = dialogFolder(m_lastFolder);
            // Another system's bank is read by its extension and content.
            r.filter = QStringLiteral(
                "Текстовые файлы (*.txt)|*.txt|Moodle XML (*.xml)|*.xml|GIFT (*.gift;*.txt)|"
                "*.gift;*.txt|Aiken (*.txt)|*.txt|IMS QTI 2.1 (*.zip)|*.zip|Все файлы (*.*)|*.*");
            auto file = m_dialogs->files().openFile(this, r);
            // Only a chosen file moves m_lastFolder; a cancelled dialog leaves it as it was.
            if (file) m_lastFolder = folderOf(*file);
            return file;
        });
    });
    m_questLB->scrollRowIntoView(m_console->catalog().selection().first());
}

// --- exchange

void TMainForm::chooseExchangeFolder() {
    // When the exchange controls are disabled, neither the button nor any other caller can change
    // the folder.
    if (!m_console->exchangeControlsEnabled()) return;
    FileDialogRequest r;
    r.title = QStringLiteral(
        "Выберите каталог, который будет использоваться для обмена данными между серверной и "
        "клиентскими программами.");
    r.folder = dialogFolder(m_console->exchangeFolder());
    const auto folder = m_dialogs->files().folder(this, r);
    if (!folder) return;
    // Only the exchange group is redrawn; the catalog and panel are not affected.
    m_console->chooseExchangeFolder(withSlash(*folder));
    refreshExchange();
}

void TMainForm::tcpClicked(bool on) {
    // The console is told whether the window is visible.
    m_console->setTcpConnect(on, isVisible());
    refreshExchange();
}

void TMainForm::portEntered() {
    // The console validates the typed text and returns the text the field must show. Focus goes to
    // the port field or the start button as the result says; any other value leaves focus where it
    // is.
    const PortChange change = m_console->commitPort(fromQt(m_portEdit->text()));
    m_portEdit->setText(toQt(change.fieldText));
    if (change.focus == PortChange::Focus::PortField)
        m_portEdit->setFocus();
    else if (change.focus == PortChange::Focus::StartButton)
        m_netTestBtn->setFocus();
    // Because the port field keeps focus on a refusal, refreshExchange leaves the returned text in
    // place.
    refreshExchange();
}

// --- run panel

void TMainForm::multiTestClicked(bool on) {
    operation([&] { m_console->setMultiTest(on); });
}

void TMainForm::startNetworkTest() {
    // Both checks are repeated here because Enter can reach this without the button, and a second
    // session must not start while one is open.
    if (!m_console->panel().startEnabled() || m_console->runOpen()) return;
    std::unique_ptr<RunSession> run;
    operation([&] { run = m_console->startNetworkTest(); });
    // A refused start leaves the window shown and unchanged.
    if (!run) return;
    setWindowTitle(toQt(m_console->caption()));
    // The main window is hidden while the session window is open.
    hide();
    // The session window is given toggleLogWindow, so the TCP log can still be shown while the
    // main window is hidden.
    m_dialogs->runSession(*run, *m_console, [this] { toggleLogWindow(); });
    // The console is told the session closed before the session object is destroyed on the next
    // line.
    m_console->runClosed(*run);
    run.reset();
    // If the program ended while the session was open, the window stays hidden.
    if (!m_ended) show();
    refreshAll();
}

void TMainForm::setStayOnTop(bool on) {
    m_console->settings().stayOnTop = on;
    // The setting is stored and applied at once; showEvent and changeEvent apply the stored value
    // again later.
    quizora::setStayOnTop(this, on);
}

void TMainForm::toggleSessionPanel() {
    m_console->sessionPanel().toggle();
    refreshSessionPanel();
}

void TMainForm::toggleLogWindow() {
    m_log->setVisible(!m_log->isVisible());
    // The log is raised only when it has just been shown.
    if (m_log->isVisible()) m_log->raise();
}

// --- keys

bool TMainForm::inNumberField() const {
    // Focus counts as inside a field when it is the field itself or one of its children, such as a
    // spin box's inner editor. No focus widget gives false.
    const QWidget* f = QApplication::focusWidget();
    for (const QWidget* field :
         std::initializer_list<const QWidget*>{m_qActualSE, m_timeSE, m_fromSE, m_toSE, m_portEdit})
        if (f && (f == field || field->isAncestorOf(f))) return true;
    return false;
}

bool TMainForm::handleKey(QKeyEvent* event) {
    const KeyMods mods = keyMods(event->modifiers());
    const CatalogKey key = catalogKey(event->key());
    const bool numberField = inNumberField();
    // Enter in a number field belongs to the field: it takes the value.
    if (key == CatalogKey::Enter && numberField) return false;
    // The command depends on the key, the modifiers, whether a number field has focus and which
    // catalog buttons are enabled, so a disabled action gives None.
    switch (commandForKey(key, mods, numberField, m_console->catalog().buttons())) {
        case CatalogCommand::DeleteQuestions:
            deleteQuestions();
            return true;
        case CatalogCommand::AddQuestion:
            addQuestion();
            return true;
        case CatalogCommand::EditQuestion:
            editQuestion(mods);
            return true;
        case CatalogCommand::About:
            m_dialogs->showAbout();
            return true;
        case CatalogCommand::NewTest:
            newTest();
            return true;
        case CatalogCommand::ToggleTcpLog:
            toggleLogWindow();
            return true;
        case CatalogCommand::WebExportPaths:
            m_dialogs->editHtmlPaths(m_console->webExportPaths());
            return true;
        case CatalogCommand::ExportAllTests:
            // Batch export runs inside operation so the form is redrawn afterwards.
            operation([this] { m_dialogs->batchExport(*m_console); });
            return true;
        case CatalogCommand::ToggleSessionPanel:
            toggleSessionPanel();
            return true;
        case CatalogCommand::None:
            break;
    }
    // Unmatched keys other than Enter go on to Qt's normal handling.
    if (key != CatalogKey::Enter) return false;
    // Otherwise Enter is the default button's, or the focused button's.
    if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        button && button != m_netTestBtn) {
        button->click();
        return true;
    }
    if (m_console->panel().startIsDefault() && m_netTestBtn->isEnabled()) {
        startNetworkTest();
        return true;
    }
    // Enter with no focused button and no default start falls through to Qt.
    return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A double click on the total label is consumed, so the label does nothing else with it.
    if (watched == m_qTotalLabel && event->type() == QEvent::MouseButtonDblClick) {
        m_console->panel().doubleClickTotal();
        refreshPanel();
        return true;
    }
    // Only the four spin boxes take part in the panel's field tracking; the port field is not one
    // of them.
    const auto fieldOf = [this](QObject* o) -> std::optional<PanelField> {
        if (o == m_qActualSE) return PanelField::Count;
        if (o == m_fromSE) return PanelField::From;
        if (o == m_toSE) return PanelField::To;
        if (o == m_timeSE) return PanelField::Time;
        return std::nullopt;
    };
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (auto field = fieldOf(watched)) {
            if (event->type() == QEvent::FocusIn)
                m_console->panel().enterField(*field);
            else
                m_console->panel().leaveField(*field);
            // Entering or leaving a field can change which button is the default, so the start
            // button's default flag follows the panel right away.
            m_netTestBtn->setDefault(m_console->panel().startIsDefault());
        }
        // Focus events are always passed on so the widgets still get their focus.
        return false;
    }
    // Keys are handled only between a successful start and the end of the program.
    if (event->type() != QEvent::KeyPress || !m_started || m_ended) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only keys meant for this window, and none while one of its dialogs is open.
    if (!widget || widget->window() != this || QApplication::activeModalWidget()) return false;
    // An open drop-down list takes its own keys.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->view()->isVisible())
        return false;
    // Whatever handleKey declines (returns false) is delivered to the widget as usual.
    return handleKey(static_cast<QKeyEvent*>(event));
}

}  // namespace quizora::srv
