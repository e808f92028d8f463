// A question bank file anyone may hand a teacher: reading must end in
// questions we can store or a refusal, never in a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bank_checks.h"
#include "banks/moodle/moodle_xml_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quizora::fuzzing::checkBankRead(quizora::srv::readMoodleXml(bytes));
    return 0;
}
