#pragma once
// File access shared by the formats. Paths are Windows-1251 text like every
// other name in the programs; each operation here makes the disk name of its
// path (disk_path.h), and listDir gives names back as text. Every reader has
// a size limit so that a foreign or huge file gives an error instead of an
// unbounded allocation.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quizora {

// Largest file any format reader loads whole (a test file, a package, an
// enciphered record): far above any real test, far below the machine.
inline constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

enum class ReadError { None, CannotOpen, TooLarge };

// Whole file, or nothing when it cannot be opened or exceeds the limit.
std::optional<std::string> readFile(const std::string& path, std::size_t limit = kMaxFileBytes,
                                    ReadError* why = nullptr);

// A file that its writers replace whole by a rename and never write in place
// (a station's record), of the size a listing has just given: one read of
// that size and a byte more, where a short read is the end of the file. One
// that has grown is read on, within the limit.
std::optional<std::string> readReplacedFile(const std::string& path, std::size_t listedSize,
                                            std::size_t limit = kMaxFileBytes,
                                            ReadError* why = nullptr);

// Writes to a temporary file in the same folder, flushes it and renames it
// into place, so readers see either the old or the whole new content.
bool writeFileAtomic(const std::string& path, const std::string& data);

// Writes all bytes to an open descriptor, going on after interruptions.
bool writeAll(int fd, const void* data, std::size_t size);

bool fileExists(const std::string& path);
// Anything at the path: file, folder or other.
bool pathExists(const std::string& path);
bool dirExists(const std::string& path);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
// Copies, overwriting the target (through a temporary file and rename).
bool copyFile(const std::string& from, const std::string& to);

// Names of the direct entries of a folder (no "." or ".."); subfolders only
// when asked.
std::vector<std::string> listDir(const std::string& dir, bool foldersOnly);
// Names of the regular files of a folder (links followed), as fileExists
// would tell, mostly from the listing itself without a look at each file.
std::vector<std::string> listFiles(const std::string& dir);

// Creates the folder (its parent must exist), or with makeDirs every
// missing folder on the way; true when the folder is there afterwards.
bool makeDir(const std::string& path);
bool makeDirs(const std::string& path);

// Folder path with exactly one trailing separator.
std::string withSlash(const std::string& dir);

}  // namespace quizora
