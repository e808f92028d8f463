#pragma once
// The server's side of the exchange folder for one run (session number N):
// announcement, package, registrations, station records and cleaning.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "active_tests.h"
#include "file_stamp.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "parsed_file_cache.h"
#include "settings/error_log.h"

namespace quizora::srv {

class ServerExchange {
public:
    // `dir` is the exchange folder (trailing "/" optional). `exchangeKey` is
    // the fixed key made from the exchange seed setting.
    ServerExchange(std::string dir, int session, std::string exchangeKey, Pacer& pacer,
                   Messages& messages, RunningTestTable& table, ErrorLog* errorLog);

    const std::string& dir() const { return m_dir; }
    int session() const { return m_session; }

    // "srvready." N under the fixed key, then the run's entry in the table.
    bool publishAnnouncement(const std::string& code, const std::string& title, int minutes);
    // Deletes "srvready." N and takes the run's entry out of the table.
    void withdrawAnnouncement();
    // "Прекратить регистрацию": no new station may join, but the run goes
    // on. "srvready." N goes, and the run's table entry loses its time limit:
    // stations list only entries with one, while the TCP listener keeps
    // serving the package, the media and the records of every run in the
    // table.
    void stopRegistration();

    // "test." N under the session key, headed by the code.
    bool publishPackage(const std::string& code, const std::vector<std::string>& lines);

    // One entry per registration record of this run: «WORK1@45120377: Иванов»,
    // or the file name while the record cannot be read. A record unchanged
    // since the last call is not read again.
    std::vector<std::string> readRegistrations(const std::string& code);

    // Names (without folder) of the run's result records (kResultKind) or
    // answer logs (kLogKind), interim and final, in byte order; an interim
    // record whose final one is already there is left out.
    std::vector<std::string> listStationFiles(std::string_view kind) const;

    // The run's result records and answer logs as listStationFiles gives
    // them, from one listing, each with its stamp.
    struct RecordsAndLogs {
        std::vector<StampedFile> records;
        std::vector<StampedFile> logs;
        std::vector<StampedFile> infos;  // station info records, running names
        std::int64_t listedAfter = 0;    // wallClockNs() before the listing
    };
    RecordsAndLogs listRecordsAndLogs() const;

    // Reads a station file with its own header: up to 100 attempts 50 ms
    // apart while it cannot be opened; a checksum error ends at once and goes
    // to the error log, and so does a file above kMaxRecordBytes, which is
    // not read at all. Nothing when not read on this poll.
    std::optional<std::vector<std::string>> readStationFile(const std::string& name);
    // The same, giving the checked text whole (its lines joined by CR LF), for
    // callers that parse it without a copy of each line. `listedSize`: the
    // size a listing has just given (listRecordsAndLogs), which saves asking.
    std::optional<std::string> readStationText(const std::string& name,
                                               std::optional<std::int64_t> listedSize = {});

    // readStationText of each listed file (name and size as listed), the
    // digests of all checked side by side: the poll reads a whole classroom
    // at once. A file not read at the first attempt goes the way of
    // readStationText.
    std::vector<std::optional<std::string>> readStationTexts(
        const std::vector<const StampedFile*>& files);

    // Cleans the folder of this run. With `ask`, station files of a crashed
    // run are offered for keeping; true when they were kept. `keepTest`
    // leaves announcement, package and media in place; `keepStationFiles`
    // leaves the stations' records (results that could not be stored).
    bool clean(bool ask, bool keepTest, bool keepStationFiles = false);

    // The session codes heading this run's registration records now in the
    // folder: after a crashed run's files were kept, the codes of that run.
    std::set<std::string> registrationCodes() const;

    // Records are taken only under these codes (the run's own, and those of
    // a crashed run whose files were kept); a record under any other code is
    // skipped and logged once. Empty: any code (before the run has one).
    void setAcceptedCodes(std::set<std::string> codes) { m_acceptedCodes = std::move(codes); }

private:
    // One read of a station record of at most kMaxRecordBytes; a larger one
    // is logged and cannot be opened.
    CipherRead readRecord(const std::string& name, std::vector<std::string>& lines,
                          ReadError* why = nullptr);
    CipherRead readRecordText(const std::string& name, std::string& text, ReadError* why = nullptr,
                              std::optional<std::int64_t> listedSize = {});
    std::vector<std::string> namesWhere(bool (*match)(std::string_view, int)) const;
    void removeNames(const std::vector<std::string>& names);

    std::string m_dir;
    int m_session;
    std::string m_exchangeKey;
    Pacer& m_pacer;
    Messages& m_messages;
    RunningTestTable& m_table;
    ErrorLog* m_errorLog;
    std::optional<ActiveTestEntry> m_announced;
    std::set<std::string> m_acceptedCodes;
    // A record image headed by a code the run does not take; logged.
    bool foreignCode(const std::string& name, std::string_view image);
    // Registration records as last read: the page is polled every two
    // seconds, and a record once written does not change.
    ParsedFileCache<std::vector<std::string>> m_registrations;
};

}  // namespace quizora::srv
