/*
 * Tests for ServerSettings, which reads and writes quizsrv.ini, for its RecentRoots list of test
 * roots, and for the limits values are held to on loading. The fixture sets up a portable program
 * copy whose program, config and data folders are all prog/, so the ini and the default folders
 * are resolved there. loaded() builds and loads fresh settings, recording any message boxes, and
 * save() asserts that writing succeeded. Paths under the program folder are stored relative to it,
 * and a "!" prefix marks a path that is kept exactly as written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "../temp_dir.h"
#include "cp1251.h"
#include "ini_file.h"
#include "key_xor_crypt.h"
#include "settings/error_log.h"
#include "settings/server_settings.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;

namespace {

// A portable program copy in a temporary folder: prog/ holds quizsrv.ini.
class ServerSettingsTest : public ::testing::Test {
protected:
    // With all three folders on prog/ and portable set, the ini is prog/quizsrv.ini and defaults
    // such as DB/ resolve under prog/.
    ServerSettingsTest() {
        std::filesystem::create_directories(prog());
        m_folders.program = m_folders.config = m_folders.data = prog();
        m_folders.portable = true;
    }

    std::string prog() const { return m_dir.path() + "prog/"; }
    // Creates the folder first because roots that do not exist are dropped when the settings are
    // loaded.
    std::string dir(const std::string& name) const {
        std::filesystem::create_directories(m_dir.path() + name);
        return m_dir.path() + name;
    }
    void writeIni(const std::string& text) const { m_dir.write("prog/quizsrv.ini", text); }
    std::string ini() const { return m_dir.read("prog/quizsrv.ini"); }
    IniFile iniFile() const { return IniFile(prog() + "quizsrv.ini"); }
    std::string value(std::string_view section, std::string_view key) const {
        return iniFile().readString(section, key);
    }

    // The optional callback runs once the roots are read and before the other settings, as the
    // last-but-two test checks.
    ServerSettings loaded(const std::function<void()>& rootsRead = {}) {
        ServerSettings s(m_folders);
        s.load(m_messages, rootsRead);
        return s;
    }
    void save(ServerSettings& s) { ASSERT_TRUE(s.save(m_messages)); }

    TempDir m_dir;
    ProgramFolders m_folders;
    RecordingMessages m_messages;
};

// Turns a braced list into a vector so it can be compared with roots.items().
std::vector<PathSetting> entries(std::initializer_list<PathSetting> list) {
    return list;
}

// Without settings there is one root, the program folder; the exchange folder is empty; archive
// folders default to DB/ and DBXLS/; MaxLater is -1 both stored and in force; the port is 12345;
// and the ini, error log and help file all sit in the program folder.
TEST_F(ServerSettingsTest, FileWithoutSettingsGivesTheDefaults) {
    ServerSettings s = loaded();
    EXPECT_EQ(s.roots.items(), entries({{prog(), false}}));
    EXPECT_EQ(s.netDir, (PathSetting{"", false}));
    EXPECT_EQ(s.archiveDir.path, prog() + "DB/");
    EXPECT_EQ(s.xlsDir.path, prog() + "DBXLS/");
    EXPECT_FALSE(s.fullArchive);
    EXPECT_FALSE(s.xlsArchive);
    EXPECT_EQ(s.maxLaterStored, -1);
    EXPECT_EQ(s.maxLaterInForce, -1);
    EXPECT_EQ(s.tcpPort(), 12345);
    EXPECT_FALSE(s.tcpConnect);
    EXPECT_FALSE(s.strictStored);
    EXPECT_FALSE(s.showQuestCounter);
    EXPECT_TRUE(s.showMark);
    EXPECT_TRUE(s.showResult);
    EXPECT_FALSE(s.showCurResult);
    EXPECT_FALSE(s.logging);
    EXPECT_EQ(s.exchangeSeed, kExchangeSeed);
    EXPECT_EQ(s.marksCaption(), std::string("«5» = 95 баллов"_cp));
    EXPECT_TRUE(m_messages.entries.empty());
    EXPECT_EQ(s.iniPath(), prog() + "quizsrv.ini");
    EXPECT_EQ(s.errorLogPath(), prog() + "quizsrv-errors.log");
    EXPECT_EQ(s.helpPath(), prog() + "quizora.chm");
}

// On reading, a root under prog/ is stored as a relative path, a sibling as "../", an absolute
// path as it stands, and a "!" entry keeps its text without a trailing slash and is marked
// verbatim; the empty slot is dropped.
TEST_F(ServerSettingsTest, RootsAreStoredRelativeToTheProgramAndReadBack) {
    const std::string physics = dir("prog/Tests/Physics/");
    const std::string sibling = dir("Sibling/");
    const std::string verbatim = dir("Verbatim/");  // written by hand without "/"
    writeIni(
        "[General]\r\nTestDir=Tests/Physics/\r\nTestDir1=../Sibling/\r\nTestDir2=/usr/\r\n"
        "TestDir3=!" +
        verbatim.substr(0, verbatim.size() - 1) + "\r\nTestDir4=\r\n");
    ServerSettings s = loaded();
    const std::string verbatimPath = verbatim.substr(0, verbatim.size() - 1);
    EXPECT_EQ(
        s.roots.items(),
        entries({{physics, false}, {sibling, false}, {"/usr/", false}, {verbatimPath, true}}));

    // Choosing the program folder puts it at the head, where it is saved as an empty TestDir, and
    // pushes every other root one slot down.
    s.roots.choose(prog());  // the program's folder itself, at the head
    save(s);
    EXPECT_EQ(value("General", "TestDir"), "");
    EXPECT_EQ(value("General", "TestDir1"), "Tests/Physics/");
    EXPECT_EQ(value("General", "TestDir2"), "../Sibling/");
    EXPECT_EQ(value("General", "TestDir3"), "/usr/");
    EXPECT_EQ(value("General", "TestDir4"), "!" + verbatimPath);

    // The empty first slot becomes the program's folder again.
    EXPECT_EQ(loaded().roots.items(), s.roots.items());
}

// The empty slot, the missing folder Gone/ and the absolute path that repeats A/ all drop out,
// while ../prog/ resolves to the program folder and is kept after A/.
TEST_F(ServerSettingsTest, MissingDuplicateAndEmptyRootsDropOut) {
    const std::string a = dir("prog/A/");
    writeIni("[General]\r\nTestDir=A/\r\nTestDir1=\r\nTestDir2=Gone/\r\nTestDir3=" + a +
             "\r\nTestDirJ=../prog/\r\n");
    EXPECT_EQ(loaded().roots.items(), entries({{a, false}, {prog(), false}}));
}

// Slot keys run TestDir, TestDir1 to TestDir9, TestDir0 and TestDirA to TestDirJ, 21 in all: r0 to
// r20 are written and r21 to r24 are not.
TEST_F(ServerSettingsTest, OnlyTwentyOneRootsReachTheFile) {
    ServerSettings s = loaded();
    s.roots.clear();
    for (int i = 0; i < 25; ++i) s.roots.append({dir("prog/r" + std::to_string(i) + "/"), false});
    save(s);

    EXPECT_EQ(value("General", "TestDir"), "r0/");
    EXPECT_EQ(value("General", "TestDir9"), "r9/");
    EXPECT_EQ(value("General", "TestDir0"), "r10/");
    EXPECT_EQ(value("General", "TestDirA"), "r11/");
    EXPECT_EQ(value("General", "TestDirJ"), "r20/");
    EXPECT_EQ(ini().find("r21/"), std::string::npos);
    ServerSettings back = loaded();
    ASSERT_EQ(back.roots.size(), 21);
    EXPECT_EQ(back.roots.items().back().path, prog() + "r20/");
}

// Moving and choosing keep each root's verbatim mark; choose finds "/c/" for "/c" and moves it,
// while an unknown "/d" is added at the head with a trailing slash and becomes the current folder.
TEST_F(ServerSettingsTest, ChoosingRootsKeepsTheirMarks) {
    RecentRoots roots;
    roots.append({"/a/", false});
    roots.append({"/b", true});
    roots.append({"/c/", false});
    roots.moveToHead(1);
    EXPECT_EQ(roots.items(), entries({{"/b", true}, {"/a/", false}, {"/c/", false}}));
    roots.choose("/c");  // already listed: moved, not added
    EXPECT_EQ(roots.items(), entries({{"/c/", false}, {"/b", true}, {"/a/", false}}));
    roots.choose("/d");
    EXPECT_EQ(roots.items().front(), (PathSetting{"/d/", false}));
    EXPECT_EQ(roots.size(), 4);
    EXPECT_EQ(roots.currentDir(), "/d/");
}

// A "!" exchange folder stays verbatim and is saved with "!" even after its path changes; an empty
// XlsDir falls back to DBXLS/ and is saved as such; a relative NetDir resolves under prog/ and is
// saved relative again.
TEST_F(ServerSettingsTest, ExchangeFolderKeepsItsVerbatimMark) {
    writeIni("[General]\r\nNetDir=!/srv/share\r\nArchiveDir=arch/\r\nXlsDir=\r\n");
    ServerSettings s = loaded();
    EXPECT_EQ(s.netDir, (PathSetting{"/srv/share", true}));
    EXPECT_EQ(s.archiveDir.path, prog() + "arch/");
    EXPECT_EQ(s.xlsDir.path, prog() + "DBXLS/");

    s.netDir.path = "/srv/other/";  // a folder chosen while running
    save(s);
    EXPECT_EQ(value("General", "NetDir"), "!/srv/other/");
    EXPECT_EQ(value("General", "ArchiveDir"), "arch/");
    EXPECT_EQ(value("General", "XlsDir"), "DBXLS/");

    writeIni("[General]\r\nNetDir=exchange/\r\n");
    s = loaded();
    EXPECT_EQ(s.netDir, (PathSetting{prog() + "exchange/", false}));
    save(s);
    EXPECT_EQ(value("General", "NetDir"), "exchange/");
}

// One ini key with its raw text, the accessor that reads the loaded value, and the value the
// loader must arrive at.
struct BoundCase {
    std::string section;
    std::string key;
    std::string text;
    std::function<int(const ServerSettings&)> get;
    int expected;
};

class ServerSettingsBounds : public ServerSettingsTest,
                             public ::testing::WithParamInterface<BoundCase> {};

// The ini holds only that one key, so every other setting keeps its default.
TEST_P(ServerSettingsBounds, ValuesAreBroughtIntoRange) {
    const auto& c = GetParam();
    writeIni("[" + c.section + "]\r\n" + c.key + "=" + c.text + "\r\n");
    EXPECT_EQ(c.get(loaded()), c.expected) << c.key << "=" << c.text;
}

// Also checks that loading sets the stored and in-force limits to the same value.
int maxLater(const ServerSettings& s) {
    EXPECT_EQ(s.maxLaterStored, s.maxLaterInForce);
    return s.maxLaterInForce;
}
int hiPercent(const ServerSettings& s) {
    return s.marks.hiPercent();
}
int hiMark(const ServerSettings& s) {
    return s.marks.hiMark();
}
int port(const ServerSettings& s) {
    return s.tcpPort();
}
int showMark(const ServerSettings& s) {
    return s.showMark;
}

// MaxLater is held to -1..254 and text that is not a number gives -1; HiPercent is held to 1..100;
// HiMark is capped at 100; "0x3039" and "x" both load as port 12345, the default; ShowMark is off
// only for "0".
INSTANTIATE_TEST_SUITE_P(Cases, ServerSettingsBounds,
                         ::testing::Values(BoundCase{"General", "MaxLater", "999", maxLater, 254},
                                           BoundCase{"General", "MaxLater", "-5", maxLater, -1},
                                           BoundCase{"General", "MaxLater", "3", maxLater, 3},
                                           BoundCase{"General", "MaxLater", "abc", maxLater, -1},
                                           BoundCase{"Marks", "HiPercent", "0", hiPercent, 1},
                                           BoundCase{"Marks", "HiPercent", "150", hiPercent, 100},
                                           BoundCase{"Marks", "HiMark", "250", hiMark, 100},
                                           BoundCase{"General", "TCPPort", "0x3039", port, 12345},
                                           BoundCase{"General", "TCPPort", "2000", port, 2000},
                                           BoundCase{"General", "TCPPort", "x", port, 12345},
                                           BoundCase{"General", "ShowMark", "0", showMark, 0},
                                           BoundCase{"General", "ShowMark", "7", showMark, 1},
                                           BoundCase{"General", "ShowMark", "no", showMark, 1}));

// The key is never written while the flag is off. Once set by hand it survives saves, and if it is
// removed from the file while the server runs, the next save turns the flag off.
TEST_F(ServerSettingsTest, ShowQuestCounterIsOnlyEverSetByHand) {
    ServerSettings s = loaded();
    save(s);
    EXPECT_FALSE(iniFile().keyExists("General", "ShowQuestCounter"));  // never written

    writeIni(ini() + "[General]\r\nShowQuestCounter=1\r\n");
    s = loaded();
    EXPECT_TRUE(s.showQuestCounter);
    save(s);
    save(s);
    EXPECT_TRUE(s.showQuestCounter);
    EXPECT_EQ(value("General", "ShowQuestCounter"), "1");

    // Removed by hand while the server runs: off at the next save.
    IniFile file = iniFile();
    ASSERT_TRUE(file.deleteKey("General", "ShowQuestCounter"));
    save(s);
    EXPECT_FALSE(s.showQuestCounter);
}

// Saving writes the stored limits (2 and 0) even when different ones are in force; only
// storeRestrictions copies the in-force values into the stored ones.
TEST_F(ServerSettingsTest, StoredRestrictionsChangeOnlyWhenAskedTo) {
    writeIni("[General]\r\nMaxLater=2\r\nStrict=0\r\n");
    ServerSettings s = loaded();
    s.maxLaterInForce = 5;
    s.strictInForce = true;
    save(s);
    EXPECT_EQ(value("General", "MaxLater"), "2");
    EXPECT_EQ(value("General", "Strict"), "0");

    s.storeRestrictions();
    save(s);
    EXPECT_EQ(value("General", "MaxLater"), "5");
    EXPECT_EQ(value("General", "Strict"), "1");
}

// The ini is written as [General], the 21 root slots, then the named keys, then [Marks]. A port
// field that is not a number is written as 12345, and ExchangeSeed is absent because the file
// lacked it.
TEST_F(ServerSettingsTest, KeysAreWrittenInTheirFixedOrder) {
    ServerSettings s = loaded();
    s.tcpPortText = "abc";  // the port field does not hold a number
    save(s);
    std::vector<std::string> keys;
    for (const auto& line : splitLines(ini())) {
        if (line.empty()) continue;
        std::size_t eq = line.find('=');
        keys.push_back(eq == std::string::npos ? line : line.substr(0, eq));
    }
    std::vector<std::string> expected{"[General]"};
    for (int slot = 0; slot < RecentRoots::kStoredSlots; ++slot)
        expected.push_back(RecentRoots::slotKey(slot));
    for (const char* k :
         {"NetDir",     "ArchiveDir",    "FullArchive",  "XlsDir",       "XlsArchive", "ShowMark",
          "ShowResult", "ShowCurResult", "Logging",      "TCPIPConnect", "TCPPort",    "MaxLater",
          "Strict",     "LogSort",       "ForgetUpdate", "StayOnTop",    "[Marks]",    "HiMark",
          "HiPercent",  "SpecScale",     "Scale"})
        expected.push_back(k);
    EXPECT_EQ(keys, expected) << ini();
    EXPECT_EQ(value("General", "TCPPort"), "12345");
}

// Every flag and value survives a save and a reread; ForgetUpdate is kept as the text "2.5".
TEST_F(ServerSettingsTest, SettingsSurviveASaveAndReread) {
    writeIni(
        "[General]\r\nFullArchive=1\r\nXlsArchive=1\r\nTCPIPConnect=1\r\nTCPPort=4000\r\n"
        "LogSort=1\r\nForgetUpdate=2.5\r\nStayOnTop=1\r\nStrict=1\r\nShowMark=0\r\n"
        "ShowResult=0\r\nShowCurResult=1\r\nLogging=1\r\n"
        "[Marks]\r\nHiMark=5\r\nHiPercent=90\r\nSpecScale=1\r\nScale=85|70|50|\r\n");
    ServerSettings s = loaded();
    save(s);
    ServerSettings b = loaded();
    EXPECT_TRUE(b.fullArchive && b.xlsArchive && b.tcpConnect && b.logSort && b.stayOnTop &&
                b.strictStored && b.strictInForce && b.showCurResult && b.logging);
    EXPECT_FALSE(b.showMark || b.showResult);
    EXPECT_EQ(b.tcpPort(), 4000);
    EXPECT_EQ(b.forgetUpdate, "2.5");
    EXPECT_TRUE(b.marks.specScale());
    EXPECT_EQ(b.marks.scaleText(), "85|70|50|");
    EXPECT_EQ(value("Marks", "Scale"), "85|70|50|");
}

// A scale with a field that is not a number gives one error box, turns the special scale off, and
// is saved as SpecScale=0 with an empty Scale.
TEST_F(ServerSettingsTest, BrokenScaleIsReportedAndCleared) {
    writeIni("[Marks]\r\nSpecScale=1\r\nScale=85|x|\r\n");
    ServerSettings s = loaded();
    ASSERT_EQ(
        m_messages.texts(),
        std::vector<std::string>{std::string("Неверная шкала отметок в файле QUIZSRV.INI"_cp)});
    EXPECT_EQ(m_messages.entries[0].kind, RecordingMessages::Entry::Error);
    EXPECT_FALSE(s.marks.specScale());
    save(s);
    EXPECT_EQ(value("Marks", "SpecScale"), "0");
    EXPECT_EQ(value("Marks", "Scale"), "");
}

// The word after the percent changes with the number: 95 and 12 take one form, 91 another and 93 a
// third, so 12 does not follow 2.
TEST_F(ServerSettingsTest, MarksCaptionAgreesWithThePercent) {
    const std::string_view many = "баллов"_cp;
    const std::string_view one = "балл"_cp;
    const std::string_view few = "балла"_cp;
    const std::pair<int, std::string_view> cases[] = {{95, many}, {91, one}, {93, few}, {12, many}};
    for (auto [percent, word] : cases) {
        writeIni("[Marks]\r\nHiMark=5\r\nHiPercent=" + std::to_string(percent) + "\r\n");
        EXPECT_EQ(loaded().marksCaption(),
                  std::string("«5» = "_cp) + std::to_string(percent) + " " + std::string(word));
    }
}

// ExchangeSeed is written back only when the file held it; the hex text 0x9ABCDEF0 loads as that
// value, and 77 is written back as "77".
TEST_F(ServerSettingsTest, ExchangeSeedIsWrittenBackOnlyWhenPresent) {
    ServerSettings s = loaded();
    save(s);
    EXPECT_FALSE(iniFile().keyExists("General", "ExchangeSeed"));

    writeIni("[General]\r\nExchangeSeed=0x9ABCDEF0\r\n");
    s = loaded();
    EXPECT_TRUE(s.exchangeSeedPresent());
    EXPECT_EQ(s.exchangeSeed, 0x9ABCDEF0u);
    save(s);
    EXPECT_EQ(loaded().exchangeSeed, 0x9ABCDEF0u);

    writeIni("[General]\r\nExchangeSeed=77\r\n");
    s = loaded();
    save(s);
    EXPECT_EQ(value("General", "ExchangeSeed"), "77");
}

// Each load sets the error log's enabled state from Logging.
TEST_F(ServerSettingsTest, LoggingSwitchesTheErrorLog) {
    ErrorLog log(prog() + "quizsrv-errors.log");
    writeIni("[General]\r\nLogging=1\r\n");
    ServerSettings s(m_folders, &log);
    s.load(m_messages);
    EXPECT_TRUE(log.enabled());
    writeIni("[General]\r\nLogging=0\r\n");
    s.load(m_messages);
    EXPECT_FALSE(log.enabled());
}

// Inside the callback the single default root is already there but NetDir is still empty; after
// load returns it has been read.
TEST_F(ServerSettingsTest, RootsAreReadBeforeTheOtherSettings) {
    writeIni("[General]\r\nNetDir=!/srv/share\r\n");
    ServerSettings* seen = nullptr;
    ServerSettings s(m_folders);
    bool called = false;
    s.load(m_messages, [&] {
        seen = &s;
        called = true;
        EXPECT_EQ(s.roots.size(), 1);
        EXPECT_EQ(s.netDir.path, "");  // not read yet
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(seen->netDir.path, "/srv/share");
}

// A folder in the ini's place makes save return false with one box that names the path.
TEST_F(ServerSettingsTest, UnwritableFileStopsTheSaveWithAMessage) {
    std::filesystem::create_directories(prog() + "quizsrv.ini");  // a folder in its place
    ServerSettings s = loaded();
    EXPECT_FALSE(s.save(m_messages));
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{std::string("Невозможо записать в "_cp) +
                                                           prog() + "quizsrv.ini"});
}

// Without portable mode the archive defaults to the data folder, and save creates both the config
// folder holding the ini and the data folder.
TEST_F(ServerSettingsTest, PerUserFoldersAreCreatedOnSave) {
    m_folders.config = m_dir.path() + "home/.config/quizora/";
    m_folders.data = m_dir.path() + "home/.local/share/quizora/";
    m_folders.portable = false;
    ServerSettings s = loaded();
    EXPECT_EQ(s.archiveDir.path, m_folders.data + "DB/");
    save(s);
    EXPECT_TRUE(m_dir.exists("home/.config/quizora/quizsrv.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folders.data));
}

}  // namespace
