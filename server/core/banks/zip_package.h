#pragma once
// Zip archives as content packages travel in: a writer that builds the
// whole archive in memory (deflated entries, CRC-32 through zlib) and a
// reader for archives from outside that refuses what could write outside
// a folder or exhaust memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora::srv {

// Limits of the reader. A package of a large test holds one item per
// question plus its pictures; these stay far above that.
inline constexpr std::size_t kZipMaxArchiveBytes = 256u * 1024u * 1024u;
inline constexpr std::size_t kZipMaxEntries = 50000;
inline constexpr std::uint64_t kZipMaxEntryBytes = 64u * 1024u * 1024u;
inline constexpr std::uint64_t kZipMaxTotalBytes = 512u * 1024u * 1024u;

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // name is UTF-8 with "/" between folders. Small or incompressible data
    // is stored, the rest deflated.
    void add(std::string_view name, std::string_view data);
    // The archive's bytes; the writer is empty afterwards.
    std::string finish();

private:
    struct Central {
        std::string name;
        std::uint32_t crc = 0;
        std::uint32_t compressed = 0;
        std::uint32_t size = 0;
        std::uint16_t method = 0;
        std::uint32_t offset = 0;
    };
    struct Deflater;
    std::string m_bytes;
    std::vector<Central> m_central;
    // One deflate stream for all entries: setting one up costs more than
    // packing a small item.
    std::unique_ptr<Deflater> m_deflater;
};

// A name that may become a path inside a target folder: relative, "/"
// between non-empty parts, no "." or ".." part, no backslash, no drive
// colon, no control byte. A trailing "/" (a folder entry) is allowed.
bool isSafeZipName(std::string_view name);

struct ZipEntry {
    std::string name;  // as stored (UTF-8 when the archive says so)
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
    std::uint64_t localOffset = 0;
    bool folder() const { return !name.empty() && name.back() == '/'; }
};

class ZipReader {
public:
    // Reads the central directory of an archive held in memory. Refuses
    // (nothing, with a Windows-1251 reason for the user) an archive
    // over the limits, one with an unsafe or repeated name, an encrypted
    // entry, a method other than stored or deflated, or a Zip64 archive.
    static std::optional<ZipReader> open(std::string bytes, std::string& error);

    const std::vector<ZipEntry>& entries() const { return m_entries; }
    const ZipEntry* find(std::string_view name) const;
    // The entry's data, inflated no further than its stated size and
    // checked against its CRC-32; nothing, with a reason, otherwise.
    std::optional<std::string> read(const ZipEntry& entry, std::string& error) const;

private:
    std::string m_bytes;
    std::vector<ZipEntry> m_entries;
};

}  // namespace quizora::srv
