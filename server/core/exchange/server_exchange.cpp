/*
 * Manages one run's side of the exchange folder. It writes the announcement under the fixed key
 * and the package under the session key, and mirrors the announcement into the running-test table.
 * It also reads registrations through a cache, lists and reads station records, and cleans the
 * folder. m_announced is set by publishAnnouncement and reused by stopRegistration.
 * m_acceptedCodes, given by setAcceptedCodes, filters every record image through foreignCode
 * before it is deciphered. Station records are read with bounded size and bounded retries, so a
 * poll never waits on a file without limit.
 */
#include "exchange/server_exchange.h"

#include <algorithm>

#include "cp1251.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "text_util.h"

namespace quizora::srv {

namespace {
// 100 attempts 50 ms apart: an unopenable record is waited for about five seconds before the poll
// gives up on it.
constexpr int kReadAttempts = 100;
constexpr Millis kReadPause{50};

// Every registration, result, log and info file of this session, as isRunFileOfKind matches them;
// clean removes exactly this set.
bool isStationFile(std::string_view name, int session) {
    return isRunFileOfKind(name, kRegistrationKind, session) ||
           isRunFileOfKind(name, kResultKind, session) ||
           isRunFileOfKind(name, kLogKind, session) || isRunFileOfKind(name, kInfoKind, session);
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
    // The table entry below is added whether or not the file was written; the caller learns of a
    // failed write only from the return value.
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
    // With nothing announced there is no entry to re-add, so only the file and the run's own entry
    // go.
    if (!m_announced) return;
    ActiveTestEntry closed = *m_announced;
    // For example {N, code, title, 30} is re-added as {N, code, title, 0}, so the run stays in the
    // table while stations no longer list it.
    closed.minutes = 0;
    m_table.add(formatActiveTest(closed));
}

bool ServerExchange::publishPackage(const std::string& code,
                                    const std::vector<std::string>& lines) {
    // The package key is derived from the session code, and the code also heads the file.
    return writeEncipheredFile(keyFromSessionCode(code), code, lines,
                               m_dir + packageName(m_session), &m_messages);
}

std::vector<std::string> ServerExchange::readRegistrations(const std::string& code) {
    std::vector<std::string> names;
    for (auto& name : listDir(m_dir, false))
        if (isInterimOfKind(name, kRegistrationKind, m_session)) names.push_back(std::move(name));
    // Sorted so the walk below meets names in a fixed order, and so that a version stop always
    // leaves the same lower part unread.
    std::sort(names.begin(), names.end());

    // Walked from the last to the first; a record of another protocol
    // version stops the walk and leaves the rest as file names.
    std::vector<std::optional<std::string>> entries(names.begin(), names.end());
    // Every cache lookup of this poll falls between beginPoll and endPoll.
    m_registrations.beginPoll();
    for (std::size_t i = names.size(); i-- > 0;) {
        const std::string& name = names[i];
        std::size_t cli = name.find(".cli");
        // Names without ".cli" drop out of the list altogether.
        if (cli == std::string::npos) {
            entries[i].reset();
            continue;
        }
        const std::vector<std::string>* read = m_registrations.get(
            name, m_dir + name,
            [&](std::vector<std::string>& out) { return readRecord(name, out) == CipherRead::Ok; });
        // An unreadable record keeps its file name as its entry.
        if (!read) continue;
        const std::vector<std::string>& lines = *read;
        // A record under another session code belongs to another run and is dropped, not shown.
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
            // Entries already walked keep their text; all earlier names stay as file names.
            break;
        }
        entries[i] = name.substr(0, cli) + ": " + lines[2];
    }
    m_registrations.endPoll();
    std::vector<std::string> out;
    for (auto& e : entries)
        if (e) out.push_back(std::move(*e));
    return out;
}

namespace {

// isRunFileOfKind without copies of the name, for listings of thousands:
// `part` is the kind + N, at the end of the name or followed by ".".
bool holdsRunPart(std::string_view name, std::string_view part) {
    // Every occurrence is tried, since the first one may be followed by a digit, e.g. session 7
    // inside a name of session 70.
    for (std::size_t at = name.find(part); at != std::string_view::npos;
         at = name.find(part, at + 1)) {
        const std::size_t end = at + part.size();
        if (end == name.size() || name[end] == '.') return true;
    }
    return false;
}

// interimNameOf as a view into the name.
std::optional<std::string_view> interimPart(std::string_view name) {
    // Result kind first, then log kind; rfind takes the last occurrence, nearest the suffix.
    for (std::string_view kind : {kResultKind, kLogKind}) {
        const std::size_t at = name.rfind(kind);
        if (at == std::string_view::npos) continue;
        const std::size_t digits = at + kind.size();
        std::size_t end = digits;
        while (end < name.size() && isDigit(name[end])) ++end;
        // At least one digit followed by "." is needed: an interim name itself, whose digits end
        // the name, yields nothing.
        if (end == digits || end >= name.size() || name[end] != '.') continue;
        return name.substr(0, end);
    }
    return std::nullopt;
}

// In byte order; a station writes its final record before it removes the
// interim one, and while both are there the final one speaks for the station.
void keepFinalRecords(std::vector<StampedFile>& files) {
    auto byName = [](const StampedFile& a, const StampedFile& b) { return a.name < b.name; };
    // The sort is needed by the lower_bound below, and it gives the byte order callers get.
    std::sort(files.begin(), files.end(), byName);
    std::vector<bool> replaced(files.size(), false);
    bool any = false;
    for (const auto& f : files) {
        auto interim = interimPart(f.name);
        if (!interim) continue;
        auto it = std::lower_bound(
            files.begin(), files.end(), *interim,
            [](const StampedFile& a, std::string_view b) { return std::string_view(a.name) < b; });
        if (it == files.end() || it->name != *interim) continue;
        replaced[static_cast<std::size_t>(it - files.begin())] = true;
        any = true;
    }
    // Nothing replaced: the list stays as sorted, with no compaction pass.
    if (!any) return;
    std::size_t out = 0;
    // Compacts in place, keeping order.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (replaced[i]) continue;
        if (out != i) files[out] = std::move(files[i]);
        ++out;
    }
    files.resize(out);
}

}  // namespace

std::vector<std::string> ServerExchange::listStationFiles(std::string_view kind) const {
    const std::string part = std::string(kind) + std::to_string(m_session);
    std::vector<StampedFile> files =
        listStampedFiles(m_dir, [&](std::string_view name) { return holdsRunPart(name, part); });
    keepFinalRecords(files);
    std::vector<std::string> names;
    names.reserve(files.size());
    for (auto& f : files) names.push_back(std::move(f.name));
    return names;
}

ServerExchange::RecordsAndLogs ServerExchange::listRecordsAndLogs() const {
    RecordsAndLogs out;
    // Taken before the listing, so a file changed during the listing is newer than this time.
    out.listedAfter = wallClockNs();
    const std::string result = std::string(kResultKind) + std::to_string(m_session);
    const std::string log = std::string(kLogKind) + std::to_string(m_session);
    for (auto& f : listStampedFiles(m_dir, [&](std::string_view name) {
             return holdsRunPart(name, result) || holdsRunPart(name, log) ||
                    isInterimOfKind(name, kInfoKind, m_session);
         })) {
        // Info records are kept apart and never pass through keepFinalRecords.
        if (isInterimOfKind(f.name, kInfoKind, m_session)) {
            out.infos.push_back(std::move(f));
            continue;
        }
        const bool record = holdsRunPart(f.name, result);
        // A name holding both the result and the log part lands in both lists: copied into logs,
        // then moved into records.
        if (record && holdsRunPart(f.name, log)) out.logs.push_back(f);
        (record ? out.records : out.logs).push_back(std::move(f));
    }
    keepFinalRecords(out.records);
    keepFinalRecords(out.logs);
    return out;
}

CipherRead ServerExchange::readRecordText(const std::string& name, std::string& text,
                                          ReadError* why, std::optional<std::int64_t> listedSize) {
    ReadError error = ReadError::None;
    // Stations replace their records whole, so the listed size saves asking
    // for it; a record that is read short fails its digest check.
    auto image = listedSize && *listedSize >= 0
                     ? readReplacedFile(m_dir + name, static_cast<std::size_t>(*listedSize),
                                        kMaxRecordBytes, &error)
                     : readFile(m_dir + name, kMaxRecordBytes, &error);
    if (why) *why = error;
    // The image is checked for a foreign code before deciphering, so a record of another run costs
    // no decipher.
    if (image && foreignCode(name, *image)) {
        // Refused, not waited for: the retries stop at a file too large.
        if (why) *why = ReadError::TooLarge;
        return CipherRead::CannotOpen;
    }
    // The image is moved into decipherText; `text` is filled only through it.
    if (image) return decipherText(std::move(*image), {}, true, text);
    if (error == ReadError::TooLarge && m_errorLog)
        m_errorLog->log(std::string("Чтение файла "_cp) + name +
                        std::string(": файл слишком велик, пропущен"_cp));
    return CipherRead::CannotOpen;
}

CipherRead ServerExchange::readRecord(const std::string& name, std::vector<std::string>& lines,
                                      ReadError* why) {
    std::string text;
    CipherRead result = readRecordText(name, text, why);
    // On failure `lines` is left as the caller had it.
    if (result == CipherRead::Ok) {
        lines.clear();
        for (std::string_view line : cipherLines(text)) lines.emplace_back(line);
    }
    return result;
}

std::optional<std::string> ServerExchange::readStationText(const std::string& name,
                                                           std::optional<std::int64_t> listedSize) {
    std::string text;
    CipherRead result = CipherRead::CannotOpen;
    ReadError why = ReadError::None;
    bool first = true;
    // Each attempt returns true to stop; a foreign record stops it through its TooLarge error.
    retryAttempts(m_pacer, kReadAttempts, kReadPause, [&] {
        // Only the first attempt trusts the listed size: the file may be
        // replaced while it is waited for.
        result = readRecordText(name, text, &why, first ? listedSize : std::nullopt);
        first = false;
        // A file that is gone (a station replaced its interim record by the
        // final one) is not waited for, nor one too large to be a record:
        // only an unreadable one is.
        return result != CipherRead::CannotOpen || why == ReadError::TooLarge ||
               !pathExists(m_dir + name);
    });
    // A too-large file was already logged in readRecordText; other failures end silently here.
    if (result == CipherRead::Ok) return text;
    if (result == CipherRead::BadChecksum && m_errorLog)
        m_errorLog->log(std::string("Чтение файла "_cp) + name +
                        std::string(": ошибка контрольной суммы"_cp));
    return std::nullopt;
}

std::vector<std::optional<std::string>> ServerExchange::readStationTexts(
    const std::vector<const StampedFile*>& files) {
    std::vector<std::optional<std::string>> texts(files.size());
    std::vector<std::string> images;
    std::vector<std::size_t> at;
    std::vector<bool> skipped(files.size(), false);
    images.reserve(files.size());
    at.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A negative listed size cannot be read at that size, so that file goes to the one-by-one
        // path below.
        if (files[i]->stamp.size < 0) continue;
        auto image =
            readReplacedFile(m_dir + files[i]->name, static_cast<std::size_t>(files[i]->stamp.size),
                             kMaxRecordBytes);
        if (!image) continue;
        // Foreign records are logged by foreignCode and never retried.
        if (foreignCode(files[i]->name, *image)) {
            skipped[i] = true;
            continue;
        }
        images.push_back(std::move(*image));
        at.push_back(i);
    }
    // Sizes are taken before decipherTexts, since afterwards `images` holds the checked texts
    // moved out below.
    std::vector<std::size_t> sizes;
    sizes.reserve(images.size());
    for (const auto& image : images) sizes.push_back(image.size());
    const auto results = decipherTexts(images, {}, true);
    // results[k] and images[k] belong to files[at[k]].
    for (std::size_t k = 0; k < at.size(); ++k) {
        if (results[k] == CipherRead::Ok) {
            texts[at[k]] = std::move(images[k]);
            continue;
        }
        // Read whole at the size listed and still damaged: reading it again
        // at once would only cost the poll the same bytes twice (a station
        // may hold records of megabytes). The next poll tries again.
        const StampedFile& file = *files[at[k]];
        // A damaged record read short may have been replaced meanwhile, so it is left for the
        // retrying path instead.
        if (results[k] == CipherRead::BadChecksum &&
            sizes[k] == static_cast<std::size_t>(file.stamp.size)) {
            skipped[at[k]] = true;
            if (m_errorLog)
                m_errorLog->log(std::string("Чтение файла "_cp) + file.name +
                                std::string(": ошибка контрольной суммы"_cp));
        }
    }
    // Waited for, logged or read again one by one.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!texts[i] && !skipped[i])
            texts[i] = readStationText(files[i]->name, files[i]->stamp.size);
    return texts;
}

bool ServerExchange::foreignCode(const std::string& name, std::string_view image) {
    // With no codes set yet, every record is taken.
    if (m_acceptedCodes.empty()) return false;
    // An image shorter than a code cannot be headed by an accepted one and counts as foreign.
    if (image.size() >= kSessionCodeLength &&
        m_acceptedCodes.count(std::string(image.substr(0, kSessionCodeLength))) > 0)
        return false;
    if (m_errorLog)
        m_errorLog->log(std::string("Чтение файла "_cp) + name +
                        std::string(": запись чужого тестирования, пропущена"_cp));
    return true;
}

std::set<std::string> ServerExchange::registrationCodes() const {
    std::set<std::string> codes;
    for (const auto& name : listDir(m_dir, false)) {
        if (!isRunFileOfKind(name, kRegistrationKind, m_session)) continue;
        // Only the first kSessionCodeLength bytes are used; unreadable or shorter files add no
        // code, and duplicates fold in the set.
        auto head = readFile(m_dir + name, kMaxRecordBytes);
        if (head && head->size() >= kSessionCodeLength)
            codes.insert(head->substr(0, kSessionCodeLength));
    }
    return codes;
}

std::optional<std::vector<std::string>> ServerExchange::readStationFile(const std::string& name) {
    auto text = readStationText(name);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string_view line : cipherLines(*text)) lines.emplace_back(line);
    return lines;
}

// A capture-free lambda converts to this pointer, as in clean.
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

bool ServerExchange::clean(bool ask, bool keepTest, bool keepStationFiles) {
    // The table entry and m_announced always go, whatever the flags.
    m_table.removeOwn();
    m_announced.reset();
    // Extra time belongs to one run, kept test or not.
    removeFile(m_dir + extraTimeName(m_session));
    if (!keepTest) {
        removeFile(m_dir + announcementName(m_session));
        removeFile(m_dir + packageName(m_session));
        removeNames(namesWhere(isMediaCopy));
    }
    if (ask) {
        // Any registration record of this session still here marks a run that ended without
        // cleaning.
        bool crashed = !namesWhere([](std::string_view n, int s) {
                            return isRunFileOfKind(n, kRegistrationKind, s);
                        }).empty();
        // Kept by the teacher: returns before any station file is removed, whatever
        // keepStationFiles says.
        if (crashed &&
            m_messages.ask(std::string(
                "Обнаружены результаты предыдущего тестирования, \r\nкоторое завершилось аварийно.\r\nСохранить эти результаты?"_cp)))
            return true;
    }
    // Reached when not asked, nothing crashed, or keeping was declined.
    if (!keepStationFiles) removeNames(namesWhere(isStationFile));
    return false;
}

}  // namespace quizora::srv
