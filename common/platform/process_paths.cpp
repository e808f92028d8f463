#include "process_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "disk_path.h"
#include "file_util.h"

namespace quizora::platform {

namespace {
std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

ProcessPaths currentProcessPaths() {
    ProcessPaths p;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) p.exeDir = withSlash(exe.parent_path().string());
    p.home = envValue("HOME");
    if (p.home.empty()) {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
            found->pw_dir)
            p.home = found->pw_dir;
    }
    p.xdgConfigHome = envValue("XDG_CONFIG_HOME");
    p.xdgDataHome = envValue("XDG_DATA_HOME");
    // The programs hold paths as text, like every other name.
    for (std::string* path : {&p.exeDir, &p.home, &p.xdgConfigHome, &p.xdgDataHome})
        *path = textPath(*path);
    return p;
}

bool isWritableDir(const std::string& dir) {
    return ::access(diskPath(dir).c_str(), W_OK) == 0;
}

}  // namespace quizora::platform
