// Where a window goes to be reached within a screen's available area: what
// the main window does when it opens and a window that comes back from a
// take to a screen other than the one it was left on.

#include "app/WindowFit.h"

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo {
namespace {

struct Case {
    std::string_view name;
    QRect available;
    QPoint framePosition;
    QSize contentSize;
    QPoint expectedFramePosition;
    QSize expectedContentSize;
};

constexpr QMargins kFrame(1, 20, 1, 1);
constexpr QSize kMinimum(960, 640);
// The available area of a screen right of another, under a 30-pixel panel.
constexpr QRect kArea(1920, 30, 1600, 870);

constexpr Case kCases[] = {
    {"FitsAndStays", kArea, {2000, 100}, {1200, 700}, {2000, 100}, {1200, 700}},
    {"PastTheRightAndBottomEdges", kArea, {3000, 800}, {1200, 700}, {2318, 179}, {1200, 700}},
    // The area of a monitor left of it, unplugged since.
    {"LeftOfTheArea", kArea, {-1500, 100}, {1200, 700}, {1920, 100}, {1200, 700}},
    {"AboveTheArea", kArea, {2000, -900}, {1200, 700}, {2000, 30}, {1200, 700}},
    {"LargerThanTheArea", kArea, {2500, 500}, {2400, 1400}, {1920, 30}, {1598, 849}},
    // Never below the minimum: the title bar and the left edge stay in reach.
    {"AreaSmallerThanTheMinimum", QRect(0, 0, 800, 600), {100, 100}, {1180, 760}, {0, 0}, kMinimum},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WindowFitTest : public ::testing::TestWithParam<Case> {};

TEST_P(WindowFitTest, IsReachableWithinTheArea) {
    const Case& c = GetParam();
    const WindowFit fit = WindowFit::within(c.available, c.framePosition, c.contentSize, kFrame, kMinimum);
    EXPECT_EQ(fit.framePosition, c.expectedFramePosition);
    EXPECT_EQ(fit.contentSize, c.expectedContentSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowFitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo
