#pragma once
// The station's settings file quizcln.ini: its keys with their defaults and
// limits, the exchange folder with its two stand-in values, and the folder
// the file lies in. The station only reads the file, never writes it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cp1251.h"
#include "ini_file.h"

namespace quizora::cln {

inline constexpr std::string_view kStationIniName = "quizcln.ini";

// Stand-ins for an exchange folder that cannot be used: no NetDir key at
// all, or a key that is empty or names no existing folder.
inline constexpr std::string_view kNoConnectDir = "no_connect_dir";
inline constexpr std::string_view kBadConnectDir = "bad_connect_dir";

inline constexpr int kMinScaleFont = 1;
inline constexpr int kMaxScaleFont = 30;
inline constexpr int kDefaultStationPort = 12345;
inline constexpr std::string_view kDefaultServerAddress = "192.168.0.1";

enum class ExchangeMode { Directory, Tcp };

struct StationSettings {
    // The usable exchange folder with its trailing separator, or one of the
    // stand-ins above.
    std::string exchangeDir = std::string(kNoConnectDir);
    // The NetDir value as given, trimmed and with its separator; empty when
    // the key is missing or empty. The unavailable-folder message names it.
    std::string netDirValue;
    bool shuffle = true;
    bool showResult = true;
    int scaleFont = 1;
    bool fullScreen = false;
    bool stayOnTop = true;
    bool resume = false;
    std::string caption = std::string("Тест - Клиент"_cp);
    // The first status-bar text of the registration window.
    std::string status = std::string(" Введите свою фамилию и выберите тест"_cp);
    // The surname field's label.
    std::string nameLabel = std::string("Фамилия"_cp);
    bool tcpConnect = false;
    int tcpPort = kDefaultStationPort;
    std::string serverAddress = std::string(kDefaultServerAddress);
    // Opens the servers' announcements; made from the ExchangeSeed setting.
    std::string exchangeKey;

    ExchangeMode mode() const { return tcpConnect ? ExchangeMode::Tcp : ExchangeMode::Directory; }
};

// Tells whether a folder exists; tests may replace it.
using FolderProbe = std::function<bool(const std::string&)>;

// The settings of [General], every missing or unreadable key at its default.
StationSettings readStationSettings(const IniFile& ini, const FolderProbe& folderExists = {});
// Reads the file at `path`; a missing file gives the defaults (and no
// exchange folder).
StationSettings readStationSettingsFile(const std::string& path,
                                        const FolderProbe& folderExists = {});

// NetDir as the station uses it: trimmed, with "/" appended unless it
// already ends in "/" or "\". Empty stays empty.
std::string exchangeDirName(std::string_view value);

// In directory mode, the error to show when the exchange folder cannot be
// used (the program then ends); empty when it can, and always in TCP mode.
std::string exchangeDirProblem(const StationSettings& settings);

// Where quizcln.ini lies: the program's folder when it is writable and not
// an installed copy (a portable install), else $XDG_CONFIG_HOME/quizora/
// (~/.config/quizora/). When that folder holds no quizcln.ini, the first
// system folder of $XDG_CONFIG_DIRS (default /etc/xdg) whose quizora/ holds
// one: an administrator sets up every pupil account of a station at once.
struct StationFolderInputs {
    std::string exeDir;
    bool installed = false;  // the executable sits in an installed layout
    std::string home;
    std::string xdgConfigHome;  // empty when not set
    std::string xdgConfigDirs;  // ":"-separated; empty when not set
    std::function<bool(const std::string&)> writable;
    std::function<bool(const std::string&)> fileExists;  // empty: no system folders
};
std::string stationConfigFolder(const StationFolderInputs& in);
// The inputs of this process.
StationFolderInputs currentStationFolderInputs();

}  // namespace quizora::cln
