#include "runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cp1251.h"

namespace quizora::platform {

namespace {

// lstat on a path with a trailing "/" follows a link, so the check strips it.
std::string withoutSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

bool usableXdgDir(const char* value) {
    if (value == nullptr || value[0] != '/') return false;
    struct stat st {};
    if (::stat(value, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == ::getuid() && ::access(value, W_OK | X_OK) == 0;
}

}  // namespace

std::string defaultRuntimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (usableXdgDir(xdg)) return withoutSlash(xdg) + "/quizora/";
    return "/tmp/quizora-" + std::to_string(::getuid()) + "/";
}

bool prepareRuntimeDir(const std::string& dir, std::string* error) {
    const std::string path = withoutSlash(dir);
    auto fail = [&](std::string_view before, std::string_view after) {
        if (error) *error = std::string(before) + path + std::string(after);
        return false;
    };
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("Не удалось создать папку '"_cp, "' для служебных файлов программы."_cp);
    // Someone else may have put a link or a folder of theirs there first
    // (in /tmp anyone can); taking it would hand them our locks.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("Путь '"_cp,
                    "' для служебных файлов программы занят: это не папка или ссылка."_cp);
    if (st.st_uid != ::getuid())
        return fail("Папка '"_cp,
                    "' для служебных файлов программы принадлежит другому пользователю."_cp);
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        return fail("Не удалось закрыть доступ других пользователей к папке '"_cp, "'."_cp);
    return true;
}

}  // namespace quizora::platform
