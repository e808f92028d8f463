#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "md5.h"
#include "md5_lanes.h"

using namespace quizora;

namespace {

std::string bytes(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + 7) >> 1);
    return s;
}

std::vector<Md5Digest> each(const std::vector<std::string>& texts) {
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<Md5Digest> out(texts.size());
    md5Each(views.data(), views.size(), out.data());
    return out;
}

}  // namespace

// Every length around the padding boundaries, in lanes side by side: each
// digest is the one md5() gives, whatever its neighbours are.
TEST(Md5Lanes, EachLengthAsAlone) {
    std::vector<std::string> texts;
    for (std::size_t size = 0; size <= 200; ++size)
        texts.push_back(bytes(size, static_cast<unsigned>(size)));
    const auto got = each(texts);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(md5Hex(got[i]), md5Text(texts[i])) << "size " << texts[i].size();
}

// Lanes finish at different times and take the next text: long and short
// texts mixed, in counts below, at and above the number of lanes.
TEST(Md5Lanes, MixedLengthsAndCounts) {
    const std::size_t sizes[] = {15000, 0, 64, 3, 12345, 55, 56, 1, 7000, 119, 120, 128, 65, 20000};
    for (std::size_t count : {1u, 2u, 7u, 8u, 9u, 14u}) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < count; ++i)
            texts.push_back(bytes(sizes[i], static_cast<unsigned>(i)));
        const auto got = each(texts);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(md5Hex(got[i]), md5Text(texts[i])) << count << " texts, text " << i;
    }
}

TEST(Md5Lanes, KnownDigestAmongOthers) {
    const auto got = each({"abc", "", std::string(1000, 'q'), "message digest"});
    EXPECT_EQ(md5Hex(got[0]), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5Hex(got[1]), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5Hex(got[3]), "F96B697D7CB7938D525A2F31AAF161D0");
}
