/*
 * Paints the server's pictures in code with QPainter: a 715×56 banner, a way to widen it by
 * repeating its right strip, 24×24 glyphs chosen by ServerGlyph, a 160×180 default editor picture
 * and a 64×64 program icon. Helpers in the anonymous namespace paint shared parts onto an
 * antialiased painter: a ruled sheet, a block arrow, a folder, a plus and centred text. The public
 * functions compose those parts. Glyphs, the editor picture and the icon start on transparent
 * canvases, while the banner is covered fully by its gradient. nameServerProgram sets the
 * program's name and window icon.
 */
#include "server_art.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quizora::srv {

namespace {

// Banner size in pixels before any widening; its right kBannerStrip columns are the part
// widenedBanner repeats.
constexpr int kBannerWidth = 715;
constexpr int kBannerHeight = 56;
// Every glyph canvas is this size, and the fixed coordinates in drawGlyph assume 24×24.
constexpr int kGlyph = 24;

// Shared palette: kInk for outlines and text, kPaper for sheet faces, kAccent for plus signs, the
// export and import arrows and the scale digit, and kWarn for the delete cross.
const QColor kInk(30, 60, 120);
const QColor kPaper(250, 252, 255);
const QColor kAccent(0, 120, 60);
const QColor kWarn(180, 30, 30);

void antialias(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

QPixmap canvas(int w, int h) {
    QPixmap pm(w, h);
    // Starts transparent, so only the painted shape shows around the glyph.
    pm.fill(Qt::transparent);
    return pm;
}

// A bordered sheet with three ruled lines at 1/4.5, 2/4.5 and 3/4.5 of its height, inset 3 px at
// each side; a sheet at top 2 and height 19 gets lines near y 6.2, 10.4 and 14.7.
void sheet(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 165, 200), 1.2));
    for (int i = 1; i <= 3; ++i) {
        const double y = r.top() + r.height() * i / 4.5;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

// A block arrow in 24×24 coordinates: a head spanning x 3..21 and a 6 px shaft at x 9..15. down
// mirrors up with the head at the bottom, and the outline is drawn in a darker shade of the fill.
void arrow(QPainter& p, bool up, const QColor& colour) {
    QPainterPath path;
    if (up) {
        path.moveTo(12, 3);
        path.lineTo(21, 13);
        path.lineTo(15, 13);
        path.lineTo(15, 21);
        path.lineTo(9, 21);
        path.lineTo(9, 13);
        path.lineTo(3, 13);
    } else {
        path.moveTo(12, 21);
        path.lineTo(21, 11);
        path.lineTo(15, 11);
        path.lineTo(15, 3);
        path.lineTo(9, 3);
        path.lineTo(9, 11);
        path.lineTo(3, 11);
    }
    path.closeSubpath();
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawPath(path);
}

// Text is centred in r and bold unless asked otherwise; the size is set in pixels, so it does not
// follow the screen's DPI.
void letters(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, int px,
             bool bold = true) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// A folder outline whose top edge steps down from y 6 to y 8 between x 9 and x 11, forming the
// tab.
void folder(QPainter& p) {
    QPainterPath path;
    path.moveTo(2, 6);
    path.lineTo(9, 6);
    path.lineTo(11, 8);
    path.lineTo(22, 8);
    path.lineTo(22, 20);
    path.lineTo(2, 20);
    path.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 20), 1.2));
    p.setBrush(QColor(250, 210, 90));
    p.drawPath(path);
}

// An 8 px plus with round caps centred on c; NewTest and Add lay it over a sheet's lower right
// corner.
void plus(QPainter& p, const QPointF& c, const QColor& colour) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
    p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
}

QPixmap drawGlyph(ServerGlyph which) {
    QPixmap pm = canvas(kGlyph, kGlyph);
    QPainter p(&pm);
    antialias(p);
    switch (which) {
        case ServerGlyph::Folder:
            folder(p);
            break;
        case ServerGlyph::NewTest:
            // NewTest and Add draw the same picture, except that this sheet is 14 px wide rather
            // than 15.
            sheet(p, QRectF(3, 2, 14, 19));
            plus(p, QPointF(17, 17), kAccent);
            break;
        case ServerGlyph::StayOnTop: {
            p.setPen(QPen(kInk, 1.5));
            // Two overlapping windows: the lighter front one is drawn second, so it covers part of
            // the back one.
            p.setBrush(QColor(200, 215, 240));
            p.drawRect(QRectF(2, 9, 14, 12));
            p.setBrush(QColor(240, 245, 255));
            p.drawRect(QRectF(8, 3, 14, 12));
            break;
        }
        case ServerGlyph::Help:
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(220, 235, 255));
            p.drawEllipse(QRectF(2, 2, 20, 20));
            letters(p, QRectF(2, 2, 20, 20), QStringLiteral("?"), kInk, 15);
            break;
        case ServerGlyph::About:
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(220, 235, 255));
            p.drawEllipse(QRectF(2, 2, 20, 20));
            letters(p, QRectF(2, 2, 20, 20), QStringLiteral("i"), kInk, 15);
            break;
        case ServerGlyph::Add:
            sheet(p, QRectF(3, 2, 15, 19));
            plus(p, QPointF(17, 17), kAccent);
            break;
        case ServerGlyph::Edit: {
            sheet(p, QRectF(3, 2, 15, 19));
            p.setPen(QPen(QColor(120, 70, 10), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 19), QPointF(21, 8));
            break;
        }
        case ServerGlyph::Delete:
            p.setPen(QPen(kWarn, 3.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(19, 19));
            p.drawLine(QPointF(19, 5), QPointF(5, 19));
            break;
        case ServerGlyph::Up:
            arrow(p, true, QColor(60, 130, 220));
            break;
        case ServerGlyph::Down:
            arrow(p, false, QColor(60, 130, 220));
            break;
        case ServerGlyph::ListText:
            sheet(p, QRectF(4, 2, 16, 20));
            break;
        case ServerGlyph::WebExport:
            // A globe: the outer circle, a narrower ellipse for a meridian, and a line for the
            // equator.
            p.setPen(QPen(kInk, 1.3));
            p.setBrush(QColor(190, 225, 255));
            p.drawEllipse(QRectF(2, 2, 20, 20));
            p.drawEllipse(QRectF(7, 2, 10, 20));
            p.drawLine(QPointF(2, 12), QPointF(22, 12));
            break;
        case ServerGlyph::Export:
            // Export puts the sheet on the left with the arrow leaving it to the right; Import
            // mirrors this, with the sheet on the right and the arrow pointing into it.
            sheet(p, QRectF(2, 2, 13, 18));
            p.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11, 15), QPointF(21, 15));
            p.drawLine(QPointF(17, 11), QPointF(21, 15));
            p.drawLine(QPointF(17, 19), QPointF(21, 15));
            break;
        case ServerGlyph::Import:
            sheet(p, QRectF(9, 2, 13, 18));
            p.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2, 15), QPointF(13, 15));
            p.drawLine(QPointF(9, 11), QPointF(13, 15));
            p.drawLine(QPointF(9, 19), QPointF(13, 15));
            break;
        case ServerGlyph::Save:
            // A dark square body with two light panels, a wide one at the top edge and one at the
            // bottom edge.
            p.setPen(QPen(kInk, 1.3));
            p.setBrush(QColor(70, 100, 170));
            p.drawRect(QRectF(3, 3, 18, 18));
            p.setBrush(kPaper);
            p.drawRect(QRectF(6, 3, 12, 7));
            p.drawRect(QRectF(7, 14, 10, 7));
            break;
        case ServerGlyph::Scale:
            letters(p, QRectF(0, 0, 24, 24), QStringLiteral("5"), kAccent, 18);
            break;
        case ServerGlyph::Archive:
            p.setPen(QPen(QColor(100, 70, 30), 1.3));
            p.setBrush(QColor(210, 170, 110));
            p.drawRect(QRectF(3, 4, 18, 6));
            p.drawRect(QRectF(4, 10, 16, 11));
            p.drawLine(QPointF(9, 14), QPointF(15, 14));
            break;
        case ServerGlyph::Picture:
            p.setPen(QPen(kInk, 1.3));
            p.setBrush(QColor(200, 230, 255));
            p.drawRect(QRectF(2, 4, 20, 16));
            p.setBrush(QColor(60, 160, 80));
            p.drawEllipse(QRectF(5, 7, 5, 5));
            break;
        case ServerGlyph::Magnify:
            p.setPen(QPen(kInk, 2));
            p.setBrush(QColor(220, 240, 255));
            p.drawEllipse(QRectF(3, 3, 12, 12));
            p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(14, 14), QPointF(21, 21));
            break;
        case ServerGlyph::Sound:
        // Sound and SoundFile share the speaker; SoundFile adds the folder afterwards, on top of
        // it.
        case ServerGlyph::SoundFile: {
            QPainterPath speaker;
            speaker.moveTo(3, 9);
            speaker.lineTo(8, 9);
            speaker.lineTo(13, 4);
            speaker.lineTo(13, 20);
            speaker.lineTo(8, 15);
            speaker.lineTo(3, 15);
            speaker.closeSubpath();
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(120, 150, 200));
            p.drawPath(speaker);
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: a start of −60° and a span of 120° draw the
            // right-hand arc, the sound wave beside the speaker.
            p.drawArc(QRectF(11, 7, 8, 10), -60 * 16, 120 * 16);
            if (which == ServerGlyph::SoundFile) folder(p);
            break;
        }
        case ServerGlyph::Cut:
            p.setPen(QPen(kInk, 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 14, 7, 7));
            p.drawEllipse(QRectF(14, 14, 7, 7));
            p.drawLine(QPointF(8, 15), QPointF(17, 3));
            p.drawLine(QPointF(16, 15), QPointF(7, 3));
            break;
        case ServerGlyph::Copy:
            sheet(p, QRectF(3, 2, 12, 15));
            sheet(p, QRectF(9, 7, 12, 15));
            break;
        case ServerGlyph::Paste:
            p.setPen(QPen(QColor(120, 80, 30), 1.3));
            p.setBrush(QColor(200, 160, 100));
            p.drawRoundedRect(QRectF(3, 4, 16, 18), 2, 2);
            p.setBrush(QColor(180, 180, 190));
            p.drawRect(QRectF(7, 2, 8, 4));
            sheet(p, QRectF(10, 9, 11, 13));
            break;
        case ServerGlyph::Undo: {
            QPainterPath path;
            path.moveTo(6, 12);
            // The curved shaft starts at (6, 12), and the filled triangular head drawn next sits
            // over that end.
            path.cubicTo(8, 4, 20, 5, 20, 14);
            p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            QPainterPath head;
            head.moveTo(2, 9);
            head.lineTo(9, 8);
            head.lineTo(6, 15);
            head.closeSubpath();
            p.setBrush(kInk);
            p.drawPath(head);
            break;
        }
    }
    return pm;
}

}  // namespace

QPixmap bannerPicture() {
    // Not made with canvas: the gradient fills every pixel, so the banner needs no transparent
    // background.
    QPixmap pm(kBannerWidth, kBannerHeight);
    QPainter p(&pm);
    antialias(p);
    QLinearGradient sky(0, 0, kBannerWidth, 0);
    sky.setColorAt(0, QColor(20, 60, 130));
    sky.setColorAt(0.7, QColor(60, 120, 200));
    sky.setColorAt(1, QColor(90, 150, 220));
    p.fillRect(pm.rect(), sky);
    // Question marks of a classroom board, fading to the right.
    for (int i = 0; i < 7; ++i) {
        // The marks sit at x 250, 310, …, 610 with alpha 60, 54, …, 24, so each one is fainter
        // than the one to its left.
        const int x = 250 + i * 60;
        letters(p, QRectF(x, 4, 48, 48), QStringLiteral("?"), QColor(255, 255, 255, 60 - i * 6),
                40);
    }
    letters(p, QRectF(16, 6, 220, 44), QStringLiteral("Quizora"), Qt::white, 32);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(QColor(220, 232, 255));
    p.drawText(QRectF(230, 30, 300, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("сервер компьютерного тестирования"));
    // The rightmost strip stays plain: it is repeated when the window widens.
    p.fillRect(QRect(kBannerWidth - kBannerStrip, 0, kBannerStrip, kBannerHeight),
               QColor(90, 150, 220));
    return pm;
}

QPixmap widenedBanner(const QPixmap& banner, int width) {
    // When the banner is already wide enough, or narrower than one strip, it is returned as it is.
    if (width <= banner.width() || banner.width() < kBannerStrip) return banner;
    QPixmap out(width, banner.height());
    QPainter p(&out);
    p.drawPixmap(0, 0, banner);
    const QRect strip(banner.width() - kBannerStrip, 0, kBannerStrip, banner.height());
    // Strip copies are laid from the banner's right edge onward, and the last one is cut off by
    // the pixmap's edge; with a 20 px strip and width 760, copies land at x 715, 735 and 755, the
    // last one 5 px wide.
    for (int x = banner.width(); x < width; x += kBannerStrip)
        p.drawPixmap(x, 0, banner, strip.x(), 0, kBannerStrip, banner.height());
    return out;
}

QIcon serverGlyph(ServerGlyph which) {
    // The pixmap is painted again on every call; nothing here keeps it.
    return QIcon(drawGlyph(which));
}

QPixmap editorDefaultPicture() {
    QPixmap pm = canvas(160, 180);
    QPainter p(&pm);
    antialias(p);
    sheet(p, QRectF(12, 10, 120, 150));
    // The text box runs past the sheet's right edge to x 160, so the large translucent question
    // mark sits right of the sheet's centre.
    letters(p, QRectF(30, 20, 130, 150), QStringLiteral("?"), QColor(0, 70, 160, 210), 96);
    return pm;
}

QIcon serverIcon() {
    QPixmap pm = canvas(64, 64);
    QPainter p(&pm);
    antialias(p);
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(60, 120, 200));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    letters(p, QRectF(4, 4, 56, 56), QStringLiteral("Q"), Qt::white, 40);
    return QIcon(pm);
}

void nameServerProgram() {
    // Windows that set no icon of their own take this one as their window icon.
    QApplication::setApplicationName(QStringLiteral("quizsrv"));
    QApplication::setWindowIcon(serverIcon());
}

}  // namespace quizora::srv
