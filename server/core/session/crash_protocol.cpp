#include "session/crash_protocol.h"

#include <algorithm>

#include "cp1251.h"
#include "file_util.h"
#include "session/results_database.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kProtocolStem = "__cur_test__.";
constexpr std::size_t kShownLines = 11;

bool isProtocolName(const std::string& name) {
    if (!startsWith(name, kProtocolStem)) return false;
    std::string_view number = std::string_view(name).substr(kProtocolStem.size());
    return !number.empty() && std::all_of(number.begin(), number.end(), isDigit);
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
    const std::string tmp = path + ".tmp";
    const std::string bak = path + ".bak";
    if (!writeFileAtomic(tmp, joinLinesCrLf(report))) return;
    removeFile(bak);
    renameFile(path, bak);
    removeFile(path);
    renameFile(tmp, path);
}

void dropCrashProtocol(const std::string& path) {
    removeFile(path);
    removeFile(path + ".bak");
}

void recoverCrashProtocols(const std::string& folder, int instance, const std::string& databasePath,
                           Messages& messages) {
    std::vector<std::string> paths;
    if (instance == 0) {
        for (const auto& name : listDir(folder, false))
            if (isProtocolName(name)) paths.push_back(withSlash(folder) + name);
        std::sort(paths.begin(), paths.end());
    } else {
        paths.push_back(crashProtocolPath(folder, instance));
    }
    for (const auto& path : paths) {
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
            removeFile(path + ".bak");
            removeFile(path + ".rejected");
            renameFile(path, path + ".rejected");
        }
    }
}

}  // namespace quizora::srv
