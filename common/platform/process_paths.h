#pragma once
// Where this process runs from and whose home it has: what the programs
// need to decide their program folder (portable install) or the per-user
// folders.

#include <string>

namespace quizora::platform {

struct ProcessPaths {
    std::string exeDir;  // the executable's folder, with a trailing "/"; "" when unknown
    // <prefix>/share/quizora/ of a copy installed under a prefix (the
    // executable in <prefix>/bin/), with a trailing "/"; "" for a portable
    // copy or a build tree.
    std::string installedShare;
    std::string home;  // $HOME, else the account's home
    std::string xdgConfigHome;
    std::string xdgDataHome;
    std::string xdgConfigDirs;  // ":"-separated; "" when not set
};

ProcessPaths currentProcessPaths();

// The shared data folder an installed copy in `exeDir` would have:
// "/usr/bin/" -> "/usr/share/quizora/"; "" when `exeDir` has no parent.
std::string installedShareFor(const std::string& exeDir);

// The folder exists and this process may write into it.
bool isWritableDir(const std::string& dir);

}  // namespace quizora::platform
