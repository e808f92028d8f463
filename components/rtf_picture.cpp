/*
 * Turns a collected \pict into the image to show and the screen size to show it at. showRtfPicture
 * picks a Qt image format from the picture's kind and wraps packed DIB data in a BMP file header
 * so Qt can read it. It reads the image's own size from its header and works out the shown size
 * from the goal sizes, the scales and the side limit. It decodes no larger than needed, and only
 * within the pixel limits the caller gives. When the kind is not drawable, the data is missing or
 * cut short, or decoding fails or is not allowed, it draws a framed placeholder instead and marks
 * the result as one.
 */
#include "rtf_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <QSizeF>
#include <algorithm>

namespace quizora {

namespace {

// 1440 twips to the inch, 96 pixels to the inch on the screen.
constexpr double kTwipsPerPixel = 15.0;
// 2540 hundredths of a millimetre make an inch, so one pixel is about 26.46 units. Metafile sizes
// in \picw and \pich are in these units.
constexpr double kHimetricPerPixel = 2540.0 / 96.0;
// Scales beyond ten times are mistakes, not wishes.
constexpr int kMaxScalePercent = 1000;

// Reads a little-endian 32-bit value. It gives 0 when the four bytes run past the end, so a
// truncated header reads as zeros rather than out of bounds.
std::uint32_t le32(const std::string& d, std::size_t at) {
    if (at + 4 > d.size()) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}
// The 16-bit twin of le32, with the same 0 when the data is too short.
std::uint16_t le16(const std::string& d, std::size_t at) {
    if (at + 2 > d.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                      static_cast<unsigned char>(d[at + 1]) << 8);
}

// A packed DIB (header, colours, bits) as a BMP file Qt can read.
QByteArray bmpOfDib(const std::string& dib) {
    // The header's own size tells its layout. 12 is the old core header; 40 or more is the info
    // header and its later extensions.
    const std::uint32_t headerSize = le32(dib, 0);
    std::uint32_t colours = 0;
    std::uint32_t entry = 4;
    std::uint32_t masks = 0;
    // Core header: the bit count sits at offset 10, and palette entries are three bytes each. A
    // palette exists only for 8 bits or fewer, e.g. 4 bits gives 16 entries.
    if (headerSize == 12) {
        entry = 3;
        const std::uint16_t bits = le16(dib, 10);
        if (bits <= 8) colours = 1u << bits;
    } else if (headerSize >= 40) {
        const std::uint16_t bits = le16(dib, 14);
        const std::uint32_t compression = le32(dib, 16);
        colours = le32(dib, 32);
        if (colours == 0 && bits <= 8) colours = 1u << bits;
        // With bit-field compression and a plain 40-byte header, three 4-byte colour masks follow
        // the header before the bits.
        if (compression == 3 && headerSize == 40) masks = 12;  // BI_BITFIELDS
    } else {
        return {};
    }
    // Where the pixel bits start, counted from the 14-byte file header. For a 40-byte header at 8
    // bits with a used count of 0: 14 + 40 + 0 + 256 × 4 = 1078.
    const std::uint64_t offset = 14ull + headerSize + masks + std::uint64_t{colours} * entry;
    const std::uint64_t total = 14ull + dib.size();
    // An offset past the data, or a file whose size does not fit the header's 32-bit field, cannot
    // be described; the empty result leaves the reader nothing to decode.
    if (offset > total || total > 0xFFFFFFFFull) return {};
    QByteArray bmp;
    bmp.reserve(static_cast<qsizetype>(total));
    // The 14-byte file header: the "BM" signature, the file size, four reserved zero bytes, then
    // the offset of the bits.
    bmp.append("BM", 2);
    const auto put32 = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put32(static_cast<std::uint32_t>(total));
    put32(0);
    put32(static_cast<std::uint32_t>(offset));
    bmp.append(dib.data(), static_cast<qsizetype>(dib.size()));
    return bmp;
}

// Keeps a size at least 1×1 and fits it inside a square of maxSide, keeping its proportions. For
// example, 4000×1000 with a maxSide of 1000 becomes 1000×250.
QSize fitSide(QSize size, int maxSide) {
    size = size.expandedTo(QSize(1, 1));
    if (size.width() > maxSide || size.height() > maxSide)
        size = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    return size.expandedTo(QSize(1, 1));
}

// A light box with a frame and a cross, drawn without text so that it
// needs no fonts.
QImage placeholderImage(QSize size) {
    // The placeholder's own image is at most kMaxPlaceholderSide on a side; the document shows it
    // stretched to the picture's size.
    const QSize drawn = fitSide(size, kMaxPlaceholderSide);
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    // The cross runs corner to corner inside the image, drawn under the frame.
    painter.drawLine(0, 0, drawn.width() - 1, drawn.height() - 1);
    painter.drawLine(0, drawn.height() - 1, drawn.width() - 1, 0);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawRect(0, 0, drawn.width() - 1, drawn.height() - 1);
    return image;
}

// The size to show: the goal size when given (one side keeps the
// picture's proportions), else the picture's own; then the scale.
QSize shownSize(const RtfPicture& p, QSize own, int maxSide) {
    QSizeF size(own);
    const double goalW = p.goalWidth / kTwipsPerPixel;
    const double goalH = p.goalHeight / kTwipsPerPixel;
    if (p.goalWidth > 0 && p.goalHeight > 0) {
        size = QSizeF(goalW, goalH);
    } else if (p.goalWidth > 0 && own.width() > 0) {
        size = QSizeF(goalW, own.height() * goalW / own.width());
    } else if (p.goalHeight > 0 && own.height() > 0) {
        size = QSizeF(own.width() * goalH / own.height(), goalH);
    }
    const int scaleX = p.scaleX > 0 ? std::min(p.scaleX, kMaxScalePercent) : 100;
    const int scaleY = p.scaleY > 0 ? std::min(p.scaleY, kMaxScalePercent) : 100;
    size = QSizeF(size.width() * scaleX / 100.0, size.height() * scaleY / 100.0);
    // Clamping to a million before rounding keeps a huge goal or scale from overflowing the int of
    // QSize.
    return fitSide(QSize(qRound(std::min(size.width(), 1e6)), qRound(std::min(size.height(), 1e6))),
                   maxSide);
}

// Only these kinds are drawn. Metafiles, Windows bitmaps and unknown kinds get nullptr and end as
// placeholders.
const char* formatOf(RtfPictureKind kind) {
    switch (kind) {
        case RtfPictureKind::Png:
            return "png";
        case RtfPictureKind::Jpeg:
            return "jpeg";
        case RtfPictureKind::Dib:
            return "bmp";
        default:
            return nullptr;
    }
}

}  // namespace

// Either a decoded image (placeholder false) or a placeholder (true). The shown size is set in
// both cases.
ShownPicture showRtfPicture(const RtfPicture& p, const RtfPictureLimits& limits) {
    ShownPicture shown;
    const char* format = formatOf(p.kind);
    // Data cut at the reader's limit is incomplete, so it is not decoded.
    if (format && !p.overflow && !p.data.empty()) {
        QByteArray bytes = p.kind == RtfPictureKind::Dib
                               ? bmpOfDib(p.data)
                               : QByteArray(p.data.data(), static_cast<qsizetype>(p.data.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        // Lets the reader apply orientation stored in the image, such as a JPEG's EXIF tag.
        reader.setAutoTransform(true);
        // Read from the header alone; nothing is decoded yet. An unreadable header gives an
        // invalid size.
        const QSize own = reader.size();
        if (own.isValid()) shown.size = shownSize(p, own, limits.maxSide);
        // Source images above maxPixels are never decoded, but they keep the shown size worked out
        // above.
        if (own.isValid() &&
            static_cast<long long>(own.width()) * own.height() <= limits.maxPixels) {
            // Decoding beyond twice the shown size only costs memory.
            const QSize enough = shown.size * 2;
            QSize decoded = own;
            // Scales down only when both sides exceed twice the shown size. For example, an own
            // size of 4000×3000 shown at 200×150 is decoded at 400×300.
            if (own.width() > enough.width() && own.height() > enough.height())
                decoded = own.scaled(enough, Qt::KeepAspectRatio);
            // Qt refuses images beyond its allocation limit: those are
            // decoded at the size they are shown.
            const long long limitBytes =
                static_cast<long long>(QImageReader::allocationLimit()) * 1024 * 1024;
            // The limit is in megabytes of four-byte pixels. A limit of 0 skips this check here.
            if (limitBytes > 0 &&
                static_cast<long long>(decoded.width()) * decoded.height() * 4 > limitBytes)
                decoded = own.scaled(shown.size.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
            if (decoded != own) reader.setScaledSize(decoded);
            // An image that would exceed what is left of the document's budget is not read; it
            // stays null and becomes a placeholder.
            if (static_cast<long long>(decoded.width()) * decoded.height() <= limits.budgetPixels)
                shown.image = reader.read();
        }
    }
    if (shown.image.isNull()) {
        // A picture too large for what is left keeps its size; others take
        // theirs from the words of the group.
        if (shown.size.isEmpty()) {
            // Without \picw and \pich, a 64-pixel square stands in.
            QSize own(64, 64);
            if (p.width > 0 && p.height > 0) {
                // Metafile sizes are in hundredths of a millimetre: \picw2540 is one inch, 96
                // pixels. Other kinds give pixels.
                own = p.metafile ? QSize(qRound(p.width / kHimetricPerPixel),
                                         qRound(p.height / kHimetricPerPixel))
                                 : QSize(p.width, p.height);
            }
            shown.size = shownSize(p, own, limits.maxSide);
        }
        // Its image is at most 256 on a side, so many placeholders use little memory.
        shown.image = placeholderImage(shown.size);
        shown.placeholder = true;
    }
    return shown;
}

}  // namespace quizora
