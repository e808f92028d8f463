#include "banks/png_to_bmp.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quizora::srv {

namespace {

std::uint32_t be32(std::string_view s, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

void le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void le16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

std::optional<std::string> pngToBmp(std::string_view png) {
    if (png.size() < 8 || png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1A\n", 8))
        return std::nullopt;
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour = -1, interlace = 0;
    std::string palette, alphas, idat;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        if (length > png.size() - at - 12) return std::nullopt;
        const std::string_view data = png.substr(at + 8, length);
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
            idat += data;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    if (width == 0 || height == 0 || interlace != 0 || colour < 0 || colour > 6 ||
        kChannels[colour] == 0 || static_cast<long long>(width) * height > kMaxPngPixels)
        return std::nullopt;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return std::nullopt;
    if (colour == 3 && (depth > 8 || palette.size() < 3)) return std::nullopt;
    if ((colour == 2 || colour == 4 || colour == 6) && depth < 8) return std::nullopt;

    const int channels = kChannels[colour];
    const std::size_t bitsPerPixel = static_cast<std::size_t>(channels) * depth;
    const std::size_t rowBytes = (width * bitsPerPixel + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, bitsPerPixel / 8);
    std::vector<unsigned char> raw((rowBytes + 1) * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        rawSize != raw.size())
        return std::nullopt;

    // Undo the row filters in place.
    std::vector<unsigned char> prev(rowBytes, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = raw.data() + y * (rowBytes + 1);
        const int filter = row[0];
        unsigned char* px = row + 1;
        for (std::size_t x = 0; x < rowBytes; ++x) {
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
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += paeth(a, b, c);
                    break;
                default:
                    return std::nullopt;
            }
            px[x] = static_cast<unsigned char>(v & 0xFF);
        }
        std::copy(px, px + rowBytes, prev.begin());
    }

    // Samples of one pixel as 8-bit values.
    auto sample = [&](const unsigned char* px, std::uint32_t x, int channel) -> int {
        if (depth == 16) return px[(x * channels + channel) * 2];
        if (depth == 8) return px[x * channels + channel];
        const std::size_t bit = static_cast<std::size_t>(x) * depth;
        const int v = (px[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
        return colour == 3 ? v : v * 255 / ((1 << depth) - 1);
    };

    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    const std::uint32_t imageSize = stride * height;
    std::string bmp;
    bmp.reserve(54 + imageSize);
    bmp += "BM";
    le32(bmp, 54 + imageSize);
    le32(bmp, 0);
    le32(bmp, 54);
    le32(bmp, 40);
    le32(bmp, width);
    le32(bmp, height);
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
        const unsigned char* px = raw.data() + y * (rowBytes + 1) + 1;
        for (std::uint32_t x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0, alpha = 255;
            if (colour == 3) {
                const std::size_t i = static_cast<std::size_t>(sample(px, x, 0));
                if (i * 3 + 2 >= palette.size()) return std::nullopt;
                r = static_cast<unsigned char>(palette[i * 3]);
                g = static_cast<unsigned char>(palette[i * 3 + 1]);
                b = static_cast<unsigned char>(palette[i * 3 + 2]);
                if (i < alphas.size()) alpha = static_cast<unsigned char>(alphas[i]);
            } else if (colour == 0 || colour == 4) {
                r = g = b = sample(px, x, 0);
                if (colour == 4) alpha = sample(px, x, 1);
            } else {
                r = sample(px, x, 0);
                g = sample(px, x, 1);
                b = sample(px, x, 2);
                if (colour == 6) alpha = sample(px, x, 3);
            }
            // Transparent parts on white, as a page shows them.
            auto onWhite = [&](int v) {
                return static_cast<char>((v * alpha + 255 * (255 - alpha)) / 255);
            };
            bmp += onWhite(b);
            bmp += onWhite(g);
            bmp += onWhite(r);
        }
        bmp.append(stride - width * 3, '\0');
    }
    return bmp;
}

}  // namespace quizora::srv
