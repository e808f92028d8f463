#pragma once
// quiztool import: questions of a text file or another system's bank added
// to the end of a test.

#include <string>
#include <vector>

// args: what follows "import": FILE TESTDIR [--format moodle|gift|aiken|qti|text]
// [--overwrite-media]. Returns the exit code (0 read, 1 bad input, 2 usage).
int bankImportCommand(const std::vector<std::string>& args);
