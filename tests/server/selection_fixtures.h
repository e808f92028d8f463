#pragma once
// Small tests roots for the question selection and multi-test tests.

#include <filesystem>
#include <string>
#include <vector>

#include "cp1251.h"
#include "line_mask.h"
#include "selection/multi_test_file.h"
#include "temp_dir.h"

namespace quizora::testing {

// The plain line of question k (from 1) of a fixture test.
inline std::string fixtureLine(const std::string& folder, int k) {
    return folder + "-Q" + std::to_string(k) + "|0|0|";
}

// root/folder with a test.dsc (title, minutes) and `questions` question
// lines in test.tst.
inline void writeFixtureTest(const TempDir& root, const std::string& folder,
                             const std::string& title, int questions, int minutes = 10) {
    root.write(folder + "/test.dsc", title + "\r\n" + std::to_string(minutes) + "\r\n");
    std::string tst;
    for (int k = 1; k <= questions; ++k) tst += scrambleLine(fixtureLine(folder, k)) + "\r\n";
    root.write(folder + "/test.tst", tst);
}

// The question numbers of built lines "dir|scrambled line" of one folder's
// fixture test, and "<?>n" markers as they stand.
inline std::vector<std::string> plainLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        auto bar = l.find('|');
        if (l.rfind("<?>", 0) == 0 || bar == std::string::npos) {
            out.push_back(l);
            continue;
        }
        std::string plain = unscrambleLine(l.substr(bar + 1));
        out.push_back(plain.substr(0, plain.find('|')));
    }
    return out;
}

inline std::string sampleRoot() {
    return std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/";
}

// A copy of the sample tests root, for tests that change files.
inline void copySampleRoot(const TempDir& into) {
    std::filesystem::copy(sampleRoot(), into.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

// A file larger than every reader's limit, without using the disk.
inline void writeSparseFile(const std::string& path, std::uintmax_t size) {
    { std::ofstream(path, std::ios::binary) << ""; }
    std::filesystem::resize_file(path, size);
}

}  // namespace quizora::testing

namespace quizora::srv {

// Readable failures for selection records.
inline void PrintTo(const TTestData& d, std::ostream* os) {
    *os << "{count " << d.count << ", total " << d.total << ", " << d.from << ".." << d.to << "}";
}

}  // namespace quizora::srv
