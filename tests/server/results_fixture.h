#pragma once
// A run's exchange folder with stations that write real enciphered result
// records and answer logs, for the result collection and analysis tests.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../temp_dir.h"
#include "active_tests.h"
#include "exchange/server_exchange.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "session/run_values.h"
#include "settings/error_log.h"

namespace quizora::testing {

inline const std::string kRunCode = "\x11\x22\x33\x44\x55\x66\x77\x12\x34\x56";

inline std::string str(std::string_view v) {
    return std::string(v);
}

struct ResultsFixture {
    TempDir dir;
    VirtualPacer pacer;
    RecordingMessages messages;
    LocalTestTable table;
    srv::ErrorLog log{dir.file("errors.log"), [] { return std::string("01.01.2027 00:00:00"); }};
    srv::RunValues run;
    srv::ServerExchange exchange;

    explicit ResultsFixture(int session = 3, int questionCount = 20)
        : exchange(makeFolder(dir), session, exchangeKey(), pacer, messages, table, &log) {
        run.session = session;
        run.code = kRunCode;
        run.questionCount = questionCount;
    }

    // A station file as stations write it: headed by the code, under the
    // session key.
    void station(const std::string& name, const std::vector<std::string>& lines) {
        dir.write("x/" + name, encipher(keyFromSessionCode(kRunCode), kRunCode, lines));
    }
    // The first half of a properly written file, as a reader may see it
    // while the station writes.
    void halfWritten(const std::string& name, const std::vector<std::string>& lines) {
        std::string image = encipher(keyFromSessionCode(kRunCode), kRunCode, lines);
        dir.write("x/" + name, image.substr(0, image.size() / 2));
    }
    void remove(const std::string& name) { std::filesystem::remove(dir.file("x/" + name)); }

private:
    static std::string makeFolder(const TempDir& d) {
        std::filesystem::create_directory(d.path() + "x");
        return d.path() + "x";
    }
};

}  // namespace quizora::testing
