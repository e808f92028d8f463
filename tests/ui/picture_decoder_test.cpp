// Pictures of questions come from outside: good ones of every kind show,
// hostile ones give nothing (the window shows its default picture), and
// none of them may allocate without limit.

#include <gtest/gtest.h>

#include <string>

#include "picture_decoder.h"
#include "picture_fixtures.h"

namespace {

using namespace quizora;
using namespace quizora::testing;

struct GoodCase {
    const char* name;
    QByteArray bytes;
    QByteArray format;
    QSize size;
    bool animated;
};

TEST(PictureDecoder, ShowsEveryKindOfPictureByItsContent) {
    const GoodCase cases[] = {
        {"bmp", encodedPicture("BMP"), "bmp", {40, 30}, false},
        {"png", encodedPicture("PNG"), "png", {40, 30}, false},
        {"jpeg", encodedPicture("JPEG"), "jpeg", {40, 30}, false},
        {"animated gif", animatedGif(), "gif", {1, 1}, true},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodePicture(c.bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->format, c.format);
        EXPECT_EQ(decoded->image.size(), c.size);
        EXPECT_EQ(decoded->animated, c.animated);
    }
}

TEST(PictureDecoder, GivesNothingForHostileFiles) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"claims 60000 x 60000", hugeBmp()},
        {"claims more than the allocation limit", hugeBmp(kMaxPictureSide)},
        {"jpeg cut short", truncatedJpeg()},
        {"not a picture", notAPicture()},
        {"empty", QByteArray()},
        {"only a jpeg start", QByteArray("\xFF\xD8\xFF\xE0", 4)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodePicture(bytes));
    }
}

TEST(PictureDecoder, JpegCompletenessLooksPastAThumbnail) {
    const QByteArray whole = encodedPicture("JPEG", 64, 48);
    EXPECT_TRUE(jpegComplete(whole));
    // A thumbnail in the header ends with its own end marker; the main
    // image's scan after it makes a cut file still incomplete.
    QByteArray withThumb = whole.left(2) + QByteArray("\xFF\xE1\x00\x06\xFF\xD9", 6) + whole.mid(2);
    EXPECT_TRUE(jpegComplete(withThumb));
    EXPECT_FALSE(jpegComplete(withThumb.left(withThumb.size() - 40)));
}

}  // namespace
