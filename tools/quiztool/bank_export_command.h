#pragma once
// quiztool export: a test to a text, XML, web page, Moodle XML or QTI file.

#include <string>
#include <vector>

// args: what follows "export": TESTDIR FILE [--format moodle|qti|text|xml|web].
// Returns the exit code (0 written, 1 bad input, 2 usage).
int bankExportCommand(const std::vector<std::string>& args);
