/*
 * Implements the console's constructor, the catalog events it handles, the multi-test and
 * selection-panel actions and the start of a network run. The constructor builds members in
 * declaration order and gives the TCP listener hooks that read the exchange-folder snapshot under
 * m_exchangeMutex and the running-test table. Catalog events are forwarded to the selection panel
 * and the multi-test. startNetworkTest gathers a RunRequest from the panel, settings, session
 * panel and open test and passes it with the run environment made by start() to RunSession::start;
 * runClosed carries the chosen restrictions back into the settings.
 */
#include "console/console.h"

#include "catalog/catalog_rules.h"
#include "cp1251.h"
#include "key_xor_crypt.h"
#include "session/results_database.h"
#include "text_util.h"

namespace quizora::srv {

std::string multiTestRunTitle(std::string_view name, std::string_view testsRoot) {
    std::string_view root = testsRoot;
    while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.remove_suffix(1);
    const std::size_t slash = root.find_last_of("/\\");
    // With no separator the whole root is the folder name; name " Final " and root "data/tests/"
    // give "Final (tests)".
    const std::string_view folder = slash == std::string_view::npos ? root : root.substr(slash + 1);
    return trim(name) + " (" + std::string(folder) + ")";
}

// Members initialise in declaration order, so m_env, the paths and the error log exist before the
// settings, panel, multi-test and catalog that take them; the catalog gets this object as its
// event sink.
Console::Console(ConsoleEnvironment env)
    : m_env(std::move(env)),
      m_databasePath(m_env.folders.data + kResultsDatabaseName),
      m_errorLog(m_env.folders.data + std::string(kErrorLogFileName)),
      m_settings(m_env.folders, &m_errorLog),
      m_multiTest(m_panel, m_env.messages),
      m_catalog(m_settings.roots, m_env.messages, m_env.editor, m_env.newTestDialog, this) {
    ListenerHooks hooks;
    // The listener's threads read a copy of the folder under the mutex, written by
    // publishExchangeFolder, rather than m_settings.
    hooks.exchangeDir = [this] {
        std::lock_guard lock(m_exchangeMutex);
        return m_exchangeSnapshot;
    };
    // The table is in place before the listener can first be opened.
    hooks.activeTests = [this] { return m_table ? m_table->readAll() : std::string(); };
    hooks.log = m_env.tcpLog;
    hooks.problem = [this](const std::string& line) { m_errorLog.log(line); };
    m_listener = std::make_unique<TcpListener>(std::move(hooks), m_env.listenerOptions);
}

Console::~Console() {
    // shutdown does nothing if start never succeeded or it already ran, so an explicit shutdown
    // before destruction is not repeated.
    shutdown();
}

std::string Console::caption() const {
    return windowCaption(m_captionSession);
}

// --- the catalog's events

void Console::setUpForTest(int total, int questionsToAsk, int minutes) {
    m_panel.setUpForTest(total, questionsToAsk, minutes);
}

void Console::resetToAllQuestions(int total) {
    m_panel.resetToAllQuestions(total);
}

void Console::refreshMultiTest() {
    m_multiTest.refresh();
}

void Console::multiTestOn(const std::string& root) {
    m_panel.setMultiTest(true);
    m_multiTest.open(root);
    m_env.windows.showMultiTest(m_multiTest);
}

void Console::multiTestOff() {
    m_multiTest.forget();
    m_panel.setMultiTest(false);
}

// --- multi-test and the selection panel

void Console::setMultiTest(bool ticked) {
    // Multi-tests live in a tests root; without one the box stays clear.
    if (ticked && m_catalog.rootDir().empty()) return;
    m_catalog.setMultiTest(ticked);
}

void Console::configureMultiTest() {
    if (multiTestOn()) m_env.windows.showMultiTest(m_multiTest);
}

std::string Console::saveTimeAndCount() {
    const auto& open = m_catalog.openTest();
    const std::string dir = open ? open->dir : std::string();
    // A null directory tells the panel that no test is open.
    const auto result = m_panel.saveTimeAndCount(dir.empty() ? nullptr : &dir, m_env.messages);
    // A multi-test outcome saves the multi-test's settings instead; if that fails the note is
    // empty.
    if (result.outcome == SelectionPanel::SaveOutcome::MultiTest)
        return m_multiTest.save() ? std::string("Настройки мультитеста сохранены."_cp)
                                  : std::string();
    if (result.outcome != SelectionPanel::SaveOutcome::Saved) return {};
    // Opening the test again in this run shows the saved values.
    m_catalog.storeOpenTestNumber(result.entryNumber);
    return std::string("Сохранено: время "_cp) + std::to_string(m_panel.minutes()) +
           std::string(" мин, вопросов "_cp) + std::to_string(m_panel.count()) + ".";
}

// --- network run

std::string Console::runTitle() const {
    // With the multi-test box ticked both titles come from the multi-test, not the open test.
    if (multiTestOn()) return multiTestRunTitle(m_multiTest.name(), m_catalog.rootDir());
    const auto& open = m_catalog.openTest();
    return open ? open->entry.text : std::string();
}

std::string Console::shortTitle() const {
    if (multiTestOn()) return trim(m_multiTest.name());
    const auto& open = m_catalog.openTest();
    return open ? trim(open->title) : std::string();
}

RunQuestionList Console::buildQuestionPool(bool drawNow) {
    const auto& open = m_catalog.openTest();
    // Without an open test its directory and title go as empty strings; the multi-test's sub-tests
    // are passed either way.
    return buildRunQuestionList(m_panel, open ? open->dir : std::string(),
                                open ? open->title : std::string(), m_catalog.rootDir(),
                                m_multiTest.subTests(), drawNow, m_env.random, m_env.messages);
}

std::unique_ptr<RunSession> Console::startNetworkTest() {
    // One run per server copy at a time, and only with questions to ask.
    if (!m_started || m_runOpen || !m_panel.startEnabled()) return nullptr;
    // With TCP exchange on an empty setting already yields the default folder, so this fails only
    // with TCP off and no folder chosen (or only blanks).
    if (trimView(exchangeFolder()).empty()) {
        m_env.messages.error(std::string(
            "Не выбран каталог для обмена данными. Выберите его кнопкой у поля «Каталог для "
            "обмена данными» или включите «Обмен по протоколам TCP/IP»."_cp));
        return nullptr;
    }

    RunRequest request;
    // A session number is taken for every run; the caption follows it only while the session panel
    // is shown.
    request.session = m_sessionPanel.takeSessionNumber();
    if (m_sessionPanel.shown()) m_captionSession = request.session;
    const auto& open = m_catalog.openTest();
    request.testDir = open ? open->dir : std::string();
    // Handed to the run as a callback, so the catalog's pending order is saved only when the run
    // calls it.
    request.saveEdits = [this] { m_catalog.savePendingOrder(); };
    request.title = shortTitle();
    request.runTitle = runTitle();
    request.minutes = m_panel.minutes();
    request.questionCount = m_panel.count();
    request.scale = m_settings.marks;
    request.multiTest = multiTestOn();
    request.noDelete = m_sessionPanel.noDelete();
    request.fullArchive = m_settings.fullArchive;
    request.archiveDir = m_settings.archiveDir.path;
    request.xlsArchive = m_settings.xlsArchive;
    request.xlsDir = m_settings.xlsDir.path;
    request.restrictions = Restrictions::fromValues(m_settings.maxLaterInForce,
                                                    m_settings.strictInForce, m_settings.showResult,
                                                    m_settings.showMark, m_settings.showCurResult);

    // Folder and key are set on the shared run environment before each start, so a changed folder
    // or seed reaches the next run.
    m_runEnv->exchangeDir = exchangeFolder();
    m_runEnv->exchangeKey = makeKey(m_settings.exchangeSeed, kKeyLength);
    auto run = RunSession::start(*m_runEnv, std::move(request));
    // A null run leaves m_runOpen false, so another start may be tried.
    m_runOpen = run != nullptr;
    return run;
}

void Console::runClosed(RunSession& run) {
    m_runOpen = false;
    // Restrictions changed in the session window stay in force for later runs of this program
    // without being stored.
    m_settings.maxLaterInForce = run.restrictions().maxLater();
    m_settings.strictInForce = run.restrictions().strict;
}

bool Console::saveRestriction(const Restrictions& restrictions, SavedRestriction which) {
    if (which == SavedRestriction::Strict)
        m_settings.strictInForce = restrictions.strict;
    else
        m_settings.maxLaterInForce = restrictions.maxLater();
    // Only the named restriction is marked for storing before the settings are written; the result
    // of the save is returned.
    m_settings.storeRestriction(which);
    return m_settings.save(m_env.messages);
}

bool Console::saveRestrictions(const Restrictions& restrictions) {
    m_settings.maxLaterInForce = restrictions.maxLater();
    m_settings.strictInForce = restrictions.strict;
    m_settings.storeRestrictions();
    return m_settings.save(m_env.messages);
}

}  // namespace quizora::srv
