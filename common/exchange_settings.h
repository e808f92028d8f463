#pragma once
// Exchange settings both programs read from their INI file.

#include <cstdint>
#include <string>

#include "ini_file.h"
#include "key_xor_crypt.h"

namespace quizora {

inline constexpr std::string_view kGeneralSection = "General";
inline constexpr std::string_view kExchangeSeedKey = "ExchangeSeed";

// The seed of the fixed exchange key: a setting (decimal or "0x" hex) so a
// school can choose its own, the same on the server and every station.
inline std::uint32_t exchangeSeedFrom(const IniFile& ini) {
    return static_cast<std::uint32_t>(
        ini.readInteger(kGeneralSection, kExchangeSeedKey, static_cast<int>(kExchangeSeed)));
}

inline std::string exchangeKeyFrom(const IniFile& ini) {
    return makeKey(exchangeSeedFrom(ini), kKeyLength);
}

}  // namespace quizora
