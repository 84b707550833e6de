/*
 * Checks prompterPanelOrigin, which keeps a saved panel origin when it has no NaN and lies in a
 * border around the visible frame, and otherwise places the panel at the top centre of that frame.
 * The table works in bottom-left coordinates, where y grows upward; the last test converts a Qt
 * screen frame into them and the result back, so the same rule is checked in Qt's top-left terms.
 */
#include "platform/ScreenCoordinates.h"
#include "support/NonFiniteValues.h"
#include "teleprompter/PrompterPanelPlacement.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace rendivo {
namespace {

using rendivo::test::kNaN;

struct PlacementCase {
    std::string_view name;
    std::optional<QPointF> saved;
    QPointF expected;
};

// Visible frame (0, 25, 1440, 875), panel 620 × 440: the top centre is (410, 436).
const PlacementCase kPlacementCases[] = {
    {"SavedInside", QPointF(100, 100), {100, 100}},
    {"SavedInGrownBorder", QPointF(-30, 900), {-30, 900}},
    {"GrownFarCornerIncluded", QPointF(1480, 940), {1480, 940}},
    {"GrownNearCornerIncluded", QPointF(-40, -15), {-40, -15}},
    {"LeftOfGrownFrame", QPointF(-50, 100), {410, 436}},
    {"AboveGrownFrame", QPointF(100, 940.5), {410, 436}},
    {"NotANumber", QPointF(kNaN, 100), {410, 436}},
    {"NoSavedOrigin", std::nullopt, {410, 436}},
};

class PrompterPanelOriginTest : public ::testing::TestWithParam<PlacementCase> {};

// The border's corners (−40, −15) and (1480, 940) count as inside; x = −50 or y = 940.5 fall
// outside and give the top centre, x = (1440 − 620) / 2 = 410 and y = 900 − 24 − 440 = 436.
TEST_P(PrompterPanelOriginTest, UsesSavedOriginOnlyNearTheVisibleFrame) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(prompterPanelOrigin(c.saved, QRectF(0, 25, 1440, 875), QSizeF(620, 440)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PrompterPanelOriginTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrompterPanelOriginQtTest, TopCentreInQtCoordinates) {
    // A 1440 × 900 primary screen whose desktop panel takes the bottom 25.
    const QRectF primary(0, 0, 1440, 900);
    const QRectF visible = ScreenCoordinates::toBottomLeft(QRectF(0, 0, 1440, 875), primary);
    const QSizeF size(620, 440);
    const QPointF origin = prompterPanelOrigin(std::nullopt, visible, size);
    EXPECT_EQ(ScreenCoordinates::fromBottomLeft(QRectF(origin, size), primary), QRectF(410, 24, 620, 440));
}

}  // namespace
}  // namespace rendivo
