// The prompt column as a pure function: insets, spacing, side insets, frames
// and the content height.

#include "teleprompter/PromptColumnLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rendivo;

namespace {

// Lays out `heights` in a column 500 high and `width` wide, with 30 passed through unchanged; the
// measure callback returns each row's height by its index and, when `seenWidth` is given, stores
// the inner width the rows are measured at.
PromptColumnLayout columnOf(std::vector<double> heights, double width, bool presenter, double* seenWidth = nullptr) {
    return promptColumnLayout(500, width, 30, presenter, int(heights.size()), [&](int row, double innerWidth) {
        if (seenWidth)
            *seenWidth = innerWidth;
        return heights[std::size_t(row)];
    });
}

// At width 620 without the presenter view, 22 is inset on each side (620 − 44 = 576); the 500
// splits into insets of 150 above and 350 below, and row 0 starts one spacing under the top inset,
// at 150 + 16.5 = 166.5.
TEST(PromptColumnLayout, RowsStartOneSpacingBelowTheTopInset) {
    const PromptColumnLayout column = columnOf({40, 60, 25}, 620, false);
    EXPECT_DOUBLE_EQ(column.rowSpacing, 16.5);
    EXPECT_DOUBLE_EQ(column.topInset, 150);
    EXPECT_DOUBLE_EQ(column.bottomInset, 350);
    ASSERT_EQ(column.rowFrames.size(), 3u);
    EXPECT_EQ(column.rowFrames[0], QRectF(22, 166.5, 576, 40));
    EXPECT_EQ(column.rowFrames[1], QRectF(22, 166.5 + 40 + 16.5, 576, 60));
    EXPECT_EQ(column.rowFrames[2], QRectF(22, 166.5 + 40 + 16.5 + 60 + 16.5, 576, 25));
    // Both insets, the rows and one spacing more than there are rows.
    EXPECT_DOUBLE_EQ(column.columnHeight, 500 + 40 + 60 + 25 + 4 * 16.5);
    EXPECT_DOUBLE_EQ(column.contentHeight, column.columnHeight - 500);
}

TEST(PromptColumnLayout, ThePresenterViewInsetsTheColumnFurther) {
    double seen = 0;
    const PromptColumnLayout presenter = columnOf({40}, 620, true, &seen);
    // The presenter view insets 28 on each side instead: 620 − 56 = 564.
    EXPECT_DOUBLE_EQ(seen, 620 - 56);
    EXPECT_EQ(presenter.rowFrames[0], QRectF(28, 166.5, 564, 40));
    const PromptColumnLayout plain = columnOf({40}, 620, false, &seen);
    EXPECT_DOUBLE_EQ(seen, 620 - 44);
    EXPECT_DOUBLE_EQ(plain.innerWidth, 576);
}

TEST(PromptColumnLayout, AnEmptyScriptHoldsTheInsetsAndOneSpacing) {
    const PromptColumnLayout column = columnOf({}, 620, false);
    EXPECT_TRUE(column.rowFrames.empty());
    EXPECT_DOUBLE_EQ(column.columnHeight - 500, 16.5);
    EXPECT_DOUBLE_EQ(column.contentHeight, 16.5);
}

// 30 − 44 would be −14; the inner width is clamped to 0, both for the measurement and for the
// frame.
TEST(PromptColumnLayout, ANarrowAreaGivesNoNegativeWidth) {
    double seen = -1;
    const PromptColumnLayout column = columnOf({10}, 30, false, &seen);
    EXPECT_DOUBLE_EQ(seen, 0);
    EXPECT_DOUBLE_EQ(column.rowFrames[0].width(), 0);
}

}  // namespace
