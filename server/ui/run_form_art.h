#pragma once
// Pictures of the session window, drawn rather than shipped: the status
// icons of the results grid (for white and for grey rows), the sort arrows
// of its headings and the glyphs of the report buttons.

#include <QIcon>
#include <QPixmap>
#include <string_view>

namespace quizora::srv {

// A bitmap by its resource name: IMGCHECK, IMGTIME, IMGCANCEL, their grey-row
// versions IMGCHECKG, IMGTIMEG, IMGCANCELG, and IMGUP, IMGDOWN. A null
// pixmap for any other name.
QPixmap runBitmap(std::string_view name);

enum class RunGlyph { Copy, Save, Print, Excel, StayOnTop, FullArchive, Picture, Close };
QIcon runGlyph(RunGlyph which);

}  // namespace quizora::srv
