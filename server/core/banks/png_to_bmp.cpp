/*
 * Decodes a PNG into an uncompressed 24-bit BMP, laying transparent parts onto white. pngToBmp
 * walks the chunks to collect the header fields, the palette, the transparency data and the
 * concatenated compressed data. It then checks the header combination and the pixel limit and
 * inflates everything in one call into a buffer sized exactly for all passes. Each pass is
 * unfiltered and its pixels are scattered into a top-down BGR buffer. The BMP header is written
 * last, followed by the rows bottom-up, each padded to 4 bytes. Any malformed input yields
 * std::nullopt.
 */
#include "banks/png_to_bmp.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace quizora::srv {

namespace {

// Reads four bytes big-endian, as PNG stores lengths and sizes. The caller keeps at+3 inside s.
std::uint32_t be32(std::string_view s, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

int be16(std::string_view s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]);
}

// Writes four bytes least significant first, as BMP headers need.
void le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void le16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// Predicts from left a, up b and up-left c by picking the one closest to a+b-c, with ties going to
// a, then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Where the pixels of one pass of the picture lie: every dx-th column from
// x0, every dy-th row from y0. A plain picture is one pass over all; an
// interlaced one is seven (Adam7), each stored and filtered on its own.
struct Pass {
    std::uint32_t x0, y0, dx, dy;
    // Counts the columns of this pass by rounding up. For whole=10, x0=4, dx=8 this is (10-4+7)/8
    // = 1. A picture no wider than x0 gives 0, and such a pass stores no data.
    std::uint32_t width(std::uint32_t whole) const {
        return whole > x0 ? (whole - x0 + dx - 1) / dx : 0;
    }
    std::uint32_t height(std::uint32_t whole) const {
        return whole > y0 ? (whole - y0 + dy - 1) / dy : 0;
    }
};
constexpr Pass kWholeImage[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7Passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Undoes the row filters of `rows` rows in place (each row its filter byte,
// then rowBytes bytes); false on an unknown filter.
bool unfilterRows(unsigned char* data, std::size_t rowBytes, std::uint32_t rows, std::size_t bpp) {
    // A zero row stands for the row above the first one. A fresh prev per call gives every
    // interlace pass its own zero start.
    std::vector<unsigned char> prev(rowBytes, 0);
    for (std::uint32_t y = 0; y < rows; ++y) {
        unsigned char* row = data + y * (rowBytes + 1);
        const int filter = row[0];
        unsigned char* px = row + 1;
        for (std::size_t x = 0; x < rowBytes; ++x) {
            // a and c are the same bytes one whole pixel (bpp bytes) back. Before the first pixel
            // they read as 0.
            const int a = x >= bpp ? px[x - bpp] : 0;
            const int b = prev[x];
            const int c = x >= bpp ? prev[x - bpp] : 0;
            int v = px[x];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    // Integer division floors the average, and the "& 0xFF" below wraps every sum
                    // modulo 256.
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += paeth(a, b, c);
                    break;
                default:
                    return false;
            }
            px[x] = static_cast<unsigned char>(v & 0xFF);
        }
        // The already unfiltered row is what the next row's filters refer to.
        std::copy(px, px + rowBytes, prev.begin());
    }
    return true;
}

}  // namespace

std::optional<std::string> pngToBmp(std::string_view png) {
    // The fixed 8-byte PNG signature must open the data.
    if (png.size() < 8 || png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1A\n", 8))
        return std::nullopt;
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour = -1, interlace = 0;
    std::string palette, alphas, idat;
    std::size_t at = 8;
    // Each chunk has 12 bytes around its data: length, type and CRC.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        // Written as a subtraction because at+12 <= size already holds. This rejects any chunk
        // whose data would run past the end.
        if (length > png.size() - at - 12) return std::nullopt;
        const std::string_view data = png.substr(at + 8, length);
        // A later IHDR overwrites an earlier one, and one shorter than 13 bytes is ignored.
        if (type == "IHDR" && length >= 13) {
            width = be32(data, 0);
            height = be32(data, 4);
            depth = static_cast<unsigned char>(data[8]);
            colour = static_cast<unsigned char>(data[9]);
            interlace = static_cast<unsigned char>(data[12]);
        } else if (type == "PLTE") {
            palette = data;
        } else if (type == "tRNS") {
            alphas = data;
        } else if (type == "IDAT") {
            // The image data may be split over several IDAT chunks and forms one zlib stream only
            // when they are joined.
            idat += data;
        } else if (type == "IEND") {
            // Nothing after IEND is read, and a file without IEND is read up to its end.
            break;
        }
        at += 12 + length;
    }
    // Samples per pixel for each colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4.
    // Types 1 and 5 are not PNG types, and their 0 rejects them.
    static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    if (width == 0 || height == 0 || interlace > 1 || colour < 0 || colour > 6 ||
        kChannels[colour] == 0 || static_cast<long long>(width) * height > kMaxPngPixels)
        return std::nullopt;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return std::nullopt;
    if (colour == 3 && (depth > 8 || palette.size() < 3)) return std::nullopt;
    if ((colour == 2 || colour == 4 || colour == 6) && depth < 8) return std::nullopt;

    const int channels = kChannels[colour];
    const std::size_t bitsPerPixel = static_cast<std::size_t>(channels) * depth;
    // The filter step works in whole bytes, so sub-byte pixels use 1. 16-bit RGBA is 64 bits,
    // giving 8, and 2-bit grey gives 2/8 = 0, raised to 1.
    const std::size_t bpp = std::max<std::size_t>(1, bitsPerPixel / 8);
    // A row of 5 pixels of 2-bit grey needs 10 bits, which rounds up to 2 bytes.
    auto rowBytesOf = [&](std::uint32_t w) { return (w * bitsPerPixel + 7) / 8; };
    const std::span<const Pass> passes =
        interlace ? std::span<const Pass>(kAdam7Passes) : std::span<const Pass>(kWholeImage);
    // The expected size sums each non-empty pass's rows, each with its filter byte in front.
    std::size_t rawBytes = 0;
    for (const Pass& p : passes) {
        const std::uint32_t w = p.width(width), h = p.height(height);
        if (w > 0 && h > 0) rawBytes += (rowBytesOf(w) + 1) * h;
    }
    std::vector<unsigned char> raw(rawBytes);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // One-shot inflate into an exact buffer. More data than expected fails with an error, and less
    // leaves rawSize short, which is also rejected.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        rawSize != raw.size())
        return std::nullopt;

    // Samples of one pixel as stored, and as 8-bit values.
    auto storedSample = [&](const unsigned char* px, std::uint32_t x, int channel) -> int {
        if (depth == 16) {
            const unsigned char* at = px + (static_cast<std::size_t>(x) * channels + channel) * 2;
            return at[0] << 8 | at[1];
        }
        if (depth == 8) return px[static_cast<std::size_t>(x) * channels + channel];
        const std::size_t bit = static_cast<std::size_t>(x) * depth;
        // Sub-byte samples are packed from the high bits down. For depth 2 and x=3 the bit offset
        // is 6, so the value is px[0] >> 0 & 3.
        return (px[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
    };
    auto sample = [&](const unsigned char* px, std::uint32_t x, int channel) -> int {
        const int v = storedSample(px, x, channel);
        if (depth == 16) return v >> 8;
        // 16-bit samples keep their high byte. Sub-byte grey is stretched to 0..255 (depth 4: 15
        // gives 255, 7 gives 119), while palette indices stay raw.
        return colour == 3 || depth == 8 ? v : v * 255 / ((1 << depth) - 1);
    };
    // A grey or RGB picture may name one colour, as stored, that is transparent.
    const int keyed = colour == 0 ? 1 : colour == 2 ? 3 : 0;
    const bool hasKey = keyed > 0 && alphas.size() >= static_cast<std::size_t>(keyed) * 2;
    auto isKey = [&](const unsigned char* px, std::uint32_t x) {
        for (int c = 0; c < keyed; ++c)
            if (storedSample(px, x, c) != be16(alphas, static_cast<std::size_t>(c) * 2))
                return false;
        return true;
    };

    // Every pass's pixels to their places in the whole picture, as BGR on
    // white, top row first.
    std::vector<unsigned char> bgr(static_cast<std::size_t>(width) * height * 3);
    unsigned char* data = raw.data();
    for (const Pass& p : passes) {
        const std::uint32_t w = p.width(width), h = p.height(height);
        if (w == 0 || h == 0) continue;
        const std::size_t rowBytes = rowBytesOf(w);
        if (!unfilterRows(data, rowBytes, h, bpp)) return std::nullopt;
        for (std::uint32_t j = 0; j < h; ++j) {
            const unsigned char* px = data + j * (rowBytes + 1) + 1;
            const std::uint32_t y = p.y0 + j * p.dy;
            for (std::uint32_t i = 0; i < w; ++i) {
                int r = 0, g = 0, b = 0, alpha = 255;
                if (colour == 3) {
                    const std::size_t k = static_cast<std::size_t>(sample(px, i, 0));
                    // An index past the palette's end rejects the whole picture.
                    if (k * 3 + 2 >= palette.size()) return std::nullopt;
                    r = static_cast<unsigned char>(palette[k * 3]);
                    g = static_cast<unsigned char>(palette[k * 3 + 1]);
                    b = static_cast<unsigned char>(palette[k * 3 + 2]);
                    // tRNS may cover only the first palette entries; the rest stay opaque.
                    if (k < alphas.size()) alpha = static_cast<unsigned char>(alphas[k]);
                } else if (colour == 0 || colour == 4) {
                    r = g = b = sample(px, i, 0);
                    if (colour == 4) alpha = sample(px, i, 1);
                } else {
                    r = sample(px, i, 0);
                    g = sample(px, i, 1);
                    b = sample(px, i, 2);
                    if (colour == 6) alpha = sample(px, i, 3);
                }
                if (hasKey && isKey(px, i)) alpha = 0;
                // Transparent parts on white, as a page shows them.
                auto onWhite = [&](int v) {
                    // Blends with white in proportion to alpha: with alpha 128, black (0) becomes
                    // (0 + 255*127)/255 = 127.
                    return static_cast<unsigned char>((v * alpha + 255 * (255 - alpha)) / 255);
                };
                // A pass pixel (i, j) lands at column x0 + i*dx of row y0 + j*dy.
                unsigned char* out =
                    bgr.data() + (static_cast<std::size_t>(y) * width + p.x0 + i * p.dx) * 3;
                out[0] = onWhite(b);
                out[1] = onWhite(g);
                out[2] = onWhite(r);
            }
        }
        // Each pass's data follows the previous pass's rows directly.
        data += (rowBytes + 1) * h;
    }

    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, padded to 16.
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    const std::uint32_t imageSize = stride * height;
    std::string bmp;
    bmp.reserve(54 + imageSize);
    bmp += "BM";
    // The total size is the 14-byte file header plus the 40-byte info header (54) plus the pixels;
    // 54 is also the pixel data offset.
    le32(bmp, 54 + imageSize);
    le32(bmp, 0);
    le32(bmp, 54);
    le32(bmp, 40);
    le32(bmp, width);
    // A positive height means the rows are stored bottom-up.
    le32(bmp, height);
    // One plane, 24 bits per pixel, compression 0 (none), then 2835 pixels per metre (about 72
    // dpi) both ways and no palette entries.
    le16(bmp, 1);
    le16(bmp, 24);
    le32(bmp, 0);
    le32(bmp, imageSize);
    le32(bmp, 2835);
    le32(bmp, 2835);
    le32(bmp, 0);
    le32(bmp, 0);
    for (std::uint32_t k = 0; k < height; ++k) {
        const std::uint32_t y = height - 1 - k;  // BMP rows go bottom up
        bmp.append(
            reinterpret_cast<const char*>(bgr.data()) + static_cast<std::size_t>(y) * width * 3,
            static_cast<std::size_t>(width) * 3);
        bmp.append(stride - width * 3, '\0');
    }
    return bmp;
}

}  // namespace quizora::srv
