#pragma once
// What a station may write or delete over TCP, beyond the names it may use:
// the protocol itself carries no login, so the listener checks each record
// against the run it claims to belong to and the station that sent it.
//
// - A record (registration, result, answer log, info) is taken only for a
//   running session and only under that run's code, or under the code of a
//   crashed run whose station files the teacher kept (its registration
//   records are still in the folder). Replays and forgeries made without
//   the run's code, and files planted for a future run, are refused.
// - A station prefix belongs to the address that first wrote for it (its
//   registration, as a rule): records and deletions of that prefix from
//   another address are refused. A classroom behind address translation
//   switches this off.
// - One address (one prefix, while addresses are not bound) holds at most
//   kStationQuota bytes of records in the folder at once.
// - Nothing is written while the folder's disk has less than the reserve
//   free, so pupils can never fill the disk the results are stored on.
//
// Each refusal goes to the problem hook once per reason and address. Safe to
// call from the listener's threads at once.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "exchange_names.h"

namespace quizora::srv {

// Registration, info, the largest result record and answer log, with room
// for the next record while the last one is replaced.
inline constexpr std::uint64_t kStationQuota = 2 * std::uint64_t{kMaxRecordBytes} + 1024 * 1024;

struct GateSettings {
    bool bindStationAddress = true;
    std::uint64_t stationQuota = kStationQuota;
    // 64 MiB beside the largest record.
    std::uint64_t freeSpaceReserve = std::uint64_t{64} * 1024 * 1024 + kMaxRecordBytes;
};

class RecordGate {
public:
    explicit RecordGate(GateSettings settings = {},
                        std::function<void(const std::string&)> problem = {});

    void setBindStationAddress(bool on);
    void setProblemHook(std::function<void(const std::string&)> problem);

    // An "FPUT" of the station record `name` (already known to be one) with
    // `data` from `address`, into `dir` (with its trailing "/"), while
    // `activeTests` is the running-test table. True: write it (its size is
    // counted from now on).
    bool admitPut(const std::string& dir, std::string_view name, std::string_view data,
                  const std::string& address, std::string_view activeTests);
    // An "FDEL" of an interim record; true: delete it.
    bool admitDelete(std::string_view name, const std::string& address);

private:
    struct Held {
        std::string owner;
        std::uint64_t size = 0;
    };
    bool refuse(const std::string& address, const std::string& why);
    bool codeAccepted(const std::string& dir, int session, const std::string& runCode,
                      std::string_view code);
    std::string ownerOf(const std::string& prefix, const std::string& address) const;
    // Drops what is no longer in the folder from the owner's count.
    void recount(const std::string& dir, const std::string& owner);

    mutable std::mutex m_mutex;
    GateSettings m_settings;
    std::function<void(const std::string&)> m_problem;
    std::map<std::string, std::string> m_boundPrefixes;  // prefix -> address
    std::map<std::string, Held> m_held;                  // file name -> owner, size
    std::map<std::string, std::uint64_t> m_usage;        // owner -> bytes held
    // Codes of kept crashed runs found for a session while its run had
    // the code in `runCode`.
    struct KeptCodes {
        std::string runCode;
        std::set<std::string> codes;
    };
    std::map<int, KeptCodes> m_keptCodes;
    std::set<std::string> m_reported;
};

}  // namespace quizora::srv
