/*
 * Keeps a per-session copy of the results report on disk and brings it back at start-up. During a
 * run rewriteCrashProtocol replaces "__cur_test__.N" in one rename, and a failed write sets it
 * aside as ".stale"; noteCrashProtocolRun keeps the run's code in ".run". At the next start
 * recoverCrashProtocols adopts ".tmp"/".bak" leftovers, reports stale protocols and offers the
 * rest. Accepted ones are appended to the results database and kept in ".stored" with their code,
 * which storedCrashProtocol reads back until forgetStoredCrashProtocol removes it; declined ones
 * become ".rejected".
 */
#include "session/crash_protocol.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <cerrno>

#include "cp1251.h"
#include "disk_space.h"
#include "file_util.h"
#include "session/results_database.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kProtocolStem = "__cur_test__.";
constexpr std::string_view kTmpSuffix = ".tmp";
constexpr std::string_view kBakSuffix = ".bak";
constexpr std::string_view kStaleSuffix = ".stale";
constexpr std::string_view kRunSuffix = ".run";
constexpr std::string_view kStoredSuffix = ".stored";
constexpr std::size_t kShownLines = 11;

// The protocol a file name belongs to: "__cur_test__." + number, also with
// the ".tmp" or ".bak" of an older build. Nothing for other names.
std::optional<std::string> protocolNameOf(std::string_view name) {
    // Only the first matching suffix is stripped, ".stale" included, so a stale protocol is still
    // found. "__cur_test__.12.bak" gives "__cur_test__.12"; ".run" or ".rejected" names fail the
    // digit test.
    for (std::string_view suffix : {kTmpSuffix, kBakSuffix, kStaleSuffix})
        if (endsWith(name, suffix)) {
            name.remove_suffix(suffix.size());
            break;
        }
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
    // ".tmp" wins over ".bak"; ".bak" goes only after the rename succeeded, and is adopted only
    // when no protocol exists.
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
    // At most kShownLines report lines go between the two rules, with "..." once the report has
    // that many.
    for (std::size_t i = 0; i < lines.size() && i < kShownLines; ++i) text += "\r\n" + lines[i];
    if (lines.size() >= kShownLines) text += "\r\n...";
    text += "\r\n" + rule;
    text += "\r\n" + std::string("Добавить эти результаты к основной базе данных?"_cp);
    return text;
}

// What the teacher is told of a protocol whose last rewrite failed.
std::string staleWarning(const std::string& path) {
    // The text after the last dot, which for "__cur_test__.N" is the session number N.
    std::string number = path.substr(path.rfind('.') + 1);
    return std::string(
               "Протокол последнего аварийного запуска устарел: его последняя запись не удалась, поэтому к основной базе данных он не добавлен ("_cp) +
           path +
           std::string(
               ").\r\nРезультаты этого тестирования остались в каталоге обмена: начните тест с номером сессии "_cp) +
           number + std::string(" и сохраните результаты аварийного тестирования."_cp);
}

}  // namespace

std::string crashProtocolPath(const std::string& folder, int session) {
    return withSlash(folder) + std::string(kProtocolStem) + std::to_string(session);
}

namespace {

bool writeProtocol(const std::string& path, const std::string& text, std::string* error) {
    const std::string stale = path + std::string(kStaleSuffix);
    if (writeFileAtomic(path, text)) {
        if (fileExists(stale)) removeFile(stale);
        return true;
    }
    // Read before the rename and removals below can overwrite errno.
    if (error) *error = systemErrorText(errno);
    // A rename needs no space: the old protocol stops counting at once, and
    // no older copy may stand in for it at the next start.
    if (fileExists(path)) renameFile(path, stale);
    removeFile(path + std::string(kBakSuffix));
    removeFile(path + std::string(kTmpSuffix));
    return false;
}

std::string hexOf(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // Two lowercase digits per byte, high half first: byte 0x4F gives "4f". bytesOf is the inverse
    // and rejects odd lengths and any other character, uppercase included.
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::optional<std::string> bytesOf(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

std::optional<std::string> runCodeOf(const std::string& path) {
    // Nothing when ".run" is missing, unreadable within the 1024 limit, or not valid hex after
    // trimming.
    auto text = readFile(path + std::string(kRunSuffix), 1024);
    return text ? bytesOf(trim(*text)) : std::nullopt;
}

}  // namespace

bool rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report,
                          std::string* error) {
    if (report.empty()) return true;
    return writeProtocol(path, joinLinesCrLf(report), error);
}

bool rewriteCrashProtocol(const std::string& path, const std::vector<std::string>& report,
                          std::string& written, std::string* error) {
    if (report.empty()) return true;
    std::string text = joinLinesCrLf(report);
    // The skip needs the file still present, so a protocol removed or set aside meanwhile is
    // written again; written changes only after a successful write, so a failed one is retried on
    // the next poll.
    if (text == written && fileExists(path)) return true;
    if (!writeProtocol(path, text, error)) return false;
    written = std::move(text);
    return true;
}

void noteCrashProtocolRun(const std::string& path, const std::string& code) {
    // The outcome is not checked; without ".run" the protocol is still offered, only no ".stored"
    // copy is kept.
    writeFileAtomic(path + std::string(kRunSuffix), hexOf(code));
}

std::optional<StoredProtocol> storedCrashProtocol(const std::string& path) {
    auto text = readFile(path + std::string(kStoredSuffix));
    if (!text) return std::nullopt;
    auto lines = splitLines(*text);
    // First line the run code in hex, then the report, as recoverCrashProtocols writes it; an
    // empty or malformed file gives nothing.
    if (lines.empty()) return std::nullopt;
    auto code = bytesOf(trim(lines.front()));
    if (!code) return std::nullopt;
    lines.erase(lines.begin());
    return StoredProtocol{std::move(*code), std::move(lines)};
}

void forgetStoredCrashProtocol(const std::string& path) {
    removeFile(path + std::string(kStoredSuffix));
}

void dropCrashProtocol(const std::string& path) {
    // ".stored" and ".rejected" are not removed.
    removeFile(path);
    for (std::string_view suffix : {kBakSuffix, kTmpSuffix, kStaleSuffix, kRunSuffix})
        removeFile(path + std::string(suffix));
}

void recoverCrashProtocols(const std::string& folder, int instance, const std::string& databasePath,
                           Messages& messages) {
    std::vector<std::string> paths;
    if (instance == 0) {
        for (const auto& name : listDir(folder, false))
            if (auto protocol = protocolNameOf(name))
                paths.push_back(withSlash(folder) + *protocol);
        // One protocol can appear under several names (itself, ".tmp", ".bak", ".stale"), so the
        // list is made unique to handle each once.
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    } else {
        paths.push_back(crashProtocolPath(folder, instance));
    }
    for (const auto& path : paths) {
        adoptLeftovers(path);
        const std::string stale = path + std::string(kStaleSuffix);
        if (!fileExists(path) && fileExists(stale)) {
            messages.error(staleWarning(path));
            // An earlier ".rejected" is cleared so the stale copy takes its place.
            removeFile(path + ".rejected");
            renameFile(stale, path + ".rejected");
            removeFile(path + std::string(kRunSuffix));
            continue;
        }
        if (!fileExists(path)) continue;
        auto bytes = readFile(path);
        // An unreadable protocol stays and is offered again at the next start.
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
                // The protocol and its ".run" stay, so it is offered again next time.
                continue;
            }
            // Remembered, so that keeping this run's station files later
            // replaces these rows instead of adding a second copy.
            if (auto code = runCodeOf(path))
                writeFileAtomic(path + std::string(kStoredSuffix),
                                hexOf(*code) + "\r\n" + joinLinesCrLf(lines));
            dropCrashProtocol(path);
        } else {
            // Declined: ".bak" and ".run" go and the protocol replaces any earlier ".rejected", so
            // it is not offered again.
            removeFile(path + std::string(kBakSuffix));
            removeFile(path + std::string(kRunSuffix));
            removeFile(path + ".rejected");
            renameFile(path, path + ".rejected");
        }
    }
}

}  // namespace quizora::srv
