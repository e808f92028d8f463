/*
 * Decides whether a station may write or delete a record file in the exchange folder, before the
 * write happens. admitPut checks, in order: that the record's session is running, that its leading
 * code is the run's code or one kept from registrations in the folder, that its station prefix
 * still comes from its first address when binding is on, that the disk keeps its reserve, and that
 * the owner stays within quota. admitDelete repeats the binding check and releases the file's
 * count. One mutex guards the settings, the hook and the maps of kept codes, bound prefixes, held
 * files and per-owner usage.
 */
#include "exchange/record_gate.h"

#include "active_tests.h"
#include "cp1251.h"
#include "disk_space.h"
#include "exchange/tcp_commands.h"
#include "file_util.h"
#include "key_xor_crypt.h"

namespace quizora::srv {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

std::string mib(std::uint64_t bytes) {
    // Rounds up: 1 byte and 1048576 bytes both give "1", and 1048577 gives "2".
    return std::to_string((bytes + kMiB - 1) / kMiB);
}

}  // namespace

RecordGate::RecordGate(GateSettings settings, std::function<void(const std::string&)> problem)
    : m_settings(settings), m_problem(std::move(problem)) {}

void RecordGate::setBindStationAddress(bool on) {
    std::lock_guard lock(m_mutex);
    m_settings.bindStationAddress = on;
}

void RecordGate::setProblemHook(std::function<void(const std::string&)> problem) {
    std::lock_guard lock(m_mutex);
    m_problem = std::move(problem);
}

// Runs with m_mutex held by the admit methods and always returns false, so callers can return its
// result. The dedup key joins address and reason with a newline. An empty address, used for
// disk-wide problems, is reported once overall and without the station prefix.
bool RecordGate::refuse(const std::string& address, const std::string& why) {
    // One line per reason and address: a flood of refused records must not
    // become a flood of log lines.
    if (m_problem && m_reported.insert(address + "\n" + why).second)
        m_problem(address.empty() ? why : std::string("Станция "_cp) + address + ": " + why);
    return false;
}

std::string RecordGate::ownerOf(const std::string& prefix, const std::string& address) const {
    // With binding on, quota is counted per address; otherwise it is counted per station prefix.
    return m_settings.bindStationAddress ? address : prefix;
}

bool RecordGate::codeAccepted(const std::string& dir, int session, const std::string& runCode,
                              std::string_view code) {
    if (code == runCode) return true;
    // A crashed run's stations go on writing under its code once the teacher
    // has kept its files: its registrations are in the folder. The codes are
    // looked up once per run.
    KeptCodes& kept = m_keptCodes[session];
    // Rebuilt whenever this session's run code differs from the one the cache was built for.
    if (kept.runCode != runCode) {
        kept.runCode = runCode;
        kept.codes.clear();
        for (const auto& name : listDir(dir, false)) {
            const StationRecordName r = parseStationRecord(name);
            // Only non-final registrations of this session count. Each contributes its first
            // kSessionCodeLength bytes, and files that are unreadable or shorter than that are
            // skipped.
            if (r.kind != StationRecord::Registration || r.session != session || r.final) continue;
            auto head = readFile(dir + name, kMaxRecordBytes);
            if (head && head->size() >= kSessionCodeLength)
                kept.codes.insert(head->substr(0, kSessionCodeLength));
        }
        // The current code was already accepted above, so the set keeps only other runs' codes.
        kept.codes.erase(runCode);
    }
    return kept.codes.count(std::string(code)) > 0;
}

// Re-reads from disk the size of each file held by owner and forgets files whose size cannot be
// read. It then sets the owner's usage to the sum, leaving other owners' entries alone.
void RecordGate::recount(const std::string& dir, const std::string& owner) {
    std::uint64_t total = 0;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        auto size = fileSize(dir + it->first);
        if (!size) {
            it = m_held.erase(it);
            continue;
        }
        it->second.size = *size;
        total += *size;
        ++it;
    }
    m_usage[owner] = total;
}

bool RecordGate::admitPut(const std::string& dir, std::string_view name, std::string_view data,
                          const std::string& address, std::string_view activeTests) {
    const StationRecordName record = parseStationRecord(name);
    // Names that are not station records are refused without a report.
    if (record.kind == StationRecord::None) return false;
    std::lock_guard lock(m_mutex);

    // The run it claims to belong to.
    const ActiveTestEntry* run = nullptr;
    const auto entries = parseActiveTests(activeTests);
    for (const auto& entry : entries)
        if (entry.session == record.session) run = &entry;
    if (!run)
        return refuse(address, std::string("запись для сессии "_cp) +
                                   std::to_string(record.session) +
                                   std::string(", которая не идёт, отклонена"_cp));
    // Data shorter than the code length yield a shorter prefix, which is compared as it is.
    const std::string_view code = data.substr(0, std::min(data.size(), kSessionCodeLength));
    if (!codeAccepted(dir, record.session, run->code, code))
        return refuse(address, std::string("запись с чужим кодом сессии "_cp) +
                                   std::to_string(record.session) + std::string(" отклонена"_cp));

    // The station it claims to be.
    const std::string prefix(record.prefix);
    if (m_settings.bindStationAddress) {
        // A prefix stays bound to the first address it writes from, and nothing here removes the
        // binding.
        auto [bound, fresh] = m_boundPrefixes.try_emplace(prefix, address);
        if (!fresh && bound->second != address)
            return refuse(address, std::string("запись станции "_cp) + prefix +
                                       std::string(", зарегистрированной с адреса "_cp) +
                                       bound->second + std::string(", отклонена"_cp));
    }

    // Room on the disk and in the station's share of it.
    auto free = freeDiskBytes(dir);
    // Skipped when free space cannot be read. Example: with a 100 MiB reserve and 101 MiB free, a
    // 2 MiB record is refused. The report carries no address, so it appears once for all stations.
    if (free && *free < m_settings.freeSpaceReserve + data.size())
        return refuse({}, std::string("На диске каталога обмена осталось меньше "_cp) +
                              mib(m_settings.freeSpaceReserve) +
                              std::string(" МБ: записи станций отклоняются"_cp));
    const std::string owner = ownerOf(prefix, address);
    const std::string file(name);
    // Overwriting the owner's own file counts only the new size. Usage of 5 MiB that includes a 2
    // MiB file, rewritten at 3 MiB, gives 5 - 2 + 3 = 6 MiB.
    auto heldNow = [&] {
        std::uint64_t used = m_usage[owner];
        auto it = m_held.find(file);
        if (it != m_held.end() && it->second.owner == owner) used -= it->second.size;
        return used + data.size();
    };
    if (heldNow() > m_settings.stationQuota) {
        // The counts may be stale, so the disk is re-read once before refusing.
        recount(dir, owner);
        if (heldNow() > m_settings.stationQuota)
            return refuse(address, std::string("записи станции превысили "_cp) +
                                       mib(m_settings.stationQuota) +
                                       std::string(" МБ в каталоге обмена, запись отклонена"_cp));
    }
    // Counted from now on; a write that fails is put right by the next
    // recount.
    Held& held = m_held[file];
    // A file already counted to an owner, even this one, is taken off that owner first. min keeps
    // the unsigned usage from wrapping below zero.
    if (!held.owner.empty()) m_usage[held.owner] -= std::min(m_usage[held.owner], held.size);
    held.owner = owner;
    held.size = data.size();
    m_usage[owner] += data.size();
    return true;
}

bool RecordGate::admitDelete(std::string_view name, const std::string& address) {
    const StationRecordName record = parseStationRecord(name);
    if (record.kind == StationRecord::None) return false;
    std::lock_guard lock(m_mutex);
    const std::string prefix(record.prefix);
    if (m_settings.bindStationAddress) {
        auto bound = m_boundPrefixes.find(prefix);
        // Only a bound prefix writing from another address is refused. An unbound prefix may be
        // deleted from any address, and a delete never binds it.
        if (bound != m_boundPrefixes.end() && bound->second != address)
            return refuse(address, std::string("удаление файла станции "_cp) + prefix +
                                       std::string(", зарегистрированной с адреса "_cp) +
                                       bound->second + std::string(", отклонено"_cp));
    }
    auto it = m_held.find(std::string(name));
    // Deleting a file that was never counted is still admitted and changes no usage.
    if (it != m_held.end()) {
        auto& used = m_usage[it->second.owner];
        used -= std::min(used, it->second.size);
        m_held.erase(it);
    }
    return true;
}

}  // namespace quizora::srv
