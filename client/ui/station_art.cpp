/*
 * Draws the station's pictures and icons with QPainter at run time instead of loading them from
 * files. Each public function paints fixed shapes in its own coordinates on a fresh transparent
 * pixmap from canvas, with antialiasing on, so each result has a fixed size: 160x180 for the
 * default picture, 40x40 for the end icons, 20x20 for the arrow and glyphs, and 64x64 for the
 * program icon. drawSheet is shared by the default picture and the program icon.
 */
#include "station_art.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quizora::cln {

namespace {

QPixmap canvas(int w, int h) {
    // A new QPixmap is uninitialized, so it is filled transparent and anything left unpainted
    // stays see-through.
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

void antialias(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// A sheet with a pencil: the question has no illustration.
void drawSheet(QPainter& p, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(1, QColor(214, 226, 245));
    p.setPen(QPen(QColor(90, 110, 150), 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QPen(QColor(160, 175, 205), 2));
    // Five ruled lines at 1/7 to 5/7 of the height. For the 150 px sheet of the default picture
    // they fall about 21, 43, 64, 86 and 107 px below its top. The fifth ends 50 px short of the
    // right edge instead of 14, like the last line of a paragraph.
    for (int i = 1; i <= 5; ++i) {
        const double y = r.top() + r.height() * i / 7.0;
        p.drawLine(QPointF(r.left() + 14, y), QPointF(r.right() - (i == 5 ? 50 : 14), y));
    }
}

}  // namespace

QPixmap defaultPicture() {
    QPixmap pm = canvas(160, 180);
    QPainter p(&pm);
    antialias(p);
    drawSheet(p, QRectF(12, 10, 120, 150));
    // A big question mark over the sheet.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(96);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 70, 160, 210));
    // The text box starts at x 30 and reaches the canvas edge at 160. The mark therefore sits
    // right of the sheet's centre and overhangs its right side, which ends at 132.
    p.drawText(QRectF(30, 20, 130, 150), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

QPixmap normalIcon() {
    QPixmap pm = canvas(40, 40);
    QPainter p(&pm);
    antialias(p);
    p.setPen(QPen(QColor(0, 100, 0), 2));
    p.setBrush(QColor(60, 170, 70));
    p.drawEllipse(QRectF(2, 2, 36, 36));
    QPainterPath tick;
    tick.moveTo(11, 21);
    tick.lineTo(18, 28);
    tick.lineTo(30, 12);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return pm;
}

QPixmap timeUpIcon() {
    QPixmap pm = canvas(40, 40);
    QPainter p(&pm);
    antialias(p);
    p.setPen(QPen(QColor(150, 20, 20), 2));
    p.setBrush(QColor(255, 236, 200));
    p.drawEllipse(QRectF(2, 2, 36, 36));
    p.setPen(QPen(QColor(150, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
    // Clock hands from the centre at (20,20): one straight up, a shorter one to the right and
    // slightly down. The dot drawn last covers the point where they meet.
    p.drawLine(QPointF(20, 20), QPointF(20, 8));
    p.drawLine(QPointF(20, 20), QPointF(29, 24));
    p.setBrush(QColor(150, 20, 20));
    p.drawEllipse(QPointF(20, 20), 2.5, 2.5);
    return pm;
}

QPixmap arrowPicture() {
    QPixmap pm = canvas(20, 20);
    QPainter p(&pm);
    antialias(p);
    QPainterPath arrow;
    arrow.moveTo(7, 2);
    arrow.lineTo(13, 2);
    arrow.lineTo(13, 10);
    arrow.lineTo(18, 10);
    arrow.lineTo(10, 18);
    arrow.lineTo(2, 10);
    arrow.lineTo(7, 10);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0, 0, 110), 1));
    p.setBrush(QColor(40, 110, 220));
    p.drawPath(arrow);
    return pm;
}

QIcon glyph(Glyph which) {
    QPixmap pm = canvas(20, 20);
    QPainter p(&pm);
    antialias(p);
    const QColor ink(0, 0, 110);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (which) {
        case Glyph::FontPlus:
        case Glyph::FontMinus: {
            QFont f(QStringLiteral("DejaVu Serif"));
            // The letter's size, 17 or 12 px, tells the two buttons apart, together with the sign
            // beside it. The horizontal stroke alone is a minus, and the vertical stroke at x 16
            // crosses it into a plus.
            f.setPixelSize(which == Glyph::FontPlus ? 17 : 12);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(0, 2, 13, 18), Qt::AlignCenter, QStringLiteral("A"));
            p.drawLine(QPointF(13, 6), QPointF(19, 6));
            if (which == Glyph::FontPlus) p.drawLine(QPointF(16, 3), QPointF(16, 9));
            break;
        }
        case Glyph::Sound: {
            QPainterPath speaker;
            speaker.moveTo(2, 7);
            speaker.lineTo(6, 7);
            speaker.lineTo(11, 3);
            speaker.lineTo(11, 17);
            speaker.lineTo(6, 13);
            speaker.lineTo(2, 13);
            speaker.closeSubpath();
            p.setBrush(ink);
            p.drawPath(speaker);
            p.setBrush(Qt::NoBrush);
            // Arc angles are in sixteenths of a degree. Starting at -60° and sweeping 120° gives a
            // span centred on the 3 o'clock direction, so both sound waves open to the right of
            // the speaker.
            p.drawArc(QRectF(9, 6, 6, 8), -60 * 16, 120 * 16);
            p.drawArc(QRectF(8, 3, 10, 14), -60 * 16, 120 * 16);
            break;
        }
        case Glyph::Magnify:
            p.drawEllipse(QRectF(2, 2, 11, 11));
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(12, 12), QPointF(18, 18));
            break;
    }
    return QIcon(pm);
}

QIcon stationIcon() {
    QPixmap pm = canvas(64, 64);
    QPainter p(&pm);
    antialias(p);
    // The same sheet appears at a smaller size, with a green disc and white tick like normalIcon's
    // overlapping its lower right corner.
    drawSheet(p, QRectF(8, 4, 44, 56));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 170, 70));
    p.drawEllipse(QRectF(30, 30, 30, 30));
    QPainterPath tick;
    tick.moveTo(37, 45);
    tick.lineTo(43, 51);
    tick.lineTo(53, 38);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return QIcon(pm);
}

void nameStationProgram() {
    QApplication::setApplicationName(QStringLiteral("quizcln"));
    QApplication::setWindowIcon(stationIcon());
}

}  // namespace quizora::cln
