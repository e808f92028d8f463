#pragma once
// Settings file in the Windows INI form: Windows-1251 text, CR LF lines,
// "[Section]" headers and "key=value" lines. Section and key names compare
// without regard to letter case. The parsed lines stay in memory; every
// write rewrites the whole file at once (through a temporary file), keeping
// all other lines, comments and their order.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

class IniFile {
public:
    // A settings file is a couple of kilobytes; anything beyond this is not
    // one and is neither parsed nor overwritten.
    static constexpr std::size_t kMaxFileBytes = 256u * 1024u;
    // Longest string value handed out by readString.
    static constexpr std::size_t kMaxValueLength = 1023;

    enum class Status {
        Ok,          // parsed
        Missing,     // no such file yet; empty, writes create it
        Unreadable,  // exists but cannot be read; empty, writes refused
        TooLarge,    // over kMaxFileBytes; empty, writes refused
    };

    // An empty settings text that lives in memory only.
    IniFile() = default;
    // Reads the file at path; see status() for the outcome.
    explicit IniFile(std::string path);
    // Parses a settings text held in memory. Writes change only the memory.
    static IniFile fromBytes(std::string_view bytes);

    // Reads the file again, dropping the parsed content (for changes made by
    // hand or by another copy of the program while this one runs).
    Status reload();

    const std::string& path() const { return m_path; }
    Status status() const { return m_status; }

    // The value of the first matching key (sections may repeat), trimmed and
    // cut to kMaxValueLength; def when there is none.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // Decimal, or hexadecimal after "0x"/"0X"; def when missing or unreadable.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    // An integer; anything but 0 is true; def when missing or unreadable.
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    bool keyExists(std::string_view section, std::string_view key) const;

    // Each write is stored to the file at once. False when the names are not
    // valid, the file was unreadable or too large, or it cannot be written;
    // the memory then keeps its previous content.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, int value);
    bool writeBool(std::string_view section, std::string_view key, bool value);
    // Removes every line of the key in every section of that name.
    bool deleteKey(std::string_view section, std::string_view key);

    // The settings text as it would be written: every line followed by CR LF.
    std::string toBytes() const;

    // Names a file can hold unambiguously (trimmed, not empty, no line
    // breaks or NUL; a key without "=" and not starting with "[" or ";", a
    // section without "]").
    static bool isValidSection(std::string_view section);
    static bool isValidKey(std::string_view key);
    // What readString gives back after writeString(value), before the cut to
    // kMaxValueLength: line breaks and NUL bytes become spaces, then trimmed.
    static std::string storedValue(std::string_view value);

private:
    void parse(std::string_view bytes);
    // Index of the first line that holds the key, or npos.
    std::size_t findKey(std::string_view section, std::string_view key) const;
    // The trimmed value of that line, whole.
    std::optional<std::string_view> rawValue(std::string_view section, std::string_view key) const;
    bool store(std::vector<std::string> previous);

    std::string m_path;
    Status m_status = Status::Ok;
    std::vector<std::string> m_lines;
};

}  // namespace quizora
