#pragma once
// Picture files for the picture tests: good ones made with Qt, an animated
// GIF written by hand (Qt writes no GIF), and hostile ones: a header that
// claims 60000 x 60000 pixels, a JPEG cut short, bytes that are no picture.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace quizora::testing {

inline QByteArray encodedPicture(const char* format, int w = 40, int h = 30, int quality = -1) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 5 % 256, y * 7 % 256, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Two 1 x 1 frames, black then white, looping.
inline QByteArray animatedGif() {
    static const unsigned char kBytes[] = {
        'G',  'I',  'F',  '8',  '9',  'a',  1,    0,    1,    0,   0x80, 0,   0,   0,
        0,    0,    0xFF, 0xFF, 0xFF,  // two colours
        0x21, 0xFF, 0x0B, 'N',  'E',  'T',  'S',  'C',  'A',  'P', 'E',  '2', '.', '0',
        3,    1,    0,    0,    0,    0x21, 0xF9, 4,    0,    10,  0,    0,   0,  // 100 ms
        0x2C, 0,    0,    0,    0,    1,    0,    1,    0,    0,                  // 1 x 1
        2,    2,    0x44, 0x01, 0,                                                // pixel 0
        0x21, 0xF9, 4,    0,    10,   0,    0,    0,    0x2C, 0,   0,    0,   0,   1,
        0,    1,    0,    0,    2,    2,    0x4C, 0x01, 0,  // pixel 1
        0x3B};
    return QByteArray(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

// A BMP header that claims a huge picture and holds almost nothing.
inline QByteArray hugeBmp(int side = 60000) {
    QByteArray b(54, '\0');
    auto put32 = [&b](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(side));
    put32(22, static_cast<quint32>(side));
    b[26] = 1;
    b[28] = 24;
    return b + QByteArray(16, '\x7F');
}

inline QByteArray truncatedJpeg() {
    const QByteArray whole = encodedPicture("JPEG", 300, 200, 90);
    return whole.left(whole.size() * 2 / 3);
}

inline QByteArray notAPicture() {
    return QByteArray("GIF89a? no, just a text file pretending to be a picture\n");
}

}  // namespace quizora::testing
