/*
 * Makes the teacher's editable copy of the packaged sample tests once. An existing target folder
 * is returned untouched. Otherwise the samples are copied under a ".part" name, made
 * owner-writable and renamed into place. Any failure removes the partial copy and yields an empty
 * string.
 */
#include "settings/sample_tests.h"

#include <filesystem>
#include <system_error>

#include "disk_path.h"
#include "file_util.h"

namespace quizora::srv {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPartialSuffix = ".part";
}  // namespace

std::string provideSampleTests(const ProgramFolders& folders) {
    if (folders.samples.empty() || folders.data.empty()) return {};
    const std::string target = withSlash(folders.data) + std::string(kSampleTestsFolder);
    if (dirExists(target)) return target;
    if (!dirExists(folders.samples) || !makeDirs(folders.data)) return {};

    // The target ends with "/", so dropping that slash and adding the suffix gives a sibling
    // folder named like the target plus ".part".
    std::string partial = target;
    partial.pop_back();
    partial += kPartialSuffix;
    const fs::path partialDisk = diskPath(partial);
    std::error_code ec;
    // A copy broken off at an earlier start is made again from the start.
    fs::remove_all(partialDisk, ec);
    if (ec) return {};
    fs::copy(diskPath(folders.samples), partialDisk, fs::copy_options::recursive, ec);
    if (!ec) {
        // Packaged files may be read-only; the teacher's copy is to be edited.
        for (auto it = fs::recursive_directory_iterator(partialDisk, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, ec);
    }
    if (!ec) fs::permissions(partialDisk, fs::perms::owner_all, fs::perm_options::add, ec);
    // Renaming last means the target folder exists only once the copy is whole, which the
    // existence check at the top relies on.
    if (!ec) fs::rename(partialDisk, diskPath(target), ec);
    if (ec) {
        fs::remove_all(partialDisk, ec);
        return {};
    }
    return target;
}

}  // namespace quizora::srv
