/*
 * Tests hold one TempDir for their whole run and name files relative to it through file, write,
 * read and exists. The constructor tries random names until create_directory makes a new folder,
 * and copying is deleted so that a single owner removes it.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace quizora::testing {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        // create_directory returns false when the name already exists, so the loop tries another
        // number; other errors throw filesystem_error.
        for (;;) {
            auto p = base / ("quizora-test-" + std::to_string(rd()));
            if (std::filesystem::create_directory(p)) {
                m_path = p.string() + "/";
                break;
            }
        }
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing, even when the folder is
        // already gone.
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, with a trailing "/".
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }

    void write(const std::string& name, const std::string& bytes) const {
        // Missing parent folders are created, which is how "taken/x" in the xls test makes "taken"
        // a folder; a stream that fails to open is ignored.
        auto full = std::filesystem::path(m_path) / name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(m_path + name, std::ios::binary);
        // A missing or unreadable file gives an empty string rather than an error.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_path + name); }

private:
    std::string m_path;
};

}  // namespace quizora::testing
