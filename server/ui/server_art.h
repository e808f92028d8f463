#pragma once
// The server's own pictures, drawn rather than shipped: the banner at the
// top of the catalog window, the glyphs of its tool buttons, the editor's
// default picture and the program icon. Sizes are device-independent.

#include <QIcon>
#include <QPixmap>

namespace quizora::srv {

// The banner as designed for the narrowest window.
QPixmap bannerPicture();
// The banner widened to `width` by repeating its rightmost 100-pixel strip.
QPixmap widenedBanner(const QPixmap& banner, int width);
inline constexpr int kBannerStrip = 100;

enum class ServerGlyph {
    Folder,
    NewTest,
    StayOnTop,
    Help,
    About,
    Add,
    Edit,
    Delete,
    Up,
    Down,
    ListText,
    WebExport,
    Export,
    Import,
    Save,
    Scale,
    Archive,
    Picture,
    Magnify,
    Sound,
    SoundFile,
    Cut,
    Copy,
    Paste,
    Undo,
};
QIcon serverGlyph(ServerGlyph which);

// The editor's picture pane after a failed check.
QPixmap editorDefaultPicture();

QIcon serverIcon();

// The program's name and icon for the application. No display name: the
// desktop would add it to every window's title, where the captions already
// name the program as they should ("Quizora Server: сессия 1").
void nameServerProgram();

}  // namespace quizora::srv
