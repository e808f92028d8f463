// The read-only text viewer: what it asks of its lines, selection with the
// mouse and the keys, copy, the gutter, clicks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <set>

#include "gui_test.h"
#include "text_viewer.h"

using namespace quizora;
using quizora::testing::showAndWait;

namespace {

// A million lines made on request; remembers which were asked for.
class CountingLines : public TextLines {
public:
    explicit CountingLines(int n) : m_n(n) {}
    int count() const override { return m_n; }
    QString text(int line) const override {
        asked.insert(line);
        return QStringLiteral("строка %1").arg(line + 1);
    }
    int longest() const override { return 20; }
    mutable std::set<int> asked;

private:
    int m_n;
};

QPoint at(const TextViewer& v, int line, int column, int gutter) {
    const int cw = v.fontMetrics().horizontalAdvance(QLatin1Char('M'));
    return QPoint(gutter + 4 + column * cw + 1,
                  (line - v.firstVisibleLine()) * v.lineHeight() + v.lineHeight() / 2);
}

class TextViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 200);
        view.setGutterVisible(false);
        view.setPlainLines({QStringLiteral("первая строка"), QStringLiteral("вторая"),
                            QStringLiteral("третья строка текста")},
                           {{Qt::darkBlue, true, false}, {}, {Qt::red, true, false}});
        ASSERT_TRUE(showAndWait(view));
    }
    TextViewer view;
};

}  // namespace

TEST_F(TextViewerTest, DragSelectsAcrossLinesAndCopies) {
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(view, 0, 7, 0));
    QTest::mouseMove(view.viewport(), at(view, 2, 6, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(view, 2, 6, 0));
    EXPECT_EQ(view.selectedText(), QStringLiteral("строка\nвторая\nтретья"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("строка\nвторая\nтретья"));

    // Without a selection, copy takes everything.
    view.clearSelection();
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("первая строка\nвторая\nтретья строка текста"));
}

TEST_F(TextViewerTest, KeysMoveAndExtendTheSelection) {
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("первая строка\n"));
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("первая строка\nвторая"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), view.text());
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.caret(), (TextPos{2, 20}));
}

TEST_F(TextViewerTest, AClickThatSelectsNothingTellsWhere) {
    QSignalSpy clicked(&view, &TextViewer::lineClicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(view, 1, 3, 0));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 3);
    // A double click takes a word and is no click on a line.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(view, 2, 2, 0));
    EXPECT_EQ(view.selectedText(), QStringLiteral("третья"));
}

TEST_F(TextViewerTest, TheGutterNumbersLinesAndShiftsTheText) {
    view.setGutterVisible(true);
    const int gutter = view.fontMetrics().horizontalAdvance(QLatin1Char('M')) * 3 + 12;
    EXPECT_EQ(view.positionAt(at(view, 0, 2, gutter)), (TextPos{0, 2}));
    // Past the line end the place is the line end.
    EXPECT_EQ(view.positionAt(at(view, 1, 40, gutter)), (TextPos{1, 6}));
}

// Only the lines on the screen are asked for, however many there are.
TEST(TextViewerLarge, AMillionLinesAskOnlyForTheScreen) {
    TextViewer view;
    view.resize(400, 300);
    auto lines = std::make_shared<CountingLines>(1'000'000);
    view.setLines(lines);
    ASSERT_TRUE(showAndWait(view));
    view.scrollToEnd();
    QApplication::processEvents();
    view.repaint();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1'000'000 - view.visibleLineCount());
    EXPECT_LT(lines->asked.size(), 100u);
    EXPECT_EQ(*lines->asked.rbegin(), 999'999);
    // At its end it stays there when the view grows or shrinks.
    view.resize(400, 500);
    QApplication::processEvents();
    EXPECT_EQ(view.firstVisibleLine(), 1'000'000 - view.visibleLineCount());
    view.resize(400, 200);
    QApplication::processEvents();
    EXPECT_EQ(view.firstVisibleLine(), 1'000'000 - view.visibleLineCount());
}
