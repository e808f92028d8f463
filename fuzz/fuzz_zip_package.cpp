// A zip archive or QTI package from outside: opening and reading must never
// fail other than by refusing, never read past the archive, and never
// unpack more than an entry says it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "banks/qti/qti_import.h"
#include "banks/zip_package.h"
#include "media_staging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto zip = quizora::srv::ZipReader::open(bytes, error)) {
        for (const auto& entry : zip->entries()) {
            if (!quizora::srv::isSafeZipName(entry.name)) std::abort();
            auto content = zip->read(entry, error);
            if (content && content->size() != entry.size) std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    const auto read = quizora::srv::readQtiPackage(bytes);
    for (const auto& q : read.questions)
        for (const auto& m : q.media)
            if (!quizora::isPlainMediaName(m.name)) std::abort();
    return 0;
}
