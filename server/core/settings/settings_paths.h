#pragma once
// Where the server keeps its files, and how folder values are stored in its
// settings file: relative to the program's folder where they lie near it,
// so that a copy of the program with its tests can be moved as a whole.

#include <functional>
#include <string>
#include <string_view>

namespace quizora::srv {

// The sample tests root: under the installed shared data and, once copied,
// in the data folder.
inline constexpr std::string_view kSampleTestsFolder = "sample-tests/";

// A value written by hand as "!" + path is used exactly as written.
inline constexpr char kVerbatimMark = '!';

// The folders of this program copy, each with a trailing "/".
struct ProgramFolders {
    std::string program;  // the executable's folder (help file)
    std::string config;   // quizsrv.ini
    // alltests, error log, crash protocols, default archives; relative
    // folder values in the settings are taken from here
    std::string data;
    // The sample tests root of an installed copy, copied into the data
    // folder on first start; "" for a portable copy.
    std::string samples;
    bool portable = false;  // all three are the executable's folder
};

// What decides the folders; tests fill it by hand.
struct ProgramFolderInputs {
    std::string exeDir;
    // <prefix>/share/quizora/ of an installed copy; "" otherwise.
    std::string installedShare;
    std::string home;
    std::string xdgConfigHome;  // empty when not set
    std::string xdgDataHome;
    std::function<bool(const std::string&)> writable;
};

// The executable's folder when it is writable and not an installed copy (a
// portable install), else the per-user folders: $XDG_CONFIG_HOME/quizora/
// (~/.config/quizora/) for the settings and $XDG_DATA_HOME/quizora/
// (~/.local/share/quizora/) for the data. XDG values that are not absolute
// paths are ignored.
ProgramFolders decideProgramFolders(const ProgramFolderInputs& in);
// The inputs of this process: /proc/self/exe, $HOME (or the password
// entry), the XDG variables and write access.
ProgramFolderInputs currentProgramFolderInputs();
// Creates the config and data folders when missing; false when one cannot
// be made.
bool prepareProgramFolders(const ProgramFolders& folders);

// Every "../" folded away with the folder name before it:
// "/a/b/../c/" -> "/a/c/".
std::string foldParentRefs(std::string path);

// A folder value read from the settings file. `base` is the program's
// folder with its trailing "/". An empty value gives "" when `emptyStays`
// (a recent root is already known), else the base. A value starting with
// the verbatim mark comes back unchanged, mark included. Other values not
// starting with "/" are taken relative to the base; then "../" is folded
// and a trailing "/" added.
std::string readPathValue(std::string_view raw, const std::string& base, bool emptyStays);

// The stored form of a folder: inside the base it becomes relative
// ("Tests/Physics/"), beside it "../Sibling/", the base itself "";
// folders that share nothing with the base but "/" stay absolute.
std::string relativePathValue(std::string_view path, const std::string& base);

}  // namespace quizora::srv
