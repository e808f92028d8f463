/*
 * Builds zip archives in memory and reads them back. ZipWriter appends each entry's local header
 * and data to one growing buffer and keeps a central record for it; finish then appends the
 * central directory and end record and hands back the whole archive. ZipReader::open finds the end
 * record, walks the central directory and checks each entry's name, flags, method and sizes
 * against fixed limits, keeping the archive only if every entry passes. ZipReader::read then
 * extracts one entry, bounded by its stated size and checked against its CRC. The reader reports
 * failures through an error string, while the writer throws length_error.
 */
#include "banks/zip_package.h"

#include <zlib.h>

#include <limits>
#include <set>
#include <stdexcept>

#include "cp1251.h"

namespace quizora::srv {

namespace {

// Record signatures as they appear once written little-endian; get32 reads them back the same way.
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
// Fixed part of each record, before its variable name, extra and comment fields.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
// General-purpose flag bit 11, which marks entry names as UTF-8.
constexpr std::uint16_t kUtf8Flag = 0x0800;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// A fixed time stamp (2020-01-01 00:00) keeps packages of the same test
// byte for byte equal.
constexpr std::uint16_t kDosTime = 0;
// DOS date packing puts the year offset from 1980 in bits 9–15, the month in bits 5–8 and the day
// in bits 0–4.
constexpr std::uint16_t kDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
// Below this, deflating is not worth its header.
constexpr std::size_t kStoreBelow = 64;

// Little-endian, as every zip field is: put16(out, 0x1234) appends 0x34 then 0x12.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// No bounds check here, so callers must make sure at+1 (or at+3 for get32) lies inside b.
std::uint16_t get16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t get32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(get16(b, at)) |
           (static_cast<std::uint32_t>(get16(b, at + 2)) << 16);
}

// A 3 GiB input takes three 1 GiB calls, each continuing the running CRC from the last.
std::uint32_t crcOf(std::string_view data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; feed large data in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, data.size() - at);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace

// One deflate stream for the whole writer, reset before each entry instead of being set up again.
struct ZipWriter::Deflater {
    z_stream stream{};
    bool ready = false;
    // A window of -15 bits selects raw deflate, and Z_BEST_SPEED favours speed over size; a failed
    // init leaves ready false, so every pack returns nothing.
    Deflater() {
        // Raw deflate (no zlib header), as zip wants it.
        ready = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready) deflateEnd(&stream);
    }
    // The packed data, or nothing when it fails.
    std::optional<std::string> pack(std::string_view data) {
        if (!ready || deflateReset(&stream) != Z_OK) return std::nullopt;
        // deflateBound sizes the buffer so that a single Z_FINISH call can complete; anything
        // short of Z_STREAM_END counts as failure, and the entry is then stored as is.
        std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return std::nullopt;
        out.resize(stream.total_out);
        return out;
    }
};

ZipWriter::ZipWriter() : m_deflater(std::make_unique<Deflater>()) {}
ZipWriter::~ZipWriter() = default;

// All limits are checked before anything is appended, so a throw leaves the archive as it was. The
// name length must fit the 16-bit header field.
void ZipWriter::add(std::string_view name, std::string_view data) {
    constexpr std::size_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    // Without Zip64 records an archive holds 65535 entries of under 4 GiB.
    if (m_central.size() >= 0xffff || data.size() >= kMax32 || m_bytes.size() >= kMax32 ||
        name.size() > 0xffff)
        throw std::length_error("zip archive too large");
    Central c;
    c.name = std::string(name);
    c.crc = crcOf(data);
    c.size = static_cast<std::uint32_t>(data.size());
    // The offset is taken before the local header is written, so it points at that header's
    // signature.
    c.offset = static_cast<std::uint32_t>(m_bytes.size());
    std::optional<std::string> packed;
    if (data.size() >= kStoreBelow) packed = m_deflater->pack(data);
    // An entry is stored when it is under 64 bytes, when packing fails, or when packing does not
    // shrink it; for example, 100 bytes that deflate to 104 stay stored.
    const bool deflated = packed && packed->size() < data.size();
    c.method = deflated ? kDeflated : kStored;
    std::string_view body = deflated ? std::string_view(*packed) : data;
    c.compressed = static_cast<std::uint32_t>(body.size());

    put32(m_bytes, kLocalSig);
    // Version 2.0 needed to extract, enough for stored and deflated entries.
    put16(m_bytes, 20);
    put16(m_bytes, kUtf8Flag);
    put16(m_bytes, c.method);
    put16(m_bytes, kDosTime);
    put16(m_bytes, kDosDate);
    put32(m_bytes, c.crc);
    put32(m_bytes, c.compressed);
    put32(m_bytes, c.size);
    put16(m_bytes, static_cast<std::uint16_t>(c.name.size()));
    // Zero extra-field length, so the data follows the name directly.
    put16(m_bytes, 0);
    m_bytes += c.name;
    m_bytes += body;
    m_central.push_back(std::move(c));
}

// Must come after every add. Its central records repeat each local header's fields and add the
// offset recorded by add.
std::string ZipWriter::finish() {
    // The central directory starts where the last entry's data ended, and the end record points
    // back here.
    const std::size_t start = m_bytes.size();
    for (const Central& c : m_central) {
        put32(m_bytes, kCentralSig);
        put16(m_bytes, 20);
        put16(m_bytes, 20);
        put16(m_bytes, kUtf8Flag);
        put16(m_bytes, c.method);
        put16(m_bytes, kDosTime);
        put16(m_bytes, kDosDate);
        put32(m_bytes, c.crc);
        put32(m_bytes, c.compressed);
        put32(m_bytes, c.size);
        put16(m_bytes, static_cast<std::uint16_t>(c.name.size()));
        put16(m_bytes, 0);  // extra
        put16(m_bytes, 0);  // comment
        put16(m_bytes, 0);  // disk
        put16(m_bytes, 0);  // internal attributes
        put32(m_bytes, 0);  // external attributes
        put32(m_bytes, c.offset);
        m_bytes += c.name;
    }
    // Checked after the central directory is written, because the end record stores its offset and
    // size in 32 bits.
    if (m_bytes.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("zip archive too large");
    const auto count = static_cast<std::uint16_t>(m_central.size());
    put32(m_bytes, kEndSig);
    put16(m_bytes, 0);
    put16(m_bytes, 0);
    put16(m_bytes, count);
    put16(m_bytes, count);
    // The end record is 12 bytes long at this point (signature plus four 16-bit fields), so
    // subtracting them leaves the size of the central directory alone.
    put32(m_bytes, static_cast<std::uint32_t>(m_bytes.size() - start - 12));
    put32(m_bytes, static_cast<std::uint32_t>(start));
    put16(m_bytes, 0);
    // The writer is emptied, apart from its deflater, so the next add begins a new archive.
    std::string out = std::move(m_bytes);
    m_bytes.clear();
    m_central.clear();
    return out;
}

// Rejects empty or absolute names, control characters, backslashes, colons, and any empty, "." or
// ".." segment. One trailing slash, marking a folder, is allowed.
bool isSafeZipName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::string_view rest = name;
    // "a/b/" is checked as "a/b", but "a//" leaves "a/", whose empty last segment fails below.
    if (rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty()) return false;
    for (char c : rest) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
    }
    std::size_t at = 0;
    // The last segment ends at rest.size(), so at becomes rest.size()+1 and the loop stops.
    while (at <= rest.size()) {
        std::size_t slash = rest.find('/', at);
        if (slash == std::string_view::npos) slash = rest.size();
        const std::string_view part = rest.substr(at, slash - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = slash + 1;
    }
    return true;
}

// The bytes are taken by value and moved into the reader only once every entry has passed; on any
// failure, error holds the reason and nothing is returned.
std::optional<ZipReader> ZipReader::open(std::string bytes, std::string& error) {
    error.clear();
    if (bytes.size() > kZipMaxArchiveBytes) {
        error = std::string("архив слишком велик"_cp);
        return std::nullopt;
    }
    if (bytes.size() < kEndSize) {
        error = std::string("файл не является архивом zip"_cp);
        return std::nullopt;
    }
    // The end record sits within the last 64 KiB (its comment) of the file.
    std::size_t end = std::string::npos;
    const std::size_t lowest =
        bytes.size() > kEndSize + 0xffff ? bytes.size() - kEndSize - 0xffff : 0;
    // The search runs backwards from the last place a 22-byte record fits. A 100-byte file is
    // searched from 78 down to 0, and a larger one no further back than 65535 bytes of comment, so
    // the last matching signature wins.
    for (std::size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
        if (get32(bytes, at) == kEndSig) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        error = std::string("файл не является архивом zip"_cp);
        return std::nullopt;
    }
    const std::uint16_t count = get16(bytes, end + 10);
    const std::uint32_t cdSize = get32(bytes, end + 12);
    const std::uint32_t cdOffset = get32(bytes, end + 16);
    // All-ones values signal that the real numbers sit in Zip64 records.
    if (count == 0xffff || cdSize == 0xffffffff || cdOffset == 0xffffffff) {
        error = std::string("архивы Zip64 не поддерживаются"_cp);
        return std::nullopt;
    }
    // Nonzero numbers for this disk or the directory's start disk mean a multi-volume archive.
    if (get16(bytes, end + 4) != 0 || get16(bytes, end + 6) != 0) {
        error = std::string("многотомные архивы не поддерживаются"_cp);
        return std::nullopt;
    }
    if (count > kZipMaxEntries) {
        error = std::string("в архиве слишком много файлов"_cp);
        return std::nullopt;
    }
    // The central directory must end no later than the end record that describes it.
    if (static_cast<std::uint64_t>(cdOffset) + cdSize > end) {
        error = std::string("оглавление архива повреждено"_cp);
        return std::nullopt;
    }

    ZipReader reader;
    std::set<std::string> names;
    std::uint64_t total = 0;
    std::size_t at = cdOffset;
    const std::size_t cdEnd = static_cast<std::size_t>(cdOffset) + cdSize;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Each record must fit inside the directory the end record declared, and must start with
        // its signature.
        if (at + kCentralSize > cdEnd || get32(bytes, at) != kCentralSig) {
            error = std::string("оглавление архива повреждено"_cp);
            return std::nullopt;
        }
        const std::uint16_t flags = get16(bytes, at + 8);
        ZipEntry e;
        e.method = get16(bytes, at + 10);
        e.crc = get32(bytes, at + 16);
        e.compressedSize = get32(bytes, at + 20);
        e.size = get32(bytes, at + 24);
        const std::size_t nameLen = get16(bytes, at + 28);
        const std::size_t extraLen = get16(bytes, at + 30);
        const std::size_t commentLen = get16(bytes, at + 32);
        e.localOffset = get32(bytes, at + 42);
        // The next record starts after this one's variable fields, and all of them must still lie
        // within the directory.
        const std::size_t next = at + kCentralSize + nameLen + extraLen + commentLen;
        if (next > cdEnd) {
            error = std::string("оглавление архива повреждено"_cp);
            return std::nullopt;
        }
        e.name = bytes.substr(at + kCentralSize, nameLen);
        at = next;
        if (!isSafeZipName(e.name)) {
            error = std::string("недопустимое имя файла в архиве: "_cp) + utf8ToCp1251(e.name);
            return std::nullopt;
        }
        // A duplicate name is refused, so find never has to choose between two entries.
        if (!names.insert(e.name).second) {
            error = std::string("файл встречается в архиве дважды: "_cp) + utf8ToCp1251(e.name);
            return std::nullopt;
        }
        // Bit 0 of the flags marks encryption.
        if (flags & 0x0001) {
            error = std::string("файл в архиве зашифрован: "_cp) + utf8ToCp1251(e.name);
            return std::nullopt;
        }
        if (e.method != kStored && e.method != kDeflated) {
            error = std::string("неизвестный способ сжатия: "_cp) + utf8ToCp1251(e.name);
            return std::nullopt;
        }
        if (e.size == 0xffffffff || e.compressedSize == 0xffffffff || e.localOffset == 0xffffffff) {
            error = std::string("архивы Zip64 не поддерживаются"_cp);
            return std::nullopt;
        }
        if (e.size > kZipMaxEntryBytes) {
            error = std::string("файл в архиве слишком велик: "_cp) + utf8ToCp1251(e.name);
            return std::nullopt;
        }
        // The sum of the stated sizes is limited as well, so many entries each under the per-entry
        // limit still cannot unpack past the total.
        total += e.size;
        if (total > kZipMaxTotalBytes) {
            error = std::string("архив распаковывается в слишком большой объём"_cp);
            return std::nullopt;
        }
        reader.m_entries.push_back(std::move(e));
    }
    reader.m_bytes = std::move(bytes);
    return reader;
}

// A linear scan; open has already made names unique, so the first match is the only one.
const ZipEntry* ZipReader::find(std::string_view name) const {
    for (const ZipEntry& e : m_entries)
        if (e.name == name) return &e;
    return nullptr;
}

// Data is found through the local header's own name and extra lengths, which can differ from those
// in the central record.
std::optional<std::string> ZipReader::read(const ZipEntry& e, std::string& error) const {
    error.clear();
    const std::string_view b = m_bytes;
    if (e.localOffset + kLocalSize > b.size() || get32(b, e.localOffset) != kLocalSig) {
        error = std::string("файл в архиве повреждён: "_cp) + utf8ToCp1251(e.name);
        return std::nullopt;
    }
    const std::uint64_t dataAt =
        e.localOffset + kLocalSize + get16(b, e.localOffset + 26) + get16(b, e.localOffset + 28);
    // The 64-bit dataAt keeps the sum from wrapping before it is compared with the archive size.
    if (dataAt + e.compressedSize > b.size()) {
        error = std::string("файл в архиве повреждён: "_cp) + utf8ToCp1251(e.name);
        return std::nullopt;
    }
    const std::string_view packed = b.substr(dataAt, e.compressedSize);
    std::string out;
    if (e.method == kStored) {
        // Stored data has no compression, so both sizes must agree.
        if (e.compressedSize != e.size) {
            error = std::string("файл в архиве повреждён: "_cp) + utf8ToCp1251(e.name);
            return std::nullopt;
        }
        out = std::string(packed);
    } else {
        // The output never grows past the stated size: a bomb that lies
        // about its size fails here instead of filling memory.
        out.assign(e.size, '\0');
        z_stream s{};
        if (inflateInit2(&s, -15) != Z_OK) {
            error = std::string("не удалось распаковать"_cp);
            return std::nullopt;
        }
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        s.avail_in = static_cast<uInt>(packed.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = static_cast<uInt>(out.size());
        int rc = inflate(&s, Z_FINISH);
        // A stream that fills the stated size exactly but has more to give.
        if (rc == Z_BUF_ERROR && s.avail_out == 0) {
            unsigned char probe = 0;
            s.next_out = &probe;
            s.avail_out = 1;
            rc = inflate(&s, Z_FINISH);
            // If inflate writes the probe byte, or stops without reaching the stream end, the
            // entry holds more than it stated. A stream that ends without touching the probe
            // matches its size exactly.
            if (rc != Z_STREAM_END || s.avail_out == 0) rc = Z_DATA_ERROR;
        }
        const std::uint64_t produced = s.total_out;
        inflateEnd(&s);
        // Both a corrupt stream and one shorter than the stated size end here.
        if (rc != Z_STREAM_END || produced != e.size) {
            error = std::string("файл в архиве повреждён или больше заявленного: "_cp) +
                    utf8ToCp1251(e.name);
            return std::nullopt;
        }
    }
    // Every method ends with this check, so a stored entry with altered bytes fails too.
    if (crcOf(out) != e.crc) {
        error = std::string("не совпадает контрольная сумма: "_cp) + utf8ToCp1251(e.name);
        return std::nullopt;
    }
    return out;
}

}  // namespace quizora::srv
