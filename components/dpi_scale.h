#pragma once
// Window sizes are designed for a 96-dpi screen; on a screen set to more
// dots per inch (without the platform's own scaling) they grow with it, so
// the texts keep their room.

#include <QFont>
#include <QString>

namespace quizora {

// The primary screen's logical DPI over 96; 1 without a screen.
double dpiFactor();
// A designed size in pixels on this screen.
int dpiScaled(int pixels);
// A font of the designed pixel height on this screen.
QFont pixelFont(const QString& family, int pixels, bool bold = false, bool italic = false);
// A font of that many points (points follow the screen's DPI already).
QFont pointFont(const QString& family, int points, bool bold = false);

}  // namespace quizora
