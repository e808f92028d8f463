#include "exchange/server_exchange.h"

#include <algorithm>
#include <set>

#include "cp1251.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"

namespace quizora::srv {

namespace {
constexpr int kReadAttempts = 100;
constexpr Millis kReadPause{50};

bool isStationFile(std::string_view name, int session) {
    return isRunFileOfKind(name, kRegistrationKind, session) ||
           isRunFileOfKind(name, kResultKind, session) || isRunFileOfKind(name, kLogKind, session);
}
}  // namespace

ServerExchange::ServerExchange(std::string dir, int session, std::string exchangeKey, Pacer& pacer,
                               Messages& messages, RunningTestTable& table, ErrorLog* errorLog)
    : m_dir(withSlash(dir)),
      m_session(session),
      m_exchangeKey(std::move(exchangeKey)),
      m_pacer(pacer),
      m_messages(messages),
      m_table(table),
      m_errorLog(errorLog) {}

bool ServerExchange::publishAnnouncement(const std::string& code, const std::string& title,
                                         int minutes) {
    bool written =
        writeEncipheredFile(m_exchangeKey, std::nullopt, {code, title, std::to_string(minutes)},
                            m_dir + announcementName(m_session), &m_messages);
    m_announced = ActiveTestEntry{m_session, code, title, minutes};
    m_table.add(formatActiveTest(*m_announced));
    return written;
}

void ServerExchange::withdrawAnnouncement() {
    removeFile(m_dir + announcementName(m_session));
    m_table.removeOwn();
    m_announced.reset();
}

void ServerExchange::stopRegistration() {
    removeFile(m_dir + announcementName(m_session));
    m_table.removeOwn();
    if (!m_announced) return;
    ActiveTestEntry closed = *m_announced;
    closed.minutes = 0;
    m_table.add(formatActiveTest(closed));
}

bool ServerExchange::publishPackage(const std::string& code,
                                    const std::vector<std::string>& lines) {
    return writeEncipheredFile(keyFromSessionCode(code), code, lines,
                               m_dir + packageName(m_session), &m_messages);
}

std::vector<std::string> ServerExchange::readRegistrations(const std::string& code) {
    std::vector<std::string> names;
    for (auto& name : listDir(m_dir, false))
        if (isInterimOfKind(name, kRegistrationKind, m_session)) names.push_back(std::move(name));
    std::sort(names.begin(), names.end());

    // Walked from the last to the first; a record of another protocol
    // version stops the walk and leaves the rest as file names.
    std::vector<std::optional<std::string>> entries(names.begin(), names.end());
    for (std::size_t i = names.size(); i-- > 0;) {
        const std::string& name = names[i];
        std::size_t cli = name.find(".cli");
        if (cli == std::string::npos) {
            entries[i].reset();
            continue;
        }
        std::vector<std::string> lines;
        if (readRecord(name, lines) != CipherRead::Ok) continue;
        if (lines.empty() || lines[0] != code) {
            entries[i].reset();
            continue;
        }
        if (lines.size() < 3 || lines[1] != kProtocolVersion) {
            std::string computer = name.substr(0, name.find('@'));
            m_messages.error(
                std::string(
                    "Неверная версия протокола обмена у клиентской программы на компьютере "_cp) +
                computer + std::string(". Обновите клиентскую программу."_cp));
            break;
        }
        entries[i] = name.substr(0, cli) + ": " + lines[2];
    }
    std::vector<std::string> out;
    for (auto& e : entries)
        if (e) out.push_back(std::move(*e));
    return out;
}

std::vector<std::string> ServerExchange::listStationFiles(std::string_view kind) const {
    std::vector<std::string> names;
    for (auto& name : listDir(m_dir, false))
        if (isRunFileOfKind(name, kind, m_session) && fileExists(m_dir + name))
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    // A station writes its final record before it removes the interim one;
    // while both are there, the final one speaks for the station.
    std::set<std::string> replaced;
    for (const auto& name : names)
        if (auto interim = interimNameOf(name)) replaced.insert(*interim);
    std::erase_if(names, [&](const std::string& n) { return replaced.count(n) > 0; });
    return names;
}

CipherRead ServerExchange::readRecord(const std::string& name, std::vector<std::string>& lines,
                                      ReadError* why) {
    ReadError error = ReadError::None;
    auto image = readFile(m_dir + name, kMaxRecordBytes, &error);
    if (why) *why = error;
    if (image) return decipher(*image, {}, true, lines);
    if (error == ReadError::TooLarge && m_errorLog)
        m_errorLog->log(std::string("Чтение файла "_cp) + name +
                        std::string(": файл слишком велик, пропущен"_cp));
    return CipherRead::CannotOpen;
}

std::optional<std::vector<std::string>> ServerExchange::readStationFile(const std::string& name) {
    std::vector<std::string> lines;
    CipherRead result = CipherRead::CannotOpen;
    ReadError why = ReadError::None;
    retryAttempts(m_pacer, kReadAttempts, kReadPause, [&] {
        result = readRecord(name, lines, &why);
        // A file that is gone (a station replaced its interim record by the
        // final one) is not waited for, nor one too large to be a record:
        // only an unreadable one is.
        return result != CipherRead::CannotOpen || why == ReadError::TooLarge ||
               !pathExists(m_dir + name);
    });
    if (result == CipherRead::Ok) return lines;
    if (result == CipherRead::BadChecksum && m_errorLog)
        m_errorLog->log(std::string("Чтение файла "_cp) + name +
                        std::string(": ошибка контрольной суммы"_cp));
    return std::nullopt;
}

std::vector<std::string> ServerExchange::namesWhere(bool (*match)(std::string_view, int)) const {
    std::vector<std::string> names;
    for (auto& name : listDir(m_dir, false))
        if (match(name, m_session)) names.push_back(std::move(name));
    return names;
}

void ServerExchange::removeNames(const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (fileExists(m_dir + name)) removeFile(m_dir + name);
}

void ServerExchange::clean(bool ask, bool keepTest) {
    m_table.removeOwn();
    m_announced.reset();
    if (!keepTest) {
        removeFile(m_dir + announcementName(m_session));
        removeFile(m_dir + packageName(m_session));
        removeNames(namesWhere(isMediaCopy));
    }
    if (ask) {
        bool crashed = !namesWhere([](std::string_view n, int s) {
                            return isRunFileOfKind(n, kRegistrationKind, s);
                        }).empty();
        if (crashed &&
            m_messages.ask(std::string(
                "Обнаружены результаты предыдущего тестирования, \r\nкоторое завершилось аварийно.\r\nСохранить эти результаты?"_cp)))
            return;
    }
    removeNames(namesWhere(isStationFile));
}

}  // namespace quizora::srv
