#include "rtf_reader.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextTableFormat>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtf_charsets.h"
#include "rtf_keywords.h"
#include "rtf_picture.h"
#include "rtf_tokenizer.h"

namespace quizora {

namespace {

// 1440 twips to the inch, 96 pixels to the inch on the screen.
constexpr double kTwipsPerPixel = 15.0;
constexpr int kDefaultHalfPoints = 24;
// Font sizes Qt takes, in half-points.
constexpr int kMaxHalfPoints = 2 * 1638;
// Most rows a table grows by at once.
constexpr int kRowsAhead = 1024;

enum class Dest : std::uint8_t {
    Text,
    Skip,
    FontTable,
    FontAltName,
    ColorTable,
    Picture,
    ShapeInst,  // a drawing's properties: only its pictures and text boxes show
};

enum class VPos : std::int8_t { Normal, Super, Sub };

struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    VPos vpos = VPos::Normal;
    int font = -1;  // index into the font list
    int halfPoints = kDefaultHalfPoints;
    int fg = -1;  // colour table index; -1 when not set
    int bg = -1;

    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0;  // twips
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int line = 0;  // \sl: > 0 at least, < 0 exactly, in twips; 240ths with \slmult
    bool lineMultiple = false;
    bool inTable = false;
    int nesting = 0;  // \itap
};

struct GroupState {
    CharProps chr;
    ParaProps par;
    Dest dest = Dest::Text;
    int uc = 1;
    bool ownsDest = false;  // this group opened its destination
};

struct Font {
    int number = 0;
    int charset = -1;  // not given
    int codePage = 0;  // \cpg, 0 when not given
    QFont::StyleHint hint = QFont::AnyStyle;
    std::string nameBytes;
    std::string altBytes;
    QStringList families;
    const RtfCodec* codec = nullptr;
};

bool isSymbolFontName(const QString& name) {
    return name.contains(QLatin1String("Symbol"), Qt::CaseInsensitive);
}

// Characters that would break the document's structure (block and frame
// marks) or are not text.
char16_t safeChar(char16_t c) {
    if (c < 0x20) return c == u'\t' ? c : u' ';
    if (c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFFFE || c == 0xFFFF)
        return 0xFFFD;
    return c;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One reading: the state of the parser and of the document being built.
class Builder {
public:
    Builder(QTextDocument& document, RtfReadResult& result)
        : m_doc(document), m_result(result), m_cursor(&document) {}

    void run(std::string_view rtf);

private:
    // Tokens
    void groupStart();
    void groupEnd();
    void controlWord(const RtfToken& t);
    void controlSymbol(char symbol);
    void text(std::string_view bytes);
    void hexByte(unsigned char byte);
    void binary(std::string_view bytes);
    bool skipping(const RtfToken& t);

    // Destinations and properties
    void setDest(Dest dest);
    bool destinationWord(RtfWord word);
    bool charWord(RtfWord word, bool has, int param);
    bool paraWord(RtfWord word, bool has, int param);
    bool tableWord(RtfWord word, bool has, int param);
    void fontTableWord(RtfWord word, bool has, int param);
    void colorTableWord(RtfWord word, int param);
    void pictureWord(RtfWord word, bool has, int param);
    void fontTableText(std::string_view bytes);
    void finishFontEntry();
    void finishFontTable();
    void colorTableText(std::string_view bytes);
    int fontIndex(int number);
    const RtfCodec& codecOf(int font) const;

    // Document
    void appendChar(char16_t c);
    void decodePending();
    void flush();
    void startParagraph();
    void endParagraph();
    void cell();
    void row();
    void openTable();
    void closeTable();
    void nextRow();
    void moveToCell(int column);
    void applyBlockFormat();
    QTextCharFormat charFormat(const CharProps& p);
    void finishPicture();
    void insertImage(const QImage& image, QSize shown);
    bool countParagraph();
    bool countCells(int n);
    void appendColumns(int n);
    void applyRowShades();

    GroupState& state() { return m_stack.back(); }

    QTextDocument& m_doc;
    RtfReadResult& m_result;
    QTextCursor m_cursor;
    std::vector<GroupState> m_stack;
    int m_skippedDepth = 0;  // groups below the depth limit
    bool m_stop = false;
    bool m_star = false;  // "\*" seen, its word not yet
    int m_ucSkip = 0;     // bytes still to skip after \u

    int m_ansiCodePage = 1252;
    int m_defaultFontNumber = 0;
    std::vector<Font> m_fonts;
    std::unordered_map<int, int> m_fontByNumber;
    int m_fontEntry = -1;  // the font table entry being read
    bool m_fontsFinished = false;

    std::vector<QColor> m_colors;  // invalid: automatic
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;

    // Text waiting to be inserted, all in m_textProps.
    QString m_text;
    CharProps m_textProps;
    std::string m_pendingBytes;  // of a double-byte code page
    const RtfCodec* m_pendingCodec = nullptr;
    CharProps m_formatProps;  // the last format made, for reuse
    QTextCharFormat m_format;
    bool m_formatValid = false;

    bool m_paraStarted = false;
    bool m_needBlock = false;  // a paragraph ended; the next one needs its block
    int m_paragraphs = 0;
    int m_cells = 0;

    // Table being built
    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_column = 0;      // the cell being filled
    int m_cursorCell = 0;  // the cell the cursor is in
    bool m_rowEnded = false;
    std::vector<int> m_rowEdges;   // \cellx of the row definition, twips
    std::vector<int> m_rowShades;  // \clcbpat per cell
    int m_nextShade = 0;
    Qt::Alignment m_rowAlign = Qt::AlignLeft;

    RtfPicture m_pict;
    int m_highNibble = -1;          // of a hex byte of picture data
    long long m_picturePixels = 0;  // decoded so far
    bool m_shapeDrawn = false;      // the current drawing showed its picture
};

void Builder::run(std::string_view rtf) {
    if (rtf.size() > RtfReader::kMaxInputBytes) {
        rtf = rtf.substr(0, RtfReader::kMaxInputBytes);
        m_result.truncated = true;
    }
    m_stack.reserve(64);
    m_stack.emplace_back();
    m_cursor.beginEditBlock();
    RtfTokenizer tokens(rtf);
    while (!m_stop) {
        const RtfToken t = tokens.next();
        if (t.kind == RtfTokenKind::End) break;
        if (m_skippedDepth > 0) {
            if (t.kind == RtfTokenKind::GroupStart) ++m_skippedDepth;
            if (t.kind == RtfTokenKind::GroupEnd) --m_skippedDepth;
            continue;
        }
        if (m_ucSkip > 0 && skipping(t)) continue;
        switch (t.kind) {
            case RtfTokenKind::GroupStart:
                groupStart();
                break;
            case RtfTokenKind::GroupEnd:
                groupEnd();
                break;
            case RtfTokenKind::ControlWord:
                controlWord(t);
                break;
            case RtfTokenKind::ControlSymbol:
                controlSymbol(t.symbol);
                break;
            case RtfTokenKind::Text:
                text(t.text);
                break;
            case RtfTokenKind::HexByte:
                hexByte(t.byte);
                break;
            case RtfTokenKind::Binary:
                binary(t.text);
                break;
            case RtfTokenKind::End:
                break;
        }
    }
    // Unclosed groups end with the input.
    while (m_stack.size() > 1) groupEnd();
    if (!m_fontsFinished) finishFontTable();
    flush();
    if (m_paraStarted) applyBlockFormat();
    if (m_table) closeTable();
    m_cursor.endEditBlock();
}

// The characters that stand for a \u character in readers without Unicode.
bool Builder::skipping(const RtfToken& t) {
    switch (t.kind) {
        case RtfTokenKind::GroupStart:
        case RtfTokenKind::GroupEnd:
        case RtfTokenKind::End:
            m_ucSkip = 0;
            return false;
        case RtfTokenKind::Text: {
            const std::size_t n = std::min(t.text.size(), static_cast<std::size_t>(m_ucSkip));
            m_ucSkip -= static_cast<int>(n);
            if (n < t.text.size()) text(t.text.substr(n));
            return true;
        }
        default:
            --m_ucSkip;
            return true;
    }
}

void Builder::groupStart() {
    if (static_cast<int>(m_stack.size()) > RtfReader::kMaxGroupDepth) {
        m_skippedDepth = 1;
        m_result.truncated = true;
        return;
    }
    decodePending();
    GroupState inner = state();
    inner.ownsDest = false;
    m_stack.push_back(inner);
    m_star = false;
}

void Builder::groupEnd() {
    m_star = false;
    if (m_stack.size() <= 1) return;  // a stray "}" closes nothing
    decodePending();
    const GroupState& closing = state();
    if (closing.ownsDest) {
        switch (closing.dest) {
            case Dest::FontTable:
                finishFontEntry();
                finishFontTable();
                break;
            case Dest::FontAltName:
                break;
            case Dest::Picture:
                finishPicture();
                break;
            default:
                break;
        }
    } else if (closing.dest == Dest::FontTable && m_fontEntry >= 0 &&
               m_stack[m_stack.size() - 2].dest == Dest::FontTable &&
               m_stack[m_stack.size() - 2].ownsDest) {
        // {\f1 ... Name;} inside the table
        finishFontEntry();
    }
    m_stack.pop_back();
}

void Builder::setDest(Dest dest) {
    decodePending();
    state().dest = dest;
    state().ownsDest = true;
}

void Builder::controlWord(const RtfToken& t) {
    const bool star = m_star;
    m_star = false;
    const Dest dest = state().dest;
    if (dest == Dest::Skip) return;
    const RtfWord w = rtfWordOf(t.word);

    if (star) {
        // Starred destinations we know how to show; every other one is
        // skipped with its group, as readers must.
        if (w == RtfWord::shppict && dest != Dest::FontTable) {
            setDest(Dest::Text);
        } else if (w == RtfWord::shpinst && dest != Dest::FontTable) {
            setDest(Dest::ShapeInst);
        } else if ((w == RtfWord::fname || w == RtfWord::falt) && dest == Dest::FontTable) {
            setDest(Dest::FontAltName);
        } else {
            setDest(Dest::Skip);
        }
        return;
    }
    // Most words of a word processor's file are of no use to a viewer.
    if (w == RtfWord::Unknown) return;
    if (destinationWord(w)) return;

    switch (dest) {
        case Dest::FontTable:
            fontTableWord(w, t.hasParam, t.param);
            return;
        case Dest::FontAltName:
        case Dest::Skip:
            return;
        case Dest::ColorTable:
            colorTableWord(w, t.param);
            return;
        case Dest::Picture:
            pictureWord(w, t.hasParam, t.param);
            return;
        case Dest::ShapeInst:
            if (w == RtfWord::pict) {
                m_shapeDrawn = true;
                m_pict = RtfPicture{};
                m_highNibble = -1;
                setDest(Dest::Picture);
            }
            return;
        case Dest::Text:
            break;
    }

    if (w == RtfWord::u) {
        int code = t.param;
        if (code < 0) code += 65536;
        if (code < 0 || code > 0xFFFF) code = 0xFFFD;
        if (state().chr.font >= 0 && &codecOf(state().chr.font) == &RtfCodec::symbolFont() &&
            code >= 0xF020 && code <= 0xF0FF)
            code = RtfCodec::symbolChar(static_cast<unsigned char>(code - 0xF000));
        decodePending();
        appendChar(static_cast<char16_t>(code));
        m_ucSkip = state().uc;
        return;
    }
    if (w == RtfWord::uc) {
        state().uc = std::clamp(t.param, 0, 10);
        return;
    }
    if (charWord(w, t.hasParam, t.param)) return;
    if (paraWord(w, t.hasParam, t.param)) return;
    if (tableWord(w, t.hasParam, t.param)) return;

    if (w == RtfWord::par || w == RtfWord::sect || w == RtfWord::page) {
        endParagraph();
    } else if (w == RtfWord::line) {
        appendChar(0x2028);
    } else if (w == RtfWord::tab) {
        appendChar(u'\t');
    } else if (w == RtfWord::emdash) {
        appendChar(0x2014);
    } else if (w == RtfWord::endash) {
        appendChar(0x2013);
    } else if (w == RtfWord::bullet) {
        appendChar(0x2022);
    } else if (w == RtfWord::lquote) {
        appendChar(0x2018);
    } else if (w == RtfWord::rquote) {
        appendChar(0x2019);
    } else if (w == RtfWord::ldblquote) {
        appendChar(0x201C);
    } else if (w == RtfWord::rdblquote) {
        appendChar(0x201D);
    } else if (w == RtfWord::emspace) {
        appendChar(0x2003);
    } else if (w == RtfWord::enspace) {
        appendChar(0x2002);
    } else if (w == RtfWord::qmspace) {
        appendChar(0x2005);
    } else if (w == RtfWord::zwj) {
        appendChar(0x200D);
    } else if (w == RtfWord::zwnj) {
        appendChar(0x200C);
    } else if (w == RtfWord::ansicpg) {
        if (t.param > 0) m_ansiCodePage = t.param;
    } else if (w == RtfWord::mac) {
        m_ansiCodePage = 10000;
    } else if (w == RtfWord::pc) {
        m_ansiCodePage = 437;
    } else if (w == RtfWord::pca) {
        m_ansiCodePage = 850;
    } else if (w == RtfWord::deff) {
        m_defaultFontNumber = t.param;
    } else if (w == RtfWord::pict) {
        m_pict = RtfPicture{};
        m_highNibble = -1;
        setDest(Dest::Picture);
    }
}

// Groups that are not text: what they hold goes elsewhere or nowhere.
bool Builder::destinationWord(RtfWord w) {
    if (w == RtfWord::fonttbl) {
        setDest(Dest::FontTable);
        return true;
    }
    if (w == RtfWord::colortbl) {
        setDest(Dest::ColorTable);
        return true;
    }
    if (w == RtfWord::shptxt) m_shapeDrawn = true;
    if (w == RtfWord::fldrslt || w == RtfWord::shptxt || w == RtfWord::result) {
        setDest(Dest::Text);
        return true;
    }
    if (w == RtfWord::shp) {
        m_shapeDrawn = false;
        return true;
    }
    if (w == RtfWord::shpinst) {
        setDest(Dest::ShapeInst);
        return true;
    }
    if (w == RtfWord::shprslt) {
        // What a reader without drawings shows; we drew the picture already.
        setDest(m_shapeDrawn ? Dest::Skip : Dest::Text);
        return true;
    }
    if (isSkippedDestination(w)) {
        setDest(Dest::Skip);
        return true;
    }
    return false;
}

bool Builder::charWord(RtfWord w, bool has, int param) {
    // Bytes of a double-byte page still waiting belong to the old format.
    decodePending();
    CharProps& c = state().chr;
    const bool on = !has || param != 0;
    if (w == RtfWord::b) {
        c.bold = on;
    } else if (w == RtfWord::i) {
        c.italic = on;
    } else if (w == RtfWord::ul || w == RtfWord::uld || w == RtfWord::uldb || w == RtfWord::ulw ||
               w == RtfWord::uldash || w == RtfWord::ulwave || w == RtfWord::ulth ||
               w == RtfWord::uldashd || w == RtfWord::uldashdd) {
        c.underline = on;
    } else if (w == RtfWord::ulnone) {
        c.underline = false;
    } else if (w == RtfWord::strike || w == RtfWord::striked) {
        c.strike = on;
    } else if (w == RtfWord::v) {
        c.hidden = on;
    } else if (w == RtfWord::super) {
        c.vpos = VPos::Super;
    } else if (w == RtfWord::sub) {
        c.vpos = VPos::Sub;
    } else if (w == RtfWord::nosupersub) {
        c.vpos = VPos::Normal;
    } else if (w == RtfWord::up) {
        c.vpos = (has && param == 0) ? VPos::Normal : VPos::Super;
    } else if (w == RtfWord::dn) {
        c.vpos = (has && param == 0) ? VPos::Normal : VPos::Sub;
    } else if (w == RtfWord::fs) {
        c.halfPoints = has ? std::clamp(param, 2, kMaxHalfPoints) : kDefaultHalfPoints;
    } else if (w == RtfWord::f) {
        c.font = fontIndex(param);
    } else if (w == RtfWord::cf) {
        c.fg = std::max(param, 0);
    } else if (w == RtfWord::highlight || w == RtfWord::cb || w == RtfWord::chcbpat) {
        c.bg = std::max(param, 0);
    } else if (w == RtfWord::plain) {
        c = CharProps{};
        c.font = m_fontByNumber.count(m_defaultFontNumber) ? fontIndex(m_defaultFontNumber) : -1;
    } else {
        return false;
    }
    return true;
}

bool Builder::paraWord(RtfWord w, bool has, int param) {
    ParaProps& p = state().par;
    // Indents in twips; a page is far less than this.
    const int twips = std::clamp(param, -31680, 31680);
    if (w == RtfWord::pard) {
        p = ParaProps{};
    } else if (w == RtfWord::ql) {
        p.align = Qt::AlignLeft;
    } else if (w == RtfWord::qc) {
        p.align = Qt::AlignHCenter;
    } else if (w == RtfWord::qr) {
        p.align = Qt::AlignRight;
    } else if (w == RtfWord::qj || w == RtfWord::qd) {
        p.align = Qt::AlignJustify;
    } else if (w == RtfWord::li || w == RtfWord::lin) {
        p.left = twips;
    } else if (w == RtfWord::ri || w == RtfWord::rin) {
        p.right = twips;
    } else if (w == RtfWord::fi) {
        p.first = twips;
    } else if (w == RtfWord::sb) {
        p.before = std::max(twips, 0);
    } else if (w == RtfWord::sa) {
        p.after = std::max(twips, 0);
    } else if (w == RtfWord::sl) {
        p.line = twips;
    } else if (w == RtfWord::slmult) {
        p.lineMultiple = has && param != 0;
    } else if (w == RtfWord::intbl) {
        p.inTable = true;
    } else if (w == RtfWord::itap) {
        p.nesting = std::max(param, 0);
        if (p.nesting == 0) p.inTable = false;
    } else {
        return false;
    }
    return true;
}

bool Builder::tableWord(RtfWord w, bool, int param) {
    if (w == RtfWord::cell) {
        cell();
    } else if (w == RtfWord::row) {
        row();
    } else if (w == RtfWord::nestcell) {
        appendChar(u'\t');
    } else if (w == RtfWord::nestrow) {
        endParagraph();
    } else if (w == RtfWord::trowd) {
        m_rowEdges.clear();
        m_rowShades.clear();
        m_nextShade = 0;
        m_rowAlign = Qt::AlignLeft;
    } else if (w == RtfWord::cellx) {
        if (m_rowEdges.size() < static_cast<std::size_t>(RtfReader::kMaxTableColumns)) {
            m_rowEdges.push_back(std::clamp(param, -31680, 31680 * 4));
            m_rowShades.push_back(m_nextShade);
        }
        m_nextShade = 0;
    } else if (w == RtfWord::clcbpat) {
        m_nextShade = std::max(param, 0);
    } else if (w == RtfWord::trqc) {
        m_rowAlign = Qt::AlignHCenter;
    } else if (w == RtfWord::trqr) {
        m_rowAlign = Qt::AlignRight;
    } else if (w == RtfWord::trql) {
        m_rowAlign = Qt::AlignLeft;
    } else {
        return false;
    }
    return true;
}

void Builder::controlSymbol(char symbol) {
    if (symbol == '*') {
        m_star = true;
        return;
    }
    const Dest dest = state().dest;
    if (dest == Dest::FontTable || dest == Dest::FontAltName) {
        if (symbol == '\\' || symbol == '{' || symbol == '}') fontTableText({&symbol, 1});
        return;
    }
    if (dest != Dest::Text) return;
    switch (symbol) {
        case '\\':
        case '{':
        case '}':
            text({&symbol, 1});
            break;
        case '~':
            appendChar(0x00A0);
            break;
        case '_':
            appendChar(0x2011);
            break;
        case '-':
            appendChar(0x00AD);
            break;
        case '\n':
            endParagraph();
            break;
        case '\t':
            appendChar(u'\t');
            break;
        default:
            break;
    }
}

void Builder::text(std::string_view bytes) {
    switch (state().dest) {
        case Dest::Text:
            break;
        case Dest::FontTable:
        case Dest::FontAltName:
            fontTableText(bytes);
            return;
        case Dest::ColorTable:
            colorTableText(bytes);
            return;
        case Dest::Picture:
            for (char c : bytes) {
                const int h = hexValue(c);
                if (h < 0) continue;
                if (m_highNibble < 0) {
                    m_highNibble = h;
                } else {
                    if (m_pict.data.size() < RtfReader::kMaxPictureBytes)
                        m_pict.data.push_back(static_cast<char>(m_highNibble * 16 + h));
                    else
                        m_pict.overflow = true;
                    m_highNibble = -1;
                }
            }
            return;
        default:
            return;
    }
    if (state().chr.hidden || bytes.empty()) return;
    const RtfCodec& codec = codecOf(state().chr.font);
    if (!codec.singleByte()) {
        if (m_pendingCodec != &codec) decodePending();
        m_pendingCodec = &codec;
        m_pendingBytes.append(bytes);
        return;
    }
    decodePending();
    if (!m_text.isEmpty() && !(m_textProps == state().chr)) flush();
    if (!m_paraStarted) startParagraph();
    m_textProps = state().chr;
    if (bytes.size() == 1) {  // a \'xx, the usual form of non-ASCII text
        m_text.append(QChar(safeChar(codec.map(static_cast<unsigned char>(bytes[0])))));
        return;
    }
    const qsizetype start = m_text.size();
    codec.decodeRun(bytes, m_text);
    // Control characters would break the document's structure.
    QChar* p = m_text.data() + start;
    QChar* end = m_text.data() + m_text.size();
    for (; p != end; ++p)
        if (p->unicode() < 0x20 && p->unicode() != u'\t') *p = QChar(u' ');
}

void Builder::hexByte(unsigned char byte) {
    const char c = static_cast<char>(byte);
    switch (state().dest) {
        case Dest::Text:
            text({&c, 1});
            return;
        case Dest::FontTable:
        case Dest::FontAltName:
            fontTableText({&c, 1});
            return;
        case Dest::Picture:
            if (m_pict.data.size() < RtfReader::kMaxPictureBytes)
                m_pict.data.push_back(c);
            else
                m_pict.overflow = true;
            return;
        default:
            return;
    }
}

void Builder::binary(std::string_view bytes) {
    if (state().dest != Dest::Picture) return;
    const std::size_t room = RtfReader::kMaxPictureBytes - m_pict.data.size();
    if (bytes.size() > room) m_pict.overflow = true;
    m_pict.data.append(bytes.substr(0, std::min(room, bytes.size())));
}

// ---- fonts and colours ----

int Builder::fontIndex(int number) {
    auto it = m_fontByNumber.find(number);
    if (it != m_fontByNumber.end()) return it->second;
    if (static_cast<int>(m_fonts.size()) >= RtfReader::kMaxFonts) return -1;
    Font f;
    f.number = number;
    m_fonts.push_back(f);
    const int index = static_cast<int>(m_fonts.size()) - 1;
    m_fontByNumber.emplace(number, index);
    m_fontsFinished = false;
    return index;
}

void Builder::fontTableWord(RtfWord w, bool, int param) {
    if (w == RtfWord::f) {
        finishFontEntry();
        m_fontEntry = fontIndex(param);
        if (m_fontEntry >= 0) {
            m_fonts[m_fontEntry].nameBytes.clear();
            m_fonts[m_fontEntry].altBytes.clear();
        }
        return;
    }
    if (m_fontEntry < 0) return;
    Font& f = m_fonts[m_fontEntry];
    if (w == RtfWord::fcharset) {
        f.charset = param;
    } else if (w == RtfWord::cpg) {
        f.codePage = param;
    } else if (w == RtfWord::froman) {
        f.hint = QFont::Serif;
    } else if (w == RtfWord::fswiss) {
        f.hint = QFont::SansSerif;
    } else if (w == RtfWord::fmodern) {
        f.hint = QFont::TypeWriter;
    } else if (w == RtfWord::fscript) {
        f.hint = QFont::Cursive;
    } else if (w == RtfWord::fdecor) {
        f.hint = QFont::Decorative;
    }
}

void Builder::fontTableText(std::string_view bytes) {
    if (m_fontEntry < 0) return;
    Font& f = m_fonts[m_fontEntry];
    const bool alt = state().dest == Dest::FontAltName;
    for (char c : bytes) {
        if (c == ';') {
            if (!alt) finishFontEntry();
            return;
        }
        std::string& into = alt ? f.altBytes : f.nameBytes;
        if (into.size() < 256) into.push_back(c);
    }
}

void Builder::finishFontEntry() {
    if (m_fontEntry < 0) return;
    Font& f = m_fonts[m_fontEntry];
    const RtfCodec& codec = RtfCodec::forCodePage(
        f.codePage > 0 ? f.codePage
                       : codePageOfCharset(f.charset < 0 ? 1 : f.charset, m_ansiCodePage));
    QString name;
    codec.decodeRun(f.nameBytes, name);
    QString alt;
    codec.decodeRun(f.altBytes, alt);
    name = name.trimmed();
    alt = alt.trimmed();
    f.families.clear();
    // "Courier New CYR" is the Cyrillic face of Courier New on old systems.
    if (!alt.isEmpty()) f.families << alt;
    if (!name.isEmpty()) f.families << name;
    if (name.endsWith(QLatin1String(" CYR"))) f.families << name.chopped(4);
    m_fontEntry = -1;
    m_fontsFinished = false;
}

void Builder::finishFontTable() {
    for (Font& f : m_fonts) {
        const QString first = f.families.isEmpty() ? QString() : f.families.constLast();
        if (f.charset == 2 && isSymbolFontName(first)) {
            f.codec = &RtfCodec::symbolFont();
        } else {
            const int page = f.codePage > 0
                                 ? f.codePage
                                 : codePageOfCharset(f.charset < 0 ? 1 : f.charset, m_ansiCodePage);
            f.codec = &RtfCodec::forCodePage(page == 0 ? m_ansiCodePage : page);
        }
    }
    m_fontsFinished = true;
    // Text before any \f is in the default font.
    for (GroupState& g : m_stack)
        if (g.chr.font < 0 && m_fontByNumber.count(m_defaultFontNumber))
            g.chr.font = m_fontByNumber.at(m_defaultFontNumber);
}

const RtfCodec& Builder::codecOf(int font) const {
    if (font >= 0 && m_fonts[font].codec) return *m_fonts[font].codec;
    return RtfCodec::forCodePage(m_ansiCodePage);
}

void Builder::colorTableWord(RtfWord w, int param) {
    const int v = std::clamp(param, 0, 255);
    if (w == RtfWord::red) {
        m_red = v;
    } else if (w == RtfWord::green) {
        m_green = v;
    } else if (w == RtfWord::blue) {
        m_blue = v;
    }
}

void Builder::colorTableText(std::string_view bytes) {
    for (char c : bytes) {
        if (c != ';') continue;
        if (m_colors.size() >= static_cast<std::size_t>(RtfReader::kMaxColors)) return;
        // An entry without components (as a rule the first) is "automatic".
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_colors.emplace_back();
        else
            m_colors.emplace_back(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0));
        m_red = m_green = m_blue = -1;
    }
}

// ---- the document ----

void Builder::appendChar(char16_t c) {
    if (state().dest != Dest::Text || state().chr.hidden) return;
    decodePending();
    if (!m_text.isEmpty() && !(m_textProps == state().chr)) flush();
    if (!m_paraStarted) startParagraph();
    if (m_stop) return;
    m_textProps = state().chr;
    m_text.append(QChar(safeChar(c)));
}

void Builder::decodePending() {
    if (m_pendingBytes.empty()) return;
    const std::string bytes = std::move(m_pendingBytes);
    m_pendingBytes.clear();
    if (!m_text.isEmpty() && !(m_textProps == state().chr)) flush();
    if (!m_paraStarted) startParagraph();
    if (m_stop) return;
    m_textProps = state().chr;
    const qsizetype start = m_text.size();
    m_pendingCodec->decodeRun(bytes, m_text);
    for (qsizetype i = start; i < m_text.size(); ++i)
        m_text[i] = QChar(safeChar(m_text[i].unicode()));
}

void Builder::flush() {
    decodePending();
    if (m_text.isEmpty()) return;
    m_cursor.insertText(m_text, charFormat(m_textProps));
    m_text.clear();
}

QTextCharFormat Builder::charFormat(const CharProps& p) {
    if (m_formatValid && p == m_formatProps) return m_format;
    QTextCharFormat f;
    if (p.font >= 0) {
        const Font& font = m_fonts[static_cast<std::size_t>(p.font)];
        if (!font.families.isEmpty()) f.setFontFamilies(font.families);
        if (font.hint != QFont::AnyStyle) f.setFontStyleHint(font.hint);
    }
    f.setFontPointSize(p.halfPoints / 2.0);
    if (p.bold) f.setFontWeight(QFont::Bold);
    if (p.italic) f.setFontItalic(true);
    if (p.underline) f.setFontUnderline(true);
    if (p.strike) f.setFontStrikeOut(true);
    if (p.vpos == VPos::Super) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (p.vpos == VPos::Sub) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    const auto colour = [this](int index) {
        return index >= 0 && index < static_cast<int>(m_colors.size())
                   ? m_colors[static_cast<std::size_t>(index)]
                   : QColor();
    };
    if (const QColor fg = colour(p.fg); fg.isValid()) f.setForeground(fg);
    if (const QColor bg = colour(p.bg); bg.isValid()) f.setBackground(bg);
    m_formatProps = p;
    m_format = f;
    m_formatValid = true;
    return f;
}

bool Builder::countParagraph() {
    if (++m_paragraphs <= RtfReader::kMaxParagraphs) return true;
    m_stop = true;
    m_result.truncated = true;
    return false;
}

bool Builder::countCells(int n) {
    m_cells += n;
    if (m_cells <= RtfReader::kMaxTableCells) return true;
    m_stop = true;
    m_result.truncated = true;
    return false;
}

// Called before the first content of a paragraph: the paragraph's block,
// in or out of a table, is made ready for it.
void Builder::startParagraph() {
    m_paraStarted = true;
    const ParaProps& p = state().par;
    const bool inTable = p.inTable || p.nesting > 0;
    if (inTable) {
        if (!m_table) {
            openTable();
        } else if (m_rowEnded) {
            nextRow();
        } else if (m_column != m_cursorCell) {
            moveToCell(m_column);
        } else if (m_needBlock && countParagraph()) {
            m_cursor.insertBlock();
        }
    } else if (m_table) {
        closeTable();
    } else if (m_needBlock && countParagraph()) {
        m_cursor.insertBlock();
    }
    m_needBlock = false;
}

void Builder::endParagraph() {
    if (state().dest != Dest::Text) return;
    if (!m_paraStarted) startParagraph();
    if (m_stop) return;
    flush();
    applyBlockFormat();
    m_paraStarted = false;
    m_needBlock = true;
}

void Builder::applyBlockFormat() {
    const ParaProps& p = state().par;
    QTextBlockFormat f;
    f.setAlignment(p.align);
    // A hanging first line may reach back to the margin, not beyond it.
    const double left = std::max(p.left, 0) / kTwipsPerPixel;
    const double first = std::max(p.first, -std::max(p.left, 0)) / kTwipsPerPixel;
    f.setLeftMargin(left);
    f.setRightMargin(std::max(p.right, 0) / kTwipsPerPixel);
    f.setTextIndent(first);
    f.setTopMargin(p.before / kTwipsPerPixel);
    f.setBottomMargin(p.after / kTwipsPerPixel);
    if (p.line != 0) {
        if (p.lineMultiple && p.line > 0)
            f.setLineHeight(std::min(p.line, 2400) * 100.0 / 240.0,
                            QTextBlockFormat::ProportionalHeight);
        else if (p.line > 0)
            f.setLineHeight(p.line / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.line / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    m_cursor.setBlockFormat(f);
}

void Builder::openTable() {
    const int columns = std::max<int>(1, static_cast<int>(m_rowEdges.size()));
    if (!countCells(columns)) return;
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(QColor(96, 96, 96));
    f.setBorderCollapse(true);
    f.setCellSpacing(0);
    f.setCellPadding(3);
    f.setAlignment(m_rowAlign);
    QList<QTextLength> widths;
    int previous = 0;
    for (int edge : m_rowEdges) {
        const int twips = edge - previous;
        previous = edge;
        widths.append(twips > 0 ? QTextLength(QTextLength::FixedLength, twips / kTwipsPerPixel)
                                : QTextLength());
    }
    if (!widths.isEmpty()) f.setColumnWidthConstraints(widths);
    m_table = m_cursor.insertTable(1, columns, f);
    m_row = 0;
    m_column = 0;
    m_cursorCell = 0;
    m_rowEnded = false;
    applyRowShades();
}

void Builder::closeTable() {
    if (m_table->rows() > m_row + 1) m_table->removeRows(m_row + 1, m_table->rows() - m_row - 1);
    m_cursor = m_table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_table = nullptr;
}

void Builder::appendColumns(int n) {
    const int room = RtfReader::kMaxTableColumns - m_table->columns();
    n = std::min(n, room);
    if (n <= 0 || !countCells(n * (m_row + 1))) return;
    // The new cells go in right at the cursor, which must stay before them.
    m_cursor.setKeepPositionOnInsert(true);
    m_table->appendColumns(n);
    m_cursor.setKeepPositionOnInsert(false);
}

void Builder::nextRow() {
    const int columns = m_table->columns();
    if (!countCells(columns)) return;
    if (m_row + 1 >= m_table->rows()) {
        // Every growth of a table costs as much as the table: rows are
        // added ahead, doubling, and the rows not used go at its end.
        m_cursor.setKeepPositionOnInsert(true);
        m_table->appendRows(std::clamp(m_table->rows(), 1, kRowsAhead));
        m_cursor.setKeepPositionOnInsert(false);
    }
    // Cells are blocks in order: from the cursor's cell past the rest of
    // its row to the new row's first cell.
    for (int c = m_cursorCell; c < columns; ++c) m_cursor.movePosition(QTextCursor::NextBlock);
    ++m_row;
    m_column = 0;
    m_cursorCell = 0;
    m_rowEnded = false;
    const int wanted = static_cast<int>(m_rowEdges.size());
    if (wanted > columns) appendColumns(wanted - columns);
    applyRowShades();
}

void Builder::moveToCell(int column) {
    if (column >= m_table->columns()) appendColumns(column - m_table->columns() + 1);
    if (m_stop) return;
    // Beyond the last column allowed: the text joins the last cell.
    column = std::min(column, m_table->columns() - 1);
    for (int c = m_cursorCell; c < column; ++c) m_cursor.movePosition(QTextCursor::NextBlock);
    if (column > m_cursorCell) m_cursorCell = column;
    m_column = m_cursorCell;
}

void Builder::applyRowShades() {
    for (std::size_t c = 0; c < m_rowShades.size(); ++c) {
        const int index = m_rowShades[c];
        if (index <= 0 || index >= static_cast<int>(m_colors.size())) continue;
        const QColor colour = m_colors[static_cast<std::size_t>(index)];
        if (!colour.isValid() || static_cast<int>(c) >= m_table->columns()) continue;
        QTextTableCell cell = m_table->cellAt(m_row, static_cast<int>(c));
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        f.setBackground(colour);
        cell.setFormat(f);
    }
}

void Builder::cell() {
    if (!m_paraStarted) startParagraph();
    if (m_stop) return;
    if (!m_table) {
        // A cell mark outside any table row: keep the cells apart.
        appendChar(u'\t');
        return;
    }
    flush();
    applyBlockFormat();
    m_paraStarted = false;
    m_needBlock = false;
    ++m_column;
}

void Builder::row() {
    if (!m_table) return;
    flush();
    if (m_paraStarted) applyBlockFormat();
    m_paraStarted = false;
    m_needBlock = false;
    m_rowEnded = true;
}

// ---- pictures ----

void Builder::finishPicture() {
    if (m_result.pictures + m_result.placeholders >= RtfReader::kMaxPictures) {
        m_result.truncated = true;
        return;
    }
    const ShownPicture shown =
        showRtfPicture(m_pict, {RtfReader::kMaxPicturePixels, RtfReader::kMaxPictureSide,
                                RtfReader::kMaxDocumentPixels - m_picturePixels});
    m_picturePixels += static_cast<long long>(shown.image.width()) * shown.image.height();
    ++(shown.placeholder ? m_result.placeholders : m_result.pictures);
    insertImage(shown.image, shown.size);
    m_pict = RtfPicture{};
}

void Builder::insertImage(const QImage& image, QSize shown) {
    // The picture belongs to the text around its group.
    const GroupState& outer = m_stack[m_stack.size() - 2];
    if (outer.dest != Dest::Text && outer.dest != Dest::ShapeInst) return;
    if (!m_paraStarted) startParagraph();
    if (m_stop) return;
    flush();
    const QString name =
        QStringLiteral("rtf-picture:%1").arg(m_result.pictures + m_result.placeholders);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(shown.width());
    f.setHeight(shown.height());
    m_cursor.insertImage(f);
}

void Builder::pictureWord(RtfWord w, bool has, int param) {
    RtfPicture& p = m_pict;
    if (w == RtfWord::pngblip) {
        p.kind = RtfPictureKind::Png;
    } else if (w == RtfWord::jpegblip) {
        p.kind = RtfPictureKind::Jpeg;
    } else if (w == RtfWord::dibitmap) {
        p.kind = RtfPictureKind::Dib;
    } else if (w == RtfWord::emfblip || w == RtfWord::wmetafile || w == RtfWord::pmmetafile ||
               w == RtfWord::macpict) {
        p.kind = RtfPictureKind::Other;
        p.metafile = true;
    } else if (w == RtfWord::wbitmap) {
        p.kind = RtfPictureKind::Other;
    } else if (w == RtfWord::picw) {
        p.width = std::max(param, 0);
    } else if (w == RtfWord::pich) {
        p.height = std::max(param, 0);
    } else if (w == RtfWord::picwgoal) {
        p.goalWidth = std::max(param, 0);
    } else if (w == RtfWord::pichgoal) {
        p.goalHeight = std::max(param, 0);
    } else if (w == RtfWord::picscalex) {
        p.scaleX = has ? param : 100;
    } else if (w == RtfWord::picscaley) {
        p.scaleY = has ? param : 100;
    }
}

}  // namespace

RtfReadResult RtfReader::read(std::string_view rtf, QTextDocument& document) {
    RtfReadResult result;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    std::size_t start = 0;
    while (start < rtf.size() &&
           (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' || rtf[start] == '\n'))
        ++start;
    if (rtf.substr(start, 5) == "{\\rtf") {
        Builder builder(document, result);
        builder.run(rtf);
    } else {
        // Not RTF: the bytes as text of the system's code page.
        if (rtf.size() > kMaxInputBytes) {
            rtf = rtf.substr(0, kMaxInputBytes);
            result.truncated = true;
        }
        QString text;
        RtfCodec::forCodePage(1251).decodeRun(rtf, text);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        document.setPlainText(text);
    }
    document.setUndoRedoEnabled(undo);
    return result;
}

}  // namespace quizora
