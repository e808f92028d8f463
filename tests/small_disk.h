#pragma once
// A small file system of its own (tmpfs) for tests of a full disk, mounted
// on a fresh folder and taken away with it. Mounting needs root; where it is
// refused the test skips with the reason.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace quizora::testing {

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_mounted = true;
        else
            m_why = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_why; }
    // The mount point, with a trailing "/".
    const std::string& path() const { return m_dir.path(); }

    // Takes every free byte with one file.
    void fill() {
        std::ofstream out(m_dir.path() + ".filler", std::ios::binary);
        const std::string block(64 * 1024, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        out.close();
        // What a block could not take, a byte at a time.
        std::ofstream tail(m_dir.path() + ".filler", std::ios::binary | std::ios::app);
        while (tail.put('f') && tail.flush()) {
        }
    }
    // Space comes back.
    void free() {
        std::error_code ec;
        std::filesystem::remove(m_dir.path() + ".filler", ec);
    }

private:
    TempDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace quizora::testing
