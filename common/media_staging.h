#pragma once
// At the start of a run the pictures and sounds of the chosen questions are
// copied into the exchange folder, where stations fetch them, and the
// question lines are rewritten to name those copies.

#include <string>
#include <string_view>
#include <vector>

namespace quizora {

// Lines that separate the tests of a multi-test start with this.
inline constexpr std::string_view kGroupMarker = "<?>";

// A media name may only name a file in the test directory itself: no
// folder part, no parent reference, no drive, no control bytes. Question
// lines come from files a teacher may have been handed, so they must not
// choose what is read or written elsewhere.
bool isPlainMediaName(std::string_view name);

// Takes lines of the form "test directory|scrambled question line" (and
// marker lines, kept as they stand) and gives the scrambled question lines
// whose Picture and Sound name the copies made in exchangeFolder:
// prefix + name + "." + sessionNumber. In a multi-test the prefix is
// "0_", "1_", ... by test directory in order of first appearance; else it
// is empty. A failed copy is ignored. A Picture or Sound that is not a
// plain name is neither copied nor kept: the field is cleared. A line
// without a directory or that cannot be read as a question is kept as it
// stands.
std::vector<std::string> stageMedia(const std::vector<std::string>& lines,
                                    const std::string& exchangeFolder, int sessionNumber,
                                    bool multiTest);

}  // namespace quizora
