/*
 * Carries out the station's side of a test run in two modes: DirStationExchange reads and writes
 * files of a shared folder, and TcpStationExchange turns the same operations into requests through
 * a TcpStationClient. The base class holds the shared steps, such as checking the package header,
 * accepting picture kinds, enciphering records under the run code's key and deleting the interim
 * record after a final one. Subclasses supply fetching and writing. Extra time is cached by file
 * stamp in directory mode and comes from a background ExtraTimePoller in TCP mode.
 */
#include "exchange/station_exchange.h"

#include "active_tests.h"
#include "cp1251.h"
#include "exchange/extra_time_poller.h"
#include "exchange/tcp_station_client.h"
#include "exchange_names.h"
#include "file_util.h"
#include "text_util.h"

namespace quizora::cln {

namespace {

// Upper bounds of the directory-mode waits. The step constants are the pauses between attempts.
constexpr Millis kAnnouncementWait{5000};
constexpr Millis kPackageWait{60000};
constexpr Millis kPictureWait{5000};
constexpr Millis kDirStep{50};
constexpr Millis kTcpPackageStep{10};
// Directory record writes are tried this many times, kDirStep apart, which is about 10 s of pauses
// in all.
constexpr int kRecordAttempts = 200;

// Everything from the last dot on, dot included. "a.b.JPG" gives ".JPG", and a name with no dot
// gives an empty string.
std::string extensionOf(std::string_view name) {
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

// A TCP exchange that owns its client: the worker copies.
struct OwnedClient {
    std::unique_ptr<TcpStationClient> client;
};

// OwnedClient is the first base, so it is built before TcpStationExchange binds a reference to its
// client, and it is destroyed after that base.
class OwningTcpStationExchange : private OwnedClient, public TcpStationExchange {
public:
    OwningTcpStationExchange(std::unique_ptr<TcpStationClient> client, std::string prefix,
                             Pacer& pacer, Messages& messages)
        : OwnedClient{std::move(client)},
          TcpStationExchange(*OwnedClient::client, std::move(prefix), pacer, messages) {}
};

// Returns 2 for fewer than three lines or a first line shorter than a session code. Otherwise it
// fills out, reading the third line through strToIntDef with 10 as its default.
int announcementFromLines(const std::vector<std::string>& lines, Announcement& out) {
    if (lines.size() < 3 || lines[0].size() < kSessionCodeLength) return 2;
    out.code = lines[0];
    out.title = lines[1];
    out.minutes = strToIntDef(lines[2], 10);
    out.sessionKey = keyFromSessionCode(out.code);
    return 0;
}

}  // namespace

std::vector<std::string> registrationLines(const std::string& code, const std::string& surname) {
    return {code, std::string(kProtocolVersion), surname};
}

// Names come from the package: one with a folder part must not reach outside
// the exchange folder.
bool isPlainName(std::string_view name) {
    // The '..' test refuses any name containing it, so "a..b" fails too.
    return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool isPictureName(std::string_view name) {
    // Lowered by cp1251Lower, so ".JPG" passes. A name with no dot gives an empty extension and
    // fails.
    const std::string ext = cp1251Lower(extensionOf(name));
    return ext == ".bmp" || ext == ".jpg" || ext == ".gif" || ext == ".rtf";
}

std::string unknownPictureMessage(std::string_view name) {
    return std::string("Неизвестное расширение файла '"_cp) + cp1251Lower(extensionOf(name)) +
           std::string("'. Ошибка загрузки иллюстрации."_cp);
}

StationExchange::StationExchange(std::string prefix, Pacer& pacer, Messages& messages)
    : m_pacer(pacer), m_messages(messages), m_prefix(std::move(prefix)) {}

// For a good package [v, a, m, b, ...], the version line is dropped first and then the marks line,
// giving marksLine m and lines [a, b, ...].
PackageStatus StationExchange::receivePackage(int session, TestPackage& out) {
    std::vector<std::string> lines;
    const CipherRead read = fetchPackage(session, lines);
    // A program that is closing ends the wait without a box.
    if (read != CipherRead::Ok && m_pacer.closing()) return PackageStatus::NotReceived;
    switch (read) {
        case CipherRead::CannotOpen:
            m_messages.error(std::string("Не удалось получить данные от сервера."_cp));
            return PackageStatus::NotReceived;
        case CipherRead::BadChecksum:
            m_messages.error(
                std::string("При передаче данных с сервера не совпадает контрольная сумма."_cp));
            return PackageStatus::BadChecksum;
        case CipherRead::Ok:
            break;
    }
    // Three lines are required so that lines[1] still exists after the version line is erased.
    if (lines.size() < 3 || lines[0] != kProtocolVersion) {
        m_messages.error(
            std::string("Неверная версия протокола обмена. Обновите клиентскую программу."_cp));
        return PackageStatus::BadVersion;
    }
    lines.erase(lines.begin());
    out.marksLine = lines[1];
    lines.erase(lines.begin() + 1);
    out.lines = std::move(lines);
    return PackageStatus::Ok;
}

// The kind is checked before the name. An unknown extension shows its box even for a name with a
// folder part, while a bad name alone fails silently.
std::optional<Illustration> StationExchange::fetchPicture(const std::string& name, int session) {
    if (!isPictureName(name)) {
        m_messages.error(unknownPictureMessage(name));
        return std::nullopt;
    }
    Illustration picture;
    picture.extension = cp1251Lower(extensionOf(name));
    if (!isPlainName(name)) return std::nullopt;
    // The run's copy is the name plus "." and the session, so "map.bmp" in session 3 is fetched as
    // "map.bmp.3". It is fetched patiently.
    auto bytes = fetchFile(name + "." + std::to_string(session), true);
    if (!bytes) return std::nullopt;
    if (picture.extension == ".rtf")
        picture.rtfLines = splitLines(*bytes);
    else
        picture.bytes = std::move(*bytes);
    return picture;
}

std::optional<std::string> StationExchange::fetchSound(const std::string& name, int session) {
    if (!isPlainName(name)) return std::nullopt;
    // Not patient: in directory mode this is a single read.
    return fetchFile(name + "." + std::to_string(session), false);
}

bool StationExchange::sendRecord(const std::string& name, const std::vector<std::string>& lines,
                                 const std::string& code) {
    // The final record is written first and only then the interim one goes:
    // if the final write fails, the server still has the latest interim one.
    if (!putRecord(name, encipher(keyFromSessionCode(code), code, lines))) return false;
    // Runs only after the final write succeeded. A failed delete does not change the result.
    if (auto interim = interimNameOf(name)) deleteFile(*interim);
    // The answer log is the second record: both are there now.
    if (m_afterRecords && startsWith(name, m_prefix) &&
        std::string_view(name).substr(m_prefix.size()).starts_with(kLogKind))
        m_afterRecords();
    return true;
}

InfoSent StationExchange::sendInfo(const std::string& name, const std::vector<std::string>& lines,
                                   const std::string& code) {
    // Both modes check the name here, because putInfo writes it as given.
    if (!isPlainName(name)) return InfoSent::Failed;
    return putInfo(name, encipher(keyFromSessionCode(code), code, lines));
}

InfoSent StationExchange::putInfo(const std::string&, const std::string&) {
    return InfoSent::Failed;
}

std::optional<ExtraTimeGrants> StationExchange::extraTime(int) {
    return std::nullopt;
}

namespace {

// Enciphered like the package: headed by the run's code, whose key it takes.
std::optional<ExtraTimeGrants> grantsOfImage(std::string_view image) {
    // Oversized images are refused before any deciphering is tried.
    if (image.size() > kMaxExtraTimeBytes) return std::nullopt;
    std::vector<std::string> lines;
    if (decipher(image, {}, true, lines) != CipherRead::Ok) return std::nullopt;
    auto grants = parseExtraTime(lines);
    // The code inside must be the header's: neither part alone can be moved
    // to another run.
    if (grants && image.compare(0, kSessionCodeLength, grants->code) != 0) return std::nullopt;
    return grants;
}

}  // namespace

// ---- directory mode ----

DirStationExchange::DirStationExchange(std::string dir, std::string prefix, std::string exchangeKey,
                                       Pacer& pacer, Messages& messages)
    : StationExchange(std::move(prefix), pacer, messages),
      m_dir(withSlash(dir)),
      m_exchangeKey(std::move(exchangeKey)) {}

// Retries for up to 5 s, 50 ms apart, under the exchange key. A failed read returns its CipherRead
// value cast to int, and a good read lets announcementFromLines give 0 or 2.
int DirStationExchange::readAnnouncement(int session, Announcement& out) {
    std::vector<std::string> lines;
    CipherRead result = CipherRead::CannotOpen;
    retryFor(m_pacer, kAnnouncementWait, kDirStep, [&] {
        result = readEncipheredFile(m_exchangeKey, m_dir + announcementName(session), false, lines,
                                    nullptr);
        return result == CipherRead::Ok;
    });
    if (result != CipherRead::Ok) return static_cast<int>(result);
    return announcementFromLines(lines, out);
}

bool DirStationExchange::sendRegistration(int session, const std::string& surname,
                                          const Announcement& a) {
    return writeEncipheredFile(a.sessionKey, a.code, registrationLines(a.code, surname),
                               m_dir + stationFileName(prefix(), kRegistrationKind, session),
                               &m_messages);
}

void DirStationExchange::deleteFile(const std::string& name) {
    if (isPlainName(name)) removeFile(m_dir + name);
}

std::unique_ptr<StationExchange> DirStationExchange::workerCopy(Pacer& pacer,
                                                                Messages& messages) const {
    // The copy shares the folder, prefix and key but waits by the new pacer. Its extra-time cache
    // starts empty.
    return std::make_unique<DirStationExchange>(m_dir, prefix(), m_exchangeKey, pacer, messages);
}

CipherRead DirStationExchange::fetchPackage(int session, std::vector<std::string>& lines) {
    CipherRead result = CipherRead::CannotOpen;
    // Tries for up to 60 s, 50 ms apart. The last attempt's result is returned, whichever failure
    // it was.
    retryFor(m_pacer, kPackageWait, kDirStep, [&] {
        result = readEncipheredFile({}, m_dir + packageName(session), true, lines, nullptr);
        return result == CipherRead::Ok;
    });
    return result;
}

std::optional<std::string> DirStationExchange::fetchFile(const std::string& name, bool patient) {
    std::optional<std::string> bytes;
    auto attempt = [&] {
        bytes = readFile(m_dir + name);
        return bytes.has_value();
    };
    if (patient)
        retryFor(m_pacer, kPictureWait, kDirStep, attempt);
    else
        attempt();
    return bytes;
}

bool DirStationExchange::putRecord(const std::string& name, const std::string& image) {
    if (!isPlainName(name)) return false;
    // Names with a folder part are refused first. The atomic write is then repeated up to
    // kRecordAttempts times, kDirStep apart.
    return retryAttempts(m_pacer, kRecordAttempts, kDirStep,
                         [&] { return writeFileAtomic(m_dir + name, image); });
}

InfoSent DirStationExchange::putInfo(const std::string& name, const std::string& image) {
    return writeFileAtomic(m_dir + name, image) ? InfoSent::Written : InfoSent::Failed;
}

// An unchanged stamp returns the cached result without reading. A missing file has no stamp, which
// clears the cache and gives nothing.
std::optional<ExtraTimeGrants> DirStationExchange::extraTime(int session) {
    const std::string path = m_dir + extraTimeName(session);
    auto stamp = fileStamp(path);
    if (stamp == m_extraStamp) return m_extra;
    m_extraStamp = stamp;
    // Cleared before reading, so a failure below never leaves old grants under a new stamp.
    m_extra.reset();
    if (!stamp) return m_extra;
    auto image = readFile(path, kMaxExtraTimeBytes);
    // A file caught while the server replaces it reads again next time.
    if (image) m_extra = grantsOfImage(*image);
    if (!m_extra) m_extraStamp.reset();
    return m_extra;
}

// ---- TCP mode ----

TcpStationExchange::TcpStationExchange(TcpStationClient& client, std::string prefix, Pacer& pacer,
                                       Messages& messages,
                                       std::function<std::optional<std::string>()> lastList)
    : StationExchange(std::move(prefix), pacer, messages),
      m_client(client),
      m_lastList(std::move(lastList)) {}

int TcpStationExchange::readAnnouncement(int session, Announcement& out) {
    // The list thread's newest reply is preferred. Without it, LIST is requested here with the
    // client's retries, and no reply at all counts as no announcement.
    std::optional<std::string> table = m_lastList ? m_lastList() : m_client.list();
    if (!table) return 1;
    for (const auto& entry : parseActiveTests(*table)) {
        if (entry.session != session) continue;
        // An entry without a time limit is a run that takes no new stations
        // ("Прекратить регистрацию"): for them its announcement is gone.
        if (entry.minutes <= 0) return 1;
        out.code = entry.code;
        out.title = entry.title;
        out.minutes = entry.minutes;
        out.sessionKey = keyFromSessionCode(entry.code);
        return 0;
    }
    return 1;
}

bool TcpStationExchange::sendRegistration(int session, const std::string& surname,
                                          const Announcement& a) {
    // A failed registration is not reported: the station goes on to wait for
    // the package.
    return m_client.put(stationFileName(prefix(), kRegistrationKind, session),
                        encipher(a.sessionKey, a.code, registrationLines(a.code, surname)));
}

void TcpStationExchange::deleteFile(const std::string& name) {
    // No plain-name check: the name goes to the server as given, with the client's retries.
    m_client.del(name);
}

std::unique_ptr<StationExchange> TcpStationExchange::workerCopy(Pacer& pacer,
                                                                Messages& messages) const {
    // The copy's client has its own connections and the new pacer, and OwningTcpStationExchange
    // keeps it alive for the exchange's lifetime.
    return std::make_unique<OwningTcpStationExchange>(m_client.copyFor(pacer), prefix(), pacer,
                                                      messages);
}

CipherRead TcpStationExchange::fetchPackage(int session, std::vector<std::string>& lines) {
    CipherRead result = CipherRead::CannotOpen;
    // Polls every 10 ms for up to 60 s. A reply no longer than a session code counts as
    // BadChecksum without deciphering, and polling goes on.
    retryFor(m_pacer, kPackageWait, kTcpPackageStep, [&] {
        auto reply = m_client.getOnce(packageName(session));
        if (!reply) {
            result = CipherRead::CannotOpen;
            return false;
        }
        if (reply->size() <= kSessionCodeLength) {
            result = CipherRead::BadChecksum;
            return false;
        }
        result = decipher(*reply, {}, true, lines);
        return result == CipherRead::Ok;
    });
    return result;
}

std::optional<std::string> TcpStationExchange::fetchFile(const std::string& name, bool) {
    // patient is ignored because get already makes several attempts.
    return m_client.get(name);
}

bool TcpStationExchange::putRecord(const std::string& name, const std::string& image) {
    return m_client.put(name, image);
}

InfoSent TcpStationExchange::putInfo(const std::string& name, const std::string& image) {
    // A single attempt. FPUT means written and FERR means refused; any other reply, or none, is a
    // failure.
    auto reply = m_client.putReply(name, image);
    if (!reply) return InfoSent::Failed;
    if (*reply == "FPUT") return InfoSent::Written;
    return *reply == "FERR" ? InfoSent::Refused : InfoSent::Failed;
}

// Defined here, where ExtraTimePoller is a complete type, as unique_ptr's destructor requires.
TcpStationExchange::~TcpStationExchange() = default;

std::optional<ExtraTimeGrants> TcpStationExchange::extraTime(int session) {
    // A poller starts on the first call and whenever the session changes. The old one is reset
    // first, so its thread is stopped and joined before the new one starts.
    if (!m_extraPoller || m_extraSession != session) {
        m_extraPoller.reset();
        m_extraPoller = std::make_unique<ExtraTimePoller>(m_client, extraTimeName(session));
        m_extraSession = session;
    }
    // Reads only the poller's last bytes, so the call never waits. The grants are deciphered and
    // checked again on every call.
    auto image = m_extraPoller->latest();
    if (!image) return std::nullopt;
    return grantsOfImage(*image);
}

bool TcpStationExchange::waitForExtraTime(Millis timeout) {
    // False before the first extraTime call, since no poller exists yet.
    return m_extraPoller && m_extraPoller->waitForFetch(timeout);
}

}  // namespace quizora::cln
