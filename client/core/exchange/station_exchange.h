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

#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"

namespace quizora::cln {

class TcpStationClient;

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

    Pacer& m_pacer;
    Messages& m_messages;

private:
    std::string m_prefix;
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

private:
    std::string m_dir;
    std::string m_exchangeKey;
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

private:
    TcpStationClient& m_client;
    std::function<std::optional<std::string>()> m_lastList;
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
