/*
 * Stacks the measured rows into one column: the first row starts one row spacing below the top
 * inset, each later row one spacing below the last, and the bottom inset follows the last spacing
 * to give the column's height.
 */
#include "teleprompter/PromptColumnLayout.h"

#include "teleprompter/TeleprompterModel.h"

#include <algorithm>

namespace rendivo {

namespace {

constexpr double kTopInsetFactor = TeleprompterModel::kReadingLineFactor;
constexpr double kBottomInsetFactor = 1.0 - kTopInsetFactor;
constexpr double kPresenterSideInset = 28;
constexpr double kSideInset = 22;

}  // namespace

PromptColumnLayout promptColumnLayout(double height, double width, double fontSize, bool presenterView, int rowCount,
                                      const std::function<double(int row, double innerWidth)>& rowHeight) {
    PromptColumnLayout column;
    column.topInset = kTopInsetFactor * height;
    column.bottomInset = kBottomInsetFactor * height;
    column.rowSpacing = kRowSpacingFactor * fontSize;
    column.sideInset = presenterView ? kPresenterSideInset : kSideInset;
    // Clamped at zero so that an area narrower than both side insets never hands a negative width
    // to rowHeight.
    column.innerWidth = std::max(width - 2 * column.sideInset, 0.0);
    column.rowFrames.reserve(std::size_t(std::max(rowCount, 0)));
    double y = column.topInset + column.rowSpacing;
    for (int row = 0; row < rowCount; ++row) {
        // Clamped so that a negative measurement can never move y back up over an earlier row.
        const double rowH = std::max(rowHeight(row, column.innerWidth), 0.0);
        column.rowFrames.emplace_back(column.sideInset, y, column.innerWidth, rowH);
        y += rowH + column.rowSpacing;
    }
    column.columnHeight = y + column.bottomInset;
    // For example, height 100 with insets 30 and 70, spacing 10 and one 50-high row: y ends at
    // 100, columnHeight is 170 and contentHeight is 70.
    column.contentHeight = std::max(column.columnHeight - height, 0.0);
    return column;
}

}  // namespace rendivo
