// RTF illustrations are files teachers bring from anywhere, so the reader
// must take any bytes: no crash, limits kept, every picture it counts
// standing in the document, and a document that can be laid out at a
// fixed width and painted, as the windows show it.

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "rtf_reader.h"

namespace {

// Illustrations are larger than question texts, but the interesting
// structure fits in far less; longer inputs only slow the fuzzer down.
constexpr std::size_t kMaxFuzzInput = 256 * 1024;
// Laid out at the width of a narrow window; painted down to this depth.
constexpr int kLayoutWidth = 300;
constexpr int kMaxPaintedHeight = 2000;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void ensureApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_rtf_reader";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxFuzzInput) return 0;
    ensureApplication();
    QTextDocument doc;
    const quizora::RtfReadResult result =
        quizora::RtfReader().read({reinterpret_cast<const char*>(data), size}, doc);

    if (result.pictures + result.placeholders > quizora::RtfReader::kMaxPictures)
        fail("more pictures than the limit");
    int images = 0;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) ++images;
    if (images > result.pictures + result.placeholders) fail("an image nobody counted");
    if (doc.blockCount() >
        quizora::RtfReader::kMaxParagraphs + quizora::RtfReader::kMaxTableCells + 2)
        fail("more blocks than the limits allow");
    // Lines too long for the width break anywhere, so every document is
    // laid out in time linear in its length.
    doc.setTextWidth(kLayoutWidth);
    const QSizeF laidOut = doc.documentLayout()->documentSize();
    if (laidOut.height() < 0) fail("negative layout");
    QImage image(kLayoutWidth, kMaxPaintedHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter, QRectF(0, 0, kLayoutWidth, kMaxPaintedHeight));
    return 0;
}
