/*
 * Checks how the station reads quizcln.ini: the defaults, the [General] values, the limits on
 * numbers, and the exchange folder with its messages. It also covers where the settings folder is
 * found, both in a writable program folder and in an installed station under the XDG variables.
 * The last tests cover the prefix naming the station's files, made from the computer name and the
 * milliseconds since local midnight at start, settings read again on each request, and the claim
 * that lets only one copy run. Most cases parse text in memory; the folder and startup tests use a
 * temporary folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <future>

#include "../temp_dir.h"
#include "cp1251.h"
#include "key_xor_crypt.h"
#include "startup/station_settings.h"
#include "startup/station_startup.h"

using namespace quizora;
using quizora::testing::TempDir;

namespace {

// The _cp literals are string_views; this turns them into std::string so EXPECT_EQ compares text.
std::string str(std::string_view v) {
    return std::string(v);
}

// Parses settings text directly, with no file on disk.
cln::StationSettings fromText(const std::string& text) {
    return cln::readStationSettings(IniFile::fromBytes(text));
}

}  // namespace

TEST(StationSettings, EveryKeyHasItsDefault) {
    TempDir dir;
    // The file does not exist, so every key keeps its default. exchangeDir reads "no_connect_dir",
    // meaning no folder was given.
    auto s = cln::readStationSettingsFile(dir.file("quizcln.ini"));
    EXPECT_EQ(s.exchangeDir, "no_connect_dir");
    EXPECT_TRUE(s.shuffle);
    EXPECT_TRUE(s.showResult);
    EXPECT_EQ(s.scaleFont, 1);
    EXPECT_FALSE(s.fullScreen);
    EXPECT_TRUE(s.stayOnTop);
    EXPECT_FALSE(s.resume);
    EXPECT_EQ(s.caption, str("Тест - Клиент"_cp));
    EXPECT_EQ(s.status, str(" Введите свою фамилию и выберите тест"_cp));
    EXPECT_EQ(s.nameLabel, str("Фамилия"_cp));
    EXPECT_FALSE(s.tcpConnect);
    EXPECT_EQ(s.mode(), cln::ExchangeMode::Directory);
    EXPECT_EQ(s.tcpPort, 12345);
    EXPECT_EQ(s.serverAddress, "192.168.0.1");
    EXPECT_EQ(s.exchangeKey, exchangeKey());
}

TEST(StationSettings, ValuesFromTheFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "net");
    // Shuffle=1 under [Other] is ignored, since only [General] counts. NetDir is trimmed and gets
    // a trailing slash. FullScreen=2 and TCPConnect=-1 both count as on, and the hex ExchangeSeed
    // gives makeKey(0x1234).
    dir.write("quizcln.ini",
              "[Other]\r\nShuffle=1\r\n[General]\r\nNetDir= " + dir.path() +
                  "net \r\nShuffle=0\r\nShowResult=0\r\nScaleFont=7\r\n"
                  "FullScreen=2\r\nStayOnTop=0\r\nResume=1\r\n" +
                  str("Caption=Контрольная\r\nStatus= Кто вы?\r\nName=Ученик\r\n"_cp) +
                  "TCPConnect=-1\r\nTCPPort=2000\r\nIP=10.0.0.5\r\n"
                  "ExchangeSeed=0x1234\r\n");
    auto s = cln::readStationSettingsFile(dir.file("quizcln.ini"));
    EXPECT_EQ(s.exchangeDir, dir.path() + "net/");
    EXPECT_FALSE(s.shuffle);
    EXPECT_FALSE(s.showResult);
    EXPECT_EQ(s.scaleFont, 7);
    EXPECT_TRUE(s.fullScreen);  // any number but 0 is yes
    EXPECT_FALSE(s.stayOnTop);
    EXPECT_TRUE(s.resume);
    EXPECT_EQ(s.caption, str("Контрольная"_cp));
    EXPECT_EQ(s.status, str("Кто вы?"_cp));
    EXPECT_EQ(s.nameLabel, str("Ученик"_cp));
    EXPECT_EQ(s.mode(), cln::ExchangeMode::Tcp);
    EXPECT_EQ(s.tcpPort, 2000);
    EXPECT_EQ(s.serverAddress, "10.0.0.5");
    EXPECT_EQ(s.exchangeKey, makeKey(0x1234));
}

TEST(StationSettings, NumbersOutOfRangeOrUnreadable) {
    struct Case {
        const char* line;
        int scaleFont;
        int port;
    } cases[] = {
        {"ScaleFont=0", 1, 12345},   {"ScaleFont=-4", 1, 12345},  {"ScaleFont=45", 30, 12345},
        {"ScaleFont=30", 30, 12345}, {"ScaleFont=abc", 1, 12345}, {"TCPPort=0", 1, 12345},
        {"TCPPort=70000", 1, 12345}, {"TCPPort=port", 1, 12345},  {"TCPPort=65535", 1, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto s = fromText(std::string("[General]\r\n") + c.line + "\r\n");
        EXPECT_EQ(s.scaleFont, c.scaleFont);
        EXPECT_EQ(s.tcpPort, c.port);
    }
}

TEST(StationSettings, ExchangeFolderAndItsMessages) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "net");
    const std::string net = dir.path() + "net";
    const std::string missing = dir.path() + "gone";
    struct Case {
        std::string text;
        std::string exchangeDir;
        std::string problem;
    } cases[] = {
        {"NetDir=" + net, net + "/", ""},
        {"netdir=" + net + "/", net + "/", ""},
        {"NETDIR=  " + net + "  ", net + "/", ""},
        {"", "no_connect_dir",
         str("В файле настроек QUIZCLN.INI не задана папка для обмена данными с сервером."_cp)},
        {"NetDir=", "bad_connect_dir",
         str("В файле настроек QUIZCLN.INI неверно задано имя папки для обмена данными с "
             "сервером."_cp)},
        {"NetDir=   ", "bad_connect_dir",
         str("В файле настроек QUIZCLN.INI неверно задано имя папки для обмена данными с "
             "сервером."_cp)},
        {"NetDir=" + missing, "bad_connect_dir",
         str("Недоступна папка \""_cp) + missing +
             str("/\" для обмена данными с сервером, заданная в файле настроек QUIZCLN.INI."_cp)},
        // In TCP mode the folder is not needed and not checked.
        {"TCPConnect=1", "no_connect_dir", ""},
        {"TCPConnect=1\r\nNetDir=" + missing, "bad_connect_dir", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = fromText("[General]\r\n" + c.text + "\r\n");
        EXPECT_EQ(s.exchangeDir, c.exchangeDir);
        EXPECT_EQ(cln::exchangeDirProblem(s), c.problem);
    }
}

TEST(StationSettings, ExchangeFolderName) {
    // A trailing "/" is added only when the name has no trailing separator, so the backslash form
    // stays as given. A blank name becomes empty.
    EXPECT_EQ(cln::exchangeDirName("/mnt/share"), "/mnt/share/");
    EXPECT_EQ(cln::exchangeDirName(" /mnt/share/ "), "/mnt/share/");
    EXPECT_EQ(cln::exchangeDirName("\\\\server\\share\\"), "\\\\server\\share\\");
    EXPECT_EQ(cln::exchangeDirName("  "), "");
}

TEST(StationSettings, ConfigFolder) {
    cln::StationFolderInputs in;
    in.exeDir = "/opt/quizora/bin";
    in.home = "/home/pupil";
    in.writable = [](const std::string&) { return true; };
    // The program folder wins while it is writable. Otherwise an absolute XDG_CONFIG_HOME is used,
    // a relative one is ignored for home/.config, and with neither home nor the variable the
    // program folder is used even though it cannot be written.
    EXPECT_EQ(cln::stationConfigFolder(in), "/opt/quizora/bin/");
    in.writable = [](const std::string&) { return false; };
    EXPECT_EQ(cln::stationConfigFolder(in), "/home/pupil/.config/quizora/");
    in.xdgConfigHome = "/cfg";
    EXPECT_EQ(cln::stationConfigFolder(in), "/cfg/quizora/");
    in.xdgConfigHome = "relative";
    EXPECT_EQ(cln::stationConfigFolder(in), "/home/pupil/.config/quizora/");
    in.home.clear();
    in.xdgConfigHome.clear();
    EXPECT_EQ(cln::stationConfigFolder(in), "/opt/quizora/bin/");
}

// An installed station (root may write into /usr/bin) and the system-wide
// settings an administrator puts in /etc/xdg/quizora/ for every pupil.
TEST(StationSettings, ConfigFolderOfAnInstalledStation) {
    struct Case {
        std::string xdgConfigDirs;
        std::vector<std::string> files;  // the quizcln.ini files that exist
        std::string expected;
    };
    // An installed station ignores its writable program folder. The pupil's own folder wins when
    // its file exists. Otherwise the first XDG_CONFIG_DIRS entry holding the file is used,
    // skipping relative entries, and /etc/xdg is tried only when the variable is empty.
    const std::vector<Case> cases = {
        {"", {}, "/home/pupil/.config/quizora/"},
        {"", {"/etc/xdg/quizora/quizcln.ini"}, "/etc/xdg/quizora/"},
        {"",
         {"/etc/xdg/quizora/quizcln.ini", "/home/pupil/.config/quizora/quizcln.ini"},
         "/home/pupil/.config/quizora/"},
        {"/etc/school:/etc/xdg",
         {"/etc/xdg/quizora/quizcln.ini", "/etc/school/quizora/quizcln.ini"},
         "/etc/school/quizora/"},
        {"relative:/etc/xdg/", {"/etc/xdg/quizora/quizcln.ini"}, "/etc/xdg/quizora/"},
        // a set variable replaces the default
        {"/etc/school", {"/etc/xdg/quizora/quizcln.ini"}, "/home/pupil/.config/quizora/"},
    };
    for (const Case& c : cases) {
        cln::StationFolderInputs in;
        in.exeDir = "/usr/bin/";
        in.installed = true;
        in.home = "/home/pupil";
        in.xdgConfigDirs = c.xdgConfigDirs;
        in.writable = [](const std::string&) { return true; };
        in.fileExists = [&c](const std::string& path) {
            return std::find(c.files.begin(), c.files.end(), path) != c.files.end();
        };
        EXPECT_EQ(cln::stationConfigFolder(in), c.expected) << c.xdgConfigDirs;
    }
}

TEST(StationPrefix, ComputerNameAndStartTime) {
    std::tm t{};
    // This is 5 March 2024 at 12:32:00 local time, and tm_isdst = -1 lets mktime decide on
    // daylight saving. Adding 377 ms gives 12·3600000 + 32·60000 + 377 = 45120377.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 12;
    t.tm_min = 32;
    t.tm_sec = 0;
    t.tm_isdst = -1;
    const auto noon =
        std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(377);
    EXPECT_EQ(cln::millisecondsSinceMidnight(noon), 45120377);

    EXPECT_EQ(cln::computerNameForFiles("WORK1"), "WORK1");
    // Each '.', '@', '/' and space becomes '_', an empty name becomes "station", and a long name
    // is cut to kMaxComputerName.
    EXPECT_EQ(cln::computerNameForFiles("a.b@c/d e"), "a_b_c_d_e");
    EXPECT_EQ(cln::computerNameForFiles(""), "station");
    EXPECT_EQ(cln::computerNameForFiles(std::string(300, 'x')).size(), cln::kMaxComputerName);

    TempDir dir;
    std::string name = "WORK1";
    cln::StationStartup::Options options;
    options.runtimeDir = dir.path() + "run/";
    options.configFolder = dir.path();
    options.startTime = noon;
    options.computerName = [&] { return name; };
    RecordingMessages messages;
    // The prefix is the name, '@', and the milliseconds of options.startTime. The name is fetched
    // through the lambda on every call, while the time stays fixed.
    cln::StationStartup startup(options, messages);
    EXPECT_EQ(startup.prefix(), "WORK1@45120377");
    // The computer name is taken when the prefix is needed, the time never again.
    name = "WORK2.school";
    EXPECT_EQ(startup.prefix(), "WORK2_school@45120377");
}

TEST(StationStartup, SettingsAreReadFromTheConfigFolderEachTime) {
    TempDir dir;
    RecordingMessages messages;
    cln::StationStartup::Options options;
    options.runtimeDir = dir.path() + "run/";
    options.configFolder = dir.path() + "cfg";
    cln::StationStartup startup(options, messages);
    // The file name is appended to the config folder with a slash added. readSettings reads the
    // file on each call, so defaults apply until the file appears.
    EXPECT_EQ(startup.settingsPath(), dir.path() + "cfg/quizcln.ini");
    EXPECT_EQ(startup.readSettings().scaleFont, 1);
    dir.write("cfg/quizcln.ini", "[General]\r\nScaleFont=3\r\n");
    EXPECT_EQ(startup.readSettings().scaleFont, 3);
}

TEST(StationStartup, SecondCopyBringsTheFirstForwardAndEnds) {
    TempDir dir;
    RecordingMessages messages;
    cln::StationStartup::Options options;
    options.runtimeDir = dir.path() + "run/";
    options.configFolder = dir.path();
    cln::StationStartup first(options, messages);
    std::promise<void> forward;
    // The first claim succeeds and keeps the callback. The second fails with a warning, and that
    // failure fires the first copy's callback, which the promise waits for for up to 10 seconds.
    // No message is shown through messages; the warning is only returned.
    ASSERT_TRUE(first.claimSingleCopy([&] { forward.set_value(); }));
    EXPECT_TRUE(first.warning().empty());

    cln::StationStartup second(options, messages);
    EXPECT_FALSE(second.claimSingleCopy({}));
    EXPECT_EQ(second.warning(),
              str("Повторный запуск: одна копия клиентской программы уже запущена."_cp));
    EXPECT_EQ(forward.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(messages.entries.empty());
}
