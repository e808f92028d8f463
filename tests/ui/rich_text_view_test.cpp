// The rich-text view: read-only without a caret, sized by its content,
// keeps its scroll position when the content is replaced, and can refuse
// copying (the station's question text).

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <string>

#include "gui_test.h"
#include "rich_text_view.h"

namespace {

using quizora::RichTextView;

std::string manyLines(int n) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < n; ++i) rtf += "line " + std::to_string(i) + "\\par ";
    return rtf + "}";
}

TEST(RichTextView, ShowsRtfAndPlainTextReadOnlyWithoutCaret) {
    RichTextView view;
    const quizora::RtfReadResult r = view.setRtf("{\\rtf1 {\\b bold} text}");
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(view.toPlainText(), "bold text");
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_FALSE(view.textInteractionFlags() & Qt::TextEditable);
    EXPECT_FALSE(view.textInteractionFlags() & Qt::TextSelectableByKeyboard);

    ASSERT_TRUE(quizora::testing::showAndWait(view));
    view.setFocus();
    QTest::keyClicks(&view, "typed");
    EXPECT_EQ(view.toPlainText(), "bold text");

    view.setPlain(QString::fromUtf8("просто {текст}"));
    EXPECT_EQ(view.toPlainText(), QString::fromUtf8("просто {текст}"));
}

TEST(RichTextView, WantsTheSizeOfItsContent) {
    RichTextView oneLine;
    oneLine.setRtf("{\\rtf1 short}");
    RichTextView tall;
    tall.setRtf(manyLines(10));
    EXPECT_GT(tall.sizeHint().height(), 5 * oneLine.sizeHint().height());

    RichTextView wide;
    wide.setRtf("{\\rtf1 " + std::string(2000, 'w') + " " + std::string(2000, 'w') + "}");
    EXPECT_LE(wide.sizeHint().width(), RichTextView::kMaxHintWidth + 10);

    // Narrower means taller once the text wraps.
    RichTextView words;
    std::string text = "{\\rtf1 ";
    for (int i = 0; i < 60; ++i) text += "word ";
    words.setRtf(text + "}");
    EXPECT_GT(words.heightForWidth(150), words.heightForWidth(600));

    // A long document is not measured at every width a layout tries.
    RichTextView book;
    book.setPlain(QString(RichTextView::kMaxMeasuredCharacters, u'x'));
    EXPECT_FALSE(book.hasHeightForWidth());
    EXPECT_EQ(book.sizeHint(), QTextEdit().sizeHint());
}

// A line too long for the view breaks within its width, whatever it holds;
// ordinary text still breaks between words.
TEST(RichTextView, LongLinesBreakWithinTheWidth) {
    RichTextView view;
    view.resize(300, 200);
    ASSERT_TRUE(quizora::testing::showAndWait(view));
    view.setRtf("{\\rtf1 " + std::string(50'000, 'w') + "}");
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    view.setPlain(QString(50'000, u'{'));
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    view.setRtf("{\\rtf1 " + std::string(200, 'w') + " and some words after it}");
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);

    QString words;
    for (int i = 0; i < 80; ++i) words += QStringLiteral("слово%1 ").arg(i);
    view.setPlain(words);
    view.document()->documentLayout()->documentSize();
    const QTextBlock block = view.document()->begin();
    QTextLayout* layout = block.layout();
    ASSERT_GT(layout->lineCount(), 3);
    for (int i = 1; i < layout->lineCount(); ++i)
        EXPECT_EQ(block.text().at(layout->lineAt(i).textStart() - 1), u' ') << i;
}

TEST(RichTextView, KeepsTheScrollPositionWhenContentIsReplaced) {
    RichTextView view;
    view.resize(200, 120);
    view.setRtf(manyLines(200));
    ASSERT_TRUE(quizora::testing::showAndWait(view));
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(400);

    view.setRtf(manyLines(200));  // a fresh rendering, say at another font size
    EXPECT_EQ(bar->value(), 400);
    view.setPlain(QString("a\n").repeated(300));
    EXPECT_EQ(bar->value(), 400);

    view.scrollToTop();
    EXPECT_EQ(bar->value(), 0);
}

TEST(RichTextView, KeysScrollTheView) {
    RichTextView view;
    view.resize(200, 120);
    view.setRtf(manyLines(200));
    ASSERT_TRUE(quizora::testing::showAndWait(view));
    view.setFocus();
    QScrollBar* bar = view.verticalScrollBar();
    QTest::keyClick(&view, Qt::Key_PageDown);
    const int page = bar->value();
    EXPECT_GT(page, 0);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_GT(bar->value(), page);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
}

TEST(RichTextView, CopyCanBeRefused) {
    RichTextView view;
    view.setRtf("{\\rtf1 secret answer}");
    ASSERT_TRUE(quizora::testing::showAndWait(view));
    view.setFocus();
    QClipboard* clipboard = QApplication::clipboard();

    view.selectAll();
    clipboard->setText("before");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "secret answer");

    view.setCopyEnabled(false);
    EXPECT_FALSE(view.textCursor().hasSelection());
    view.selectAll();
    clipboard->setText("before");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "before");
}

TEST(RichTextView, ClickIsReported) {
    RichTextView view;
    view.resize(200, 60);
    view.setRtf("{\\rtf1 answer}");
    ASSERT_TRUE(quizora::testing::showAndWait(view));
    QSignalSpy clicked(&view, &RichTextView::clicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
