// A question line from a file or a package: reading must never fail other
// than by refusing, and what it reads must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "line_mask.h"
#include "quest.h"
#include "random_source.h"
#include "text_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    std::string line(reinterpret_cast<const char*>(data), size);
    auto q = quizora::TQuest::fromLine(quizora::trim(quizora::unscrambleLine(line)));
    if (!q) return 0;
    // What was read must write and read back the same. The first write may
    // still change (a last field is read untrimmed), from then on it is fixed.
    auto again = quizora::TQuest::fromLine(q->toLine());
    if (!again) std::abort();
    std::string second = again->toLine();
    auto third = quizora::TQuest::fromLine(second);
    if (!third || third->toLine() != second) std::abort();
    quizora::ScriptedRandom random({static_cast<int>(size % 7)});
    q->substituteVariables(random);
    (void)q->toLine();
    return 0;
}
