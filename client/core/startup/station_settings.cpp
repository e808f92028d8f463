/*
 * Turns the [General] section of quizcln.ini into StationSettings: it checks NetDir against the
 * file system and keeps the font scale and port in range. It also words the error shown when
 * directory mode has no usable exchange folder. A second part chooses the folder the file is read
 * from: the program's own folder for a writable copy that is not installed, otherwise the user's
 * config folder, unless a system config folder already holds the file. The file system is reached
 * only through the FolderProbe and StationFolderInputs probes.
 */
#include "startup/station_settings.h"

#include "platform/process_paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "exchange_settings.h"
#include "file_util.h"
#include "text_util.h"

namespace quizora::cln {

namespace {

constexpr std::string_view kNetDirKey = "NetDir";
constexpr std::string_view kAppFolder = "quizora/";
constexpr std::string_view kDefaultConfigDirs = "/etc/xdg";

bool isAbsolute(std::string_view path) {
    // Only a leading "/" counts, so a relative $HOME or $XDG_CONFIG_HOME is ignored.
    return !path.empty() && path.front() == '/';
}

}  // namespace

std::string exchangeDirName(std::string_view value) {
    std::string name = trim(value);
    // " /mnt/quiz " gives "/mnt/quiz/"; "X:\share\" is returned unchanged.
    if (name.empty() || name.back() == '/' || name.back() == '\\') return name;
    return name + "/";
}

StationSettings readStationSettings(const IniFile& ini, const FolderProbe& folderExists) {
    const auto g = kGeneralSection;
    StationSettings s;
    // Without the key, exchangeDir keeps kNoConnectDir. An empty value or a folder that does not
    // exist gives kBadConnectDir, and exchangeDirProblem words the two cases differently.
    if (ini.keyExists(g, kNetDirKey)) {
        s.netDirValue = exchangeDirName(ini.readString(g, kNetDirKey));
        const bool exists = !s.netDirValue.empty() &&
                            (folderExists ? folderExists(s.netDirValue) : dirExists(s.netDirValue));
        s.exchangeDir = exists ? s.netDirValue : std::string(kBadConnectDir);
    }
    s.shuffle = ini.readBool(g, "Shuffle", s.shuffle);
    s.showResult = ini.readBool(g, "ShowResult", s.showResult);
    s.scaleFont =
        std::clamp(ini.readInteger(g, "ScaleFont", s.scaleFont), kMinScaleFont, kMaxScaleFont);
    s.fullScreen = ini.readBool(g, "FullScreen", s.fullScreen);
    s.stayOnTop = ini.readBool(g, "StayOnTop", s.stayOnTop);
    s.resume = ini.readBool(g, "Resume", s.resume);
    s.caption = ini.readString(g, "Caption", s.caption);
    s.status = ini.readString(g, "Status", s.status);
    s.nameLabel = ini.readString(g, "Name", s.nameLabel);
    s.tcpConnect = ini.readBool(g, "TCPConnect", s.tcpConnect);
    // A port no socket can have would only make every request fail.
    const int port = ini.readInteger(g, "TCPPort", kDefaultStationPort);
    // A value such as 70000 or 0 falls back to 12345; it is not clamped.
    s.tcpPort = port >= 1 && port <= 65535 ? port : kDefaultStationPort;
    s.serverAddress = ini.readString(g, "IP", s.serverAddress);
    s.exchangeKey = exchangeKeyFrom(ini);
    return s;
}

StationSettings readStationSettingsFile(const std::string& path, const FolderProbe& folderExists) {
    return readStationSettings(IniFile(path), folderExists);
}

std::string exchangeDirProblem(const StationSettings& s) {
    if (s.mode() == ExchangeMode::Tcp) return {};
    // The checks run in order: TCP mode, a missing key, a usable folder, then an empty or
    // unreachable value, which is named in the message.
    if (s.exchangeDir == kNoConnectDir)
        return std::string(
            "В файле настроек QUIZCLN.INI не задана папка для обмена данными с сервером."_cp);
    if (s.exchangeDir != kBadConnectDir) return {};
    if (s.netDirValue.empty())
        return std::string(
            "В файле настроек QUIZCLN.INI неверно задано имя папки для обмена данными с сервером."_cp);
    return std::string("Недоступна папка \""_cp) + s.netDirValue +
           std::string("\" для обмена данными с сервером, заданная в файле "_cp) +
           std::string("настроек QUIZCLN.INI."_cp);
}

std::string stationConfigFolder(const StationFolderInputs& in) {
    const std::string program = withSlash(in.exeDir);
    // A portable copy needs a known program folder, no installed layout and a writable probe that
    // answers yes.
    if (!in.exeDir.empty() && !in.installed && in.writable && in.writable(program)) return program;
    std::string user;
    if (isAbsolute(in.xdgConfigHome))
        user = withSlash(in.xdgConfigHome) + std::string(kAppFolder);
    else if (isAbsolute(in.home))
        user = withSlash(in.home) + ".config/" + std::string(kAppFolder);
    const std::string iniName(kStationIniName);
    // Without a fileExists probe no system folder is searched, and a user folder that already
    // holds the ini always wins.
    if (!in.fileExists || (!user.empty() && in.fileExists(user + iniName)))
        return user.empty() ? program : user;
    std::string_view dirs = in.xdgConfigDirs;
    // A blank $XDG_CONFIG_DIRS means /etc/xdg. "/etc/xdg:/opt/cfg" is searched in that order, and
    // relative or empty parts are skipped.
    if (trimView(dirs).empty()) dirs = kDefaultConfigDirs;
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (!isAbsolute(dir)) continue;
        const std::string system = withSlash(std::string(dir)) + std::string(kAppFolder);
        if (in.fileExists(system + iniName)) return system;
    }
    // Without a home the program's own folder is all there is.
    return user.empty() ? program : user;
}

StationFolderInputs currentStationFolderInputs() {
    const platform::ProcessPaths p = platform::currentProcessPaths();
    StationFolderInputs in;
    in.exeDir = p.exeDir;
    // An installed layout is recognised by a non-empty installedShare path.
    in.installed = !p.installedShare.empty();
    in.home = p.home;
    in.xdgConfigHome = p.xdgConfigHome;
    in.xdgConfigDirs = p.xdgConfigDirs;
    in.writable = platform::isWritableDir;
    in.fileExists = [](const std::string& path) { return quizora::fileExists(path); };
    return in;
}

}  // namespace quizora::cln
