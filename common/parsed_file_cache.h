#pragma once
// The parsed form of the files of a folder that is looked at again and again
// (the station files of a run, polled every two seconds), kept from one look
// to the next. A file whose stamp (size, times, inode) is the one it had when
// it was read is not read again: on a poll most stations have not answered
// since the last one. A file changed so recently that a rewrite could still
// share its time stamp is read again next time, whatever its stamp says.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "file_stamp.h"

namespace quizora {

template <class Parsed>
class ParsedFileCache {
public:
    // Longer than the time stamp step of the file systems an exchange folder
    // lives on, shorter than a poll.
    static constexpr std::int64_t kSettleNs = 100'000'000;

    // Starts a look; the files not asked for until endPoll() are forgotten.
    void beginPoll() {
        ++m_generation;
        m_reads = 0;
    }

    // The parsed form of the file `name` at `path`: the kept one when the
    // file is unchanged, else what `read(Parsed&)` makes of it. Nothing when
    // `read` returns false (not read this time); the file is then read again
    // next time.
    template <class Read>
    const Parsed* get(const std::string& name, const std::string& path, Read&& read) {
        const std::int64_t now = m_clock ? m_clock() : wallClockNs();
        return get(name, fileStamp(path), now, std::forward<Read>(read));
    }
    // The same with a stamp the caller took (listStampedFiles) after
    // `stampedAfter` on the clock (ns since the epoch).
    template <class Read>
    const Parsed* get(const std::string& name, const FileStamp& stamp, std::int64_t stampedAfter,
                      Read&& read) {
        return get(name, std::optional<FileStamp>(stamp), stampedAfter, std::forward<Read>(read));
    }

    // get() in two steps, for callers that read many files together: the
    // kept form when the file is unchanged (nothing when it must be read),
    // then what the read made of it, or nothing when it was not read this
    // time. A kept form stays in place until endPoll().
    const Parsed* kept(const std::string& name, const FileStamp& stamp) {
        auto it = m_entries.find(name);
        if (it == m_entries.end() || !it->second.settled || !(it->second.stamp == stamp))
            return nullptr;
        it->second.generation = m_generation;
        return &it->second.value;
    }
    const Parsed* store(const std::string& name, const FileStamp& stamp, std::int64_t stampedAfter,
                        std::optional<Parsed> value) {
        return get(name, std::optional<FileStamp>(stamp), stampedAfter, [&](Parsed& out) {
            if (!value) return false;
            out = std::move(*value);
            return true;
        });
    }

    // Forgets the files of earlier looks that this one did not ask for.
    void endPoll() {
        std::erase_if(m_entries,
                      [&](const auto& kv) { return kv.second.generation != m_generation; });
    }

    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }
    // Files read, rather than taken as kept, since beginPoll().
    std::size_t reads() const { return m_reads; }

    // The clock file times are compared with (ns since the epoch); a test
    // seam.
    void setClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    // How long ago a file must have changed for its stamp to be trusted.
    void setSettleTime(std::int64_t ns) { m_settleNs = ns; }

private:
    // `now` was taken before the stamp.
    template <class Read>
    const Parsed* get(const std::string& name, const std::optional<FileStamp>& stamp,
                      std::int64_t now, Read&& read) {
        auto it = m_entries.find(name);
        if (stamp && it != m_entries.end() && it->second.settled && it->second.stamp == *stamp) {
            it->second.generation = m_generation;
            return &it->second.value;
        }
        ++m_reads;
        Parsed value{};
        if (!read(value)) {
            if (it != m_entries.end()) m_entries.erase(it);
            return nullptr;
        }
        if (it == m_entries.end()) it = m_entries.try_emplace(name).first;
        Entry& e = it->second;
        e.value = std::move(value);
        e.stamp = stamp.value_or(FileStamp{});
        // The stamp was taken before the read: a change after it shows as a
        // new stamp next time, unless it fell into the same time step.
        e.settled =
            stamp && stamp->changedNs + m_settleNs <= now && stamp->modifiedNs + m_settleNs <= now;
        e.generation = m_generation;
        return &e.value;
    }

    struct Entry {
        Parsed value{};
        FileStamp stamp;
        bool settled = false;
        std::uint64_t generation = 0;
    };

    std::unordered_map<std::string, Entry> m_entries;
    std::uint64_t m_generation = 0;
    std::size_t m_reads = 0;
    std::function<std::int64_t()> m_clock;
    std::int64_t m_settleNs = kSettleNs;
};

}  // namespace quizora
