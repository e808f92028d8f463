#pragma once
// The teacher's side for window tests: the server's own session engine over
// an exchange folder (and, when asked, its TCP listener on loopback),
// driven by a timer of the window thread, so that it answers while the
// station waits with its events running. A run starts by itself once the
// wanted number of pupils has registered.

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "active_tests.h"
#include "exchange/server_exchange.h"
#include "exchange/tcp_listener.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "test_dir.h"

namespace quizora::testing {

class TestServer {
public:
    TestServer(std::string exchangeDir, std::string dataDir)
        : m_exchangeDir(std::move(exchangeDir)),
          m_env(m_pacer, m_messages, m_table, nullptr, m_random) {
        m_env.exchangeDir = m_exchangeDir;
        m_env.exchangeKey = exchangeKey();
        m_env.dataFolder = std::move(dataDir);
        // The teacher closes the window and keeps the results.
        m_messages.defaultAnswer = true;
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    }
    ~TestServer() {
        m_timer.stop();
        if (m_run) m_run->close(true);
        if (m_listener) m_listener->close();
    }

    // TCP on a free loopback port; its number.
    int listen() {
        m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
            [this] { return m_exchangeDir; }, [this] { return m_table.readAll(); }, nullptr});
        return m_listener->open(0) ? m_listener->port() : -1;
    }

    // Announces the test of `testDir`; it starts once `pupils` have
    // registered. The restriction word of quizrun: no answer-later limit,
    // result, mark and current result shown.
    bool announce(const std::string& testDir, int session, int pupils = 1, int minutes = 0,
                  srv::Restrictions restrictions = srv::Restrictions::fromValues(-1, false, true,
                                                                                 true, true)) {
        auto description = readDescription(testDir);
        auto questions = loadQuestions(testDir, m_messages);
        if (!description || !questions) return false;
        m_testDir = testDir;
        m_title = description->title;
        m_pupils = pupils;
        m_panel.setUpForTest(static_cast<int>(questions->size()), 0, description->minutes);
        srv::RunRequest request;
        request.session = session;
        request.testDir = testDir;
        request.title = description->title;
        request.runTitle = description->title;
        request.minutes = minutes > 0 ? minutes : description->minutes;
        request.questionCount = m_panel.count();
        request.restrictions = restrictions;
        m_run = srv::RunSession::start(m_env, request);
        if (!m_run) return false;
        m_reader = std::make_unique<srv::ServerExchange>(m_exchangeDir, session, exchangeKey(),
                                                         m_pacer, m_messages, m_table, nullptr);
        m_timer.start();
        return true;
    }

    void poll() {
        if (!m_run) return;
        m_run->poll();
        if (!m_run->started() && static_cast<int>(m_run->registrations().size()) >= m_pupils) {
            m_run->startTest([this] {
                return srv::buildSingleTestList(m_testDir, m_title, m_panel, true, m_random,
                                                m_messages);
            });
            if (onStarted) onStarted();
        }
    }

    srv::RunSession* run() { return m_run.get(); }
    // Called once "Начать тест" has published the package.
    std::function<void()> onStarted;
    // The run's records as they lie in the exchange folder.
    std::vector<std::string> stationFiles(std::string_view kind) const {
        return m_reader ? m_reader->listStationFiles(kind) : std::vector<std::string>{};
    }
    std::vector<std::string> readStationFile(const std::string& name) {
        auto lines = m_reader ? m_reader->readStationFile(name) : std::nullopt;
        return lines.value_or(std::vector<std::string>{});
    }
    // Closing the session window: results stored, folder cleaned.
    void closeRun() {
        m_timer.stop();
        if (m_run) m_run->close();
        m_run.reset();
        m_reader.reset();
    }
    RecordingMessages& messages() { return m_messages; }

private:
    std::string m_exchangeDir;
    RealPacer m_pacer;
    RecordingMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random{5};
    srv::RunEnvironment m_env;
    srv::SelectionPanel m_panel;
    std::unique_ptr<srv::RunSession> m_run;
    std::unique_ptr<srv::ServerExchange> m_reader;
    std::unique_ptr<srv::TcpListener> m_listener;
    QTimer m_timer;
    std::string m_testDir;
    std::string m_title;
    int m_pupils = 1;
};

}  // namespace quizora::testing
