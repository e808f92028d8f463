// Start-up and closing of the server program, and the exchange controls
// that only the sole or first copy may use.

#include "catalog/catalog_rules.h"
#include "console/console.h"
#include "cp1251.h"
#include "file_util.h"
#include "platform/runtime_dir.h"
#include "session/crash_protocol.h"
#include "text_util.h"

namespace quizora::srv {

bool Console::start() {
    if (m_started) return true;
    Messages& messages = m_env.messages;

    // (1) The instance number: the default session number of this copy's runs.
    std::string runtimeError;
    if (!platform::prepareRuntimeDir(m_env.runtimeDir, &runtimeError)) {
        messages.error(runtimeError);
        return false;
    }
    m_instance.emplace(m_env.runtimeDir);
    if (!m_instance->take(messages)) return false;
    m_instanceNumber = m_instance->value();
    m_captionSession = m_instanceNumber;
    m_sessionPanel = SessionPanel(m_instanceNumber);

    // (2) The settings; as soon as the recent roots are in, the most recent
    // root is listed and its first test opened.
    m_settings.load(messages, [this] { m_catalog.scanRoot(); });
    publishExchangeFolder();

    m_copies =
        std::make_unique<platform::ServerCopies>(m_env.runtimeDir, m_instanceNumber, messages);
    if (m_copies->join() && m_copies->table().isOpen())
        m_table = std::make_unique<platform::SharedRunningTestTable>(m_copies->table());
    else
        // Without the shared table the copy still runs its own tests.
        m_table = std::make_unique<LocalTestTable>();
    m_startRole = m_copies->joined() ? m_copies->role() : platform::Role::Undecided;

    m_runEnv = std::make_unique<RunEnvironment>(m_env.pacer, messages, *m_table, &m_errorLog,
                                                m_env.random);
    m_runEnv->dataFolder = m_env.folders.data;
    if (m_env.startClock) m_runEnv->startClock = m_env.startClock;

    m_listener->setPort(m_settings.tcpPort());
    m_listener->setBindStationAddress(m_settings.bindStationAddress);
    if (exchangeControlsEnabled() && m_settings.tcpConnect) openListener();

    // (3) Results of an interrupted run.
    recoverCrashProtocols(m_env.folders.data, m_instanceNumber, m_databasePath, messages);
    m_started = true;
    return true;
}

platform::ServerCopies::CloseDecision Console::closeRequested(bool windowVisible) {
    if (!m_copies) return platform::ServerCopies::CloseDecision::CloseNow;
    return m_copies->closeRequested(windowVisible);
}

bool Console::closeTick() {
    return m_copies && m_copies->tick();
}

void Console::shutdown() {
    if (!m_started || m_shutDown) return;
    m_shutDown = true;
    m_listener->close();
    if (m_copies) m_copies->leave();
    m_catalog.shutdown();
    m_settings.save(m_env.messages);
    if (m_instance) m_instance->release();
}

// --- exchange controls

bool Console::exchangeControlsEnabled() const {
    return ownsExchangeSettings(m_startRole);
}

bool Console::mayChangeExchange() const {
    return m_copies && ownsExchangeSettings(m_copies->role());
}

std::string Console::exchangeFolder() const {
    if (trimView(m_settings.netDir.path).empty() && m_settings.tcpConnect)
        return withSlash(m_env.folders.data) + std::string(kDefaultExchangeFolder);
    return m_settings.netDir.path;
}

void Console::publishExchangeFolder() {
    const std::string folder = exchangeFolder();
    std::lock_guard lock(m_exchangeMutex);
    m_exchangeSnapshot = folder;
}

void Console::chooseExchangeFolder(const std::string& folder) {
    if (!exchangeControlsEnabled() || trimView(folder).empty()) return;
    m_settings.netDir.path = withSlash(folder);
    publishExchangeFolder();
}

void Console::openListener() {
    const int port = m_settings.tcpPort();
    if (!m_listener->open(port))
        m_env.messages.error(std::string("Не удалось открыть TCP-соединение (порт "_cp) +
                             std::to_string(port) + ").");
}

void Console::setTcpConnect(bool on, bool windowVisible) {
    if (!exchangeControlsEnabled()) return;
    m_settings.tcpConnect = on;
    // The default folder comes and goes with the box.
    publishExchangeFolder();
    // Setting the box while the window is made is no click.
    if (!windowVisible) return;
    m_settings.save(m_env.messages);
    if (on)
        openListener();
    else
        m_listener->close();
}

bool Console::portFieldEnabled() const {
    return exchangeControlsEnabled() && m_settings.tcpConnect;
}

PortChange Console::commitPort(std::string_view text) {
    if (!portFieldEnabled()) {
        PortChange unchanged;
        unchanged.fieldText = m_settings.tcpPortText;
        return unchanged;
    }
    PortChange change = changePort(*m_listener, text, mayChangeExchange(), m_env.messages);
    m_settings.tcpPortText = change.fieldText;
    if (change.saveSettings) m_settings.save(m_env.messages);
    return change;
}

bool Console::listening() const {
    return m_listener->isOpen();
}

int Console::listenerPort() const {
    return m_listener->port();
}

}  // namespace quizora::srv
