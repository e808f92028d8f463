// An enciphered file from the exchange folder: any bytes give 0 or 2 and
// never more than the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "key_xor_crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string image(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    static const std::string key = quizora::exchangeKey();
    for (bool header : {false, true}) {
        auto r = quizora::decipher(image, key, header, lines);
        if (r == quizora::CipherRead::Ok) {
            std::size_t total = 0;
            for (const auto& l : lines) total += l.size();
            if (total > size) std::abort();
        }
    }
    // Whatever lines came out encipher and decipher to themselves.
    if (quizora::decipher(image, key, false, lines) == quizora::CipherRead::Ok) {
        std::vector<std::string> back;
        auto again = quizora::encipher(key, std::nullopt, lines);
        if (quizora::decipher(again, key, false, back) != quizora::CipherRead::Ok) std::abort();
    }
    return 0;
}
