#pragma once
// Pictures of questions from bytes that come from outside (a teacher's
// files, a server): BMP, GIF (also animated), JPEG and PNG, told apart by
// their content. A damaged file, a truncated JPEG, something that is no
// picture, or one that claims more pixels than the limits allow gives
// nothing, so the caller shows its default picture instead.

#include <QByteArray>
#include <QImage>
#include <optional>

namespace quizora {

// Decoding one picture may allocate at most this much.
inline constexpr int kMaxPictureMegabytes = 128;
// Neither side of a picture may be longer.
inline constexpr int kMaxPictureSide = 16384;
// Larger files are not looked at.
inline constexpr qsizetype kMaxPictureFileBytes = 64 * 1024 * 1024;

struct DecodedPicture {
    QImage image;           // the first frame
    bool animated = false;  // a GIF with more than one frame: show it with QMovie
    QByteArray format;      // "bmp", "gif", "jpeg", "png"
};

std::optional<DecodedPicture> decodePicture(const QByteArray& bytes);

// A JPEG ends with its end-of-image marker after its last scan; a file cut
// short does not (the decoder would fill the missing part with grey).
bool jpegComplete(const QByteArray& bytes);

}  // namespace quizora
