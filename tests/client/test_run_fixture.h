#pragma once
// A station test over a real exchange folder, read back the way the
// server reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "active_tests.h"
#include "exchange/server_exchange.h"
#include "exchange/station_exchange.h"
#include "exchange_names.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "testing/test_run.h"

namespace quizora::testing {

inline const std::string kRunCode = "\x11\x22\x33\x44\x55\x66\x77\x01\x02\x03";
inline const std::string kStation = "WORK1@45120377";
inline constexpr int kRunSession = 3;

inline std::string str(std::string_view v) {
    return std::string(v);
}

inline cln::TestSetup makeSetup(std::vector<std::string> questions, int restrictionWord = 255,
                                int minutes = 10) {
    cln::TestSetup setup;
    setup.session = kRunSession;
    setup.code = kRunCode;
    setup.key = keyFromSessionCode(kRunCode);
    setup.title = std::string("Арифметика"_cp);
    setup.minutes = minutes;
    setup.surname = std::string(" Иванов "_cp);
    setup.restrictionWord = restrictionWord;
    setup.restriction = cln::Restriction::decode(restrictionWord);
    setup.marks = parseMarksLine("1|5|85|4|70|3|50|2|0|1|0|0|0");
    setup.questions = std::move(questions);
    return setup;
}

// Plays back fixed draws (then the last again), each brought below n
// without overflow for any n up to the largest int.
class DrawnRandom : public RandomSource {
public:
    explicit DrawnRandom(std::vector<long long> draws) : m_draws(std::move(draws)) {}
    int below(int n) override {
        if (n <= 1 || m_draws.empty()) return 0;
        const long long v = m_draws[std::min(m_next, m_draws.size() - 1)];
        if (m_next < m_draws.size()) ++m_next;
        return static_cast<int>(((v % n) + n) % n);
    }

private:
    std::vector<long long> m_draws;
    std::size_t m_next = 0;
};

class RecordingEndWindow : public cln::EndWindow {
public:
    void show(const cln::EndWindowModel& model) override { shown.push_back(model); }
    std::vector<cln::EndWindowModel> shown;
};

// Answers each question by calling `onAsk` first (the world may change
// there, as when the teacher restarts the server), then with its result.
class ScriptedMessages : public RecordingMessages {
public:
    bool ask(const std::string& text) override {
        entries.push_back({Entry::Question, text});
        return onAsk ? onAsk(questions()) : false;
    }
    int questions() const {
        int n = 0;
        for (const auto& e : entries) n += e.kind == Entry::Question;
        return n;
    }
    std::function<bool(int)> onAsk;
};

// The exchange folder with a directory-mode station and the server's
// reading side.
struct ExchangeFolder {
    ExchangeFolder() { std::filesystem::create_directory(dir()); }

    std::string dir() const { return temp.path() + "net/"; }

    // Names of the run's result records or answer logs, as the server lists them.
    std::vector<std::string> files(std::string_view kind) { return server.listStationFiles(kind); }
    std::optional<std::vector<std::string>> read(const std::string& name) {
        return server.readStationFile(name);
    }

    TempDir temp;
    VirtualPacer stationPacer;
    VirtualPacer serverPacer;
    SilentMessages serverMessages;
    LocalTestTable table;
    srv::ServerExchange server{dir(),          kRunSession, exchangeKey(), serverPacer,
                               serverMessages, table,       nullptr};
};

}  // namespace quizora::testing
