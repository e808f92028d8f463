#pragma once
// The per-user folder that holds the lock files, the shared texts and the
// station's socket of the programs' copies on this computer.

#include <string>

namespace quizora::platform {

// $XDG_RUNTIME_DIR/quizora/ when that folder is set and usable (absolute,
// a folder of this user that it may write), else /tmp/quizora-<uid>/. Only
// the path, with a trailing "/"; prepareRuntimeDir creates it.
std::string defaultRuntimeDir();

// Creates the folder (mode 0700) or checks an existing one: a real folder,
// not a link, owned by this user; access of others is taken away. False
// with the text to show in `error` when the folder cannot be used.
bool prepareRuntimeDir(const std::string& dir, std::string* error);

}  // namespace quizora::platform
