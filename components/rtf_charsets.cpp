/*
 * Turns the bytes of RTF text runs into Unicode. codePageOfCharset maps an RTF font charset to a
 * code page, and RtfCodec::forCodePage hands out one shared codec per page. Single-byte codecs
 * hold a table indexed by byte, filled from the Windows-1251 helper, from Qt's decoders one byte
 * at a time, or from the Symbol font table. The four double-byte pages keep only Qt's converter
 * name and decode each run whole. Codecs are built on first use and live until the program ends,
 * so callers may keep the returned references.
 */
#include "rtf_charsets.h"

#include <QStringDecoder>
#include <map>
#include <mutex>

#include "cp1251.h"

namespace quizora {

namespace {

// Written for bytes that have no character of their own.
constexpr char16_t kNone = 0xFFFD;

constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Symbol font: Greek letters, mathematical signs, arrows and the pieces
// of large brackets, from 0x20 on (0x7F..0x9F are empty).
constexpr char16_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, kNone,
    // 0x80
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone,
    // 0x90
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    kNone, 0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, kNone};

// Names Qt's converters know the other pages by.
const char* qtNameOf(int codePage) {
    // Code pages missing here get a null name, and makeQt then leaves them with its default 1252
    // layout.
    switch (codePage) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 866:
            return "IBM866";
        case 874:
            return "windows-874";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 1250:
            return "windows-1250";
        case 1253:
            return "windows-1253";
        case 1254:
            return "windows-1254";
        case 1255:
            return "windows-1255";
        case 1256:
            return "windows-1256";
        case 1257:
            return "windows-1257";
        case 1258:
            return "windows-1258";
        case 10000:
            return "macintosh";
        default:
            return nullptr;
    }
}

// These pages are decoded a whole run at a time by Qt and are never looked up byte by byte.
bool isDoubleByte(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

}  // namespace

int codePageOfCharset(int charset, int ansiCodePage) {
    // Charsets 0 and 1 and any unknown charset follow the document's ANSI code page. Charset 2
    // gives 0, which forCodePage reads as 1252.
    switch (charset) {
        case 0:
        case 1:
            return ansiCodePage;
        case 2:
            return 0;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:
            return ansiCodePage;
    }
}

RtfCodec RtfCodec::makeTable(const char16_t* high) {
    RtfCodec codec;
    // The lower half is identity, so ASCII passes through unchanged in every table codec.
    for (int b = 0; b < 0x80; ++b) codec.m_table[b] = static_cast<char16_t>(b);
    for (int b = 0x80; b < 0x100; ++b) codec.m_table[b] = high[b - 0x80];
    return codec;
}

RtfCodec RtfCodec::makeQt(int codePage) {
    char16_t latin[128];
    // The default layout is the 1252 high bytes at 0x80..0x9F, then b maps to 0x80+b for
    // 0xA0..0xFF.
    for (int b = 0; b < 32; ++b) latin[b] = kCp1252High[b];
    for (int b = 32; b < 128; ++b) latin[b] = static_cast<char16_t>(0x80 + b);
    RtfCodec codec = makeTable(latin);
    const char* name = qtNameOf(codePage);
    if (!name) return codec;
    QStringDecoder probe(name);
    if (!probe.isValid()) return codec;  // Qt built without that page: read it as 1252
    if (isDoubleByte(codePage)) {
        codec.m_singleByte = false;
        codec.m_qtName = name;
        return codec;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        // A new decoder for each byte, so no state from the previous byte affects the next. A byte
        // that decodes to nothing, or to more than one character, gets kNone.
        QStringDecoder one(name);
        const char byte = static_cast<char>(b);
        const QString s = one(QByteArrayView(&byte, 1));
        codec.m_table[b] = s.size() == 1 ? s.at(0).unicode() : kNone;
    }
    return codec;
}

const RtfCodec& RtfCodec::forCodePage(int codePage) {
    // makeQt knows no name for 1252 and leaves its own 1252 table.
    static const RtfCodec cp1252 = makeQt(1252);
    static const RtfCodec cp1251 = makeTable([] {
        static char16_t high[128];
        for (int b = 0; b < 128; ++b)
            high[b] = static_cast<char16_t>(cp1251ToUnicode(static_cast<unsigned char>(0x80 + b)));
        return high;
    }());
    // 1251 comes from the program's own table rather than Qt, and code page 0 counts as 1252.
    if (codePage == 1251) return cp1251;
    if (codePage == 1252 || codePage == 0) return cp1252;
    static std::mutex mutex;
    // The mutex guards lookup and insertion when several threads ask at once. std::map never moves
    // its nodes, so references handed out earlier stay valid after later insertions.
    static std::map<int, RtfCodec> others;
    std::lock_guard lock(mutex);
    auto it = others.find(codePage);
    if (it == others.end()) it = others.emplace(codePage, makeQt(codePage)).first;
    return it->second;
}

const RtfCodec& RtfCodec::symbolFont() {
    static const RtfCodec symbol = [] {
        RtfCodec codec;
        for (int b = 0; b < 0x100; ++b)
            codec.m_table[b] = symbolChar(static_cast<unsigned char>(b));
        return codec;
    }();
    return symbol;
}

char16_t RtfCodec::symbolChar(unsigned char byte) {
    // Control bytes below 0x20 pass through as themselves, since the table starts at 0x20.
    if (byte < 0x20) return byte;
    return kSymbol[byte - 0x20];
}

void RtfCodec::decodeRun(std::string_view bytes, QString& out) const {
    // Exactly one character per byte, written straight into space reserved at the end of out, so
    // out grows by bytes.size().
    if (m_singleByte) {
        const qsizetype start = out.size();
        out.resize(start + static_cast<qsizetype>(bytes.size()));
        QChar* dst = out.data() + start;
        for (char b : bytes) *dst++ = QChar(m_table[static_cast<unsigned char>(b)]);
        return;
    }
    // A fresh decoder on each call, so no partial character carries from one run into the next,
    // and a run decodes fully only if it holds whole characters.
    QStringDecoder decoder(m_qtName.constData());
    out += decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace quizora
