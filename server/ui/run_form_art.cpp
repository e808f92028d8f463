/*
 * Draws the session window's small images in code instead of loading them from files. runBitmap
 * turns a name into a row icon (check, clock or cancel, each on a white or a grey ground) or a
 * sort arrow, and gives an empty pixmap for an unknown name. runGlyph wraps one of the toolbar
 * glyphs in a QIcon. Each call paints a new pixmap, and nothing is cached between calls.
 */
#include "run_form_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace quizora::srv {

namespace {

// Sizes in pixels: row icons 16, sort arrows 9, toolbar glyphs 20. The drawing coordinates below
// are laid out for these sizes, so changing a size means changing those coordinates too.
constexpr int kIcon = 16;
constexpr int kArrow = 9;
constexpr int kGlyph = 20;

// The two row grounds. The names ending in G use the grey one, so an icon blends into whichever
// row colour it sits on.
const QColor kWhiteRow(255, 255, 255);
const QColor kGreyRow(246, 246, 246);

// An opaque canvas filled with the row colour, unlike the arrows and glyphs, which start
// transparent.
QPixmap canvas(int w, int h, const QColor& fill) {
    QPixmap pm(w, h);
    pm.fill(fill);
    return pm;
}

// The tick runs from (3, 8.5) down to (6.5, 12) and then up to (13, 4), drawn with round caps so
// the joint has no spike.
QPixmap checkIcon(const QColor& row) {
    QPixmap pm = canvas(kIcon, kIcon, row);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 140, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return pm;
}

// A yellow face with two hands from the centre (8, 8): one straight up to y 4, one towards the
// lower right at (11, 9.5).
QPixmap clockIcon(const QColor& row) {
    QPixmap pm = canvas(kIcon, kIcon, row);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 120), 1.4));
    p.setBrush(QColor(255, 236, 150));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(40, 40, 120), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    return pm;
}

// A red disc with a white cross from 5.5 to 10.5 on both axes, centred in the 16 px square.
QPixmap cancelIcon(const QColor& row) {
    QPixmap pm = canvas(kIcon, kIcon, row);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    return pm;
}

// The up arrow's base is at y 7 with its point at y 1.5. The down arrow mirrors it, with its base
// at y 2 and its point at y 7.5.
QPixmap arrow(bool up) {
    QPixmap pm(kArrow, kArrow);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    if (up)
        p.drawPolygon(QPolygonF({QPointF(0.5, 7), QPointF(8.5, 7), QPointF(4.5, 1.5)}));
    else
        p.drawPolygon(QPolygonF({QPointF(0.5, 2), QPointF(8.5, 2), QPointF(4.5, 7.5)}));
    return pm;
}

// Each glyph is painted over a transparent ground, mostly with the shared dark outline pen. A
// value with no case here gives a fully transparent pixmap.
QPixmap glyphPixmap(RunGlyph which) {
    QPixmap pm(kGlyph, kGlyph);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(50, 50, 70), 1.2);
    switch (which) {
        case RunGlyph::Copy:
            p.setPen(outline);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 2.5, 9, 11));
            p.drawRect(QRectF(7.5, 6.5, 9, 11));
            p.drawLine(QPointF(9.5, 10), QPointF(14.5, 10));
            p.drawLine(QPointF(9.5, 13), QPointF(14.5, 13));
            break;
        case RunGlyph::Save:
            p.setPen(outline);
            p.setBrush(QColor(70, 110, 190));
            p.drawRect(QRectF(2.5, 2.5, 15, 15));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5.5, 2.5, 9, 6));
            p.setBrush(QColor(220, 220, 220));
            p.drawRect(QRectF(5.5, 11.5, 9, 6));
            break;
        case RunGlyph::Print:
            p.setPen(outline);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5.5, 2.5, 9, 6));
            p.setBrush(QColor(150, 150, 160));
            p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5.5, 12.5, 9, 5));
            break;
        case RunGlyph::Excel:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 120, 60));
            p.drawRoundedRect(QRectF(2, 2, 16, 16), 2, 2);
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6.5, 6), QPointF(13.5, 14));
            p.drawLine(QPointF(13.5, 6), QPointF(6.5, 14));
            break;
        case RunGlyph::StayOnTop:
            p.setPen(outline);
            p.setBrush(QColor(230, 230, 230));
            p.drawRect(QRectF(2.5, 7.5, 11, 10));
            p.setBrush(QColor(90, 140, 220));
            p.drawRect(QRectF(6.5, 2.5, 11, 10));
            break;
        case RunGlyph::FullArchive:
            p.setPen(outline);
            p.setBrush(QColor(240, 200, 110));
            p.drawRect(QRectF(2.5, 5.5, 15, 12));
            p.drawRect(QRectF(1.5, 2.5, 17, 4));
            p.drawLine(QPointF(7.5, 10), QPointF(12.5, 10));
            break;
        case RunGlyph::Picture:
            p.setPen(outline);
            p.setBrush(QColor(200, 230, 255));
            p.drawRect(QRectF(2.5, 3.5, 15, 13));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 150, 60));
            p.drawPolygon(QPolygonF({QPointF(3, 16), QPointF(8, 9), QPointF(12, 13),
                                     QPointF(14, 11), QPointF(17, 16)}));
            p.setBrush(QColor(250, 200, 40));
            p.drawEllipse(QRectF(12, 5, 3.5, 3.5));
            break;
        // The only glyph with no fill: a red cross from 5 to 15 on both axes.
        case RunGlyph::Close:
            p.setPen(QPen(QColor(170, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(15, 15));
            p.drawLine(QPointF(15, 5), QPointF(5, 15));
            break;
    }
    return pm;
}

}  // namespace

// Names are compared exactly, so case matters. Any name not listed gives a null pixmap.
QPixmap runBitmap(std::string_view name) {
    if (name == "IMGCHECK") return checkIcon(kWhiteRow);
    if (name == "IMGCHECKG") return checkIcon(kGreyRow);
    if (name == "IMGTIME") return clockIcon(kWhiteRow);
    if (name == "IMGTIMEG") return clockIcon(kGreyRow);
    if (name == "IMGCANCEL") return cancelIcon(kWhiteRow);
    if (name == "IMGCANCELG") return cancelIcon(kGreyRow);
    if (name == "IMGUP") return arrow(true);
    if (name == "IMGDOWN") return arrow(false);
    return {};
}

// A single-size icon; Qt scales the 20 px pixmap to whatever size the button asks for.
QIcon runGlyph(RunGlyph which) {
    return QIcon(glyphPixmap(which));
}

}  // namespace quizora::srv
