#pragma once
// What the disk under a folder can still take, and the system's reasons when
// it took nothing: results must never be lost without the user knowing why.

#include <cstdint>
#include <optional>
#include <string>

namespace quizora {

// Bytes an unprivileged writer may still put on the folder's file system;
// nothing when the folder cannot be asked.
std::optional<std::uint64_t> freeDiskBytes(const std::string& folder);

// Size of a regular file; nothing when there is none.
std::optional<std::uint64_t> fileSize(const std::string& path);

// The system's text for an errno value, as Windows-1251 text for a box.
std::string systemErrorText(int error);

}  // namespace quizora
