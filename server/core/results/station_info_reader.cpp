/*
 * Reads a session's station info records and keeps, per station prefix, what each station
 * reported. poll lists the folder itself or takes a given listing, and a cache keyed by name and
 * stamp re-reads records between beginPoll and endPoll. Each read checks the size, the leading run
 * code and the cipher before parsing. The map built by a poll replaces the previous one whole, so
 * a station whose record disappeared or failed to read drops out. stationInfoNotes turns one
 * record into hint lines.
 */
#include "results/station_info_reader.h"

#include "cp1251.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "word_forms.h"

namespace quizora::srv {

namespace {

// Length of the run code at the start of an info record.
constexpr std::size_t kCodeBytes = 10;

bool isInfoName(std::string_view name, int session) {
    return isInterimOfKind(name, kInfoKind, session);
}

}  // namespace

StationInfoReader::StationInfoReader(std::string dir, int session)
    : m_dir(withSlash(dir)), m_session(session) {}

void StationInfoReader::poll(const std::string& code) {
    // When m_clock is set, it replaces the wall clock as the listing time.
    const std::int64_t listedAfter = m_clock ? m_clock() : wallClockNs();
    const auto files = listStampedFiles(
        m_dir, [this](std::string_view name) { return isInfoName(name, m_session); });
    poll(code, files, listedAfter);
}

void StationInfoReader::poll(const std::string& code, const std::vector<StampedFile>& files,
                             std::int64_t listedAfter) {
    m_cache.beginPoll();
    std::map<std::string, StationInfo> found;
    for (const StampedFile& file : files) {
        // Oversized files are skipped before any read; the read is also capped and checked again,
        // because the file may have grown since it was listed.
        if (file.stamp.size > static_cast<std::int64_t>(kMaxInfoBytes)) continue;
        const StationInfo* info =
            m_cache.get(file.name, file.stamp, listedAfter, [&](StationInfo& out) {
                // One quiet attempt: the record is small and written whole,
                // and a miss costs only a poll's delay.
                auto image = readFile(m_dir + file.name, kMaxInfoBytes);
                if (!image || image->size() > kMaxInfoBytes) return false;
                // An empty code accepts any record; otherwise the first kCodeBytes bytes must
                // equal the code.
                if (!code.empty() && image->compare(0, kCodeBytes, code) != 0) return false;
                std::vector<std::string> lines;
                if (decipher(*image, {}, true, lines) != CipherRead::Ok) return false;
                out = parseStationInfo(lines);
                return true;
            });
        if (!info) continue;
        // Strips the kind and the session number from the end: with session 12, the kind's length
        // plus 2 characters come off.
        const std::string prefix = file.name.substr(
            0, file.name.size() - kInfoKind.size() - std::to_string(m_session).size());
        // A later file with the same prefix overwrites an earlier one.
        found[prefix] = *info;
    }
    m_cache.endPoll();
    m_byPrefix = std::move(found);
}

const StationInfo* StationInfoReader::find(const std::string& prefix) const {
    auto it = m_byPrefix.find(prefix);
    return it == m_byPrefix.end() ? nullptr : &it->second;
}

std::vector<std::string> stationInfoNotes(const StationInfo& info) {
    std::vector<std::string> notes;
    if (info.leaves > 0)
        notes.push_back(std::string("ушёл из окна теста: "_cp) + std::to_string(info.leaves) + " " +
                        timesWord(info.leaves) + ", " + std::to_string(info.awaySeconds) +
                        std::string(" с"_cp));
    if (info.extraMinutes > 0)
        notes.push_back(std::string("добавлено время: "_cp) + std::to_string(info.extraMinutes) +
                        std::string(" мин"_cp));
    // A single resume is reported without a count; more than one adds the count and the matching
    // word form.
    if (info.resumes == 1) notes.push_back(std::string("продолжил после сбоя"_cp));
    if (info.resumes > 1)
        notes.push_back(std::string("продолжил после сбоя: "_cp) + std::to_string(info.resumes) +
                        " " + timesWord(info.resumes));
    return notes;
}

}  // namespace quizora::srv
