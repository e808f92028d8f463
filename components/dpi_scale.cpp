/*
 * Converts sizes designed for 96 dpi to the primary screen: at 120 logical dpi the factor is 1.25,
 * so dpiScaled(520) gives 650. pointFont leaves points unscaled.
 */
#include "dpi_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace quizora {

double dpiFactor() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1.0;
    const double dpi = screen->logicalDotsPerInch();
    // A zero or negative reading counts as 96 dpi.
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

int dpiScaled(int pixels) {
    return static_cast<int>(std::lround(pixels * dpiFactor()));
}

QFont pixelFont(const QString& family, int pixels, bool bold, bool italic) {
    QFont font(family);
    font.setPixelSize(dpiScaled(pixels));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont pointFont(const QString& family, int points, bool bold) {
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

}  // namespace quizora
