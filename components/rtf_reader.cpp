/*
 * Reads an RTF byte string into a QTextDocument: text with character and paragraph formats, font
 * and colour tables, pictures and tables, nested ones included. A Builder sends each token from
 * the tokenizer to a handler chosen by the current group's destination. Each group gets a copy of
 * its parent's state, so properties set inside a group end with it. Text gathers in one pending
 * run together with the properties it was written in, and is inserted when those properties change
 * or a paragraph, cell or picture needs the cursor. When the input has table words, a first,
 * measuring Builder walks the whole input and records each table's rows and cell edges without
 * touching the document. gridOf turns those into grids with spans and column widths, and a second
 * Builder builds the document with each table inserted at its final size. Both passes must open
 * tables in the same order, because the grids are found by that ordinal.
 */
#include "rtf_reader.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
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
// 24 half-points is 12 pt. It is used when \fs has no parameter and after \plain.
constexpr int kDefaultHalfPoints = 24;
// Font sizes Qt takes, in half-points.
constexpr int kMaxHalfPoints = 2 * 1638;
// The width of a cell its row does not define, in twips.
constexpr int kUndefinedCellTwips = 1440;

// Where the tokens of the current group go. A nested group inherits its parent's destination
// unless it opens its own.
enum class Dest : std::uint8_t {
    Text,
    Skip,
    FontTable,
    FontAltName,
    ColorTable,
    Picture,
    // Inside a shape's properties, only a \pict or a text box reaches the document.
    ShapeInst,  // a drawing's properties: only its pictures and text boxes show
};

enum class VPos : std::int8_t { Normal, Super, Sub };

// Compared as a whole with == to decide whether pending text can grow or must be flushed with its
// old format first.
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
    // \sl300 means at least 20 px, \sl-300 exactly 20 px, and \sl360\slmult1 means 150 percent.
    int line = 0;  // \sl: > 0 at least, < 0 exactly, in twips; 240ths with \slmult
    bool lineMultiple = false;
    bool inTable = false;
    int nesting = 0;  // \itap
};

// The table a paragraph belongs to: 0 outside tables, 1 the outermost.
int tableLevel(const ParaProps& p) {
    // \itap sets the level directly (clamped to the nesting limit); \intbl alone means the
    // outermost table. \itap0 also clears inTable in paraWord, so it gives 0.
    if (p.nesting > 0) return std::min(p.nesting, RtfReader::kMaxTableNesting);
    return p.inTable ? 1 : 0;
}

// One cell of a row definition: its right edge and how it merges.
struct CellDef {
    int right = 0;                // twips
    int shade = 0;                // colour table index
    // Becomes part of the cell before it in gridOf, if that cell spans no rows.
    bool merged = false;          // \clmrg: joins the cell on its left
    bool mergedVertical = false;  // \clvmrg: joins the cell above
};

struct RowDef {
    std::vector<CellDef> cells;
    Qt::Alignment align = Qt::AlignLeft;
};

struct RowShape {
    RowDef def;    // as the row ended
    // Cells the row's content reached, which can exceed the cells its definition gives; gridOf
    // makes room for both.
    int used = 0;  // cells the row filled
};

struct TableShape {
    std::vector<RowShape> rows;
};

// A cell of the built table: where it starts and what it covers.
struct GridCell {
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
    int shade = 0;
};

// rows may be fewer than the measured rows once the shared cell budget runs out.
struct TableGrid {
    int rows = 0;
    int columns = 1;
    QList<QTextLength> widths;
    Qt::Alignment align = Qt::AlignLeft;
    std::vector<GridCell> cells;
    // Several reads can point at one grid cell: merged cells, and cells that find no column left.
    std::vector<std::vector<int>> cellOf;  // per row, per cell read: index into cells
};

struct OpenTable {
    // The ordinal of the table in the input; the measuring pass fills shapes in this order and the
    // building pass reads grids by it.
    std::size_t index = 0;  // of its shape and grid
    QTextTable* table = nullptr;
    int row = 0;
    // Counts the \cell marks of the current row; it selects the grid cell the next content goes
    // into.
    int cell = 0;  // cells of the row ended so far
    bool rowEnded = false;
    int cursorCell = -1;        // the grid cell the cursor is in
    // Marks grid cells that already hold content; entering one again continues below its text.
    std::vector<char> entered;  // grid cells that hold content
};

// Copied whole into each group that opens, and dropped at its close.
struct GroupState {
    CharProps chr;
    ParaProps par;
    Dest dest = Dest::Text;
    int uc = 1;
    // Only the group that chose a destination finishes it; its inner groups share the destination
    // without owning it.
    bool ownsDest = false;   // this group opened its destination
    bool nestedRow = false;  // row properties of a nested table
};

struct Font {
    int number = 0;
    int charset = -1;  // not given
    int codePage = 0;  // \cpg, 0 when not given
    QFont::StyleHint hint = QFont::AnyStyle;
    std::string nameBytes;
    std::string altBytes;
    QStringList families;
    // Set by finishFontTable. Until then codecOf falls back to the ANSI page.
    const RtfCodec* codec = nullptr;
};

// A case-insensitive substring test, so "MT Symbol" matches too.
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

// -1 for anything else, which lets picture data skip the line breaks and spaces writers put
// between hex digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One reading: the state of the parser and of the document being built.
class Builder {
public:
    // Measuring: reads the shapes of the tables and leaves the document be.
    Builder(QTextDocument& document, RtfReadResult& result, std::vector<TableShape>& shapes)
        : m_doc(document), m_result(result), m_measure(true), m_shapes(&shapes), m_grids(nullptr) {}
    // Building, with the grids of the tables measured before.
    Builder(QTextDocument& document, RtfReadResult& result, const std::vector<TableGrid>& grids)
        : m_doc(document),
          m_result(result),
          m_cursor(&document),
          m_measure(false),
          m_shapes(nullptr),
          m_grids(&grids) {}

    // Reads the whole input once. Each Builder is meant for one run.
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
    void cellEnd(int level);
    void rowEnd(int level);
    void enterLevel(int level);
    void enterCell(OpenTable& t);
    void openTable();
    void closeTable();
    RowShape& shapeRow(const OpenTable& t);
    void newBlock();
    void applyBlockFormat();
    QTextCharFormat charFormat(const CharProps& p);
    void finishPicture();
    void insertImage(const QImage& image, QSize shown);
    bool countParagraph();

    GroupState& state() { return m_stack.back(); }

    QTextDocument& m_doc;
    RtfReadResult& m_result;
    QTextCursor m_cursor;
    std::vector<GroupState> m_stack;
    // While above 0, tokens are only counted by their braces, until the group that crossed the
    // depth limit closes.
    int m_skippedDepth = 0;  // groups below the depth limit
    // Set when a limit is reached; the token loop and every insertion stop on it.
    bool m_stop = false;
    bool m_star = false;  // "\*" seen, its word not yet
    int m_ucSkip = 0;     // bytes still to skip after \u

    // The page for ANSI text. It stays 1252 unless \ansicpg, \mac, \pc or \pca sets it.
    int m_ansiCodePage = 1252;
    int m_defaultFontNumber = 0;
    std::vector<Font> m_fonts;
    // Maps a \fN number to its index in m_fonts. Fonts used before the table defines them still
    // get an entry.
    std::unordered_map<int, int> m_fontByNumber;
    int m_fontEntry = -1;  // the font table entry being read
    // Cleared whenever a font is added or an entry ends, so a table read in pieces is finished
    // again.
    bool m_fontsFinished = false;

    std::vector<QColor> m_colors;  // invalid: automatic
    // -1 marks a component not given in the current colour entry.
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;

    // Text waiting to be inserted, all in m_textProps.
    QString m_text;
    CharProps m_textProps;
    // Bytes of a double-byte page are kept together, since one character's two bytes can arrive in
    // separate tokens.
    std::string m_pendingBytes;  // of a double-byte code page
    const RtfCodec* m_pendingCodec = nullptr;
    // The last format made and its properties; charFormat returns it again while neither the
    // properties nor the font change.
    CharProps m_formatProps;  // the last format made, for reuse
    QTextCharFormat m_format;
    bool m_formatValid = false;
    int m_formatFont = -1;  // the font the last format was made in
    // Symbol-font text is drawn in this font, the one of the latest non-symbol text.
    int m_textFont = -1;    // the font of the last text not in a symbol font

    bool m_paraStarted = false;
    // Outside tables the next paragraph inserts a new block when it starts. Inside cells,
    // enterCell takes care of it.
    bool m_needBlock = false;  // a paragraph ended; the next one needs its block
    int m_paragraphs = 0;

    // Tables: the first reading measures their shapes, the second builds
    // each with its grid known, spans and all.
    const bool m_measure;
    std::vector<TableShape>* m_shapes;      // filled when measuring
    const std::vector<TableGrid>* m_grids;  // read when building
    // Counts tables as they open, the same way in both passes, so ordinals match.
    std::size_t m_nextTable = 0;
    std::vector<OpenTable> m_open;  // outermost first
    // One definition per nesting level, indexed from 0 for the outermost table.
    std::vector<RowDef> m_defs;     // the row definition of each level
    int m_defLevel = 0;             // the level \cellx and the like apply to
    // Gathers \clcbpat, \clmrg and \clvmrg until the \cellx that closes the cell.
    CellDef m_nextCell;
    // Set when a cell that already has content is entered again; the next text or picture first
    // inserts a block.
    bool m_pendingBlock = false;  // entered a cell with content: a paragraph first

    RtfPicture m_pict;
    int m_highNibble = -1;          // of a hex byte of picture data
    // Pixels of decoded images so far, taken from the document-wide budget.
    long long m_picturePixels = 0;  // decoded so far
    // Whether the current shape has already shown its picture or text, so its \shprslt fallback is
    // skipped.
    bool m_shapeDrawn = false;      // the current drawing showed its picture
};

// Input beyond kMaxInputBytes is cut off and the result marked truncated; the tokenizer ends
// wherever the cut falls.
void Builder::run(std::string_view rtf) {
    if (rtf.size() > RtfReader::kMaxInputBytes) {
        rtf = rtf.substr(0, RtfReader::kMaxInputBytes);
        m_result.truncated = true;
    }
    m_stack.reserve(64);
    // The root group, which never closes. groupEnd keeps it, and state() relies on it.
    m_stack.emplace_back();
    // tableWord indexes these by level without checks, so every level exists from the start.
    m_defs.resize(RtfReader::kMaxTableNesting);
    // One edit block makes the whole insertion a single change of the document.
    if (!m_measure) m_cursor.beginEditBlock();
    RtfTokenizer tokens(rtf);
    while (!m_stop) {
        const RtfToken t = tokens.next();
        if (t.kind == RtfTokenKind::End) break;
        // Only braces count here, so a skipped group ends exactly where it closes.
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
    // Fonts added or changed after the table closed still get their codecs.
    if (!m_fontsFinished) finishFontTable();
    flush();
    // The last paragraph, without a \par, still gets its format.
    if (m_paraStarted) applyBlockFormat();
    while (!m_open.empty()) closeTable();
    if (!m_measure) m_cursor.endEditBlock();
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

// Past kMaxGroupDepth the new group, with all it holds, is skipped; m_skippedDepth starts at 1 for
// that group.
void Builder::groupStart() {
    if (static_cast<int>(m_stack.size()) > RtfReader::kMaxGroupDepth) {
        m_skippedDepth = 1;
        m_result.truncated = true;
        return;
    }
    // Bytes still pending belong to the format outside the group, before the group can change it.
    decodePending();
    GroupState inner = state();
    // A copy of the parent's state that does not own the parent's destination, so closing the
    // child does not finish it.
    inner.ownsDest = false;
    m_stack.push_back(inner);
    // "\*" applies only to the word right after it; a brace in between cancels it.
    m_star = false;
}

void Builder::groupEnd() {
    m_star = false;
    // The root group never closes, so extra closing braces do nothing.
    if (m_stack.size() <= 1) return;  // a stray "}" closes nothing
    decodePending();
    const GroupState& closing = state();
    if (closing.ownsDest) {
        switch (closing.dest) {
            // The last entry of a font table may end without its ';'.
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

// Pending bytes are decoded first so they leave under the destination they came in.
void Builder::setDest(Dest dest) {
    decodePending();
    state().dest = dest;
    state().ownsDest = true;
}

void Builder::controlWord(const RtfToken& t) {
    const bool star = m_star;
    m_star = false;
    const Dest dest = state().dest;
    // Everything in a skipped group is ignored, and nested groups inherit Skip.
    if (dest == Dest::Skip) return;
    const RtfWord w = rtfWordOf(t.word);

    if (star) {
        // Starred destinations we know how to show; every other one is
        // skipped with its group, as readers must.
        if (w == RtfWord::shppict && dest != Dest::FontTable) {
            setDest(Dest::Text);
        } else if (w == RtfWord::shpinst && dest != Dest::FontTable) {
            setDest(Dest::ShapeInst);
        } else if (w == RtfWord::nesttableprops && dest == Dest::Text) {
            // The nested row's definition; some writers put its cells here too.
            setDest(Dest::Text);
            state().nestedRow = true;
        } else if ((w == RtfWord::fname || w == RtfWord::falt) && dest == Dest::FontTable) {
            // The alternative name becomes the font's first family; Qt tries the families in
            // order.
            setDest(Dest::FontAltName);
        } else {
            // Any starred word not handled here is skipped with its whole group, as RTF asks of
            // readers that do not know it.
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
            // Only a picture in a shape's properties is read; marking the shape as drawn skips its
            // \shprslt fallback.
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
        // Earlier pending bytes are decoded first so characters keep their order.
        decodePending();
        appendChar(static_cast<char16_t>(code));
        m_ucSkip = state().uc;
        return;
    }
    if (w == RtfWord::uc) {
        state().uc = std::clamp(t.param, 0, 10);
        return;
    }
    // Character, paragraph and table words each claim their own and return false otherwise; a word
    // none of them claims falls to the list below.
    if (charWord(w, t.hasParam, t.param)) return;
    if (paraWord(w, t.hasParam, t.param)) return;
    if (tableWord(w, t.hasParam, t.param)) return;

    // Section and page breaks end the paragraph and nothing more.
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
        // A zero or negative page is ignored and the current one kept.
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
        // A new picture starts from empty, whatever the last one left.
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
    // Text in a shape counts as shown, so its \shprslt fallback is skipped.
    if (w == RtfWord::shptxt) m_shapeDrawn = true;
    if (w == RtfWord::fldrslt || w == RtfWord::shptxt || w == RtfWord::result) {
        setDest(Dest::Text);
        return true;
    }
    // Each shape starts undrawn; \shp itself sets no destination, so its group stays text.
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
    // A word alone or with a nonzero parameter turns a property on: \b on, \b0 off, \b1 on.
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
        // Clamped to what Qt accepts; \fs with no parameter returns to 12 pt.
        c.halfPoints = has ? std::clamp(param, 2, kMaxHalfPoints) : kDefaultHalfPoints;
    } else if (w == RtfWord::f) {
        // An unknown font number gets a new entry, or -1 once kMaxFonts is reached, which draws in
        // the default format.
        c.font = fontIndex(param);
    } else if (w == RtfWord::cf) {
        c.fg = std::max(param, 0);
    } else if (w == RtfWord::highlight || w == RtfWord::cb || w == RtfWord::chcbpat) {
        c.bg = std::max(param, 0);
    } else if (w == RtfWord::plain) {
        c = CharProps{};
        // The default font applies only when the table or the text has already named it.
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
        // \slmult0, or \slmult with no parameter, makes \sl a length again.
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
    // \cell and \row end the outermost table's cells and rows, their nested
    // forms those of the table the paragraph is in.
    const int nested = std::max(2, tableLevel(state().par));
    if (w == RtfWord::cell) {
        cellEnd(1);
    } else if (w == RtfWord::row) {
        rowEnd(1);
    } else if (w == RtfWord::nestcell) {
        cellEnd(nested);
    } else if (w == RtfWord::nestrow) {
        rowEnd(nested);
    } else if (w == RtfWord::trowd) {
        // Inside nesttableprops at \itap2, nested is 2 and the definition goes to index 1. A plain
        // \trowd always defines the outermost table.
        m_defLevel = state().nestedRow ? nested - 1 : 0;
        m_defs[static_cast<std::size_t>(m_defLevel)] = RowDef{};
        m_nextCell = CellDef{};
    } else if (w == RtfWord::cellx) {
        RowDef& def = m_defs[static_cast<std::size_t>(m_defLevel)];
        // Cells past kMaxTableColumns are dropped, but their properties are still reset.
        if (def.cells.size() < static_cast<std::size_t>(RtfReader::kMaxTableColumns)) {
            // Right edges are kept within four page widths.
            m_nextCell.right = std::clamp(param, -31680, 31680 * 4);
            def.cells.push_back(m_nextCell);
        }
        // Cell properties apply to the next \cellx only.
        m_nextCell = CellDef{};
    } else if (w == RtfWord::clcbpat) {
        m_nextCell.shade = std::max(param, 0);
    } else if (w == RtfWord::clmrg) {
        m_nextCell.merged = true;
    } else if (w == RtfWord::clvmrg) {
        m_nextCell.mergedVertical = true;
    } else if (w == RtfWord::clmgf || w == RtfWord::clvmgf) {
        // The first cell of a merge is a cell as any other.
    } else if (w == RtfWord::trqc) {
        m_defs[static_cast<std::size_t>(m_defLevel)].align = Qt::AlignHCenter;
    } else if (w == RtfWord::trqr) {
        m_defs[static_cast<std::size_t>(m_defLevel)].align = Qt::AlignRight;
    } else if (w == RtfWord::trql) {
        m_defs[static_cast<std::size_t>(m_defLevel)].align = Qt::AlignLeft;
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
    // Escaped braces and backslashes are part of a font's name.
    if (dest == Dest::FontTable || dest == Dest::FontAltName) {
        if (symbol == '\\' || symbol == '{' || symbol == '}') fontTableText({&symbol, 1});
        return;
    }
    if (dest != Dest::Text) return;
    switch (symbol) {
        case '\\':
        case '{':
        case '}':
            // Escaped characters go through the current code page as text bytes.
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
        // A backslash before a line break is a paragraph mark.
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
            // Picture data matters only when building.
            if (m_measure) return;
            // Digits pair into bytes, and other characters are skipped. A digit left over when the
            // group ends is dropped, because the next \pict resets m_highNibble.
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
    // Hidden text is dropped while its properties still apply.
    if (state().chr.hidden || bytes.empty()) return;
    const RtfCodec& codec = codecOf(state().chr.font);
    // Double-byte bytes wait until the codec or the format changes, so a character split across
    // tokens decodes whole.
    if (!codec.singleByte()) {
        if (m_pendingCodec != &codec) decodePending();
        m_pendingCodec = &codec;
        m_pendingBytes.append(bytes);
        return;
    }
    decodePending();
    // Text in other properties flushes first, so each run keeps one format.
    if (!m_text.isEmpty() && !(m_textProps == state().chr)) flush();
    if (!m_paraStarted) startParagraph();
    // When measuring, only startParagraph matters, since it records table positions.
    if (m_measure) return;
    m_textProps = state().chr;
    // The usual form of a non-ASCII byte, and the fastest: one table lookup.
    if (bytes.size() == 1) {  // a \'xx, the usual form of non-ASCII text
        m_text.append(QChar(safeChar(codec.map(static_cast<unsigned char>(bytes[0])))));
        return;
    }
    // Decoded text is added at the end of the run; only the characters just added are checked.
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
            // In text, a \'xx is a byte of the current code page.
            text({&c, 1});
            return;
        case Dest::FontTable:
        case Dest::FontAltName:
            fontTableText({&c, 1});
            return;
        case Dest::Picture:
            if (m_measure) return;
            // In picture data, a \'xx gives the byte itself, without hex pairing.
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
    // \bin data is raw picture bytes, copied up to kMaxPictureBytes; anything beyond that only
    // marks the picture as overflowing.
    if (state().dest != Dest::Picture || m_measure) return;
    const std::size_t room = RtfReader::kMaxPictureBytes - m_pict.data.size();
    if (bytes.size() > room) m_pict.overflow = true;
    m_pict.data.append(bytes.substr(0, std::min(room, bytes.size())));
}

// ---- fonts and colours ----

int Builder::fontIndex(int number) {
    // Known numbers return their index. Unknown ones get a new entry, so text in an undefined font
    // still has a font, until kMaxFonts is reached.
    auto it = m_fontByNumber.find(number);
    if (it != m_fontByNumber.end()) return it->second;
    if (static_cast<int>(m_fonts.size()) >= RtfReader::kMaxFonts) return -1;
    Font f;
    f.number = number;
    m_fonts.push_back(f);
    const int index = static_cast<int>(m_fonts.size()) - 1;
    m_fontByNumber.emplace(number, index);
    // The new font needs its codec from finishFontTable.
    m_fontsFinished = false;
    return index;
}

void Builder::fontTableWord(RtfWord w, bool, int param) {
    if (w == RtfWord::f) {
        // Each \f inside the table ends the entry before it, even without its ';'.
        finishFontEntry();
        m_fontEntry = fontIndex(param);
        if (m_fontEntry >= 0) {
            // A font defined again replaces its name rather than adding to it.
            m_fonts[m_fontEntry].nameBytes.clear();
            m_fonts[m_fontEntry].altBytes.clear();
        }
        return;
    }
    // Words before the first \f of the table have no entry to go to.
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
        // A ';' ends the main name and its entry. In an alternative name, it ends only that name.
        // Bytes after the ';' in the same token are dropped.
        if (c == ';') {
            if (!alt) finishFontEntry();
            return;
        }
        std::string& into = alt ? f.altBytes : f.nameBytes;
        // Names are kept to 256 bytes.
        if (into.size() < 256) into.push_back(c);
    }
}

void Builder::finishFontEntry() {
    if (m_fontEntry < 0) return;
    Font& f = m_fonts[m_fontEntry];
    // A name is decoded with the font's own page: \cpg first, then the page of its charset, with
    // no charset read as the default charset (1).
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
    // Later text bytes go nowhere until the next \f opens an entry.
    m_fontEntry = -1;
    m_fontsFinished = false;
}

// Gives every font its codec once the table is known. The symbol table is used only for charset 2
// with a last family naming Symbol. For {\f3\fcharset2 Wingdings;} the charset gives page 0, and
// the ANSI page is used instead.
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
    // Text in no font, or before the table is finished, is decoded in the ANSI page.
    if (font >= 0 && m_fonts[font].codec) return *m_fonts[font].codec;
    return RtfCodec::forCodePage(m_ansiCodePage);
}

void Builder::colorTableWord(RtfWord w, int param) {
    // Components are clamped to 0..255.
    const int v = std::clamp(param, 0, 255);
    if (w == RtfWord::red) {
        m_red = v;
    } else if (w == RtfWord::green) {
        m_green = v;
    } else if (w == RtfWord::blue) {
        m_blue = v;
    }
}

// Each ';' ends one entry. ";" alone makes an invalid QColor, meaning automatic, and a missing
// component counts as 0: "\red128;" gives (128, 0, 0). All components reset for the next entry.
void Builder::colorTableText(std::string_view bytes) {
    for (char c : bytes) {
        if (c != ';') continue;
        // Past kMaxColors, further entries are ignored and their indexes draw in the default
        // colour.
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
    // Special characters count only in visible text.
    if (state().dest != Dest::Text || state().chr.hidden) return;
    decodePending();
    if (!m_text.isEmpty() && !(m_textProps == state().chr)) flush();
    if (!m_paraStarted) startParagraph();
    // When measuring, or once stopped, the character is not kept.
    if (m_stop || m_measure) return;
    m_textProps = state().chr;
    m_text.append(QChar(safeChar(c)));
}

void Builder::decodePending() {
    if (m_pendingBytes.empty()) return;
    // Moved out first: flush below calls decodePending again, and an empty buffer keeps it from
    // decoding the bytes twice.
    const std::string bytes = std::move(m_pendingBytes);
    m_pendingBytes.clear();
    // Earlier text in other properties flushes first. The bytes take the current properties, which
    // is why callers decode before changing them.
    if (!m_text.isEmpty() && !(m_textProps == state().chr)) flush();
    if (!m_paraStarted) startParagraph();
    if (m_stop || m_measure) return;
    m_textProps = state().chr;
    const qsizetype start = m_text.size();
    m_pendingCodec->decodeRun(bytes, m_text);
    // Decoded double-byte text is screened like any other.
    for (qsizetype i = start; i < m_text.size(); ++i)
        m_text[i] = QChar(safeChar(m_text[i].unicode()));
}

void Builder::flush() {
    decodePending();
    if (m_text.isEmpty() || m_measure) return;
    // Text in a cell entered again goes into a new block below what the cell already holds.
    if (m_pendingBlock) newBlock();
    m_cursor.insertText(m_text, charFormat(m_textProps));
    m_text.clear();
}

QTextCharFormat Builder::charFormat(const CharProps& p) {
    // Signs of a symbol font are read as their Unicode characters and are
    // drawn in the text's own font: a font named Symbol is not the same
    // font everywhere, and some draw none of those characters.
    int fontIndex = p.font;
    // A symbol font's characters are drawn in the last text font. For example, a Symbol arrow
    // after Arial text is drawn in Arial.
    if (fontIndex >= 0 && &codecOf(fontIndex) == &RtfCodec::symbolFont())
        fontIndex = m_textFont;
    else
        m_textFont = fontIndex;
    // Consecutive runs often share properties; reusing the format avoids building one for each
    // run.
    if (m_formatValid && p == m_formatProps && fontIndex == m_formatFont) return m_format;
    QTextCharFormat f;
    if (fontIndex >= 0) {
        const Font& font = m_fonts[static_cast<std::size_t>(fontIndex)];
        if (!font.families.isEmpty()) f.setFontFamilies(font.families);
        if (font.hint != QFont::AnyStyle) f.setFontStyleHint(font.hint);
    }
    // \fs21 gives 10.5 pt.
    f.setFontPointSize(p.halfPoints / 2.0);
    if (p.bold) f.setFontWeight(QFont::Bold);
    if (p.italic) f.setFontItalic(true);
    if (p.underline) f.setFontUnderline(true);
    if (p.strike) f.setFontStrikeOut(true);
    if (p.vpos == VPos::Super) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (p.vpos == VPos::Sub) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // An index outside the table, or an automatic entry, gives an invalid colour, so the format
    // keeps Qt's default.
    const auto colour = [this](int index) {
        return index >= 0 && index < static_cast<int>(m_colors.size())
                   ? m_colors[static_cast<std::size_t>(index)]
                   : QColor();
    };
    if (const QColor fg = colour(p.fg); fg.isValid()) f.setForeground(fg);
    if (const QColor bg = colour(p.bg); bg.isValid()) f.setBackground(bg);
    m_formatProps = p;
    m_formatFont = fontIndex;
    m_format = f;
    m_formatValid = true;
    return f;
}

bool Builder::countParagraph() {
    // Blocks are not counted when measuring, so only the building pass stops at kMaxParagraphs.
    if (m_measure) return true;
    if (++m_paragraphs <= RtfReader::kMaxParagraphs) return true;
    // Over the limit, reading stops and the result is marked truncated.
    m_stop = true;
    m_result.truncated = true;
    return false;
}

void Builder::newBlock() {
    m_pendingBlock = false;
    // The block is inserted only while within the paragraph limit.
    if (!m_measure && countParagraph()) m_cursor.insertBlock();
}

// Called before the first content of a paragraph: the paragraph's block,
// in or out of a table, is made ready for it.
void Builder::startParagraph() {
    m_paraStarted = true;
    const int level = tableLevel(state().par);
    // Tables the paragraph is not in close, the ones it is in open, and the cursor moves to its
    // cell.
    enterLevel(level);
    // Inside a table the block comes from the cell, so only paragraphs outside tables insert one
    // here.
    if (level == 0 && m_needBlock) newBlock();
    m_needBlock = false;
}

void Builder::endParagraph() {
    // A \par in a font table, colour table or skipped group is not a paragraph.
    if (state().dest != Dest::Text) return;
    // An empty paragraph still needs its block, and its place in a table when measuring.
    if (!m_paraStarted) startParagraph();
    if (m_stop) return;
    flush();
    if (m_pendingBlock) newBlock();
    // The format goes to the block that holds the paragraph's text.
    applyBlockFormat();
    m_paraStarted = false;
    m_needBlock = true;
}

void Builder::applyBlockFormat() {
    if (m_measure) return;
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
        // \sl360\slmult1 gives 360 × 100 / 240 = 150 percent, capped at 2400, i.e. 1000 percent.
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

// Tables deeper than the paragraph close, the ones it is in open, and the
// cursor goes to its cell.
void Builder::enterLevel(int level) {
    while (static_cast<int>(m_open.size()) > level) closeTable();
    // Before a nested table opens, the cursor goes into the outer table's current cell, where the
    // new table is inserted.
    while (!m_stop && static_cast<int>(m_open.size()) < level) {
        if (!m_open.empty()) enterCell(m_open.back());
        if (m_stop) return;
        // A pending block is dropped, since insertTable makes its own.
        m_pendingBlock = false;  // a table starts a block of its own
        openTable();
    }
    // The paragraph goes into its own table's current cell.
    if (!m_stop && level > 0) enterCell(m_open.back());
}

RowShape& Builder::shapeRow(const OpenTable& t) {
    // Only when measuring; m_shapes is null when building.
    return (*m_shapes)[t.index].rows[static_cast<std::size_t>(t.row)];
}

void Builder::enterCell(OpenTable& t) {
    // After a row ends, the next content starts the next row at its first cell.
    if (t.rowEnded) {
        ++t.row;
        t.cell = 0;
        t.rowEnded = false;
        if (m_measure) (*m_shapes)[t.index].rows.emplace_back();
    }
    if (m_measure) {
        RowShape& row = shapeRow(t);
        // A row's used count is the highest cell reached plus one.
        row.used = std::max(row.used, t.cell + 1);
        return;
    }
    const TableGrid& grid = (*m_grids)[t.index];
    // Rows past the grid's rows were cut off by the cell budget, so reading stops there.
    if (t.row >= grid.rows) {
        // The rows beyond the cells allowed.
        m_stop = true;
        m_result.truncated = true;
        return;
    }
    const std::vector<int>& cells = grid.cellOf[static_cast<std::size_t>(t.row)];
    // More \cell marks than the row has cells go to its last cell.
    const int index =
        cells[static_cast<std::size_t>(std::min(t.cell, static_cast<int>(cells.size()) - 1))];
    // The cursor is already in this cell. A paragraph after a \par in it goes into a new block.
    if (index == t.cursorCell) {
        if (m_needBlock) newBlock();
        return;
    }
    const GridCell& g = grid.cells[static_cast<std::size_t>(index)];
    const QTextTableCell cell = t.table->cellAt(g.row, g.column);
    char& entered = t.entered[static_cast<std::size_t>(index)];
    // A cell entered again (merged with one before it) goes on below.
    m_cursor = entered ? cell.lastCursorPosition() : cell.firstCursorPosition();
    // The first content in an entered-again cell adds a block, so it is not joined to the text
    // there.
    m_pendingBlock = entered != 0;
    entered = 1;
    t.cursorCell = index;
}

void Builder::openTable() {
    OpenTable t;
    // The ordinal is taken even when measuring, so both passes number tables alike.
    t.index = m_nextTable++;
    if (m_measure) {
        // A measured table starts with its first row, which is the row enterCell fills.
        m_shapes->emplace_back().rows.emplace_back();
        m_open.push_back(std::move(t));
        return;
    }
    // A table with no grid, or one with no rows left in the budget, stops reading.
    if (t.index >= m_grids->size() || (*m_grids)[t.index].rows == 0) {
        // Beyond the cells allowed.
        m_stop = true;
        m_result.truncated = true;
        return;
    }
    const TableGrid& grid = (*m_grids)[t.index];
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(QColor(96, 96, 96));
    f.setBorderCollapse(true);
    f.setCellSpacing(0);
    f.setCellPadding(3);
    f.setAlignment(grid.align);
    f.setColumnWidthConstraints(grid.widths);
    // Inserted at its final size, because measuring already gave its rows and columns.
    t.table = m_cursor.insertTable(grid.rows, grid.columns, f);
    t.entered.assign(grid.cells.size(), 0);
    for (const GridCell& g : grid.cells) {
        // Spans are merged before content goes in.
        if (g.rows > 1 || g.columns > 1) t.table->mergeCells(g.row, g.column, g.rows, g.columns);
        // Shade 0 is the first colour entry, usually automatic, and is ignored, like indexes
        // outside the table.
        if (g.shade <= 0 || g.shade >= static_cast<int>(m_colors.size())) continue;
        const QColor colour = m_colors[static_cast<std::size_t>(g.shade)];
        if (!colour.isValid()) continue;
        QTextTableCell cell = t.table->cellAt(g.row, g.column);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        cf.setBackground(colour);
        cell.setFormat(cf);
    }
    m_open.push_back(std::move(t));
}

void Builder::closeTable() {
    OpenTable& t = m_open.back();
    if (m_measure) {
        // A row the input left open keeps the definition it has.
        if (!t.rowEnded) shapeRow(t).def = m_defs[m_open.size() - 1];
    } else {
        // The cursor moves to the block after the table's frame, where text outside the table goes
        // on.
        m_cursor = t.table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
    }
    m_pendingBlock = false;
    m_open.pop_back();
}

void Builder::cellEnd(int level) {
    // An empty cell still starts its paragraph, which places the cursor in the cell and records it
    // when measuring.
    if (!m_paraStarted) startParagraph();
    if (m_stop) return;
    if (static_cast<int>(m_open.size()) < level) {
        // A cell mark outside any table row: keep the cells apart.
        appendChar(u'\t');
        return;
    }
    while (static_cast<int>(m_open.size()) > level) closeTable();
    flush();
    // An empty paragraph does not go into a cell entered again.
    if (!m_pendingBlock) applyBlockFormat();
    m_pendingBlock = false;
    m_paraStarted = false;
    m_needBlock = false;
    // The next content goes into the following cell of this level's row.
    ++m_open[static_cast<std::size_t>(level - 1)].cell;
}

void Builder::rowEnd(int level) {
    // A \row with no table at that level is ignored.
    if (static_cast<int>(m_open.size()) < level) return;
    flush();
    if (m_paraStarted && !m_pendingBlock) applyBlockFormat();
    m_pendingBlock = false;
    m_paraStarted = false;
    m_needBlock = false;
    while (static_cast<int>(m_open.size()) > level) closeTable();
    OpenTable& t = m_open.back();
    if (m_measure) {
        RowShape& row = shapeRow(t);
        // The row keeps the definition in effect at \row, whether the \trowd came before its cells
        // or after them.
        row.def = m_defs[static_cast<std::size_t>(level - 1)];
        // Cells counted by \cell marks, even with no content after the last one.
        row.used = std::max(row.used, t.cell);
    }
    t.rowEnded = true;
}

// ---- pictures ----

void Builder::finishPicture() {
    // Pictures and placeholders share one cap; further pictures are dropped.
    if (m_result.pictures + m_result.placeholders >= RtfReader::kMaxPictures) {
        m_result.truncated = true;
        return;
    }
    // When measuring, only its place matters. insertImage still starts the paragraph, so its table
    // position is recorded, and the count keeps the cap the same in both passes.
    if (m_measure) {
        // Only where it goes matters now.
        ++m_result.pictures;
        insertImage(QImage(), QSize());
        return;
    }
    const ShownPicture shown =
        showRtfPicture(m_pict, {RtfReader::kMaxPicturePixels, RtfReader::kMaxPictureSide,
                                RtfReader::kMaxDocumentPixels - m_picturePixels});
    // A placeholder counts the pixels of its small image.
    m_picturePixels += static_cast<long long>(shown.image.width()) * shown.image.height();
    ++(shown.placeholder ? m_result.placeholders : m_result.pictures);
    insertImage(shown.image, shown.size);
    m_pict = RtfPicture{};
}

void Builder::insertImage(const QImage& image, QSize shown) {
    // The picture belongs to the text around its group.
    const GroupState& outer = m_stack[m_stack.size() - 2];
    // Pictures in font tables, colour tables or skipped groups are not shown.
    if (outer.dest != Dest::Text && outer.dest != Dest::ShapeInst) return;
    if (!m_paraStarted) startParagraph();
    if (m_stop || m_measure) return;
    flush();
    if (m_pendingBlock) newBlock();
    const QString name =
        QStringLiteral("rtf-picture:%1").arg(m_result.pictures + m_result.placeholders);
    // The image becomes a document resource under that name; the format below refers to it and
    // sets its shown size.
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
        // Metafiles give \picw and \pich in hundredths of a millimetre.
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
        // Without a parameter, the scale returns to 100 percent.
        p.scaleX = has ? param : 100;
    } else if (w == RtfWord::picscaley) {
        p.scaleY = has ? param : 100;
    }
}

// The grid of a measured table: its columns are the edges of all its rows,
// so a cell as wide as two cells of another row spans their columns.
TableGrid gridOf(const TableShape& shape, int& cellBudget) {
    TableGrid grid;
    const std::size_t rowCount = shape.rows.size();
    std::vector<std::vector<int>> rights(rowCount);
    std::vector<std::pair<int, bool>> edges;  // right edge, defined by its row
    for (std::size_t r = 0; r < rowCount; ++r) {
        const RowShape& row = shape.rows[r];
        // A row has at least one cell, and as many as its definition or its content needs.
        const std::size_t n =
            std::max<std::size_t>({1, static_cast<std::size_t>(row.used), row.def.cells.size()});
        int previous = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const bool defined = i < row.def.cells.size();
            // A cell without a definition is 1440 twips wide.
            int right = defined ? row.def.cells[i].right : previous + kUndefinedCellTwips;
            // Edges only grow, so each cell has a width.
            right = std::max(right, previous + 1);
            rights[r].push_back(right);
            edges.emplace_back(right, defined);
            previous = right;
        }
    }
    std::sort(edges.begin(), edges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> columns;
    std::vector<bool> fixed;
    for (const auto& [edge, defined] : edges) {
        // Edges shared by rows make one column. It is fixed if any row defined it.
        if (columns.empty() || columns.back() != edge) {
            columns.push_back(edge);
            fixed.push_back(defined);
        } else if (defined) {
            fixed.back() = true;
        }
    }
    // Edges beyond the columns allowed join the last column.
    const auto kMax = static_cast<std::size_t>(RtfReader::kMaxTableColumns);
    // The last column allowed takes the farthest edge, so wide rows still fit.
    if (columns.size() > kMax) {
        columns[kMax - 1] = columns.back();
        fixed[kMax - 1] = fixed.back();
        columns.resize(kMax);
        fixed.resize(kMax);
    }
    grid.columns = static_cast<int>(columns.size());
    int left = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A defined column has a fixed width, e.g. 2000 twips gives about 133 px. Columns only
        // content defined have a variable width.
        grid.widths.append(
            fixed[c] ? QTextLength(QTextLength::FixedLength, (columns[c] - left) / kTwipsPerPixel)
                     : QTextLength());
        left = columns[c];
    }
    // The column whose right edge is the first at or past the cell's edge, clamped to the last
    // column.
    const auto columnOf = [&](int edge) {
        const auto it = std::lower_bound(columns.begin(), columns.end(), edge);
        return std::min(static_cast<int>(it - columns.begin()), grid.columns - 1);
    };
    // Rows beyond the cells allowed are left out.
    const int rowsAllowed = std::max(0, cellBudget) / grid.columns;
    grid.rows = std::min(static_cast<int>(rowCount), rowsAllowed);
    cellBudget -= grid.rows * grid.columns;
    // The table takes the first row's alignment.
    if (!shape.rows.empty()) grid.align = shape.rows.front().def.align;
    for (int r = 0; r < grid.rows; ++r) {
        const RowShape& row = shape.rows[static_cast<std::size_t>(r)];
        std::vector<int>& cellOf = grid.cellOf.emplace_back();
        int next = 0;  // the first column not yet taken
        for (std::size_t i = 0; i < rights[static_cast<std::size_t>(r)].size(); ++i) {
            const CellDef def = i < row.def.cells.size() ? row.def.cells[i] : CellDef{};
            const int end = columnOf(rights[static_cast<std::size_t>(r)][i]);
            // A cell whose edge falls in a column already taken has none of its own, so it joins
            // the cell before.
            if (end < next) {
                // No column left: the cell joins the one before.
                cellOf.push_back(cellOf.back());
                continue;
            }
            // A horizontal merge widens the cell on its left through this cell's columns, unless
            // that cell already spans rows.
            if (def.merged && i > 0) {
                GridCell& before = grid.cells[static_cast<std::size_t>(cellOf.back())];
                if (before.row == r && before.rows == 1) {
                    before.columns = end - before.column + 1;
                    cellOf.push_back(cellOf.back());
                    next = end + 1;
                    continue;
                }
            }
            // A vertical merge extends the cell above that covers exactly the same columns and
            // ends just above this row.
            if (def.mergedVertical && r > 0) {
                bool joined = false;
                for (const int above : grid.cellOf[static_cast<std::size_t>(r - 1)]) {
                    GridCell& g = grid.cells[static_cast<std::size_t>(above)];
                    if (g.column == next && g.column + g.columns - 1 == end &&
                        g.row + g.rows == r) {
                        ++g.rows;
                        cellOf.push_back(above);
                        joined = true;
                        break;
                    }
                }
                if (joined) {
                    next = end + 1;
                    continue;
                }
            }
            cellOf.push_back(static_cast<int>(grid.cells.size()));
            // A new cell covers the columns from the first free one through the one its edge
            // reaches.
            grid.cells.push_back({r, next, 1, end - next + 1, def.shade});
            next = end + 1;
        }
    }
    return grid;
}

}  // namespace

// Sets the document's wrap mode: breaks at word boundaries, where possible, unless some word
// exceeds kMaxWordLength.
void RtfReader::allowBreaksAnywhere(QTextDocument& document) {
    // A word too long for the line breaks anywhere. Yet the layout looks
    // for the word's end anew at every line it fills: a word far longer
    // than any line would take time growing with its square. Where one
    // stands, every line breaks anywhere.
    bool longWord = false;
    for (QTextBlock b = document.begin(); b.isValid() && !longWord; b = b.next()) {
        int run = 0;
        const QString text = b.text();
        for (const QChar c : text) {
            // Spaces and hyphens end a word.
            run = c.isSpace() || c == u'-' ? 0 : run + 1;
            if (run > kMaxWordLength) {
                longWord = true;
                break;
            }
        }
    }
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(longWord ? QTextOption::WrapAnywhere
                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
}

RtfReadResult RtfReader::read(std::string_view rtf, QTextDocument& document) {
    RtfReadResult result;
    // Building keeps no undo history; the setting is restored at the end.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    std::size_t start = 0;
    // Leading whitespace is allowed before "{\rtf".
    while (start < rtf.size() &&
           (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' || rtf[start] == '\n'))
        ++start;
    if (rtf.substr(start, 5) == "{\\rtf") {
        std::vector<TableGrid> grids;
        // Paragraphs in tables carry these words, so without them the measuring pass is not
        // needed.
        if (rtf.find("\\intbl") != std::string_view::npos ||
            rtf.find("\\itap") != std::string_view::npos) {
            std::vector<TableShape> shapes;
            // The measuring result is discarded; the building pass gives the truncation and the
            // counts returned.
            RtfReadResult measured;
            Builder(document, measured, shapes).run(rtf);
            // One cell budget serves all tables, taken in the order they open.
            int budget = kMaxTableCells;
            grids.reserve(shapes.size());
            for (const TableShape& shape : shapes) grids.push_back(gridOf(shape, budget));
        }
        Builder(document, result, grids).run(rtf);
    } else {
        // Not RTF: the bytes as text of the system's code page.
        if (rtf.size() > kMaxInputBytes) {
            rtf = rtf.substr(0, kMaxInputBytes);
            result.truncated = true;
        }
        QString text;
        // Input that is not RTF is decoded as Windows-1251.
        RtfCodec::forCodePage(1251).decodeRun(rtf, text);
        // Windows line ends become single breaks, so each line is one paragraph.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        document.setPlainText(text);
    }
    // Applied to both the RTF and the plain-text result.
    allowBreaksAnywhere(document);
    document.setUndoRedoEnabled(undo);
    return result;
}

}  // namespace quizora
