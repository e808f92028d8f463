#pragma once
// The station's own pictures, drawn rather than shipped: the default
// picture of a question without one, the end window's two icons, the
// scroll-down arrow, the glyphs of the test window's buttons and the
// program icon. Sizes are in device-independent pixels.

#include <QIcon>
#include <QPixmap>

namespace quizora::cln {

// The picture area's picture when a question has none (184 px wide area).
QPixmap defaultPicture();
// The end window: the test is over normally, or the time ran out.
QPixmap normalIcon();
QPixmap timeUpIcon();
// "Read on below" over the question text.
QPixmap arrowPicture();

enum class Glyph { FontPlus, FontMinus, Sound, Magnify };
QIcon glyph(Glyph which);

QIcon stationIcon();

// The program's name and icon for the application. No display name: the
// desktop would add it to every window's title ("Тест - Клиент — Quizora").
void nameStationProgram();

}  // namespace quizora::cln
