#include "disk_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"

using namespace quizora;
using quizora::testing::TempDir;

namespace {

// What the disk holds, listed without any conversion.
std::vector<std::string> rawNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kMapText(std::string("карта.jpg"_cp));  // Windows-1251 bytes
const std::string kMapUtf8 = "карта.jpg";                 // this source file is UTF-8

}  // namespace

TEST(TextPath, PartsThatAreUtf8OfTheCodePageBecomeText) {
    struct Case {
        std::string disk;
        std::string text;
    } cases[] = {
        {"/tmp/plain/name.txt", "/tmp/plain/name.txt"},
        {"карта.jpg", kMapText},
        {"/home/учитель/Тесты/", std::string("/home/учитель/Тесты/"_cp)},
        {"Ёлка №1", std::string("Ёлка №1"_cp)},
        // Characters the code page lacks: the part stays as it is, the
        // other parts are still converted.
        {"/srv/日本/Тест", std::string("/srv/日本/") + std::string("Тест"_cp)},
        {"Müller", "Müller"},
        // Raw Windows-1251 bytes (a folder copied from Windows) are no UTF-8.
        {kMapText, kMapText},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(textPath(c.disk), c.text) << c.disk;
}

TEST(DiskPath, NewNamesAreUtf8AndExistingRawNamesAreFound) {
    TempDir dir;
    const std::string base = textPath(dir.path());
    // Nothing there: the UTF-8 name, so that what is written is readable.
    EXPECT_EQ(diskPath(base + kMapText), dir.path() + kMapUtf8);
    EXPECT_EQ(diskPath("plain/ascii.txt"), "plain/ascii.txt");

    // Only the raw name exists: it is the one used.
    writeRaw(dir.file(kMapText), "raw");
    EXPECT_EQ(diskPath(base + kMapText), dir.path() + kMapText);

    // Both exist: the UTF-8 one wins.
    writeRaw(dir.file(kMapUtf8), "utf8");
    EXPECT_EQ(diskPath(base + kMapText), dir.path() + kMapUtf8);

    // Part by part: a raw folder holding a file under a new name.
    const std::string rawFolder = std::string("Тесты"_cp);
    std::filesystem::create_directory(dir.file(rawFolder));
    EXPECT_EQ(diskPath(base + rawFolder + "/" + kMapText), dir.path() + rawFolder + "/" + kMapUtf8);

    // A path given as its disk bytes (a UTF-8 folder that was not converted)
    // is still found.
    std::filesystem::create_directory(dir.file("Отчёты"));
    EXPECT_EQ(diskPath(dir.path() + "Отчёты"), dir.path() + "Отчёты");
}

TEST(DiskPath, TextAndDiskFormsRoundTripThroughAListing) {
    TempDir dir;
    writeRaw(dir.file(kMapUtf8), "a");
    writeRaw(dir.file(std::string("звук.wav"_cp)), "b");  // raw
    writeRaw(dir.file("日本.bmp"), "c");
    for (const std::string& name : listDir(textPath(dir.path()), false)) {
        const std::string disk = diskPath(textPath(dir.path()) + name);
        EXPECT_TRUE(std::filesystem::exists(disk)) << name;
        EXPECT_TRUE(readFile(textPath(dir.path()) + name)) << name;
    }
    std::vector<std::string> names = listDir(dir.path(), false);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {std::string("звук.wav"_cp), kMapText, "日本.bmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(FileUtil, FilesNamedByTextGetUtf8NamesOnDisk) {
    TempDir dir;
    const std::string base = textPath(dir.path());
    ASSERT_TRUE(writeFileAtomic(base + kMapText, "JPEG"));
    ASSERT_TRUE(makeDirs(base + std::string("Отчёты/Алгебра"_cp)));
    ASSERT_TRUE(copyFile(base + kMapText, base + std::string("Отчёты/Алгебра/копия.jpg"_cp)));
    EXPECT_EQ(rawNames(dir.path()), (std::vector<std::string>{"Отчёты", kMapUtf8}));
    EXPECT_EQ(rawNames(dir.file("Отчёты/Алгебра")), std::vector<std::string>{"копия.jpg"});
    EXPECT_TRUE(fileExists(base + kMapText));
    EXPECT_TRUE(dirExists(base + std::string("Отчёты"_cp)));
    EXPECT_EQ(readFile(base + kMapText), "JPEG");

    ASSERT_TRUE(renameFile(base + kMapText, base + std::string("план.jpg"_cp)));
    EXPECT_TRUE(std::filesystem::exists(dir.file("план.jpg")));
    ASSERT_TRUE(removeFile(base + std::string("план.jpg"_cp)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("план.jpg")));
}

TEST(FileUtil, RawNamedFilesAreReadAndRewrittenInPlace) {
    TempDir dir;
    const std::string base = textPath(dir.path());
    writeRaw(dir.file(kMapText), "old");
    EXPECT_TRUE(fileExists(base + kMapText));
    EXPECT_EQ(readFile(base + kMapText), "old");
    ASSERT_TRUE(writeFileAtomic(base + kMapText, "new"));
    // Rewritten under its own name, not doubled under a second one.
    EXPECT_EQ(rawNames(dir.path()), std::vector<std::string>{kMapText});
    EXPECT_EQ(dir.read(kMapText), "new");
}

TEST(DiskNameLength, CountsTheBytesTheDiskWrites) {
    EXPECT_EQ(diskNameLength("test.tst"), 8u);
    EXPECT_EQ(diskNameLength(kMapText), kMapUtf8.size());
    EXPECT_EQ(diskNameLength("№"_cp), 3u);
}
