#pragma once
// Names of files on disk are UTF-8 on Linux, while every name the system
// stores or sends is Windows-1251 text: media names in question lines,
// titles made into file names, names on the wire, folders in settings
// files. Inside the programs a path is held as that text; it becomes a disk
// name here, and only here, when a file is touched, and a name read from a
// folder listing becomes text again.
//
// A folder copied from a Windows machine may carry its names as raw
// Windows-1251 bytes. Where the UTF-8 name of a path part does not exist
// but the raw one does, the raw one is used, so such files are still found
// (and rewritten under their own name).
//
// The file layer (file_util.h) does this for every path it is given. A path
// handed to the platform some other way (the shell opening a page, a
// picture loader, a dialog's start folder) is given as diskPath(path); one
// that comes from the platform (a dialog, the command line, the
// environment) enters the programs as textPath(path).

#include <cstddef>
#include <string>
#include <string_view>

namespace quizora {

// Longest name of one folder entry, in disk bytes.
inline constexpr std::size_t kMaxDiskName = 255;

// The disk form of a path held as text, part by part (parts are split at
// "/"). ASCII parts stay as they are; for the others the disk is asked
// which form exists.
std::string diskPath(std::string_view textPath);

// The text form of a path or name the platform gives (a folder listing, the
// program's folder, the command line, a file dialog): each part that is
// UTF-8 of characters the code page has becomes Windows-1251; any other
// part stays as its bytes, which diskPath then finds again as the raw form.
std::string textPath(std::string_view diskPath);

// Length of a name once written to disk as a new file.
std::size_t diskNameLength(std::string_view textName);

}  // namespace quizora
