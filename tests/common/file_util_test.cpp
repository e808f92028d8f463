/*
 * Tests atomic writes and size-limited reads.
 */
#include <gtest/gtest.h>

#include "../temp_dir.h"
#include "file_util.h"

using namespace quizora;
using quizora::testing::TempDir;

TEST(FileUtil, AtomicWriteReplacesWholeAndLeavesNoTemporaries) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir.file("f"), "old"));
    ASSERT_TRUE(writeFileAtomic(dir.file("f"), "new content"));
    EXPECT_EQ(dir.read("f"), "new content");
    EXPECT_EQ(listDir(dir.path(), false), std::vector<std::string>{"f"});
    // A write into a missing folder fails rather than creating the folder.
    EXPECT_FALSE(writeFileAtomic(dir.file("missing/f"), "x"));
}

TEST(FileUtil, ReadRespectsItsLimit) {
    TempDir dir;
    dir.write("big", std::string(1000, 'x'));
    ReadError why = ReadError::None;
    // The limit is inclusive: 1000 bytes fail at 999 and pass at 1000. The reason comes back
    // through the optional pointer.
    EXPECT_FALSE(readFile(dir.file("big"), 999, &why));
    EXPECT_EQ(why, ReadError::TooLarge);
    EXPECT_EQ(readFile(dir.file("big"), 1000)->size(), 1000u);
    EXPECT_FALSE(readFile(dir.file("none"), 10, &why));
    EXPECT_EQ(why, ReadError::CannotOpen);
    EXPECT_FALSE(readFile(dir.path()));  // a folder is not a file
}
