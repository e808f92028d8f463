#include "disk_path.h"

#include <sys/stat.h>

#include "cp1251.h"

namespace quizora {

namespace {

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

template <typename Part>
std::string eachPart(std::string_view path, Part&& part) {
    std::string out;
    out.reserve(path.size() * 2);
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view piece = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        part(out, piece);
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

}  // namespace

std::string diskPath(std::string_view textPath) {
    if (isAscii(textPath)) return std::string(textPath);
    // Once a part exists in neither form nothing below it does: no need to
    // ask the disk again.
    bool missing = false;
    return eachPart(textPath, [&](std::string& out, std::string_view piece) {
        if (isAscii(piece)) {
            out += piece;
            return;
        }
        std::string utf8 = cp1251ToUtf8(piece);
        if (!missing && !entryExists(out + utf8)) {
            if (entryExists(out + std::string(piece))) {
                out += piece;
                return;
            }
            missing = true;
        }
        out += utf8;
    });
}

std::string textPath(std::string_view diskPath) {
    if (isAscii(diskPath)) return std::string(diskPath);
    return eachPart(diskPath, [](std::string& out, std::string_view piece) {
        // Only a part that converts there and back unchanged is text: that
        // keeps names with other scripts, and raw bytes, as they are.
        std::string text = utf8ToCp1251(piece);
        if (cp1251ToUtf8(text) == piece)
            out += text;
        else
            out += piece;
    });
}

std::size_t diskNameLength(std::string_view textName) {
    return isAscii(textName) ? textName.size() : cp1251ToUtf8(textName).size();
}

}  // namespace quizora
