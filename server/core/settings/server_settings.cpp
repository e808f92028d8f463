/*
 * Reads and writes the server's settings through an IniFile kept in the object. load prepares the
 * folders and reads the recent tests roots first, or puts the sample-tests copy in their place on
 * a first start. It then calls the rootsRead hook and reads the remaining [General] keys, [TCP]
 * BindStationAddress, the exchange seed and the marks scale. save reloads the file, rewrites every
 * key through KeyWriter so the first failed write stops the rest, and reports that failure.
 * readPath and storedPath keep folder values relative to the data folder unless they are marked
 * verbatim.
 */
#include "settings/server_settings.h"

#include <algorithm>
#include <cstdio>

#include "cp1251.h"
#include "exchange_settings.h"
#include "file_util.h"
#include "settings/error_log.h"
#include "settings/sample_tests.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Every key KeyWriter writes lives in this section; only BindStationAddress is read from another
// one.
constexpr std::string_view kGeneral = "General";

constexpr std::string_view kNetDir = "NetDir";
constexpr std::string_view kArchiveDir = "ArchiveDir";
constexpr std::string_view kFullArchive = "FullArchive";
constexpr std::string_view kXlsDir = "XlsDir";
constexpr std::string_view kXlsArchive = "XlsArchive";
constexpr std::string_view kMaxLater = "MaxLater";
constexpr std::string_view kTcpConnect = "TCPIPConnect";
constexpr std::string_view kTcpPort = "TCPPort";
constexpr std::string_view kTcpSection = "TCP";
constexpr std::string_view kBindStationAddress = "BindStationAddress";
constexpr std::string_view kLogSort = "LogSort";
constexpr std::string_view kForgetUpdate = "ForgetUpdate";
constexpr std::string_view kStayOnTop = "StayOnTop";
constexpr std::string_view kStrict = "Strict";
constexpr std::string_view kShowQuestCounter = "ShowQuestCounter";
constexpr std::string_view kShowMark = "ShowMark";
constexpr std::string_view kShowResult = "ShowResult";
constexpr std::string_view kShowCurResult = "ShowCurResult";
constexpr std::string_view kLogging = "Logging";
constexpr std::string_view kHomePage = "HomePage";

constexpr std::string_view kArchiveFolder = "DB/";
constexpr std::string_view kXlsFolder = "DBXLS/";

// Writes keys in order and stops at the first one that fails.
class KeyWriter {
public:
    // Holds the first failure: after one write returns false, every later call is skipped, so ok()
    // tells whether the whole sequence went through.
    explicit KeyWriter(IniFile& ini) : m_ini(ini) {}

    void text(std::string_view key, std::string_view value) {
        if (m_ok) m_ok = m_ini.writeString(kGeneral, key, value);
    }
    void integer(std::string_view key, int value) {
        if (m_ok) m_ok = m_ini.writeInteger(kGeneral, key, value);
    }
    void boolean(std::string_view key, bool value) {
        if (m_ok) m_ok = m_ini.writeBool(kGeneral, key, value);
    }
    void marks(const MarksScale& scale) {
        if (m_ok) m_ok = scale.save(m_ini);
    }
    bool ok() const { return m_ok; }

private:
    IniFile& m_ini;
    bool m_ok = true;
};

// Decimal while it fits an int, so that the file reads back the same.
std::string seedText(std::uint32_t seed) {
    // Seeds up to 0x7FFFFFFF are written in decimal, e.g. 123 as "123"; larger ones are written in
    // hex, e.g. 2147483648 as "0x80000000".
    if (seed <= 0x7FFFFFFFu) return std::to_string(seed);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(seed));
    return buf;
}

}  // namespace

std::string RecentRoots::slotKey(int slot) {
    // Slot 0 is "TestDir" and slots 1 to 9 add their digit. Slot 10 gives "TestDir0", and slots 11
    // to 20 give letters: 11 is "TestDirA", 20 is "TestDirJ".
    if (slot <= 0) return "TestDir";
    if (slot <= 9) return "TestDir" + std::to_string(slot);
    if (slot == 10) return "TestDir0";
    return "TestDir" + std::string(1, static_cast<char>('A' + (slot - 11)));
}

std::string RecentRoots::currentDir() const {
    return m_items.empty() ? std::string() : withSlash(m_items.front().path);
}

int RecentRoots::find(std::string_view path) const {
    if (path.empty()) return -1;
    // Exact comparison: Linux folder names differ by letter case.
    const std::string wanted = withSlash(std::string(path));
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (withSlash(m_items[i].path) == wanted) return static_cast<int>(i);
    return -1;
}

bool RecentRoots::append(PathSetting root) {
    // Returns false without a change for an empty or already listed path, so the list holds no
    // duplicates.
    if (root.path.empty() || find(root.path) >= 0) return false;
    m_items.push_back(std::move(root));
    return true;
}

void RecentRoots::moveToHead(int index) {
    if (index <= 0 || index >= size()) return;
    auto it = m_items.begin() + index;
    // Rotating the range up to and including the entry moves it to the front and shifts the
    // earlier ones back by one: [a,b,c,d] with index 2 becomes [c,a,b,d].
    std::rotate(m_items.begin(), it, it + 1);
}

void RecentRoots::choose(std::string_view folder) {
    const std::string path = withSlash(std::string(folder));
    int index = find(path);
    if (index >= 0)
        moveToHead(index);
    else
        m_items.insert(m_items.begin(), PathSetting{path, false});
}

ServerSettings::ServerSettings(ProgramFolders folders, ErrorLog* log)
    : exchangeSeed(kExchangeSeed), m_folders(std::move(folders)), m_log(log) {
    // These are the archive folders' defaults before load; load replaces them when the file names
    // others and falls back to the same folders when the file leaves them empty.
    archiveDir.path = pathBase() + std::string(kArchiveFolder);
    xlsDir.path = pathBase() + std::string(kXlsFolder);
}

std::string ServerSettings::iniPath() const {
    return m_folders.config + std::string(kSettingsFileName);
}

std::string ServerSettings::errorLogPath() const {
    return m_folders.data + std::string(kErrorLogFileName);
}

std::string ServerSettings::helpPath() const {
    return m_folders.program + std::string(kHelpFileName);
}

int ServerSettings::tcpPort() const {
    return strToIntDef(trimView(tcpPortText), kDefaultTcpPort);
}

PathSetting ServerSettings::readPath(std::string_view key, bool emptyStays) const {
    std::string value =
        trim(readPathValue(m_ini.readString(kGeneral, key), pathBase(), emptyStays));
    // A leading verbatim mark is stripped and the rest trimmed again, so "! /mnt/t" gives
    // {"/mnt/t", true}. Other values come back resolved against pathBase.
    if (!value.empty() && value.front() == kVerbatimMark) return {trim(value.substr(1)), true};
    return {value, false};
}

std::string ServerSettings::storedPath(const PathSetting& value) const {
    if (value.verbatim) return std::string(1, kVerbatimMark) + value.path;
    // This is the inverse of readPath: verbatim paths get their mark back, and others are written
    // relative to pathBase where they share a folder with it.
    return relativePathValue(value.path, pathBase());
}

void ServerSettings::readRoots() {
    roots.clear();
    for (int slot = 0; slot < RecentRoots::kStoredSlots; ++slot) {
        // emptyStays is false only while no root has been kept yet.
        PathSetting root = readPath(RecentRoots::slotKey(slot), !roots.empty());
        // Folders that no longer exist simply drop out.
        if (!root.path.empty() && dirExists(root.path)) roots.append(std::move(root));
    }
}

void ServerSettings::load(Messages& messages, const std::function<void()>& rootsRead) {
    // The program's folder always exists where the program runs from; the
    // per-user folders of an installed copy are made on first start.
    prepareProgramFolders(m_folders);
    // Whether this is a first start is decided before the IniFile is made from the path.
    const bool firstStart = !fileExists(iniPath());
    m_ini = IniFile(iniPath());
    readRoots();
    if (firstStart) {
        // An installed server starts on its sample tests, so the teacher
        // sees tests at once; the teacher's own roots come later.
        std::string samples = provideSampleTests(m_folders);
        if (!samples.empty()) {
            roots.clear();
            roots.append({std::move(samples), false});
        }
    }
    // The hook runs before the remaining values are read, so the first root is already in place
    // when they follow.
    if (rootsRead) rootsRead();

    // With a root known, an empty stored folder value reads back empty; archiveDir and xlsDir then
    // take their default folders below.
    netDir = readPath(kNetDir, !roots.empty());
    archiveDir = readPath(kArchiveDir, !roots.empty());
    if (archiveDir.path.empty()) archiveDir = {pathBase() + std::string(kArchiveFolder), false};
    fullArchive = m_ini.readBool(kGeneral, kFullArchive, false);
    xlsDir = readPath(kXlsDir, !roots.empty());
    if (xlsDir.path.empty()) xlsDir = {pathBase() + std::string(kXlsFolder), false};
    xlsArchive = m_ini.readBool(kGeneral, kXlsArchive, false);
    maxLaterStored = maxLaterInForce =
        std::clamp(m_ini.readInteger(kGeneral, kMaxLater, -1), kMinMaxLater, kMaxMaxLater);
    tcpConnect = m_ini.readBool(kGeneral, kTcpConnect, false);
    tcpPortText = std::to_string(m_ini.readInteger(kGeneral, kTcpPort, kDefaultTcpPort));
    bindStationAddress = m_ini.readBool(kTcpSection, kBindStationAddress, true);
    logSort = m_ini.readBool(kGeneral, kLogSort, false);
    forgetUpdate = m_ini.readString(kGeneral, kForgetUpdate);
    stayOnTop = m_ini.readBool(kGeneral, kStayOnTop, false);
    strictStored = strictInForce = m_ini.readBool(kGeneral, kStrict, false);
    showQuestCounter = m_ini.readBool(kGeneral, kShowQuestCounter, false);
    showMark = m_ini.readBool(kGeneral, kShowMark, true);
    showResult = m_ini.readBool(kGeneral, kShowResult, true);
    showCurResult = m_ini.readBool(kGeneral, kShowCurResult, false);
    logging = m_ini.readBool(kGeneral, kLogging, false);
    homePage = m_ini.readString(kGeneral, kHomePage);
    if (m_log) m_log->setEnabled(logging);
    m_seedPresent = m_ini.keyExists(kGeneral, kExchangeSeedKey);
    exchangeSeed = exchangeSeedFrom(m_ini);
    marks.load(m_ini, messages);
}

bool ServerSettings::save(Messages& messages) {
    prepareProgramFolders(m_folders);
    // Read the file again first: keys put in by hand while the program ran
    // are kept, and ShowQuestCounter is taken from it.
    if (m_ini.path() != iniPath())
        m_ini = IniFile(iniPath());
    else
        m_ini.reload();

    KeyWriter w(m_ini);
    const auto& items = roots.items();
    for (int slot = 0; slot < RecentRoots::kStoredSlots; ++slot) {
        // Slots past the end of the list are emptied so that a root dropped
        // from the list does not come back from an old key.
        w.text(RecentRoots::slotKey(slot),
               slot < roots.size() ? storedPath(items[static_cast<std::size_t>(slot)]) : "");
    }
    w.text(kNetDir, storedPath(netDir));
    w.text(kArchiveDir, storedPath(archiveDir));
    w.boolean(kFullArchive, fullArchive);
    w.text(kXlsDir, storedPath(xlsDir));
    w.boolean(kXlsArchive, xlsArchive);
    // This value is taken from the freshly reloaded file, and only while every write so far has
    // succeeded; after a failure the previous value stays.
    if (w.ok()) showQuestCounter = m_ini.readBool(kGeneral, kShowQuestCounter, false);
    w.boolean(kShowMark, showMark);
    w.boolean(kShowResult, showResult);
    w.boolean(kShowCurResult, showCurResult);
    w.boolean(kLogging, logging);
    w.boolean(kTcpConnect, tcpConnect);
    // The port is written as the number the listener uses, so a non-numeric field is saved as
    // 12345.
    w.integer(kTcpPort, tcpPort());
    w.integer(kMaxLater, maxLaterStored);
    w.boolean(kStrict, strictStored);
    w.boolean(kLogSort, logSort);
    w.text(kForgetUpdate, forgetUpdate);
    w.boolean(kStayOnTop, stayOnTop);
    // Only a file that names a site gets the key.
    if (!homePage.empty() || m_ini.keyExists(kGeneral, kHomePage)) w.text(kHomePage, homePage);
    // seedText keeps a seed above the int range readable as hex.
    if (m_seedPresent) w.text(kExchangeSeedKey, seedText(exchangeSeed));
    // The marks scale goes last and reports through the same ok flag.
    w.marks(marks);
    if (!w.ok()) {
        messages.error(std::string("Невозможо записать в "_cp) + iniPath());
        return false;
    }
    return true;
}

void ServerSettings::storeRestriction(SavedRestriction which) {
    // Copies only the chosen limit from in force to stored, leaving the other as it was saved.
    if (which == SavedRestriction::Strict)
        strictStored = strictInForce;
    else
        maxLaterStored = maxLaterInForce;
}

void ServerSettings::storeRestrictions() {
    maxLaterStored = maxLaterInForce;
    strictStored = strictInForce;
}

}  // namespace quizora::srv
