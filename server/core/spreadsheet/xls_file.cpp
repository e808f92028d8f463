/*
 * Builds a BIFF2 worksheet in memory. open checks the path and fonts, then appends the BOF,
 * DIMENSIONS and FONT records. Each cell call appends one record through cellHead and recordHead.
 * close appends EOF and hands the whole buffer to writeFileAtomic. A refused call appends nothing
 * and only the first failure is kept, so a caller can keep writing and learn at close that
 * something was refused.
 */
#include "spreadsheet/xls_file.h"

#include "file_util.h"
#include "spreadsheet/biff_bytes.h"

namespace quizora::srv {

namespace {

constexpr unsigned kBof = 0x0009;
constexpr unsigned kDimensions = 0x0000;
constexpr unsigned kFont = 0x0031;
constexpr unsigned kColWidth = 0x0024;
constexpr unsigned kCodePage = 0x0042;
constexpr unsigned kLabel = 0x0004;
constexpr unsigned kInteger = 0x0002;
constexpr unsigned kNumber = 0x0003;
constexpr unsigned kFormula = 0x0006;
constexpr unsigned kEof = 0x000A;

constexpr unsigned kBiffVersion = 2;
constexpr unsigned kWorksheet = 0x0010;
constexpr std::size_t kCellHead = 7;  // row, column, three style bytes
constexpr unsigned kRecalculate = 1;

// Folder part of a path for the existence check: "a/b.xls" gives "a", "/b.xls" gives "/", and a
// bare "b.xls" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

TXlsFile::~TXlsFile() {
    close();
}

std::vector<XlsFont> TXlsFile::defaultFonts() {
    return {{"Arial", 12, 0}, {"Arial", 12, 1}, {"Arial", 12, 2}, {"Arial", 12, 4}};
}

// Keeps the first failure: later refusals still return false but leave m_error as it was, so
// error() names what went wrong first.
bool TXlsFile::fail(XlsError error) {
    if (m_error == XlsError::None) m_error = error;
    return false;
}

// Every record starts with its type word and body length word. Callers must append exactly
// bodyLength bytes after it, or every later record is read from the wrong offset.
void TXlsFile::recordHead(unsigned type, std::size_t bodyLength) {
    biff::putWord(m_data, type);
    biff::putWord(m_data, static_cast<unsigned>(bodyLength));
}

bool TXlsFile::open(const std::string& path, const std::vector<XlsFont>& fonts) {
    close();
    m_path = path;
    m_data.clear();
    m_error = XlsError::None;
    // What can be known before writing: the folder is there and the name is
    // not taken by a folder. Anything else shows when the file is written.
    if (path.empty() || path.back() == '/' || !dirExists(folderOf(path)) || dirExists(path)) {
        m_error = XlsError::CannotCreate;
        return false;
    }
    // Everything is checked before the first byte is appended, so a refused open leaves m_data
    // empty and m_open false.
    const std::vector<XlsFont>& list = fonts.empty() ? defaultFonts() : fonts;
    if (list.size() > kMaxFonts) {
        m_error = XlsError::BadFont;
        return false;
    }
    for (const auto& f : list) {
        if (f.points < 1 || f.points > kMaxFontPoints) {
            m_error = XlsError::BadFont;
            return false;
        }
    }
    using namespace biff;
    recordHead(kBof, 6);
    putWord(m_data, kBiffVersion);
    putWord(m_data, kWorksheet);
    putWord(m_data, 0);

    recordHead(kDimensions, 8);
    putWord(m_data, 0);
    putWord(m_data, kMaxRows);
    putWord(m_data, 0);
    putWord(m_data, kMaxColumns);

    for (const auto& f : list) {
        const std::size_t n = std::min(f.name.size(), kMaxLabel);
        recordHead(kFont, 5 + n);
        // Heights are stored in twentieths of a point, so 12 points gives 240; a font name longer
        // than 255 bytes is cut because its length is a single byte.
        putWord(m_data, static_cast<unsigned>(f.points * 20));
        putWord(m_data, f.attributes);
        putByte(m_data, static_cast<unsigned>(n));
        m_data.append(f.name, 0, n);
    }
    m_open = true;
    return true;
}

bool TXlsFile::setColWidth(int firstColumn, int lastColumn, int chars) {
    if (!m_open) return fail(XlsError::NotOpen);
    if (firstColumn < 1 || lastColumn < firstColumn || lastColumn > kMaxColumns || chars < 0 ||
        chars > 256)
        return fail(XlsError::BadCell);
    recordHead(kColWidth, 4);
    biff::putByte(m_data, static_cast<unsigned>(firstColumn - 1));
    biff::putByte(m_data, static_cast<unsigned>(lastColumn - 1));
    // Width word traced: 10 characters give 10 * 255 + 225 = 2775.
    biff::putWord(m_data, static_cast<unsigned>(chars * 255 + 225));
    return true;
}

bool TXlsFile::setCodePage(int codePage) {
    if (!m_open) return fail(XlsError::NotOpen);
    if (codePage < 0 || codePage > 0xFFFF) return fail(XlsError::BadCell);
    recordHead(kCodePage, 2);
    biff::putWord(m_data, static_cast<unsigned>(codePage));
    return true;
}

// Writes the shared cell head: the 1-based row and column become 0-based words, followed by the
// font word as low and high byte and then the style byte. That makes seven bytes, matching
// kCellHead.
bool TXlsFile::cellHead(unsigned type, std::size_t bodyLength, int row, int column,
                        std::uint8_t style, std::uint16_t font) {
    if (!m_open) return fail(XlsError::NotOpen);
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return fail(XlsError::BadCell);
    recordHead(type, bodyLength);
    biff::putWord(m_data, static_cast<unsigned>(row - 1));
    biff::putWord(m_data, static_cast<unsigned>(column - 1));
    biff::putByte(m_data, font & 0xFFu);
    biff::putByte(m_data, font >> 8);
    biff::putByte(m_data, style);
    return true;
}

bool TXlsFile::writeLabel(int row, int column, std::string_view text, std::uint8_t style,
                          std::uint16_t font) {
    const std::size_t n = std::min(text.size(), kMaxLabel);
    // The body is the seven-byte head, one length byte and the text. A 300-byte text is cut to 255
    // and gives a body of 263.
    if (!cellHead(kLabel, kCellHead + 1 + n, row, column, style, font)) return false;
    biff::putByte(m_data, static_cast<unsigned>(n));
    m_data.append(text.substr(0, n));
    return true;
}

bool TXlsFile::writeNumber(int row, int column, std::int64_t value, std::uint8_t style,
                           std::uint16_t font) {
    // Values outside the unsigned 16-bit INTEGER range, such as -1 or 70000, go out as an
    // eight-byte NUMBER record instead.
    if (value < 0 || value > 0xFFFF)
        return writeReal(row, column, static_cast<double>(value), style, font);
    if (!cellHead(kInteger, kCellHead + 2, row, column, style, font)) return false;
    biff::putWord(m_data, static_cast<unsigned>(value));
    return true;
}

bool TXlsFile::writeReal(int row, int column, double value, std::uint8_t style,
                         std::uint16_t font) {
    if (!cellHead(kNumber, kCellHead + 8, row, column, style, font)) return false;
    biff::putDouble(m_data, value);
    return true;
}

bool TXlsFile::writeFormula(int row, int column, const TRPNFormula& formula, std::uint8_t style,
                            std::uint16_t font) {
    // The open check comes first, so with no file open a bad formula reports NotOpen rather than
    // BadFormula.
    if (!m_open) return fail(XlsError::NotOpen);
    auto expr = formula.parsed();
    if (!expr) return fail(XlsError::BadFormula);
    if (!cellHead(kFormula, kCellHead + 10 + expr->size(), row, column, style, font)) return false;
    // A cached result of zero with the recalculate flag set, then the expression's length byte and
    // its bytes; the head counts these as 10 + size.
    biff::putDouble(m_data, 0.0);
    biff::putByte(m_data, kRecalculate);
    biff::putByte(m_data, static_cast<unsigned>(expr->size()));
    m_data += *expr;
    return true;
}

bool TXlsFile::close() {
    // m_open is cleared before EOF is appended, so a second close, or the destructor after an
    // explicit close, does nothing.
    if (!m_open) return true;
    m_open = false;
    recordHead(kEof, 0);
    // The file is written even after a refused cell call, but the result is then false because
    // m_error was already set.
    if (!writeFileAtomic(m_path, m_data)) fail(XlsError::WriteFailed);
    m_data.clear();
    m_data.shrink_to_fit();
    return m_error == XlsError::None;
}

}  // namespace quizora::srv
