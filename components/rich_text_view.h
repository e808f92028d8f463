#pragma once
// Read-only rich text without a caret: the station's question text, its
// answer rows and RTF illustrations, and the question editor's preview.
// Shows RTF (our question rendering or a word processor's file) or plain
// text; wants the size of its content and keeps its scroll position when
// the content is replaced (a larger font, a fresh preview).

#include <QSize>
#include <QTextEdit>
#include <string_view>

#include "rtf_reader.h"

class QTextDocument;

namespace quizora {

class RichTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextView(QWidget* parent = nullptr);

    // Replaces the content; the scroll position stays as far as the new
    // content reaches.
    RtfReadResult setRtf(std::string_view rtf);
    void setPlain(const QString& text);
    void scrollToTop();
    void clearSelection();

    // Off: the text can be neither selected nor copied (keys, drag, menu).
    void setCopyEnabled(bool enabled);
    bool copyEnabled() const { return m_copyEnabled; }

    // The content's size, unwrapped up to kMaxHintWidth pixels. Longer
    // documents are not measured (a layout would lay them out again at
    // every width it tries): they take the usual size and scroll.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    static constexpr int kMaxHintWidth = 800;
    static constexpr int kMaxMeasuredCharacters = 20'000;

signals:
    // A left click on the text (an answer row chooses its answer).
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void replaceDocument(QTextDocument* document);
    QSize frameExtra() const;
    QSizeF measure(qreal textWidth) const;

    bool m_copyEnabled = true;
    mutable QSize m_hint;  // cached until the content changes
    mutable int m_hfwWidth = -1;
    mutable int m_hfwHeight = 0;
};

}  // namespace quizora
