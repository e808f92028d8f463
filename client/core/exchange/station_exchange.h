#pragma once
// The station's side of the exchange: the same operations in directory mode
// (files of a shared folder) and in TCP mode (requests to the server), with
// the waits and messages of each. Waits go through the Pacer, so the window
// stays alive and closing the program ends them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extra_time.h"
#include "file_stamp.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"

namespace quizora::cln {

class TcpStationClient;
class ExtraTimePoller;

// How a write of the station info record went.
enum class InfoSent {
    Written,
    Refused,  // the server answered that it takes no such file (an older one)
    Failed,   // no answer, or the folder could not be written
};

struct Announcement {
    std::string code;
    std::string title;
    int minutes = 0;
    std::string sessionKey;
};

// A checked package: the marks line apart, then the restriction word and the
// question pool.
struct TestPackage {
    std::string marksLine;
    std::vector<std::string> lines;
};

enum class PackageStatus {
    Ok,
    NotReceived,  // "Не удалось получить данные от сервера."
    BadChecksum,  // "При передаче данных с сервера не совпадает контрольная сумма."
    BadVersion,   // the version message; the station program ends
};

// A picture's bytes (its format from `extension`) or an RTF document's lines.
struct Illustration {
    std::string extension;  // lower case, with the dot: ".bmp", ".rtf", ...
    std::string bytes;
    std::vector<std::string> rtfLines;
};

class StationExchange {
public:
    StationExchange(std::string prefix, Pacer& pacer, Messages& messages);
    virtual ~StationExchange() = default;

    // The station prefix: computer name + "@" + milliseconds since midnight.
    const std::string& prefix() const { return m_prefix; }
    // The waits of this exchange: the window's loop runs in them.
    Pacer& pacer() const { return m_pacer; }

    // 0 read, 1 no announcement, 2 a bad one.
    virtual int readAnnouncement(int session, Announcement& out) = 0;
    virtual bool sendRegistration(int session, const std::string& surname,
                                  const Announcement& announcement) = 0;

    // Waits up to 60 s for "test." N, checks it and shows the failure's box.
    PackageStatus receivePackage(int session, TestPackage& out);

    // ".bmp", ".jpg", ".gif" or ".rtf" copies of the run; other extensions
    // show their box and fail.
    std::optional<Illustration> fetchPicture(const std::string& name, int session);
    // The sound copy's bytes, to be played.
    std::optional<std::string> fetchSound(const std::string& name, int session);

    // A result record or answer log; `name` already holds "." N and any
    // final suffix. Once a final record is written the interim one is deleted.
    bool sendRecord(const std::string& name, const std::vector<std::string>& lines,
                    const std::string& code);

    virtual void deleteFile(const std::string& name) = 0;

    // The station info record: one quiet attempt, no box, no retry; it is
    // sent again with the next records.
    InfoSent sendInfo(const std::string& name, const std::vector<std::string>& lines,
                      const std::string& code);
    // Runs after each answer log is written, that is after both records.
    void setAfterRecords(std::function<void()> hook) { m_afterRecords = std::move(hook); }

    // "extra." N as the server last wrote it; nothing when there is none.
    // Never waits for the network: the test clock asks every second.
    virtual std::optional<ExtraTimeGrants> extraTime(int session);

    // The same exchange for another thread (the picture loader): the same
    // folder or server, in TCP mode with connections of its own, waiting by
    // `pacer` and showing its boxes through `messages`. This exchange is
    // only read, so copies may be made while it is in use.
    virtual std::unique_ptr<StationExchange> workerCopy(Pacer& pacer, Messages& messages) const = 0;

protected:
    // The package's lines by the mode's own waits; 0, 1 or 2.
    virtual CipherRead fetchPackage(int session, std::vector<std::string>& lines) = 0;
    // A file of the exchange folder; `patient` retries as pictures do.
    virtual std::optional<std::string> fetchFile(const std::string& name, bool patient) = 0;
    virtual bool putRecord(const std::string& name, const std::string& image) = 0;
    virtual InfoSent putInfo(const std::string& name, const std::string& image);

    Pacer& m_pacer;
    Messages& m_messages;

private:
    std::string m_prefix;
    std::function<void()> m_afterRecords;
};

class DirStationExchange : public StationExchange {
public:
    DirStationExchange(std::string dir, std::string prefix, std::string exchangeKey, Pacer& pacer,
                       Messages& messages);

    int readAnnouncement(int session, Announcement& out) override;
    bool sendRegistration(int session, const std::string& surname,
                          const Announcement& announcement) override;
    void deleteFile(const std::string& name) override;
    std::unique_ptr<StationExchange> workerCopy(Pacer& pacer, Messages& messages) const override;

protected:
    CipherRead fetchPackage(int session, std::vector<std::string>& lines) override;
    std::optional<std::string> fetchFile(const std::string& name, bool patient) override;
    bool putRecord(const std::string& name, const std::string& image) override;
    InfoSent putInfo(const std::string& name, const std::string& image) override;

public:
    std::optional<ExtraTimeGrants> extraTime(int session) override;

private:
    std::string m_dir;
    std::string m_exchangeKey;
    // "extra." N as last read, by its stamp: read again only when it changed.
    std::optional<FileStamp> m_extraStamp;
    std::optional<ExtraTimeGrants> m_extra;
};

class TcpStationExchange : public StationExchange {
public:
    // `lastList` gives the newest "LIST" reply (the station's list thread
    // keeps it); without it the announcement asks "LIST" itself.
    TcpStationExchange(TcpStationClient& client, std::string prefix, Pacer& pacer,
                       Messages& messages,
                       std::function<std::optional<std::string>()> lastList = {});

    int readAnnouncement(int session, Announcement& out) override;
    bool sendRegistration(int session, const std::string& surname,
                          const Announcement& announcement) override;
    void deleteFile(const std::string& name) override;
    std::unique_ptr<StationExchange> workerCopy(Pacer& pacer, Messages& messages) const override;

protected:
    CipherRead fetchPackage(int session, std::vector<std::string>& lines) override;
    std::optional<std::string> fetchFile(const std::string& name, bool patient) override;
    bool putRecord(const std::string& name, const std::string& image) override;
    InfoSent putInfo(const std::string& name, const std::string& image) override;

public:
    ~TcpStationExchange() override;
    // Starts asking for "extra." N in the background on the first call.
    std::optional<ExtraTimeGrants> extraTime(int session) override;
    // Waits for a fetch of "extra." N that begins after the call (tests and
    // the simulator); false when none ended within `timeout`.
    bool waitForExtraTime(Millis timeout);

private:
    TcpStationClient& m_client;
    std::function<std::optional<std::string>()> m_lastList;
    std::unique_ptr<ExtraTimePoller> m_extraPoller;
    int m_extraSession = -1;
};

// The registration record's lines.
std::vector<std::string> registrationLines(const std::string& code, const std::string& surname);

// A name from a package that may be fetched: not empty, no folder part.
bool isPlainName(std::string_view name);
// ".bmp", ".jpg", ".gif" or ".rtf", in any letter case.
bool isPictureName(std::string_view name);
// The box for a picture of another kind; it names the extension in lower
// case.
std::string unknownPictureMessage(std::string_view name);

}  // namespace quizora::cln
