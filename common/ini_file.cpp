/*
 * Keeps a settings text as a vector of lines and classifies each line afresh whenever it is looked
 * at, so the lines are the only parsed state. Reads go through findKey and rawValue, scanning from
 * the top and stopping at the first matching key under any header of that section name. Each write
 * edits m_lines, then store writes the whole text atomically through writeFileAtomic and puts the
 * old lines back if that fails. m_status, set when the text is loaded, decides whether writes are
 * allowed at all: Unreadable and TooLarge refuse them.
 */
#include "ini_file.h"

#include <cstdint>
#include <utility>

#include "cp1251.h"
#include "file_util.h"
#include "text_util.h"

namespace quizora {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kNpos = std::string::npos;

enum class Kind { Other, Section, Key };

struct LineInfo {
    Kind kind = Kind::Other;
    std::string_view name;    // section or key name, trimmed
    std::size_t valueAt = 0;  // for a key: where the text after "=" starts
};

// A section is recognised on the trimmed text, but a key is split on the untrimmed line so that
// valueAt is an offset into the stored line itself, as rawValue and writeString need. A line
// starting with ';' is a comment even if it holds '='; text after ']' is ignored, so "[ Main ] x"
// names Main; a '[' with no ']' falls through and may still be a key.
LineInfo classify(std::string_view line) {
    LineInfo info;
    std::string_view t = trimView(line);
    if (t.empty() || t.front() == ';') return info;
    if (t.front() == '[') {
        std::size_t close = t.find(']');
        if (close != std::string_view::npos) {
            info.kind = Kind::Section;
            info.name = trimView(t.substr(1, close - 1));
            return info;
        }
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return info;
    std::string_view key = trimView(line.substr(0, eq));
    if (key.empty()) return info;
    info.kind = Kind::Key;
    info.name = key;
    info.valueAt = eq + 1;
    return info;
}

// Byte by byte through cp1251Lower; names of different length never match.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (cp1251Lower(a[i]) != cp1251Lower(b[i])) return false;
    return true;
}

bool hasLineBreakOrNul(std::string_view s) {
    // The explicit length 3 puts the NUL byte into the set, where a plain literal would end before
    // it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Hexadecimal digits after "0x": at most 32 bits, taken as a signed value as
// the profile functions do (0xFFFFFFFF is -1).
bool parseHex(std::string_view digits, int& out) {
    if (digits.empty()) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<std::uint64_t>(d);
        // Checked after each digit, so leading zeros are fine but a ninth significant digit fails:
        // "FFFFFFFF" gives 4294967295, which passes through uint32 to int32 as -1, while
        // "100000000" returns false.
        if (value > 0xFFFFFFFFull) return false;
    }
    out = static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    return true;
}

}  // namespace

// A file not there is no error: status Missing, and the first write creates it.
IniFile::IniFile(std::string path) : m_path(std::move(path)) {
    reload();
}

IniFile IniFile::fromBytes(std::string_view bytes) {
    IniFile ini;
    // kMaxFileBytes here is the class's 256 KiB limit. The path stays empty, so store never
    // touches a disk.
    if (bytes.size() > kMaxFileBytes)
        ini.m_status = Status::TooLarge;
    else
        ini.parse(bytes);
    return ini;
}

IniFile::Status IniFile::reload() {
    m_lines.clear();
    // A memory-only text keeps the status it had, with its lines dropped.
    if (m_path.empty()) return m_status;
    ReadError why = ReadError::None;
    // Inside the class kMaxFileBytes names IniFile's own limit, so readFile refuses anything over
    // 256 KiB as TooLarge.
    auto bytes = readFile(m_path, kMaxFileBytes, &why);
    if (bytes) {
        parse(*bytes);
        m_status = Status::Ok;
    } else if (why == ReadError::TooLarge) {
        m_status = Status::TooLarge;
    } else {
        // Something is there but cannot be read: never overwrite it.
        m_status = pathExists(m_path) ? Status::Unreadable : Status::Missing;
    }
    return m_status;
}

void IniFile::parse(std::string_view bytes) {
    m_lines.clear();
    std::string converted;
    // A file saved by an editor as UTF-8 with a BOM: take it as meant.
    if (startsWith(bytes, kUtf8Bom)) {
        while (startsWith(bytes, kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
        // BOMs are stripped before conversion and again after it from the front of the converted
        // text.
        converted = utf8ToCp1251(bytes);
        std::string_view rest = converted;
        while (startsWith(rest, kUtf8Bom)) rest.remove_prefix(kUtf8Bom.size());
        converted.erase(0, converted.size() - rest.size());
        // bytes now views converted, which lives until parse returns.
        bytes = converted;
    }
    // CR LF, a lone CR and a lone LF all end a line. NUL bytes become blanks
    // so that no value carries one.
    std::string line;
    // pending marks text not yet stored, so a final line break adds no empty last line: "a\r\nb\n"
    // gives "a" and "b", while "a\n\nb" gives "a", "" and "b".
    bool pending = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            m_lines.push_back(std::move(line));
            line.clear();
            pending = false;
            // CR LF counts as one break; a CR followed by anything else ends its line alone.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        line.push_back(c == '\0' ? ' ' : c);
        pending = true;
    }
    if (pending) m_lines.push_back(std::move(line));
}

std::size_t IniFile::findKey(std::string_view section, std::string_view key) const {
    section = trimView(section);
    key = trimView(key);
    // inSection starts false, so key lines above the first header are never found; every header, a
    // repeat of an earlier one included, switches it on or off.
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        LineInfo info = classify(m_lines[i]);
        if (info.kind == Kind::Section)
            inSection = sameName(info.name, section);
        else if (inSection && info.kind == Kind::Key && sameName(info.name, key))
            return i;
    }
    return kNpos;
}

std::optional<std::string_view> IniFile::rawValue(std::string_view section,
                                                  std::string_view key) const {
    std::size_t i = findKey(section, key);
    if (i == kNpos) return std::nullopt;
    std::string_view line = m_lines[i];
    // valueAt points into this untrimmed line; the value is trimmed on both sides.
    return trimView(line.substr(classify(line).valueAt));
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    auto value = rawValue(section, key);
    if (!value) return std::string(def);
    // Cut after trimming, so leading blanks do not count toward the 1023.
    return std::string(value->substr(0, kMaxValueLength));
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
    auto value = rawValue(section, key);
    if (!value) return def;
    std::string_view text = value->substr(0, kMaxValueLength);
    // size > 2 demands a digit after the prefix; "0x" alone goes to strToIntDef. The text is cut
    // to kMaxValueLength before either parse.
    if (text.size() > 2 && (startsWith(text, "0x") || startsWith(text, "0X"))) {
        int hex;
        return parseHex(text.substr(2), hex) ? hex : def;
    }
    return strToIntDef(text, def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    // def goes in as 1 or 0, so a key absent or unreadable gives def back; any other value, -1
    // included, is true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::keyExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) != kNpos;
}

bool IniFile::isValidSection(std::string_view section) {
    std::string_view t = trimView(section);
    return !t.empty() && t.find(']') == std::string_view::npos && !hasLineBreakOrNul(t);
}

bool IniFile::isValidKey(std::string_view key) {
    std::string_view t = trimView(key);
    // A key starting with '[' or ';' would be read back as a header or a comment, and one holding
    // '=' would be split at that sign.
    return !t.empty() && t.front() != '[' && t.front() != ';' &&
           t.find('=') == std::string_view::npos && !hasLineBreakOrNul(t);
}

std::string IniFile::storedValue(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    // Breaks become spaces before trimming, so "a\r\n" is stored as "a".
    return trim(out);
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    if (!isValidSection(section) || !isValidKey(key)) return false;
    // Overwriting a file that was not read in full would lose its content.
    if (m_status == Status::Unreadable || m_status == Status::TooLarge) return false;
    section = trimView(section);
    key = trimView(key);
    std::string stored = storedValue(value);
    // Copy for store to put back if the write fails.
    std::vector<std::string> previous = m_lines;

    std::size_t at = findKey(section, key);
    // Only the first matching line is rewritten; later duplicates stay, and readers never reach
    // them.
    if (at != kNpos) {
        // Keep the key as spelt and spaced in the file; replace only the value.
        std::string& line = m_lines[at];
        // Keeps everything up to '=' and the blanks after it: "  Port = 80" with value 8080
        // becomes "  Port = 8080".
        std::size_t from = classify(line).valueAt;
        while (from < line.size() && isBlank(line[from])) ++from;
        line.erase(from);
        line += stored;
        return store(std::move(previous));
    }
    std::string newLine = std::string(key) + "=" + stored;
    std::size_t header = kNpos;
    // Only the first header of that name takes the new key; findKey has just shown the key is
    // under none of them.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        LineInfo info = classify(m_lines[i]);
        if (info.kind == Kind::Section && sameName(info.name, section)) {
            header = i;
            break;
        }
    }
    if (header == kNpos) {
        // A blank line goes before the new section unless the text already ends in one:
        // ["[A]","x=1"] plus B, y=2 gives ["[A]","x=1","","[B]","y=2"].
        if (!m_lines.empty() && !trimView(m_lines.back()).empty()) m_lines.emplace_back();
        m_lines.push_back("[" + std::string(section) + "]");
        m_lines.push_back(std::move(newLine));
        return store(std::move(previous));
    }
    // After the last non-blank line of the section, so that the blank line
    // before the next section stays where it was.
    std::size_t insertAt = header + 1;
    // ["[A]","x=1","","[B]"] with A, z=3 gives insertAt 2 and ["[A]","x=1","z=3","","[B]"]; a
    // header followed only by blank lines gets the key right after it.
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        if (classify(m_lines[i]).kind == Kind::Section) break;
        if (!trimView(m_lines[i]).empty()) insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(newLine));
    return store(std::move(previous));
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::deleteKey(std::string_view section, std::string_view key) {
    if (!isValidSection(section) || !isValidKey(key)) return false;
    if (m_status == Status::Unreadable || m_status == Status::TooLarge) return false;
    // Nothing to remove: true without writing the file.
    if (findKey(section, key) == kNpos) return true;
    section = trimView(section);
    key = trimView(key);
    std::vector<std::string> previous = m_lines;
    std::vector<std::string> kept;
    kept.reserve(m_lines.size());
    bool inSection = false;
    for (auto& line : m_lines) {
        LineInfo info = classify(line);
        if (info.kind == Kind::Section) inSection = sameName(info.name, section);
        // A header line sets inSection before this check; every matching key under each repeat of
        // the section is dropped.
        if (inSection && info.kind == Kind::Key && sameName(info.name, key)) continue;
        kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
    return store(std::move(previous));
}

bool IniFile::store(std::vector<std::string> previous) {
    // Memory only: success without a write, status unchanged.
    if (m_path.empty()) return true;
    if (writeFileAtomic(m_path, toBytes())) {
        // A Missing file now exists, so the status becomes Ok.
        m_status = Status::Ok;
        return true;
    }
    // Lines go back to what they were; the status stays as it was.
    m_lines = std::move(previous);
    return false;
}

std::string IniFile::toBytes() const {
    return joinLinesCrLf(m_lines);
}

}  // namespace quizora
