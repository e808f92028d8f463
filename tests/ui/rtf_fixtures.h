#pragma once
// Looking into a QTextDocument the RTF reader built: its text block by
// block, its formatted runs, pictures and tables.

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <string>
#include <string_view>
#include <vector>

#include "gui_test.h"
#include "rtf_reader.h"

namespace quizora::testing {

struct Run {
    QString text;
    QTextCharFormat format;
};

struct ReadDocument {
    QTextDocument doc;
    RtfReadResult result;

    explicit ReadDocument(std::string_view rtf) { result = RtfReader().read(rtf, doc); }

    // Blocks joined by "\n", each exactly as stored (line breaks stay
    // U+2028, pictures U+FFFC).
    QString text() const {
        QString out;
        for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next()) {
            if (b != doc.begin()) out += u'\n';
            out += b.text();
        }
        return out;
    }

    std::vector<Run> runs() const {
        std::vector<Run> out;
        for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                out.push_back({it.fragment().text(), it.fragment().charFormat()});
        return out;
    }

    // The text of the runs the predicate picks, runs apart by "|".
    template <typename Pred>
    QString textWhere(Pred pred) const {
        QString out;
        for (const Run& r : runs()) {
            if (!pred(r.format)) continue;
            if (!out.isEmpty()) out += u'|';
            out += r.text;
        }
        return out;
    }
    QString boldText() const {
        return textWhere([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; });
    }

    // The format of the run holding the first occurrence of a text.
    QTextCharFormat formatOf(const QString& s) const {
        for (const Run& r : runs())
            if (r.text.contains(s)) return r.format;
        return {};
    }
    QTextBlockFormat blockOf(const QString& s) const {
        for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
            if (b.text().contains(s)) return b.blockFormat();
        return {};
    }

    std::vector<QTextImageFormat> images() const {
        std::vector<QTextImageFormat> out;
        for (const Run& r : runs())
            if (r.format.isImageFormat()) out.push_back(r.format.toImageFormat());
        return out;
    }

    std::vector<QTextTable*> tables() const {
        std::vector<QTextTable*> out;
        collect(doc.rootFrame(), out);
        return out;
    }

    static QString cellText(QTextTable* t, int row, int column) {
        const QTextTableCell cell = t->cellAt(row, column);
        QString out;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (!out.isEmpty()) out += u'\n';
            out += it.currentBlock().text();
        }
        return out;
    }

private:
    static void collect(QTextFrame* frame, std::vector<QTextTable*>& out) {
        for (QTextFrame* child : frame->childFrames()) {
            if (auto* t = qobject_cast<QTextTable*>(child)) out.push_back(t);
            collect(child, out);
        }
    }
};

// Lays the document out at a width and paints it, as a window would.
inline QImage paintAt(QTextDocument& doc, int width) {
    doc.setTextWidth(width);
    const QSizeF size = doc.documentLayout()->documentSize();
    QImage image(width, static_cast<int>(std::min(size.height(), 2000.0)) + 1,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter, QRectF(0, 0, width, image.height()));
    return image;
}

inline std::string hexOf(const QByteArray& bytes) {
    return bytes.toHex().toStdString();
}

// A small picture file: w x h, red on the left half, blue on the right.
inline QByteArray pictureFile(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline std::string u8(const QString& s) {
    return s.toStdString();
}

}  // namespace quizora::testing
