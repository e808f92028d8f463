#pragma once
// Writer of single-sheet workbooks in the Excel 2.x worksheet format
// (BIFF2). Records are gathered in memory and the file is replaced in one
// step when it is closed, so a failed export never leaves half a file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/rpn_formula.h"

namespace quizora::srv {

// Font words of the cell calls: the font index in bits 14-15.
inline constexpr std::uint16_t kXlsNormal = 0x0000;
inline constexpr std::uint16_t kXlsBold = 0x4000;
inline constexpr std::uint16_t kXlsItalic = 0x8000;
inline constexpr std::uint16_t kXlsUnderline = 0xC000;

// Style bytes: alignment in bits 0-2, then the four borders.
inline constexpr std::uint8_t kXlsLeft = 1;
inline constexpr std::uint8_t kXlsCentre = 2;
inline constexpr std::uint8_t kXlsRight = 3;
inline constexpr std::uint8_t kXlsBorderLeft = 8;
inline constexpr std::uint8_t kXlsBorderRight = 16;
inline constexpr std::uint8_t kXlsBorderTop = 32;
inline constexpr std::uint8_t kXlsBorderBottom = 64;

struct XlsFont {
    std::string name;
    int points = 12;
    std::uint16_t attributes = 0;  // 1 bold, 2 italic, 4 underlined
};

enum class XlsError {
    None,
    CannotCreate,  // no folder for the file, or the name is a folder
    BadFont,       // more than four fonts, or a size out of range
    BadCell,       // a row or column outside the sheet
    BadFormula,    // a refused, empty or too long formula
    NotOpen,       // a cell call with no file open
    WriteFailed,   // the file could not be written at close
};

class TXlsFile {
public:
    static constexpr int kMaxFonts = 4;
    static constexpr int kMaxFontPoints = 409;
    // The sheet as the DIMENSIONS record declares it (rows and columns
    // 1-based here).
    static constexpr int kMaxRows = 0x7FFF;
    static constexpr int kMaxColumns = 126;
    static constexpr std::size_t kMaxLabel = 255;

    TXlsFile() = default;
    TXlsFile(const TXlsFile&) = delete;
    TXlsFile& operator=(const TXlsFile&) = delete;
    // Closes a file still open.
    ~TXlsFile();

    // Four fonts "Arial" 12: normal, bold, italic, underlined.
    static std::vector<XlsFont> defaultFonts();

    // Starts a new file (it replaces an existing one at close) and writes
    // its head: BOF, DIMENSIONS, FONT records. An empty font list means the
    // default fonts. A file still open is closed first.
    bool open(const std::string& path, const std::vector<XlsFont>& fonts = {});
    bool isOpen() const { return m_open; }

    // Columns 1-based; width in characters.
    bool setColWidth(int firstColumn, int lastColumn, int chars);
    bool setCodePage(int codePage);

    // Rows and columns 1-based. Texts longer than 255 bytes are cut.
    bool writeLabel(int row, int column, std::string_view text, std::uint8_t style,
                    std::uint16_t font);
    // An INTEGER record for 0..65535, a NUMBER record otherwise.
    bool writeNumber(int row, int column, std::int64_t value, std::uint8_t style,
                     std::uint16_t font);
    bool writeReal(int row, int column, double value, std::uint8_t style, std::uint16_t font);
    bool writeFormula(int row, int column, const TRPNFormula& formula, std::uint8_t style,
                      std::uint16_t font);

    // Writes EOF and replaces the file with what was written, also after a
    // refused call. True when every call since open succeeded and the file
    // is written. Does nothing (true) when no file is open.
    bool close();

    // The first failure since open.
    XlsError error() const { return m_error; }
    const std::string& path() const { return m_path; }

private:
    bool fail(XlsError error);
    bool cellHead(unsigned type, std::size_t bodyLength, int row, int column, std::uint8_t style,
                  std::uint16_t font);
    void recordHead(unsigned type, std::size_t bodyLength);

    std::string m_path;
    std::string m_data;
    bool m_open = false;
    XlsError m_error = XlsError::None;
};

}  // namespace quizora::srv
