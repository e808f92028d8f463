// Settings files are edited by hand: any bytes must parse, and a value
// written into the parsed form must read back after the text is written
// out and parsed again, with every other value unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cp1251.h"
#include "ini_file.h"
#include "text_util.h"

namespace {

using quizora::IniFile;

void check(bool ok) {
    if (!ok) std::abort();
}

// A name taken from the input itself, so that odd names get tried too.
std::string nameFrom(std::string_view bytes, std::size_t at, std::size_t len) {
    if (at >= bytes.size()) return {};
    return std::string(bytes.substr(at, len));
}

bool sameName(std::string_view a, std::string_view b) {
    return quizora::cp1251Lower(quizora::trimView(a)) == quizora::cp1251Lower(quizora::trimView(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::fromBytes(input);

    // The names the programs use, a few spellings and some cut from the input.
    std::vector<std::pair<std::string, std::string>> probes = {
        {"General", "TestDir"},
        {"general", "NETDIR"},
        {"Marks", "HiMark"},
        {"Marks", "Scale"},
        {"A", "k"},
        {"Fuzz", "Key"},
        {nameFrom(input, 1, 3), nameFrom(input, 5, 3)},
        {nameFrom(input, 0, 8), nameFrom(input, 8, 8)},
    };
    std::vector<std::string> before;
    for (const auto& [section, key] : probes) {
        before.push_back(ini.readString(section, key, "\x01missing"));
        (void)ini.readInteger(section, key, -1);
        (void)ini.readBool(section, key, false);
        (void)ini.keyExists(section, key);
    }

    // Which probe to write and what: chosen by the last bytes of the input.
    std::size_t which = size > 0 ? data[size - 1] % probes.size() : 0;
    const auto& [section, key] = probes[which];
    std::string value(input.substr(size > 40 ? size - 40 : 0));

    bool written = ini.writeString(section, key, value);
    bool allowed = IniFile::isValidSection(section) && IniFile::isValidKey(key) &&
                   ini.status() == IniFile::Status::Ok;
    check(written == allowed);

    std::string text = ini.toBytes();
    IniFile again = IniFile::fromBytes(text);
    // Writing out and parsing again changes nothing further.
    check(again.toBytes() == text);
    if (!written) return 0;

    std::string expected = IniFile::storedValue(value).substr(0, IniFile::kMaxValueLength);
    check(again.readString(section, key, "\x01missing") == expected);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& [s, k] = probes[i];
        if (!sameName(s, section) || !sameName(k, key))
            check(again.readString(s, k, "\x01missing") == before[i]);
    }

    check(again.deleteKey(section, key));
    check(!again.keyExists(section, key));
    return 0;
}
