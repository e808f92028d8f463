#pragma once
// The sample tests of an installed server: on the first start they are
// copied into the teacher's data folder, where they may be edited, and that
// copy becomes the tests root, so the catalog shows tests at once.

#include <string>

#include "settings/settings_paths.h"

namespace quizora::srv {

// Copies folders.samples into folders.data + "sample-tests/" unless that
// folder exists already (a teacher's edits are never overwritten) and
// returns it, with a trailing "/". The copy is made under a temporary name
// and renamed when whole. "" when the copy has no samples (a portable copy)
// or they cannot be copied.
std::string provideSampleTests(const ProgramFolders& folders);

}  // namespace quizora::srv
