#pragma once
// Where this process runs from and whose home it has: what the programs
// need to decide their program folder (portable install) or the per-user
// folders.

#include <string>

namespace quizora::platform {

struct ProcessPaths {
    std::string exeDir;  // the executable's folder, with a trailing "/"; "" when unknown
    std::string home;    // $HOME, else the account's home
    std::string xdgConfigHome;
    std::string xdgDataHome;
};

ProcessPaths currentProcessPaths();

// The folder exists and this process may write into it.
bool isWritableDir(const std::string& dir);

}  // namespace quizora::platform
