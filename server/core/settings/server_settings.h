#pragma once
// The server's settings file quizsrv.ini: sections [General] and [Marks],
// read once when the main window is made and written back whole on exit
// and on a few explicit saves.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini_file.h"
#include "marks_scale.h"
#include "messages.h"
#include "settings/settings_paths.h"

namespace quizora::srv {

// Which "Сохранить ограничения" was pressed: strict evaluation, or the
// "Отвечу потом" limit (its button and the one by "Показывать ученику:").
enum class SavedRestriction { Strict, LaterLimit };

class ErrorLog;

inline constexpr std::string_view kSettingsFileName = "quizsrv.ini";
inline constexpr std::string_view kErrorLogFileName = "quizsrv-errors.log";
inline constexpr std::string_view kHelpFileName = "quizora.chm";

// A folder value; a verbatim one is stored as "!" + path and used as it
// stands.
struct PathSetting {
    std::string path;
    bool verbatim = false;

    bool operator==(const PathSetting&) const = default;
};

// The recently used tests roots, most recent first. The first entry is the
// current root.
class RecentRoots {
public:
    // Only this many reach the settings file.
    static constexpr int kStoredSlots = 21;
    // Keys of the slots: TestDir, TestDir1..TestDir9, TestDir0, TestDirA..TestDirJ.
    static std::string slotKey(int slot);

    const std::vector<PathSetting>& items() const { return m_items; }
    bool empty() const { return m_items.empty(); }
    int size() const { return static_cast<int>(m_items.size()); }
    // The current root as a folder to put names after ("" when none).
    std::string currentDir() const;

    // Index of the entry naming this folder, or -1.
    int find(std::string_view path) const;
    // Appends unless the path is empty or already listed.
    bool append(PathSetting root);
    // Puts the entry first, keeping its verbatim mark.
    void moveToHead(int index);
    // A folder picked in the folder dialog: an entry already naming it is
    // moved to the head; otherwise it is put first without the mark.
    void choose(std::string_view folder);
    void clear() { m_items.clear(); }

private:
    std::vector<PathSetting> m_items;
};

class ServerSettings {
public:
    static constexpr int kDefaultTcpPort = 12345;
    static constexpr int kMinMaxLater = -1;  // no limit
    static constexpr int kMaxMaxLater = 254;

    // `log`, when given, follows the Logging switch.
    explicit ServerSettings(ProgramFolders folders, ErrorLog* log = nullptr);

    const ProgramFolders& folders() const { return m_folders; }
    std::string iniPath() const;
    std::string errorLogPath() const;
    std::string helpPath() const;
    // The folder relative values are taken from, with its trailing "/".
    const std::string& pathBase() const { return m_folders.data; }

    // Reads the file in its fixed order. `rootsRead` runs right after the
    // recent roots are in, where the catalog selects and scans the first
    // root. A broken Scale is reported and the standard scale used. On the
    // first start of an installed copy (no settings file yet) the tests
    // root is the teacher's copy of the sample tests.
    void load(Messages& messages, const std::function<void()>& rootsRead = {});
    // Writes every setting, each key at once; the first key that cannot be
    // written stops it with "Невозможо записать в <file>".
    bool save(Messages& messages);

    // The session window's "Сохранить ограничения": the values in force
    // become the stored ones (the caller then saves); each button stores
    // only the limit it stands next to.
    void storeRestrictions();
    void storeRestriction(SavedRestriction which);

    // «5» = 95 баллов
    std::string marksCaption() const { return marks.caption(); }
    // The port field's text as the listener takes it: 12345 when it is
    // not a number.
    int tcpPort() const;

    // Whether the key was in the file when it was read; only then is it
    // written back.
    bool exchangeSeedPresent() const { return m_seedPresent; }

    RecentRoots roots;
    PathSetting netDir;
    PathSetting archiveDir;
    bool fullArchive = false;
    PathSetting xlsDir;
    bool xlsArchive = false;
    // Stored and in force for the next run; the session window changes the
    // second one.
    int maxLaterStored = -1;
    int maxLaterInForce = -1;
    bool tcpConnect = false;
    std::string tcpPortText = "12345";
    // [TCP] BindStationAddress: a station's records are taken only from the
    // address that registered it. Never written by the program; a classroom
    // behind address translation sets it to 0 by hand.
    bool bindStationAddress = true;
    bool logSort = false;
    std::string forgetUpdate;
    bool stayOnTop = false;
    bool strictStored = false;
    bool strictInForce = false;
    // Never written by the program: a hand-made key, read again at every save.
    bool showQuestCounter = false;
    bool showMark = true;
    bool showResult = true;
    bool showCurResult = false;
    bool logging = false;
    // The product's site that exported web pages link to; empty: no link.
    std::string homePage;
    std::uint32_t exchangeSeed;
    MarksScale marks;

private:
    PathSetting readPath(std::string_view key, bool emptyStays) const;
    std::string storedPath(const PathSetting& value) const;
    void readRoots();

    ProgramFolders m_folders;
    ErrorLog* m_log = nullptr;
    IniFile m_ini;
    bool m_seedPresent = false;
};

}  // namespace quizora::srv
