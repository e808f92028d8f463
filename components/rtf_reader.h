#pragma once
// RTF into a QTextDocument: the station's question text (our own markup
// rendering) and the .rtf illustrations teachers save from their word
// processors. Qt reads no RTF of its own.
//
// Read: groups, ignorable destinations, the font table with its charsets
// (Windows-1251 and the other code pages, the Symbol font as the signs it
// draws), \'xx and \uN, character formatting (bold, italic, underline,
// strike-out, sizes, super- and subscript, colours), paragraphs with
// alignment and indents, tables as QTextTables (cells spanning
// columns and rows, tables nested in cells), PNG, JPEG and DIB pictures
// as images (other kinds as a framed placeholder) and field results.
// Headers, footers, footnotes, comments and style sheets are left out.

#include <QTextDocument>
#include <cstddef>
#include <string_view>

namespace quizora {

struct RtfReadResult {
    int pictures = 0;        // shown as images
    int placeholders = 0;    // pictures we cannot draw, shown as framed boxes
    bool truncated = false;  // a limit below cut the input short
};

class RtfReader {
public:
    // Larger input is read up to this size.
    static constexpr std::size_t kMaxInputBytes = 32 * 1024 * 1024;
    // Groups nested deeper than this are skipped with their contents.
    static constexpr int kMaxGroupDepth = 200;
    // Paragraphs and table cells of one document; reading stops there.
    static constexpr int kMaxParagraphs = 100'000;
    static constexpr int kMaxTableCells = 20'000;
    // Cells beyond this column of a row join the last cell.
    static constexpr int kMaxTableColumns = 64;
    // Tables nested deeper than this join the deepest.
    static constexpr int kMaxTableNesting = 8;
    static constexpr int kMaxFonts = 4096;
    static constexpr int kMaxColors = 4096;
    // Pictures: data of one picture, how many, the source image's pixels
    // and the longest side shown (larger ones are scaled down).
    static constexpr std::size_t kMaxPictureBytes = 16 * 1024 * 1024;
    static constexpr int kMaxPictures = 200;
    static constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;
    static constexpr int kMaxPictureSide = 4096;
    // Pixels of all pictures of a document as decoded (4 bytes each); the
    // pictures beyond show as placeholders.
    static constexpr long long kMaxDocumentPixels = 64LL * 1024 * 1024;

    // Replaces the document's content with the RTF's. Takes any bytes: text
    // that is not RTF shows as it is.
    RtfReadResult read(std::string_view rtf, QTextDocument& document);

    // Lines too long for the width break anywhere, and where a word is
    // longer than this every line may, so the layout time stays linear in
    // the text (read() sets it on its document).
    static constexpr int kMaxWordLength = 1000;
    static void allowBreaksAnywhere(QTextDocument& document);
};

}  // namespace quizora
