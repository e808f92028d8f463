#pragma once
// Byte-to-Unicode decoding of RTF text: the code page a font's charset
// names, Windows-1251 and -1252 and the Symbol font from our own tables,
// other code pages through Qt's converters.

#include <QByteArray>
#include <QString>
#include <array>
#include <string_view>

namespace quizora {

// Code page of \fcharsetN. ANSI (0) and default (1) follow the document's
// \ansicpg: our own documents and Russian word processors mark Cyrillic
// fonts as ANSI under \ansicpg1251. The Symbol charset (2) gives 0; its
// fonts are decoded by their own table.
int codePageOfCharset(int charset, int ansiCodePage);

// Decoding of one code page. Single-byte pages go through a table; the
// double-byte East Asian pages need the whole byte run (decodeRun).
class RtfCodec {
public:
    // Shared, never freed, never null: an unknown page decodes as 1252.
    static const RtfCodec& forCodePage(int codePage);
    // The Symbol font's characters as the Unicode signs they draw.
    static const RtfCodec& symbolFont();

    bool singleByte() const { return m_singleByte; }
    char16_t map(unsigned char byte) const { return m_table[byte]; }
    // Appends the decoded bytes to out (any code page).
    void decodeRun(std::string_view bytes, QString& out) const;

    // A Symbol font character given as \u in the private use area
    // (U+F020..U+F0FF, as word processors write it) or as its byte.
    static char16_t symbolChar(unsigned char byte);

private:
    RtfCodec() = default;
    static RtfCodec makeTable(const char16_t* high);  // bytes 0x80..0xFF
    static RtfCodec makeQt(int codePage);

    std::array<char16_t, 256> m_table{};
    bool m_singleByte = true;
    QByteArray m_qtName;  // multi-byte pages only
};

}  // namespace quizora
