#pragma once
// PNG pictures of other systems' banks made into BMP files, which every
// station shows (stations take BMP, JPEG, GIF and RTF pictures only).

#include <optional>
#include <string>
#include <string_view>

namespace quizora::srv {

// A picture larger than this many pixels is not converted.
inline constexpr long long kMaxPngPixels = 4LL * 1024 * 1024;

// A 24-bit BMP of a PNG (any colour type, bit depths 1 to 16, plain or
// interlaced); transparent parts become white. Nothing for a damaged or
// oversized picture.
std::optional<std::string> pngToBmp(std::string_view png);

}  // namespace quizora::srv
