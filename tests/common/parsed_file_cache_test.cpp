// Files read once and kept while they do not change: the stamp that tells,
// the listing that gives it, the read that trusts a listed size, and the
// cache that decides when a file must be read again.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_stamp.h"
#include "file_util.h"
#include "parsed_file_cache.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

// Gives the file at `path` the modification time of `stamp`, as a writer
// that restores it would.
void setModified(const std::string& path, const FileStamp& stamp) {
    timespec times[2];
    times[0].tv_sec = stamp.modifiedNs / kSecond;
    times[0].tv_nsec = stamp.modifiedNs % kSecond;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Replaces a file by another of the same size through a rename, as every
// writer of the exchange does, and puts the old modification time back.
void replaceKeepingSizeAndTime(const TempDir& dir, const std::string& name,
                               const std::string& bytes) {
    const FileStamp before = *fileStamp(dir.file(name));
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), before.size);
    dir.write(name + ".new", bytes);
    ASSERT_EQ(std::rename(dir.file(name + ".new").c_str(), dir.file(name).c_str()), 0);
    setModified(dir.file(name), before);
}

// A cache over files whose content is their parsed form; counts the reads.
struct Reader {
    ParsedFileCache<std::string> cache;
    int reads = 0;
    const std::string* get(const TempDir& dir, const std::string& name) {
        return cache.get(name, dir.file(name), [&](std::string& out) {
            ++reads;
            auto bytes = readFile(dir.file(name));
            if (!bytes) return false;
            out = *bytes;
            return true;
        });
    }
};

}  // namespace

TEST(FileStamp, TellsAReplacedFileFromTheOneReadBefore) {
    TempDir dir;
    dir.write("a.res.1", "first");
    const FileStamp first = *fileStamp(dir.file("a.res.1"));
    EXPECT_EQ(first.size, 5);
    EXPECT_EQ(*fileStamp(dir.file("a.res.1")), first);

    // Same size, same modification time, within the same second: the inode
    // and the change time still tell.
    replaceKeepingSizeAndTime(dir, "a.res.1", "other");
    const FileStamp second = *fileStamp(dir.file("a.res.1"));
    EXPECT_EQ(second.size, first.size);
    EXPECT_EQ(second.modifiedNs, first.modifiedNs);
    EXPECT_NE(second, first);

    EXPECT_FALSE(fileStamp(dir.file("missing")));
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(fileStamp(dir.file("folder")));
}

TEST(FileStamp, ListingGivesRegularFilesWithTheirStamps) {
    TempDir dir;
    dir.write("W@1.res.3", "12345");
    dir.write("W@1.log.3", "1");
    dir.write("other.txt", "1");
    std::filesystem::create_directory(dir.file("folder.res.3"));
    std::filesystem::create_symlink(dir.file("W@1.res.3"), dir.file("link.res.3"));
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling.res.3"));

    auto files = listStampedFiles(dir.path(), [](std::string_view name) {
        return name.find(".res.") != std::string_view::npos;
    });
    std::vector<std::string> names;
    for (const auto& f : files) {
        names.push_back(f.name);
        EXPECT_EQ(f.stamp, *fileStamp(dir.file(f.name))) << f.name;
        EXPECT_EQ(f.stamp.size, 5);
    }
    // As fileExists tells: links followed, folders and dangling links left out.
    EXPECT_THAT(names, UnorderedElementsAre("W@1.res.3", "link.res.3"));
    EXPECT_TRUE(listStampedFiles(dir.path() + "missing/", nullptr).empty());
}

// Names are given and filtered as text: a Cyrillic name stored in UTF-8 on
// disk comes as Windows-1251, plain ASCII ones as they are.
TEST(FileStamp, ListingFiltersAndGivesNamesAsText) {
    TempDir dir;
    dir.write("Иванов.res.3", "1");  // this source is UTF-8, as the disk
    dir.write("W@2.res.3", "1");
    dir.write("Петров.log.3", "1");
    std::vector<std::string> asked;
    auto files = listStampedFiles(dir.path(), [&](std::string_view name) {
        asked.emplace_back(name);
        return name.find(".res.") != std::string_view::npos;
    });
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.name);
    EXPECT_THAT(names, UnorderedElementsAre(std::string("Иванов.res.3"_cp), "W@2.res.3"));
    EXPECT_THAT(asked, UnorderedElementsAre(std::string("Иванов.res.3"_cp), "W@2.res.3",
                                            std::string("Петров.log.3"_cp)));
}

TEST(ReadReplacedFile, TrustsTheListedSizeOnlyAsFarAsItHolds) {
    TempDir dir;
    const std::string content(70000, 'x');
    dir.write("r", content);
    struct Case {
        const char* what;
        std::size_t listed;
        std::size_t limit;
        std::optional<std::string> expected;
        ReadError why;
    };
    const Case cases[] = {
        {"listed size", content.size(), kMaxFileBytes, content, ReadError::None},
        {"replaced by a larger one", 10, kMaxFileBytes, content, ReadError::None},
        {"replaced by a smaller one", 100000, kMaxFileBytes, content, ReadError::None},
        {"grown beyond the limit", 10, 50000, std::nullopt, ReadError::TooLarge},
        {"listed beyond the limit", 60000, 50000, std::nullopt, ReadError::TooLarge},
        {"exactly the limit", 10, content.size(), content, ReadError::None},
    };
    for (const auto& c : cases) {
        ReadError why = ReadError::CannotOpen;
        EXPECT_EQ(readReplacedFile(dir.file("r"), c.listed, c.limit, &why), c.expected) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
    ReadError why = ReadError::None;
    EXPECT_FALSE(readReplacedFile(dir.file("missing"), 5, kMaxFileBytes, &why));
    EXPECT_EQ(why, ReadError::CannotOpen);
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(readReplacedFile(dir.file("folder"), 0, kMaxFileBytes, &why));
    EXPECT_EQ(why, ReadError::CannotOpen);
    dir.write("empty", "");
    EXPECT_EQ(readReplacedFile(dir.file("empty"), 0), std::string());
}

TEST(ParsedFileCache, ReadsAgainOnlyWhatChanged) {
    TempDir dir;
    Reader r;
    // Every change in this test is older than the settle time.
    r.cache.setClock([] { return wallClockNs() + 10 * kSecond; });
    dir.write("a", "one");
    dir.write("b", "two");

    r.cache.beginPoll();
    EXPECT_EQ(*r.get(dir, "a"), "one");
    EXPECT_EQ(*r.get(dir, "b"), "two");
    r.cache.endPoll();
    EXPECT_EQ(r.reads, 2);

    r.cache.beginPoll();
    EXPECT_EQ(*r.get(dir, "a"), "one");
    EXPECT_EQ(*r.get(dir, "b"), "two");
    r.cache.endPoll();
    EXPECT_EQ(r.reads, 2);
    EXPECT_EQ(r.cache.reads(), 0u);

    // Rewritten with the same size and modification time: read again.
    replaceKeepingSizeAndTime(dir, "a", "ONE");
    r.cache.beginPoll();
    EXPECT_EQ(*r.get(dir, "a"), "ONE");
    EXPECT_EQ(*r.get(dir, "b"), "two");
    r.cache.endPoll();
    EXPECT_EQ(r.cache.reads(), 1u);

    // A file not asked for in a poll is forgotten; a file that cannot be read
    // is not kept and is asked for again.
    r.cache.beginPoll();
    EXPECT_EQ(*r.get(dir, "a"), "ONE");
    r.cache.endPoll();
    EXPECT_EQ(r.cache.size(), 1u);
    std::filesystem::remove(dir.file("a"));
    r.cache.beginPoll();
    EXPECT_EQ(r.get(dir, "a"), nullptr);
    EXPECT_EQ(r.get(dir, "a"), nullptr);
    r.cache.endPoll();
    EXPECT_EQ(r.cache.reads(), 2u);
    EXPECT_EQ(r.cache.size(), 0u);
}

TEST(ParsedFileCache, DoesNotTrustTheStampOfAFileChangedJustNow) {
    TempDir dir;
    Reader r;
    std::int64_t now = 0;
    r.cache.setClock([&] { return now; });
    dir.write("a", "one");
    const FileStamp stamp = *fileStamp(dir.file("a"));

    // Within the settle time of its last change the file could still be
    // rewritten under the same stamp: it is read on every poll.
    for (std::int64_t after : {std::int64_t{0}, ParsedFileCache<std::string>::kSettleNs - 1}) {
        now = std::max(stamp.changedNs, stamp.modifiedNs) + after;
        r.cache.beginPoll();
        ASSERT_NE(r.get(dir, "a"), nullptr);
        r.cache.endPoll();
        EXPECT_EQ(r.cache.reads(), 1u) << after;
    }
    // Once settled, its stamp is trusted.
    now = std::max(stamp.changedNs, stamp.modifiedNs) + ParsedFileCache<std::string>::kSettleNs;
    r.cache.beginPoll();
    r.get(dir, "a");
    r.cache.endPoll();
    EXPECT_EQ(r.cache.reads(), 1u);
    r.cache.beginPoll();
    r.get(dir, "a");
    r.cache.endPoll();
    EXPECT_EQ(r.cache.reads(), 0u);

    // A stamp from the future (a file server's clock ahead of ours) is never
    // trusted.
    now = std::min(stamp.changedNs, stamp.modifiedNs) - kSecond;
    r.cache.clear();
    for (int poll = 0; poll < 2; ++poll) {
        r.cache.beginPoll();
        r.get(dir, "a");
        r.cache.endPoll();
        EXPECT_EQ(r.cache.reads(), 1u);
    }
}
