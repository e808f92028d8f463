#pragma once
// A read-only view of text lines in a fixed-pitch font: a gutter with line
// numbers, a style per line, selection with the mouse and the keys, copy
// (Ctrl+C and the pop-up "Копировать"). Only the lines on the screen are
// asked for and drawn, so a million lines scroll as freely as ten.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quizora {

struct TextLineStyle {
    QColor colour = Qt::black;
    bool bold = false;
    bool underline = false;
    bool operator==(const TextLineStyle&) const = default;
};

// The lines a viewer shows.
class TextLines {
public:
    virtual ~TextLines() = default;
    virtual int count() const = 0;
    virtual QString text(int line) const = 0;
    virtual TextLineStyle style(int /*line*/) const { return {}; }
    // The longest line in characters: the horizontal scroll range.
    virtual int longest() const = 0;
};

// Lines held as screen text.
class StringTextLines : public TextLines {
public:
    explicit StringTextLines(QStringList lines, std::vector<TextLineStyle> styles = {});
    int count() const override { return static_cast<int>(m_lines.size()); }
    QString text(int line) const override { return m_lines.value(line); }
    TextLineStyle style(int line) const override;
    int longest() const override { return m_longest; }

private:
    QStringList m_lines;
    std::vector<TextLineStyle> m_styles;
    int m_longest = 0;
};

// A place in the text: line and column (characters), both from 0.
struct TextPos {
    int line = 0;
    int column = 0;
    bool operator==(const TextPos&) const = default;
    bool operator<(const TextPos& o) const {
        return line != o.line ? line < o.line : column < o.column;
    }
};

class TextViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextViewer(QWidget* parent = nullptr);

    void setLines(std::shared_ptr<const TextLines> lines);
    void setPlainLines(const QStringList& lines, std::vector<TextLineStyle> styles = {});
    void clear();
    int lineCount() const;
    QString lineText(int line) const;
    TextLineStyle lineStyle(int line) const;
    // All lines joined by "\n".
    QString text() const;

    void setGutterVisible(bool on);
    bool gutterVisible() const { return m_gutter; }
    void setSelectionColours(const QColor& background, const QColor& text);

    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    // Anchor stays where the selection began; the caret moves.
    void setSelection(TextPos anchor, TextPos caret);
    void selectAll();
    void clearSelection();
    TextPos caret() const { return m_caret; }
    // Copies the selection, or the whole text when nothing is selected.
    void copy() const;

    void scrollToLine(int line);
    void scrollToTop();
    void scrollToEnd();
    int firstVisibleLine() const;
    int visibleLineCount() const;
    // The place under a point of the viewport.
    TextPos positionAt(const QPoint& point) const;
    int lineHeight() const;

signals:
    // A click that selected nothing.
    void lineClicked(int line, int column);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateMetrics();
    void updateScrollBars();
    int gutterWidth() const;
    TextPos clamped(TextPos pos) const;
    void moveCaret(TextPos pos, bool extend);
    void ensureCaretVisible();

    std::shared_ptr<const TextLines> m_lines;
    bool m_gutter = true;
    QColor m_selectionBackground;
    QColor m_selectionText;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    int m_ascent = 12;
    TextPos m_anchor;
    TextPos m_caret;
    bool m_dragging = false;
    bool m_moved = false;
};

}  // namespace quizora
