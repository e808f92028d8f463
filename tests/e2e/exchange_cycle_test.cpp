// One run through the exchange, server engine and station engine together:
// announcement, registration, package, records, cleaning; once over a shared
// folder and once over TCP on loopback.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "exchange/station_exchange.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Every announcement, package, registration read and station record in these tests carries this
// same code, and the two sides are matched only through it.
const std::string kCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4A";
std::string str(std::string_view v) {
    return std::string(v);
}

// The instantiation at the end of the file runs each test once per mode.
enum class Mode { Directory, Tcp };

class ExchangeCycle : public ::testing::TestWithParam<Mode> {
protected:
    // Both modes put the same server engine on the same "net/" folder. In Directory mode the
    // station reads and writes that folder directly. In Tcp mode the station goes through a client
    // to a listener that serves the folder.
    void SetUp() override {
        // The folder must exist before the server is built, because exchangeDir() points into it.
        std::filesystem::create_directory(m_dir.path() + "net");
        // Session 5 here must match the 5 the station passes to readAnnouncement, receivePackage
        // and fetchPicture, and the ".5" ending on the file names below.
        m_server = std::make_unique<srv::ServerExchange>(
            exchangeDir(), 5, exchangeKey(), m_serverPacer, m_serverMessages, m_table, nullptr);
        if (GetParam() == Mode::Directory) {
            m_station = std::make_unique<cln::DirStationExchange>(
                exchangeDir(), "WORK7@45296815", exchangeKey(), m_stationPacer, m_stationMessages);
            return;
        }
        // The hooks capture this and read the folder and the table on each call, so the listener
        // must not outlive the fixture. Members are destroyed in reverse order, so m_listener goes
        // before m_table and m_serverLog.
        m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
            [this] { return exchangeDir(); }, [this] { return m_table.readAll(); }, &m_serverLog});
        // Port 0 lets the system pick a free port, which port() then reports. If open fails, the
        // failed ASSERT ends SetUp and the test.
        ASSERT_TRUE(m_listener->open(0));
        m_client = std::make_unique<cln::TcpStationClient>("127.0.0.1", m_listener->port(),
                                                           m_stationPacer, &m_stationLog);
        // The station holds the client by reference. m_client is declared before m_station, so it
        // is destroyed after it.
        m_station = std::make_unique<cln::TcpStationExchange>(*m_client, "WORK7@45296815",
                                                              m_stationPacer, m_stationMessages);
    }

    // The trailing slash is needed because callers append file names to this path directly.
    std::string exchangeDir() const { return m_dir.path() + "net/"; }

    TempDir m_dir;
    LocalTestTable m_table;
    RealPacer m_serverPacer;
    RealPacer m_stationPacer;
    RecordingMessages m_serverMessages;
    RecordingMessages m_stationMessages;
    RecordingLog m_serverLog;
    RecordingLog m_stationLog;
    std::unique_ptr<srv::ServerExchange> m_server;
    std::unique_ptr<srv::TcpListener> m_listener;
    std::unique_ptr<cln::TcpStationClient> m_client;
    std::unique_ptr<cln::StationExchange> m_station;
};

}  // namespace

TEST_P(ExchangeCycle, AWholeRun) {
    // The server cleans, announces and waits for registrations.
    m_server->clean(true, false);
    // The 20 is the minutes field that the station reads back below.
    ASSERT_TRUE(m_server->publishAnnouncement(kCode, str("Физика"_cp), 20));

    cln::Announcement announcement;
    ASSERT_EQ(m_station->readAnnouncement(5, announcement), 0);
    EXPECT_EQ(announcement.title, str("Физика"_cp));
    EXPECT_EQ(announcement.minutes, 20);
    ASSERT_TRUE(m_station->sendRegistration(5, str("Иванова"_cp), announcement));
    // On the server, a registration reads as the station prefix, a colon and the pupil's name.
    EXPECT_THAT(m_server->readRegistrations(kCode), ElementsAre(str("WORK7@45296815: Иванова"_cp)));

    // "Начать тест": media copy and package.
    ASSERT_TRUE(writeFileAtomic(exchangeDir() + "kletki.bmp.5", "BM-picture-bytes"));
    // The station must receive these pool lines exactly as they are sent.
    const std::vector<std::string> pool = {scrambleLine("0.Q1|kletki.bmp||0|2|a|1|b|0|"),
                                           scrambleLine("1.Q2|||2|1|4|1|")};
    // As the checks below show, the station keeps "0|5|95" apart as marksLine and receives the
    // lines after the first one, in order.
    std::vector<std::string> package = {"1.4", "1795", "0|5|95", "<?>2"};
    package.insert(package.end(), pool.begin(), pool.end());
    ASSERT_TRUE(m_server->publishPackage(kCode, package));

    cln::TestPackage received;
    ASSERT_EQ(m_station->receivePackage(5, received), cln::PackageStatus::Ok);
    EXPECT_EQ(received.marksLine, "0|5|95");
    EXPECT_THAT(received.lines, ElementsAre("1795", "<?>2", pool[0], pool[1]));
    // The picture is asked for by its bare name and session, although the file is stored as
    // "kletki.bmp.5".
    auto picture = m_station->fetchPicture("kletki.bmp", 5);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bytes, "BM-picture-bytes");

    // Answers: interim records after each, then the final ones.
    const std::string res = "WORK7@45296815.res.5";
    const std::string log = "WORK7@45296815.log.5";
    // Each record file is named by the station prefix, the kind and the session.
    ASSERT_TRUE(m_station->sendRecord(res, {str("Иванова"_cp), "00:31", "100"}, kCode));
    ASSERT_TRUE(m_station->sendRecord(log, {"0.Q1", "a"}, kCode));
    // Only the result record shows up under kResultKind, and the log record does not.
    EXPECT_THAT(m_server->listStationFiles(kResultKind), ElementsAre(res));
    EXPECT_THAT(*m_server->readStationFile(res), ElementsAre(str("Иванова"_cp), "00:31", "100"));

    // After the suffixed final record is sent, only the suffixed name is listed, so the interim
    // file of the same kind is no longer there.
    ASSERT_TRUE(m_station->sendRecord(res + ".1804289383", {str("Иванова"_cp), "01:02", "100", "0"},
                                      kCode));
    ASSERT_TRUE(m_station->sendRecord(log + ".1804289383", {"0.Q1", "a", "1.Q2", "5"}, kCode));
    EXPECT_THAT(m_server->listStationFiles(kResultKind), ElementsAre(res + ".1804289383"));
    EXPECT_THAT(m_server->listStationFiles(kLogKind), ElementsAre(log + ".1804289383"));
    EXPECT_THAT(*m_server->readStationFile(res + ".1804289383"),
                ElementsAre(str("Иванова"_cp), "01:02", "100", "0"));

    // Closing the session window: the folder is empty again.
    m_server->clean(false, false);
    // Cleaning leaves no file in the folder and an empty table of active tests.
    EXPECT_THAT(listDir(exchangeDir(), false), IsEmpty());
    EXPECT_EQ(m_table.readAll(), "");
    // Neither side raised a message during the whole run.
    EXPECT_THAT(m_serverMessages.entries, IsEmpty());
    EXPECT_THAT(m_stationMessages.entries, IsEmpty());

    // Only the TCP path writes to these logs; ">LIST" is a line the station client logged.
    if (GetParam() == Mode::Tcp) {
        // Both sides logged the exchange.
        EXPECT_FALSE(m_serverLog.lines().empty());
        EXPECT_THAT(m_stationLog.lines(), ::testing::Contains(">LIST"));
    }
}

// The package and the other station's record must both survive every refused attempt. The package
// must also still be receivable afterwards.
TEST_P(ExchangeCycle, AStationCannotReachOtherFiles) {
    ASSERT_TRUE(m_server->publishAnnouncement(kCode, "T", 5));
    ASSERT_TRUE(m_server->publishPackage(kCode, {"1.4", "255", "0|5|95", "<?>0"}));
    ASSERT_TRUE(writeFileAtomic(exchangeDir() + "OTHER@1.res.5", "someone else's record"));
    if (GetParam() == Mode::Tcp) {
        // Over TCP the server itself refuses what a station may not touch.
        EXPECT_FALSE(m_client->get("OTHER@1.res.5"));
        EXPECT_FALSE(m_client->put("test.5", "forged package"));
        EXPECT_FALSE(m_client->put("../escape.res.5", "x"));
        m_client->del("test.5");
    }
    // The station tries a relative path that leaves "net/" and comes back into it; the fileExists
    // check shows the package was not deleted.
    m_station->deleteFile("../net/test.5");
    EXPECT_TRUE(fileExists(exchangeDir() + "test.5"));
    EXPECT_EQ(readFile(exchangeDir() + "OTHER@1.res.5").value_or(""), "someone else's record");
    cln::TestPackage received;
    EXPECT_EQ(m_station->receivePackage(5, received), cln::PackageStatus::Ok);
}

// This names each test instance "Directory" or "Tcp" instead of a numeric index.
INSTANTIATE_TEST_SUITE_P(Modes, ExchangeCycle, ::testing::Values(Mode::Directory, Mode::Tcp),
                         [](const auto& info) {
                             return info.param == Mode::Directory ? "Directory" : "Tcp";
                         });
