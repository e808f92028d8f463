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
    // Root may write into /usr/bin, yet a packaged copy is no portable one:
    // its shared data beside the bin folder tells it apart.
    const std::string share = installedShareFor(p.exeDir);
    if (!share.empty() && std::filesystem::is_directory(share, ec)) p.installedShare = share;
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
    p.xdgConfigDirs = envValue("XDG_CONFIG_DIRS");
    // The programs hold paths as text, like every other name.
    for (std::string* path : {&p.exeDir, &p.installedShare, &p.home, &p.xdgConfigHome,
                              &p.xdgDataHome, &p.xdgConfigDirs})
        *path = textPath(*path);
    return p;
}

std::string installedShareFor(const std::string& exeDir) {
    std::string dir = exeDir;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    const std::size_t slash = dir.rfind('/');
    if (dir.empty() || slash == std::string::npos) return {};
    return dir.substr(0, slash + 1) + "share/quizora/";
}

bool isWritableDir(const std::string& dir) {
    return ::access(diskPath(dir).c_str(), W_OK) == 0;
}

}  // namespace quizora::platform
