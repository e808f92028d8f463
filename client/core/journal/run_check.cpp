/*
 * Decides whether a journal's run is still on and names the server string for these settings. In
 * TCP mode it asks the server for its running-test list and looks for the same session and code.
 * In directory mode it reads the run's enciphered announcement, whose first line is the code, and
 * failing that the test package, which opens with the code. A server that cannot be reached or
 * read counts as not on.
 */
#include "journal/run_check.h"

#include "active_tests.h"
#include "exchange/tcp_station_client.h"
#include "exchange_names.h"
#include "file_util.h"
#include "journal/journal.h"
#include "key_xor_crypt.h"

namespace quizora::cln {

std::string journalServerOf(const StationSettings& settings) {
    if (settings.mode() == ExchangeMode::Tcp)
        return journalServer(true, settings.serverAddress, settings.tcpPort);
    return journalServer(false, settings.exchangeDir, 0);
}

bool runStillOn(const StationSettings& settings, int session, const std::string& code, Pacer& pacer,
                LogSink* log) {
    // An empty code is refused first, since the package test below would match any non-empty
    // package.
    if (code.empty()) return false;
    if (settings.mode() == ExchangeMode::Tcp) {
        TcpStationClient client(settings.serverAddress, settings.tcpPort, pacer, log);
        const auto table = client.list();
        if (!table) return false;
        for (const auto& entry : parseActiveTests(*table))
            if (entry.session == session && entry.code == code) return true;
        return false;
    }
    if (!exchangeDirProblem(settings).empty()) return false;
    const std::string dir = withSlash(settings.exchangeDir);
    std::vector<std::string> lines;
    if (readEncipheredFile(settings.exchangeKey, dir + announcementName(session), false, lines,
                           nullptr) == CipherRead::Ok &&
        !lines.empty() && lines[0] == code)
        return true;
    // Once registration is stopped only the package tells: it opens with
    // the run's code.
    const auto package = readFile(dir + packageName(session));
    // The package must be longer than the code, so a file holding only the code does not count.
    return package && package->size() > code.size() && package->compare(0, code.size(), code) == 0;
}

}  // namespace quizora::cln
