#include "picture_decoder.h"

#include <QBuffer>
#include <QImageReader>

namespace quizora {

namespace {

bool formatAllowed(const QByteArray& format) {
    return format == "bmp" || format == "gif" || format == "jpeg" || format == "jpg" ||
           format == "png";
}

bool sizeAllowed(const QSize& size) {
    if (!size.isValid() || size.isEmpty()) return true;  // not known before reading
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return false;
    const long long bytes = 4LL * size.width() * size.height();
    return bytes <= static_cast<long long>(kMaxPictureMegabytes) * 1024 * 1024;
}

}  // namespace

bool jpegComplete(const QByteArray& bytes) {
    // The last end-of-image marker must follow the last start-of-scan; a
    // thumbnail inside the header brings markers of its own before the
    // main image's scans.
    const qsizetype eoi = bytes.lastIndexOf(QByteArrayLiteral("\xFF\xD9"));
    if (eoi < 0) return false;
    const qsizetype sos = bytes.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    return sos < eoi;
}

std::optional<DecodedPicture> decodePicture(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxPictureFileBytes) return std::nullopt;
    QImageReader::setAllocationLimit(kMaxPictureMegabytes);
    QByteArray data = bytes;  // the buffer reads a shared copy, never the caller's
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    DecodedPicture out;
    out.format = reader.format().toLower();
    if (!formatAllowed(out.format)) return std::nullopt;
    if (out.format == "jpg") out.format = "jpeg";
    if (!sizeAllowed(reader.size())) return std::nullopt;
    if (out.format == "jpeg" && !jpegComplete(bytes)) return std::nullopt;
    out.animated = out.format == "gif" && reader.supportsAnimation() && reader.imageCount() != 1;
    if (!reader.read(&out.image) || out.image.isNull()) return std::nullopt;
    if (!sizeAllowed(out.image.size())) return std::nullopt;
    return out;
}

}  // namespace quizora
