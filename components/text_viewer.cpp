/*
 * A read-only, monospaced text view drawn by hand on a scroll area. Lines come from a shared
 * TextLines source; StringTextLines holds a plain list with optional per-line styles. The vertical
 * scroll bar counts lines and the horizontal one counts pixels, while every position is a line and
 * a column. m_anchor and m_caret bound the selection, and clamped() keeps both inside the text.
 * Geometry rests on one character width and one line height taken from the font, so
 * updateMetrics() must run after any font change. Mouse, keys and the menu move the caret through
 * moveCaret() or setSelection(), which repaint and emit selectionChanged().
 */
#include "text_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "dpi_scale.h"

namespace quizora {

namespace {

constexpr int kTextPadding = 4;  // pixels between the gutter and the text
constexpr int kGutterPadding = 6;

bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

}  // namespace

StringTextLines::StringTextLines(QStringList lines, std::vector<TextLineStyle> styles)
    : m_lines(std::move(lines)), m_styles(std::move(styles)) {
    // The longest line sets the horizontal scroll range, so it is measured once here over all
    // lines.
    for (const QString& l : m_lines) m_longest = std::max(m_longest, static_cast<int>(l.size()));
}

TextLineStyle StringTextLines::style(int line) const {
    // A line without a style gets the default TextLineStyle; with an empty styles vector, that
    // holds for every line.
    if (line < 0 || static_cast<std::size_t>(line) >= m_styles.size()) return {};
    return m_styles[static_cast<std::size_t>(line)];
}

TextViewer::TextViewer(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_selectionBackground(palette().color(QPalette::Highlight)),
      m_selectionText(palette().color(QPalette::HighlightedText)) {
    QFont font = pixelFont(QStringLiteral("Courier New"), 13);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
    // Strong focus lets the view take the arrow keys, copy and select-all from both clicks and
    // tabbing.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(p);
    viewport()->setBackgroundRole(QPalette::Base);
    updateMetrics();
}

void TextViewer::setLines(std::shared_ptr<const TextLines> lines) {
    m_lines = std::move(lines);
    // New lines reset caret and anchor to the start, so no old position can point past the new
    // text.
    m_anchor = m_caret = {};
    // Ranges are updated before the values are set to zero, so the values fit the new content.
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit selectionChanged();
}

void TextViewer::setPlainLines(const QStringList& lines, std::vector<TextLineStyle> styles) {
    setLines(std::make_shared<StringTextLines>(lines, std::move(styles)));
}

void TextViewer::clear() {
    setLines(nullptr);
}

int TextViewer::lineCount() const {
    return m_lines ? m_lines->count() : 0;
}

QString TextViewer::lineText(int line) const {
    return m_lines && line >= 0 && line < m_lines->count() ? m_lines->text(line) : QString();
}

TextLineStyle TextViewer::lineStyle(int line) const {
    return m_lines && line >= 0 && line < m_lines->count() ? m_lines->style(line) : TextLineStyle{};
}

// Joins the lines with "\n" and adds no trailing newline; copy() uses this when nothing is
// selected.
QString TextViewer::text() const {
    QString out;
    const int n = lineCount();
    for (int i = 0; i < n; ++i) {
        if (i) out += QLatin1Char('\n');
        out += m_lines->text(i);
    }
    return out;
}

void TextViewer::setGutterVisible(bool on) {
    m_gutter = on;
    updateScrollBars();
    viewport()->update();
}

void TextViewer::setSelectionColours(const QColor& background, const QColor& text) {
    m_selectionBackground = background;
    m_selectionText = text;
    viewport()->update();
}

QString TextViewer::selectedText() const {
    if (!hasSelection()) return {};
    // Ordering by TextPos makes a selection dragged upward read the same as one dragged downward.
    const TextPos from = std::min(m_anchor, m_caret);
    const TextPos to = std::max(m_anchor, m_caret);
    QString out;
    for (int l = from.line; l <= to.line; ++l) {
        const QString line = lineText(l);
        // Columns past a line's end are cut to it, and every line but the last gets a "\n": from
        // {0,2} to {1,1} over "abc","de" gives "c\nd".
        const int a = l == from.line ? std::min<int>(from.column, line.size()) : 0;
        const int b = l == to.line ? std::min<int>(to.column, line.size()) : line.size();
        out += line.mid(a, b - a);
        if (l != to.line) out += QLatin1Char('\n');
    }
    return out;
}

void TextViewer::setSelection(TextPos anchor, TextPos caret) {
    // Both ends are clamped, so a caller may pass any line and column, for example a huge one to
    // reach the end.
    m_anchor = clamped(anchor);
    m_caret = clamped(caret);
    viewport()->update();
    emit selectionChanged();
}

void TextViewer::selectAll() {
    const int n = lineCount();
    if (n == 0) return;
    setSelection({0, 0}, {n - 1, static_cast<int>(lineText(n - 1).size())});
}

void TextViewer::clearSelection() {
    // Collapses the anchor onto the caret, which itself does not move.
    setSelection(m_caret, m_caret);
}

void TextViewer::copy() const {
    QApplication::clipboard()->setText(hasSelection() ? selectedText() : text());
}

void TextViewer::updateMetrics() {
    const QFontMetrics fm(font());
    // The width of "M" stands for every character, which holds for the fixed-pitch font. Width and
    // height are kept at least 1 because paint, hit testing and scroll ranges divide by them.
    m_charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = std::max(1, fm.lineSpacing());
    m_ascent = fm.ascent();
    updateScrollBars();
}

int TextViewer::lineHeight() const {
    return m_lineHeight;
}

int TextViewer::gutterWidth() const {
    if (!m_gutter) return 0;
    const int digits = static_cast<int>(QString::number(std::max(1, lineCount())).size());
    // Leaves room for at least three digits plus padding on both sides: 12345 lines give five
    // digits, so 5 character widths plus 12 pixels.
    return std::max(3, digits) * m_charWidth + 2 * kGutterPadding;
}

int TextViewer::visibleLineCount() const {
    return std::max(1, viewport()->height() / m_lineHeight);
}

int TextViewer::firstVisibleLine() const {
    return verticalScrollBar()->value();
}

void TextViewer::updateScrollBars() {
    const int n = lineCount();
    // The vertical range is in lines: 100 lines with a 30-line page scroll from 0 to 70, so the
    // last page is full.
    const int page = std::max(1, viewport()->height() / m_lineHeight);
    verticalScrollBar()->setRange(0, std::max(0, n - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    // The horizontal range is in pixels, with one extra character so the caret after the longest
    // line can be scrolled into view.
    const int textWidth = (m_lines ? m_lines->longest() + 1 : 0) * m_charWidth + 2 * kTextPadding;
    const int room = std::max(0, viewport()->width() - gutterWidth());
    horizontalScrollBar()->setRange(0, std::max(0, textWidth - room));
    horizontalScrollBar()->setPageStep(std::max(1, room));
    horizontalScrollBar()->setSingleStep(m_charWidth);
}

void TextViewer::scrollToLine(int line) {
    verticalScrollBar()->setValue(line);
}

void TextViewer::scrollToTop() {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TextViewer::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

TextPos TextViewer::clamped(TextPos pos) const {
    const int n = lineCount();
    if (n == 0) return {};
    pos.line = std::clamp(pos.line, 0, n - 1);
    pos.column = std::clamp(pos.column, 0, static_cast<int>(lineText(pos.line).size()));
    return pos;
}

TextPos TextViewer::positionAt(const QPoint& point) const {
    // Points above the view count as the first visible line, and rows below the last line are
    // clamped to it.
    const int line = firstVisibleLine() + std::max(0, point.y()) / m_lineHeight;
    const int x = point.x() - gutterWidth() - kTextPadding + horizontalScrollBar()->value();
    // Adding half a character rounds to the nearest boundary: with 8-pixel characters, x = 11
    // gives column 1 and x = 12 gives column 2.
    const int column = (std::max(0, x) + m_charWidth / 2) / m_charWidth;
    return clamped({line, column});
}

void TextViewer::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int gutter = gutterWidth();
    const int w = viewport()->width();
    const int h = viewport()->height();
    const int first = firstVisibleLine();
    const int n = lineCount();
    // One line past the page is drawn so that a partly visible row shows. With no lines, last is
    // -1 and neither loop runs, so m_lines is never read while null.
    const int last = std::min(n - 1, first + h / m_lineHeight + 1);
    const int xText = gutter + kTextPadding - horizontalScrollBar()->value();
    const TextPos from = std::min(m_anchor, m_caret);
    const TextPos to = std::max(m_anchor, m_caret);
    const bool selection = hasSelection();

    // Text is clipped to the right of the gutter, so horizontally scrolled text does not run under
    // the line numbers.
    p.setClipRect(gutter, 0, w - gutter, h);
    const QFont normal = font();
    for (int l = first; l <= last; ++l) {
        const int y = (l - first) * m_lineHeight;
        const QString text = m_lines->text(l);
        const TextLineStyle style = m_lines->style(l);
        QFont f = normal;
        f.setBold(style.bold);
        f.setUnderline(style.underline);
        p.setFont(f);
        p.setPen(style.colour);
        p.drawText(xText, y + m_ascent, text);
        if (selection && l >= from.line && l <= to.line) {
            const int a = l == from.line ? from.column : 0;
            // A selected line end shows as one blank.
            const int b = l == to.line ? to.column : static_cast<int>(text.size()) + 1;
            // The selected part is drawn a second time, over its band and in the selection
            // colours, on top of the line drawn above.
            if (b > a) {
                const QRect band(xText + a * m_charWidth, y, (b - a) * m_charWidth, m_lineHeight);
                p.fillRect(band, m_selectionBackground);
                p.setPen(m_selectionText);
                p.drawText(band.left(), y + m_ascent, text.mid(a, b - a));
            }
        }
    }
    // The caret, a one-pixel line at a column boundary, shows only while the view has focus and
    // the caret's line is painted.
    if (hasFocus() && n > 0 && m_caret.line >= first && m_caret.line <= last) {
        p.setPen(Qt::black);
        const int x = xText + m_caret.column * m_charWidth;
        const int y = (m_caret.line - first) * m_lineHeight;
        p.drawLine(x, y, x, y + m_lineHeight - 1);
    }
    // Clipping is lifted so the gutter, painted last, can fill its own strip.
    p.setClipping(false);

    if (gutter > 0) {
        p.fillRect(0, 0, gutter, h, QColor(240, 240, 240));
        p.setPen(QColor(200, 200, 200));
        p.drawLine(gutter - 1, 0, gutter - 1, h);
        QFont f = normal;
        f.setBold(false);
        f.setUnderline(false);
        p.setFont(f);
        p.setPen(QColor(128, 128, 128));
        for (int l = first; l <= last; ++l) {
            const int y = (l - first) * m_lineHeight;
            p.drawText(QRect(0, y, gutter - kGutterPadding, m_lineHeight),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(l + 1));
        }
    }
}

void TextViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A view scrolled to its end (the newest lines) stays there.
    QScrollBar* bar = verticalScrollBar();
    // A view whose value and maximum are both 0 does not count as at its end, so a view showing
    // the top keeps showing the top.
    const bool atEnd = bar->value() > 0 && bar->value() == bar->maximum();
    updateScrollBars();
    if (atEnd) bar->setValue(bar->maximum());
}

void TextViewer::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the character width and line height that all geometry uses.
    if (event->type() == QEvent::FontChange) updateMetrics();
}

void TextViewer::moveCaret(TextPos pos, bool extend) {
    m_caret = clamped(pos);
    // Without extend the anchor follows the caret, so any selection collapses.
    if (!extend) m_anchor = m_caret;
    ensureCaretVisible();
    viewport()->update();
    emit selectionChanged();
}

void TextViewer::ensureCaretVisible() {
    const int first = firstVisibleLine();
    const int page = visibleLineCount();
    if (m_caret.line < first) verticalScrollBar()->setValue(m_caret.line);
    // Scrolls just far enough to put the caret on the last visible line.
    if (m_caret.line >= first + page) verticalScrollBar()->setValue(m_caret.line - page + 1);
    const int x = m_caret.column * m_charWidth;
    const int room = std::max(m_charWidth, viewport()->width() - gutterWidth() - 2 * kTextPadding);
    QScrollBar* hs = horizontalScrollBar();
    if (x < hs->value()) hs->setValue(x);
    // Scrolls horizontally so the caret stays within the text area.
    if (x > hs->value() + room) hs->setValue(x - room);
}

void TextViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    moveCaret(positionAt(event->position().toPoint()),
              event->modifiers().testFlag(Qt::ShiftModifier));
    m_dragging = true;
    // A Shift click counts as moved, so its release is not reported as a plain click.
    m_moved = event->modifiers().testFlag(Qt::ShiftModifier);
}

void TextViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const TextPos pos = positionAt(event->position().toPoint());
    if (pos == m_caret) return;
    m_moved = true;
    moveCaret(pos, true);
}

void TextViewer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    m_dragging = false;
    // lineClicked fires only for a press and release without dragging and with no selection left.
    if (!m_moved && !hasSelection()) {
        const TextPos pos = positionAt(event->position().toPoint());
        if (lineCount() > 0) emit lineClicked(pos.line, pos.column);
    }
}

void TextViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const TextPos pos = positionAt(event->position().toPoint());
    const QString line = lineText(pos.line);
    int a = pos.column;
    int b = pos.column;
    while (a > 0 && wordChar(line[a - 1])) --a;
    while (b < line.size() && wordChar(line[b])) ++b;
    setSelection({pos.line, a}, {pos.line, b});
    // Clearing m_dragging makes the release that follows return early, so a double click emits no
    // lineClicked.
    m_dragging = false;
}

void TextViewer::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    TextPos pos = m_caret;
    const int page = visibleLineCount();
    switch (event->key()) {
        case Qt::Key_Up:
            // Line steps may leave the text; moveCaret() clamps them, which keeps the column where
            // the new line allows.
            --pos.line;
            break;
        case Qt::Key_Down:
            ++pos.line;
            break;
        case Qt::Key_Left:
            // At the start of a line, Left goes to the end of the previous line, and Right mirrors
            // this onto the next line.
            if (pos.column > 0) {
                --pos.column;
            } else if (pos.line > 0) {
                --pos.line;
                pos.column = static_cast<int>(lineText(pos.line).size());
            }
            break;
        case Qt::Key_Right:
            if (pos.column < lineText(pos.line).size()) {
                ++pos.column;
            } else if (pos.line + 1 < lineCount()) {
                ++pos.line;
                pos.column = 0;
            }
            break;
        case Qt::Key_PageUp:
            pos.line -= page;
            // Page keys scroll by a page as well as moving the caret, so the caret keeps its row
            // on the screen.
            verticalScrollBar()->setValue(firstVisibleLine() - page);
            break;
        case Qt::Key_PageDown:
            pos.line += page;
            verticalScrollBar()->setValue(firstVisibleLine() + page);
            break;
        case Qt::Key_Home:
            pos = ctrl ? TextPos{0, 0} : TextPos{pos.line, 0};
            break;
        case Qt::Key_End:
            if (ctrl) pos.line = lineCount() - 1;
            // With Ctrl, End goes to the last line. clamped() keeps the line in range before its
            // length is read, as Down may leave it past the end.
            pos.column = static_cast<int>(lineText(clamped(pos).line).size());
            break;
        case Qt::Key_Escape:
            // Leaves the key to the window (closing a dialog).
            QAbstractScrollArea::keyPressEvent(event);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // The column is kept as far as the new line allows.
    moveCaret(pos, extend);
}

void TextViewer::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Копировать"));
    copyAction->setObjectName(QStringLiteral("CopyItem"));
    copyAction->setShortcut(QKeySequence::Copy);
    QAction* all = menu.addAction(QStringLiteral("Выделить всё"));
    all->setShortcut(QKeySequence::SelectAll);
    // exec() blocks until the menu closes. The shortcuts only show the keys, which keyPressEvent
    // handles itself.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copyAction) copy();
    if (chosen == all) selectAll();
}

}  // namespace quizora
