/*
 * A read-only QTextEdit that swaps in whole new documents, from RTF or plain text, while keeping
 * the old scroll offsets. It reports its content's own size so layouts can fit it. That size is
 * measured on a throwaway clone of the document and cached until the next replacement. When
 * copying is off, the key, context menu and drag paths all stop text from leaving the view.
 */
#include "rich_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

namespace quizora {

// Selectable by mouse only, with no caret, so keyPressEvent can turn navigation keys into
// scrolling.
RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The new document takes the widget's font as its default, so RTF that sets no font shows in the
// view's font. Whatever the reader returns is passed on unchanged.
RtfReadResult RichTextView::setRtf(std::string_view rtf) {
    auto* doc = new QTextDocument(this);
    doc->setDefaultFont(font());
    const RtfReadResult result = RtfReader().read(rtf, *doc);
    replaceDocument(doc);
    return result;
}

void RichTextView::setPlain(const QString& text) {
    auto* doc = new QTextDocument(this);
    doc->setDefaultFont(font());
    doc->setUndoRedoEnabled(false);
    // Whatever allowBreaksAnywhere leaves in the document's default text option is what
    // replaceDocument then applies to the view.
    doc->setPlainText(text);
    RtfReader::allowBreaksAnywhere(*doc);
    replaceDocument(doc);
}

void RichTextView::replaceDocument(QTextDocument* document) {
    // Read before setDocument, which resets both bars to the new document's start.
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    // The document chose how its lines break; the view keeps to it.
    const QTextOption::WrapMode wrap = document->defaultTextOption().wrapMode();
    setDocument(document);  // the previous document, our child, goes
    setWordWrapMode(wrap);
    // Lay the whole document out now, so the scroll ranges are its own
    // before the old position is put back. From the top nothing needs it,
    // and a long document (an illustration) is laid out as it is shown.
    if (vertical > 0 || horizontal > 0) document->documentLayout()->documentSize();
    // The bars clamp to their new range, so a position of 500 on content that now reaches only 300
    // lands at 300.
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
    // Both size caches are cleared and updateGeometry tells the layout, so the next sizeHint and
    // heightForWidth measure the new content.
    m_hint = QSize();
    m_hfwWidth = -1;
    updateGeometry();
}

void RichTextView::scrollToTop() {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void RichTextView::clearSelection() {
    // The view's cursor is only set again when a selection exists, so an unselected view sees no
    // cursor change.
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return;
    cursor.clearSelection();
    setTextCursor(cursor);
}

void RichTextView::setCopyEnabled(bool enabled) {
    m_copyEnabled = enabled;
    // An existing selection is cleared first, so nothing stays selected that could still be copied
    // or dragged.
    if (!enabled) clearSelection();
    setTextInteractionFlags(enabled ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

QSize RichTextView::frameExtra() const {
    // Space on both sides taken by the frame and viewport margins, added to every measured content
    // size.
    const QMargins m = contentsMargins() + viewportMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// The size of the content laid out at a text width (-1: unwrapped),
// measured on a copy so the shown layout and its scroll position stay.
QSizeF RichTextView::measure(qreal textWidth) const {
    // Default font and margin are set on the copy to match the shown document, so the copy lays
    // out the same way.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(document()->defaultFont());
    copy->setDocumentMargin(document()->documentMargin());
    copy->setTextWidth(textWidth);
    return copy->size();
}

bool RichTextView::hasHeightForWidth() const {
    // At or below kMaxMeasuredCharacters only; larger documents fall back to QTextEdit's own
    // hints.
    return document()->characterCount() <= kMaxMeasuredCharacters;
}

QSize RichTextView::sizeHint() const {
    if (!hasHeightForWidth()) return QTextEdit::sizeHint();
    if (!m_hint.isValid()) {
        QSizeF size = measure(-1);
        // For example, content 1200 px wide when unwrapped is measured again wrapped at 800, which
        // makes it taller.
        if (size.width() > kMaxHintWidth) size = measure(kMaxHintWidth);
        m_hint = size.toSize() + frameExtra();
    }
    return m_hint;
}

QSize RichTextView::minimumSizeHint() const {
    // Scrolls when it gets less; one line of the font is the least.
    const int line = fontMetrics().lineSpacing();
    // Two line heights wide and one line high, plus the frame and the document margin on each
    // side. With a 16 px line and a 4 px margin, that is 40 by 24 before the frame.
    return QSize(line * 2, line) + frameExtra() +
           QSize(2 * qRound(document()->documentMargin()),
                 2 * qRound(document()->documentMargin()));
}

int RichTextView::heightForWidth(int width) const {
    if (!hasHeightForWidth()) return -1;
    // Only the last width asked for is cached, because a layout usually asks for the same width
    // many times.
    if (width != m_hfwWidth) {
        // At least 1, so a width smaller than the frame still measures as wrapped rather than as
        // unwrapped (-1).
        const int textWidth = std::max(1, width - frameExtra().width());
        m_hfwHeight = qCeil(measure(textWidth).height()) + frameExtra().height();
        m_hfwWidth = width;
    }
    return m_hfwHeight;
}

void RichTextView::keyPressEvent(QKeyEvent* event) {
    // Copy and Ctrl+Insert are swallowed (accepted, not passed to QTextEdit) while copying is off.
    if (!m_copyEnabled &&
        (event->matches(QKeySequence::Copy) ||
         (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier))) {
        event->accept();
        return;
    }
    // Without a caret the keys scroll the view.
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
        // Space pages down, as PageDown does, since there is no caret for it to type at.
        case Qt::Key_Space:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            // All other keys keep QTextEdit's handling, and the event is not accepted here.
            QTextEdit::keyPressEvent(event);
            return;
    }
    event->accept();
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event) {
    // The base runs first so a selection drag ends normally. A release outside the viewport, such
    // as after dragging off the text, emits no click.
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton &&
        viewport()->rect().contains(event->position().toPoint()))
        emit clicked();
}

void RichTextView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is dropped and the event accepted, so no Copy entry can be offered.
    if (!m_copyEnabled) {
        event->accept();
        return;
    }
    QTextEdit::contextMenuEvent(event);
}

QMimeData* RichTextView::createMimeDataFromSelection() const {
    // Empty data, so a drag or copy carries no text.
    if (!m_copyEnabled) return new QMimeData;
    return QTextEdit::createMimeDataFromSelection();
}

}  // namespace quizora
