#pragma once
// The station info records of a run, read on every poll of the results page
// beside the result records: how often each pupil left the test window, the
// extra time his station received and whether it continued after a crash.
// A record unchanged since the last poll is not read again. Stations that
// write none simply have no entry.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_stamp.h"
#include "parsed_file_cache.h"
#include "station_info.h"

namespace quizora::srv {

class StationInfoReader {
public:
    // `dir`: the exchange folder.
    StationInfoReader(std::string dir, int session);

    // Lists and reads the run's info records; `code` is the run's session
    // code (records headed by another code are another run's). A record that
    // cannot be read now keeps nothing and is tried again next time.
    void poll(const std::string& code);
    // The same over info records a listing of the folder already gave
    // (ServerExchange::listRecordsAndLogs), listed after `listedAfter`.
    void poll(const std::string& code, const std::vector<StampedFile>& files,
              std::int64_t listedAfter);

    // By station prefix.
    const std::map<std::string, StationInfo>& byPrefix() const { return m_byPrefix; }
    const StationInfo* find(const std::string& prefix) const;
    // The clock file times are compared with (ns since the epoch); a test
    // seam.
    void setClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    // Files read (not taken as kept) by the last poll.
    std::size_t reads() const { return m_cache.reads(); }

private:
    std::string m_dir;
    int m_session;
    ParsedFileCache<StationInfo> m_cache;
    std::function<std::int64_t()> m_clock;
    std::map<std::string, StationInfo> m_byPrefix;
};

// What the grid hint and the answer-log view say about a station: «ушёл из
// окна теста: 3 раза, 47 с», «добавлено время: 10 мин», «продолжил после
// сбоя»; nothing for a station that has nothing to report.
std::vector<std::string> stationInfoNotes(const StationInfo& info);

}  // namespace quizora::srv
