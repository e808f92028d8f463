#include "session/crash_protocol.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "cp1251.h"
#include "file_util.h"
#include "session/results_database.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kProtocolStem = "__cur_test__.";
constexpr std::string_view kTmpSuffix = ".tmp";
constexpr std::string_view kBakSuffix = ".bak";
constexpr std::size_t kShownLines = 11;

// The protocol a file name belongs to: "__cur_test__." + number, also with
// the ".tmp" or ".bak" of an older build. Nothing for other names.
std::optional<std::string> protocolNameOf(std::string_view name) {
    if (endsWith(name, kTmpSuffix))
        name.remove_suffix(kTmpSuffix.size());
    else if (endsWith(name, kBakSuffix))
        name.remove_suffix(kBakSuffix.size());
    if (!startsWith(name, kProtocolStem)) return std::nullopt;
    std::string_view number = name.substr(kProtocolStem.size());
    if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit)) return std::nullopt;
    return std::string(name);
}

// Older builds wrote ".tmp", moved the protocol to ".bak" and then ".tmp"
// into its place; a crash between the steps left the newest results in
// ".tmp" (always written whole) or only in ".bak". That version becomes
// the protocol again.
void adoptLeftovers(const std::string& path) {
    const std::string tmp = path + std::string(kTmpSuffix);
    const std::string bak = path + std::string(kBakSuffix);
    if (fileExists(tmp)) {
        if (renameFile(tmp, path)) removeFile(bak);
    } else if (!fileExists(path) && fileExists(bak)) {
        renameFile(bak, path);
    }
}

std::string question(const std::vector<std::string>& lines) {
    const std::string rule(83, '-');
    std::string text =
        std::string("Обнаружен файл с протоколом последнего аварийного запуска:\r\n"_cp) + rule;
    for (std::size_t i = 0; i < lines.size() && i < kShownLines; ++i) text += "\r\n" + lines[i];
    if (lines.size() >= kShownLines) text += "\r\n...";
    text += "\r\n" + rule;
    text += "\r\n" + std::string("Добавить эти результаты к основной базе данных?"_cp);
    return text;
}

}  // namespace

std::string crashProtocolPath(const std::string& folder, int session) {
    return withSlash(folder) + std::string(kProtocolStem) + std::to_string(session);
}

void rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report) {
    if (report.empty()) return;
    writeFileAtomic(path, joinLinesCrLf(report));
}

void rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report,
                          std::string& written) {
    if (report.empty()) return;
    std::string text = joinLinesCrLf(report);
    if (text == written && fileExists(path)) return;
    if (writeFileAtomic(path, text)) written = std::move(text);
}

void dropCrashProtocol(const std::string& path) {
    removeFile(path);
    removeFile(path + std::string(kBakSuffix));
    removeFile(path + std::string(kTmpSuffix));
}

void recoverCrashProtocols(const std::string& folder, int instance, const std::string& databasePath,
                           Messages& messages) {
    std::vector<std::string> paths;
    if (instance == 0) {
        for (const auto& name : listDir(folder, false))
            if (auto protocol = protocolNameOf(name))
                paths.push_back(withSlash(folder) + *protocol);
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    } else {
        paths.push_back(crashProtocolPath(folder, instance));
    }
    for (const auto& path : paths) {
        adoptLeftovers(path);
        if (!fileExists(path)) continue;
        auto bytes = readFile(path);
        if (!bytes) {
            messages.error(std::string(
                "Обнаружен файл с протоколом последнего аварийного запуска, но прочитать его не удалось."_cp));
            continue;
        }
        const auto lines = splitLines(*bytes);
        if (messages.ask(question(lines))) {
            if (!appendToResultsDatabase(databasePath, lines)) {
                messages.error(
                    std::string("Не удалось обновить базу данных с результатами тестов."_cp));
                continue;
            }
            dropCrashProtocol(path);
        } else {
            removeFile(path + std::string(kBakSuffix));
            removeFile(path + ".rejected");
            renameFile(path, path + ".rejected");
        }
    }
}

}  // namespace quizora::srv
