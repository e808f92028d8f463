// The zip writer's archives read back, and the reader's refusals of
// archives that would write outside a folder or exhaust memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "banks/zip_package.h"

using namespace quizora::srv;

namespace {

// The central directory record of the index-th entry.
std::size_t centralRecord(const std::string& zip, int index) {
    // The end-of-central-directory record is found by searching backwards for its signature; its
    // bytes 16 to 18 give the offset of the first central record, read little-endian with the
    // fourth byte left out.
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    std::size_t at = static_cast<unsigned char>(zip[end + 16]) |
                     (static_cast<unsigned char>(zip[end + 17]) << 8) |
                     (static_cast<unsigned char>(zip[end + 18]) << 16);
    // Each central record is 46 fixed bytes followed by the name, the extra field and the comment,
    // whose lengths sit at offsets 28, 30 and 32; skipping index records reaches the wanted one.
    for (int i = 0; i < index; ++i) {
        auto len = [&](std::size_t off) {
            return static_cast<std::size_t>(static_cast<unsigned char>(zip[at + off]) |
                                            (static_cast<unsigned char>(zip[at + off + 1]) << 8));
        };
        at += 46 + len(28) + len(30) + len(32);
    }
    return at;
}

// Overwrites four bytes at at with v, little-endian; the tests use it at offset 24 of a central
// record, the uncompressed size.
void put32(std::string& zip, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Repeats one XML line and cuts the result to exactly n bytes, so it deflates well; the cut may
// split a multi-byte letter, which does not matter when only bytes are compared.
std::string compressible(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "<simpleChoice identifier=\"A1\">Москва</simpleChoice>\n";
    s.resize(n);
    return s;
}

// A fixed linear congruential sequence that keeps the top byte of each step: the same bytes on
// every run, and they hardly compress.
std::string noise(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// A refusal fails the calling test with the reader's message; the empty optional is returned so
// that the caller's ASSERT stops it.
std::optional<ZipReader> openOrFail(std::string bytes) {
    std::string error;
    auto reader = ZipReader::open(std::move(bytes), error);
    EXPECT_TRUE(reader) << error;
    return reader;
}

}  // namespace

TEST(ZipPackage, EntriesOfEveryKindReadBackEqual) {
    // Deflated, empty, tiny, incompressible, a non-ASCII name and a folder entry ending in "/";
    // they must come back in the order they were added.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"imsmanifest.xml", compressible(5000)},
        {"empty.txt", ""},
        {"tiny.txt", "abc"},
        {"media/noise.bmp", noise(70000)},
        {"media/\xD0\xBA\xD0\xBB\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8.bmp", compressible(200000)},
        {"media/", ""},
    };
    ZipWriter writer;
    for (const auto& [name, data] : entries) writer.add(name, data);
    // The plain sizes add up to 275003 bytes. The bound of 100000 can hold only if the 205000
    // compressible bytes shrink, with the 70000 bytes of noise counted in full.
    const std::string zip = writer.finish();
    // Compressible data was deflated.
    EXPECT_LT(zip.size(), 70000u + 30000u);

    auto reader = openOrFail(zip);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->entries().size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = reader->entries()[i];
        EXPECT_EQ(e.name, entries[i].first);
        std::string error;
        auto data = reader->read(e, error);
        ASSERT_TRUE(data) << e.name << ": " << error;
        EXPECT_EQ(*data, entries[i].second) << e.name;
    }
    // The trailing "/" makes the last entry a folder; find returns null for a name not in the
    // archive.
    EXPECT_TRUE(reader->entries().back().folder());
    EXPECT_NE(reader->find("tiny.txt"), nullptr);
    EXPECT_EQ(reader->find("absent"), nullptr);
}

// Two builds give equal archives, so no field differs from one run to the next.
TEST(ZipPackage, SameContentGivesSameBytes) {
    auto build = [] {
        ZipWriter w;
        w.add("a.xml", compressible(1000));
        w.add("b.bin", noise(100));
        return w.finish();
    };
    EXPECT_EQ(build(), build());
}

TEST(ZipPackage, NamesThatCouldLeaveTheFolderAreUnsafe) {
    // Relative names of plain parts are safe, including a trailing "/" and dots inside a part.
    // Unsafe are "..", "." and empty parts, a leading "/", a backslash, a drive colon, control
    // bytes and the empty name. The name with byte 1 is split into two literals so the escape does
    // not take "b" as another hex digit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"item.xml", true},
        {"media/x.jpg", true},
        {"media/", true},
        {"a.b/c..d", true},
        {"../x", false},
        {"a/../b", false},
        {"a/..", false},
        {"/etc/passwd", false},
        {"a\\b", false},
        {"C:x", false},
        {"a//b", false},
        {"./a", false},
        {"a\x01"
         "b",
         false},
        {"", false},
        {"/", false},
        {"a\x7f", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(isSafeZipName(name), safe) << name;
}

TEST(ZipPackage, HostileArchivesAreRefusedWhole) {
    struct Case {
        const char* what;
        std::string zip;
    };
    // The writer accepts unsafe names, duplicates and any count, so each hostile archive is built
    // with ZipWriter and only the reader is tested; some are then patched in their central
    // records.
    std::vector<Case> cases;
    {
        ZipWriter w;
        w.add("ok.xml", "x");
        w.add("../../evil.sh", "rm -rf");
        cases.push_back({"parent folder", w.finish()});
    }
    {
        ZipWriter w;
        w.add("/tmp/evil", "x");
        cases.push_back({"absolute name", w.finish()});
    }
    {
        ZipWriter w;
        w.add("media\\x.jpg", "x");
        cases.push_back({"backslash", w.finish()});
    }
    {
        ZipWriter w;
        w.add("a.xml", "1");
        w.add("a.xml", "2");
        cases.push_back({"same name twice", w.finish()});
    }
    {
        ZipWriter w;
        // kZipMaxEntries + 1 entries, one more than allowed.
        for (std::size_t i = 0; i <= kZipMaxEntries; ++i) w.add("f" + std::to_string(i), "");
        cases.push_back({"too many entries", w.finish()});
    }
    {
        // An entry that says it unpacks to more than one entry may hold.
        ZipWriter w;
        w.add("big.bmp", compressible(1000));
        std::string zip = w.finish();
        // Only the claimed size is raised; the stored data stays small, so the refusal must come
        // from the claim alone.
        put32(zip, centralRecord(zip, 0) + 24, static_cast<std::uint32_t>(kZipMaxEntryBytes + 1));
        cases.push_back({"entry too large", zip});
    }
    {
        // Many entries each within the limit, together beyond it.
        ZipWriter w;
        // Example: with a total limit four times the entry limit, n is 5, and five entries each
        // claiming the entry limit together pass the total.
        const int n = static_cast<int>(kZipMaxTotalBytes / kZipMaxEntryBytes) + 1;
        for (int i = 0; i < n; ++i) w.add("p" + std::to_string(i), "x");
        std::string zip = w.finish();
        for (int i = 0; i < n; ++i)
            put32(zip, centralRecord(zip, i) + 24, static_cast<std::uint32_t>(kZipMaxEntryBytes));
        cases.push_back({"total too large", zip});
    }
    // Starts with the same two letters as a zip signature but has no directory.
    cases.push_back({"not a zip", "PK this is not an archive at all, only text"});
    {
        ZipWriter w;
        w.add("a.xml", compressible(500));
        std::string zip = w.finish();
        // Cutting the last 10 bytes damages the end record, which sits at the very end.
        cases.push_back({"truncated", zip.substr(0, zip.size() - 10)});
    }
    // Each refusal must give no reader at all, not one that leaves out the bad entries, and must
    // set a message.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ZipReader::open(c.zip, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(ZipPackage, EntryThatLiesAboutItsSizeOrContentIsNotRead) {
    // A bomb: a megabyte of zeros that claims to be a thousand bytes. The
    // reader inflates no further than the claim.
    ZipWriter w;
    w.add("bomb.xml", std::string(1u << 20, '\0'));
    w.add("stored.txt", "plain text stored as it is");
    std::string zip = w.finish();
    // The claim of 1000 is far below the megabyte of data. Reading that entry fails, while the
    // other entry still reads from the same reader.
    put32(zip, centralRecord(zip, 0) + 24, 1000);
    {
        auto reader = openOrFail(zip);
        ASSERT_TRUE(reader);
        std::string error;
        EXPECT_FALSE(reader->read(reader->entries()[0], error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(reader->read(reader->entries()[1], error)) << error;
    }
    // A changed byte of a stored entry fails its checksum.
    const auto at = zip.find("plain text");
    zip[at] = 'P';
    auto reader = openOrFail(zip);
    ASSERT_TRUE(reader);
    std::string error;
    EXPECT_FALSE(reader->read(reader->entries()[1], error));
    EXPECT_FALSE(error.empty());
}
