#pragma once
// What a folder listing can tell about a file without reading it: enough to
// know that a file read before has not been replaced or rewritten since.
// The change time moves on every write, rename into place and attribute
// change, and the inode tells a file renamed over another apart from it, so
// a record rewritten within the same second with the same size still shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch
    std::int64_t changedNs = 0;   // since the epoch

    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; nothing when there is none at the path.
std::optional<FileStamp> fileStamp(const std::string& path);

struct StampedFile {
    std::string name;  // as text (disk_path.h), without folder
    FileStamp stamp;
};

// The regular files of a folder (links followed) whose names `keep` accepts,
// each with its stamp, in the order of the listing. One pass: the stamps are
// taken beside the listing, relative to the open folder.
std::vector<StampedFile> listStampedFiles(const std::string& dir,
                                          const std::function<bool(std::string_view)>& keep);

// Now on the clock file systems stamp files with, in ns since the epoch.
std::int64_t wallClockNs();

}  // namespace quizora
