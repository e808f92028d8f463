#pragma once
// The station program's start: one copy per computer, the station prefix
// that names every file the station writes, and the settings that each new
// registration window reads. The program claims the single copy (or shows
// the warning and ends), then for each registration window reads the
// settings, opens a Registration (which checks the exchange folder) and,
// once it reports Registered, runs the test with its setup and exchange.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "journal/journal.h"
#include "messages.h"
#include "platform/runtime_dir.h"
#include "platform/single_station.h"
#include "startup/station_settings.h"

namespace quizora::cln {

// The computer's name as it goes into file names: only letters, digits,
// "-" and "_" (anything else becomes "_"), at most kMaxComputerName bytes,
// "station" when the system gives none. A "." or "@" would be taken for
// the parts of an exchange file name, a "/" for a folder.
inline constexpr std::size_t kMaxComputerName = 64;
std::string computerNameForFiles(std::string_view raw);
// This computer's host name, without a domain part.
std::string computerName();

// Milliseconds from the last local midnight to `t`.
int millisecondsSinceMidnight(std::chrono::system_clock::time_point t);

// Computer name + "@" + milliseconds since midnight at program start.
std::string stationPrefix(std::string_view computer, int startMs);

class StationStartup {
public:
    struct Options {
        // The station lock and its socket.
        std::string runtimeDir = platform::defaultRuntimeDir();
        // The folder of quizcln.ini.
        std::string configFolder = stationConfigFolder(currentStationFolderInputs());
        std::chrono::system_clock::time_point startTime = std::chrono::system_clock::now();
        std::function<std::string()> computerName = cln::computerName;
        FolderProbe folderExists;  // empty: the real file system
        // The journals of running tests (per-user data folder).
        std::string journalFolder = stationJournalFolder();
    };

    StationStartup(Options options, Messages& messages);

    // One copy per computer. False when another copy runs: it has been
    // asked to come forward, and warning() holds the text to show as a
    // warning box before this copy ends. `onBringForward` runs on a
    // listener thread when a later copy asks this one to come forward.
    bool claimSingleCopy(platform::SingleStation::BringForward onBringForward);
    const std::string& warning() const { return m_warning; }

    // The time part is fixed at start; the computer name is taken now.
    std::string prefix() const;
    int startMs() const { return m_startMs; }

    std::string settingsPath() const;
    const std::string& journalFolder() const { return m_options.journalFolder; }
    // Read afresh for every registration window.
    StationSettings readSettings() const;

private:
    Options m_options;
    int m_startMs;
    platform::SingleStation m_single;
    std::string m_warning;
};

}  // namespace quizora::cln
