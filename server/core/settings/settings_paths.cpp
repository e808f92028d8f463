/*
 * Decides where the program, its settings, its data and any packaged samples live, and makes the
 * settings and data folders when they are missing. It also converts folder values between the
 * absolute form used in memory and the stored form, which is relative to a base folder where the
 * two share a folder. readPathValue and relativePathValue work as a pair, and foldParentRefs
 * removes the "../" steps a joined value brings in.
 */
#include "settings/settings_paths.h"

#include "platform/process_paths.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "file_util.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kAppFolder = "quizora/";

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::size_t countSlashes(std::string_view s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '/'));
}

std::string parentRefs(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "../";
    return out;
}

}  // namespace

ProgramFolders decideProgramFolders(const ProgramFolderInputs& in) {
    ProgramFolders f;
    f.program = withSlash(in.exeDir);
    const bool installed = !in.installedShare.empty();
    // A program folder that is not an installed copy and can be written keeps the settings and
    // data beside the program, which is portable mode.
    if (!in.exeDir.empty() && !installed && in.writable && in.writable(f.program)) {
        f.config = f.data = f.program;
        f.portable = true;
        return f;
    }
    if (installed) f.samples = withSlash(in.installedShare) + std::string(kSampleTestsFolder);
    // Without a home there is nowhere better than the program's own folder;
    // writes there then fail with their usual messages.
    if (!isAbsolute(in.home) && !isAbsolute(in.xdgConfigHome) && !isAbsolute(in.xdgDataHome)) {
        f.config = f.data = f.program;
        return f;
    }
    // When only an XDG variable is absolute, the missing home becomes "/". With only XDG_DATA_HOME
    // set, for example, the config folder is "/.config/quizora/".
    const std::string home = isAbsolute(in.home) ? withSlash(in.home) : std::string("/");
    f.config = (isAbsolute(in.xdgConfigHome) ? withSlash(in.xdgConfigHome) : home + ".config/") +
               std::string(kAppFolder);
    f.data = (isAbsolute(in.xdgDataHome) ? withSlash(in.xdgDataHome) : home + ".local/share/") +
             std::string(kAppFolder);
    return f;
}

ProgramFolderInputs currentProgramFolderInputs() {
    const platform::ProcessPaths p = platform::currentProcessPaths();
    ProgramFolderInputs in;
    in.exeDir = p.exeDir;
    in.installedShare = p.installedShare;
    in.home = p.home;
    in.xdgConfigHome = p.xdgConfigHome;
    in.xdgDataHome = p.xdgDataHome;
    in.writable = platform::isWritableDir;
    return in;
}

bool prepareProgramFolders(const ProgramFolders& folders) {
    bool ok = true;
    for (const std::string* dir : {&folders.config, &folders.data}) {
        if (dir->empty() || dirExists(*dir)) continue;
        // makeDirs is called before the &&, so the data folder is still tried after the config
        // folder fails.
        ok = makeDirs(*dir) && ok;
    }
    return ok;
}

std::string foldParentRefs(std::string path) {
    for (;;) {
        std::size_t dots = path.find("../");
        // Stops at a leading "../" or at one with no folder before it to remove. Otherwise
        // "/a/b/../c" loses "/b/.." and becomes "/a/c", repeated until no step is left.
        if (dots == std::string::npos || dots < 2) return path;
        std::size_t slash = path.rfind('/', dots - 2);
        if (slash == std::string::npos) return path;
        path.erase(slash, dots + 2 - slash);
    }
}

std::string readPathValue(std::string_view raw, const std::string& base, bool emptyStays) {
    if (raw.empty() && emptyStays) return {};
    if (raw.front() == kVerbatimMark) return std::string(raw);
    std::string path(raw);
    // A relative value is joined to the base, e.g. "DB/" with base "/h/q/" gives "/h/q/DB/".
    if (!isAbsolute(path)) path = withSlash(base) + path;
    path = foldParentRefs(std::move(path));
    return withSlash(path);
}

std::string relativePathValue(std::string_view path, const std::string& baseDir) {
    std::string p = trim(path);
    if (p.empty()) return p;
    // Folder values always end with "/"; without it a folder whose name
    // merely starts like the base's last folder would count as inside it.
    p = withSlash(p);
    const std::string b = withSlash(baseDir);
    const std::size_t n = std::min(p.size(), b.size());
    if (p.compare(0, n, b, 0, n) == 0) {
        if (p.size() > b.size()) return p.substr(n);
        // Here one path contains the other: "/d/q/DB/" against base "/d/q/" gives "DB/", "/d/"
        // against "/d/q/" gives "../", and equal paths give an empty value.
        if (b.size() > p.size()) return parentRefs(countSlashes(std::string_view(b).substr(n)));
        return {};
    }
    std::size_t diff = 0;
    while (p[diff] == b[diff]) ++diff;
    // The common part is cut back to the last "/" before the first differing character, so
    // "/h/u/tests/" against "/h/u/.local/share/q/" keeps "/h/u/" and gives "../../../tests/".
    std::size_t slash = diff == 0 ? std::string::npos : p.rfind('/', diff - 1);
    // Sharing only the top "/" is no common folder: such paths stay
    // absolute, as another drive would.
    if (slash == std::string::npos || slash == 0) return p;
    return parentRefs(countSlashes(std::string_view(b).substr(slash + 1))) + p.substr(slash + 1);
}

}  // namespace quizora::srv
