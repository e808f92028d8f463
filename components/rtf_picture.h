#pragma once
// Pictures of an RTF document (\pict): the data and sizes the reader
// collects, turned into the image to show and the size to show it at.
// PNG, JPEG and device-independent bitmaps are drawn; metafiles and other
// kinds become a framed placeholder of the picture's size.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <string>

namespace quizora {

enum class RtfPictureKind : std::uint8_t { Unknown, Png, Jpeg, Dib, Other };

struct RtfPicture {
    RtfPictureKind kind = RtfPictureKind::Unknown;
    bool metafile = false;  // \picw and \pich in hundredths of a millimetre
    std::string data;
    bool overflow = false;  // more data than the reader keeps
    int width = 0;          // \picw, \pich
    int height = 0;
    int goalWidth = 0;  // \picwgoal, \pichgoal, twips
    int goalHeight = 0;
    int scaleX = 100;  // \picscalex, \picscaley, percent
    int scaleY = 100;
};

struct RtfPictureLimits {
    long long maxPixels = 0;     // of the source image
    int maxSide = 0;             // of the shown size
    long long budgetPixels = 0;  // what the decoded image may still take
};

struct ShownPicture {
    QImage image;
    QSize size;  // pixels on the screen
    bool placeholder = false;
};

// Side of a placeholder's own image; it is drawn scaled to the picture's
// size, so a document of many placeholders stays small.
inline constexpr int kMaxPlaceholderSide = 256;

ShownPicture showRtfPicture(const RtfPicture& picture, const RtfPictureLimits& limits);

}  // namespace quizora
