/*
 * Checks ListSelection: how a click with no modifier, Shift or Ctrl, and a released arrow key,
 * change the selected rows, and how swapRows carries selection with a moved row. Rows are 0-based,
 * and kRows is the row count passed to each call. Besides the row set, the selection keeps an
 * anchor, a current row and a focus that the cases show as the lowest selected row, with -1 for
 * each when nothing is selected.
 */
#include <gtest/gtest.h>

#include "catalog/catalog_selection.h"

using namespace quizora::srv;

namespace {

constexpr int kRows = 10;
constexpr KeyMods kPlain{};
constexpr KeyMods kShift{true, false, false};
constexpr KeyMods kCtrl{false, true, false};

// Turns a braced list into the std::set type that rows() is compared with.
std::set<int> rows(std::initializer_list<int> list) {
    return list;
}

// A plain click replaces the selection, and a click at index kRows, outside the rows, changes
// nothing.
TEST(ListSelection, PlainPressSelectsOneRow) {
    ListSelection s;
    s.press(3, kRows, kPlain);
    s.press(5, kRows, kPlain);
    EXPECT_EQ(s.rows(), rows({5}));
    EXPECT_EQ(s.anchor(), 5);
    EXPECT_EQ(s.current(), 5);
    EXPECT_EQ(s.focus(), 5);
    s.press(kRows, kRows, kPlain);  // beside the rows
    EXPECT_EQ(s.rows(), rows({5}));
}

TEST(ListSelection, ShiftSelectsFromTheAnchor) {
    ListSelection s;
    s.press(4, kRows, kShift);  // no anchor yet: that row alone
    EXPECT_EQ(s.rows(), rows({4}));
    s.press(7, kRows, kShift);
    EXPECT_EQ(s.rows(), rows({4, 5, 6, 7}));
    EXPECT_EQ(s.anchor(), 4);
    EXPECT_EQ(s.current(), 7);
    s.press(2, kRows, kShift);  // the range turns around the anchor
    EXPECT_EQ(s.rows(), rows({2, 3, 4}));
    EXPECT_EQ(s.anchor(), 4);
    EXPECT_EQ(s.current(), 2);
    EXPECT_EQ(s.focus(), 2);  // the first selected row
}

// Ctrl toggles one row and makes an added row the anchor. Removing a row hands anchor and current
// to the highest row left, and removing every row resets them to -1.
TEST(ListSelection, CtrlTogglesRows) {
    ListSelection s;
    s.press(1, kRows, kPlain);
    s.press(6, kRows, kCtrl);
    s.press(3, kRows, kCtrl);
    EXPECT_EQ(s.rows(), rows({1, 3, 6}));
    EXPECT_EQ(s.anchor(), 3);  // the row added last
    EXPECT_TRUE(s.hasGap());

    s.press(3, kRows, kCtrl);  // removed: the highest row left takes over
    EXPECT_EQ(s.rows(), rows({1, 6}));
    EXPECT_EQ(s.anchor(), 6);
    EXPECT_EQ(s.current(), 6);
    EXPECT_EQ(s.focus(), 1);

    s.press(1, kRows, kCtrl);
    s.press(6, kRows, kCtrl);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.anchor(), -1);
    EXPECT_EQ(s.focus(), -1);
}

// The first argument means up and the second Shift: Shift extends from the anchor and shrinks when
// moving back. At either edge the selection stays as it is.
TEST(ListSelection, ArrowKeysMoveAndExtend) {
    ListSelection s;
    s.arrowReleased(false, false, kRows);  // no anchor: the first row
    EXPECT_EQ(s.rows(), rows({0}));
    s.arrowReleased(false, false, kRows);
    EXPECT_EQ(s.rows(), rows({1}));
    s.arrowReleased(false, true, kRows);
    s.arrowReleased(false, true, kRows);
    EXPECT_EQ(s.rows(), rows({1, 2, 3}));
    EXPECT_EQ(s.anchor(), 1);
    EXPECT_EQ(s.current(), 3);
    s.arrowReleased(true, true, kRows);
    EXPECT_EQ(s.rows(), rows({1, 2}));

    s.selectOnly(kRows - 1);
    s.arrowReleased(false, false, kRows);  // past the end: nothing
    EXPECT_EQ(s.rows(), rows({kRows - 1}));
    s.selectOnly(0);
    s.arrowReleased(true, true, kRows);
    EXPECT_EQ(s.rows(), rows({0}));
}

// The selected state, anchor included, moves with the row, and swapping two unselected rows leaves
// the selection alone.
TEST(ListSelection, SwappedRowsCarryTheirState) {
    ListSelection s;
    s.press(2, kRows, kPlain);
    s.press(5, kRows, kCtrl);
    s.swapRows(1, 2);
    EXPECT_EQ(s.rows(), rows({1, 5}));
    s.swapRows(4, 5);
    EXPECT_EQ(s.rows(), rows({1, 4}));
    EXPECT_EQ(s.anchor(), 4);
    s.swapRows(7, 8);  // neither selected
    EXPECT_EQ(s.rows(), rows({1, 4}));
}

}  // namespace
