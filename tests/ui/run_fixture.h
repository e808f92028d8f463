#pragma once
// A network run with its real session window: the server's session engine
// over an exchange folder in a temporary folder (and, when asked, its TCP
// listener on loopback), the sample tests copied beside it, the window's
// dialogs answered from a script and every box recorded. Stations are
// either written straight into the exchange folder (exact records, fast)
// or simulated by quizsim, a process of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "../child_process.h"
#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "exchange/tcp_listener.h"
#include "exchange_names.h"
#include "file_dialogs.h"
#include "file_util.h"
#include "gui_test.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "qt_pacer.h"
#include "random_source.h"
#include "run_form.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "settings/server_settings.h"
#include "test_dir.h"

namespace quizora::testing {

inline std::string cp(const char* utf8) {
    return utf8ToCp1251(utf8);
}

// Records every box; the session's poll asks for its boxes on its own
// thread, so the record is kept under a lock.
class LockedMessages : public Messages {
public:
    void error(const std::string& t) override { add(Entry::Error, t); }
    void warning(const std::string& t) override { add(Entry::Warning, t); }
    void info(const std::string& t) override { add(Entry::Info, t); }
    bool ask(const std::string& t) override {
        add(Entry::Question, t);
        std::lock_guard lock(m_mutex);
        if (answers.empty()) return defaultAnswer;
        const bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    bool askDestructive(const std::string& t) override {
        const bool answer = ask(t);
        std::lock_guard lock(m_mutex);
        m_entries.back().noByDefault = true;
        return answer;
    }
    Reply askCancel(const std::string& t) override { return ask(t) ? Reply::Yes : Reply::No; }

    using Entry = RecordingMessages::Entry;
    std::vector<std::string> texts() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& e : m_entries) out.push_back(e.text);
        return out;
    }
    std::vector<Entry> entries() const {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

    std::vector<bool> answers;
    bool defaultAnswer = true;

private:
    void add(Entry::Kind kind, const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({kind, text});
    }
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// One station's answers as it would write them: its result record (name,
// time, points) and its answer log (title, name, then question lines and
// answer lines).
struct StationRecord {
    std::string prefix;  // «WORK1@45120377»
    std::string name;
    std::string time = "05:00";
    std::vector<int> points;
    std::vector<std::string> log;  // after the title and name lines
    std::string finalSuffix;       // "" interim, "31337" finished, "0977" gave up
};

class RunFixture {
public:
    RunFixture()
        : m_exchange(m_dir.path() + "net/"),
          m_data(m_dir.path() + "data/"),
          settings(srv::ProgramFolders{m_data, m_data, m_data, "", true}),
          m_env(m_pacer, messages, m_table, nullptr, m_random) {
        std::filesystem::create_directories(m_exchange);
        std::filesystem::create_directories(m_data);
        m_env.exchangeDir = m_exchange;
        m_env.exchangeKey = exchangeKey();
        m_env.dataFolder = m_data;
        m_env.startClock = [] { return std::string("2024-05-17_10-15-00"); };
        settings.archiveDir.path = m_data + "DB/";
        settings.xlsDir.path = m_data + "DBXLS/";
    }
    ~RunFixture() {
        form.reset();
        if (run) run->close(true);
        if (m_listener) m_listener->close();
    }

    const std::string& exchange() const { return m_exchange; }
    const std::string& data() const { return m_data; }
    TempDir& dir() { return m_dir; }
    const std::string& testDir() const { return m_testDir; }

    // TCP on a free loopback port; its number.
    int listen() {
        m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
            [this] { return m_exchange; }, [this] { return m_table.readAll(); }, nullptr});
        return m_listener->open(0) ? m_listener->port() : -1;
    }

    // Announces a copy of a sample test and opens the session window on it.
    bool start(const std::string& sample = "03-fizika", int session = 3) {
        const std::string from =
            std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/" + sample;
        m_testDir = m_dir.path() + "tests/" + sample + "/";
        std::filesystem::create_directories(m_testDir);
        std::filesystem::copy(from, m_testDir, std::filesystem::copy_options::recursive);
        auto description = readDescription(m_testDir);
        auto questions = loadQuestions(m_testDir, messages);
        if (!description || !questions) return false;
        m_title = description->title;
        m_panel.setUpForTest(static_cast<int>(questions->size()), 0, description->minutes);
        srv::RunRequest request;
        request.session = session;
        request.testDir = m_testDir;
        request.title = description->title;
        request.runTitle = description->title + " (" + sample + ")";
        request.minutes = description->minutes;
        request.questionCount = m_panel.count();
        request.scale = settings.marks;
        request.fullArchive = settings.fullArchive;
        request.archiveDir = settings.archiveDir.path;
        request.restrictions = srv::Restrictions::fromValues(-1, false, true, true, false);
        run = srv::RunSession::start(m_env, request);
        if (!run) return false;
        srv::RunFormHost host;
        host.buildPool = [this] {
            return srv::buildSingleTestList(m_testDir, m_title, m_panel, true, m_random, messages);
        };
        host.saveRestrictions = [this](const srv::Restrictions& r, srv::SavedRestriction which) {
            if (which == srv::SavedRestriction::Strict)
                savedStrict.push_back(r.strict);
            else
                saved.push_back(r.maxLater());
            return true;
        };
        host.settings = &settings;
        host.saveFolder = m_data;
        form = std::make_unique<srv::TRunForm>(*run, host, messages, files);
        return true;
    }

    // A station file of the run, written as the station writes it.
    void writeStation(const StationRecord& s) const {
        const auto& v = run->values();
        const std::string tail =
            std::to_string(v.session) + (s.finalSuffix.empty() ? "" : "." + s.finalSuffix);
        std::vector<std::string> result{s.name, s.time};
        for (int p : s.points) result.push_back(std::to_string(p));
        std::vector<std::string> log{m_title, s.name};
        log.insert(log.end(), s.log.begin(), s.log.end());
        writeEncipheredFile(v.key, v.code, result, m_exchange + s.prefix + ".res." + tail, nullptr);
        writeEncipheredFile(v.key, v.code, log, m_exchange + s.prefix + ".log." + tail, nullptr);
    }

    // The question texts of the run as the stations show them ("i.text").
    const std::vector<std::string>& questionTexts() const { return run->values().questionTexts; }

    // An answer log that answers question i right (single choice) or wrong.
    std::vector<std::string> answers(const std::vector<std::pair<int, bool>>& which) const {
        std::vector<std::string> out;
        for (auto [q, right] : which) {
            out.push_back(questionTexts()[static_cast<std::size_t>(q)]);
            out.push_back(right ? cp("  + (+)  верный ответ") : cp("  + (-)  неверный ответ"));
            if (!right) out.push_back(cp("  - (+)  верный ответ"));
        }
        return out;
    }

    std::string readData(const std::string& name) const {
        return readFile(m_data + name).value_or("");
    }

private:
    // First: the members below are made from these.
    TempDir m_dir;
    std::string m_exchange;
    std::string m_data;
    QtPacer m_pacer;
    LocalTestTable m_table;
    StdRandom m_random{5};

public:
    LockedMessages messages;
    srv::ServerSettings settings;
    srv::ScriptedFileDialogs files;
    std::unique_ptr<srv::RunSession> run;
    std::unique_ptr<srv::TRunForm> form;
    std::vector<int> saved;         // MaxLater of each save of the limit
    std::vector<bool> savedStrict;  // strict evaluation of each save of it

private:
    srv::RunEnvironment m_env;
    srv::SelectionPanel m_panel;
    std::unique_ptr<srv::TcpListener> m_listener;
    std::string m_testDir;
    std::string m_title;
};

// A double click as a hand makes it: press and release, then the second
// press that the platform reports as a double click.
inline void doubleClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}

// Runs the window's events until `done` holds; false after `ms`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    return QTest::qWaitFor(done, ms);
}

// pdfinfo's page count and pdftotext's text of a PDF file.
inline int pdfPages(const std::string& pdf) {
    const std::string out = pdf + ".info";
    if (std::system(("pdfinfo '" + pdf + "' > '" + out + "' 2>&1").c_str()) != 0) return -1;
    std::smatch m;
    const std::string info = readFile(out).value_or("");
    if (!std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) return -1;
    return std::stoi(m[1]);
}

inline std::string pdfText(const std::string& pdf) {
    const std::string out = pdf + ".txt";
    if (std::system(("pdftotext -layout '" + pdf + "' '" + out + "'").c_str()) != 0) return {};
    return readFile(out).value_or("");
}

inline std::string pdfPageSize(const std::string& pdf) {
    const std::string out = pdf + ".info";
    if (std::system(("pdfinfo '" + pdf + "' > '" + out + "' 2>&1").c_str()) != 0) return {};
    std::smatch m;
    const std::string info = readFile(out).value_or("");
    if (!std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+ x [0-9.]+))"))) return {};
    return m[1];
}

}  // namespace quizora::testing
