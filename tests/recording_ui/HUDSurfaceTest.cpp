// The bar's surface under the style's two accessibility flags, and the
// recording dot's pulse.

#include "app/RendivoStyleFlags.h"
#include "app/StyleTestSupport.h"
#include "recording_ui/HUDSurface.h"
#include "recording_ui/PulseModifier.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Upper bound for each wait on the pulse animation.
constexpr std::chrono::seconds kPatience{10};

// Sets both style flags for one case and resets both to false on destruction, even when an
// assertion fails. The next case then starts from the defaults.
class FlagsGuard {
public:
    FlagsGuard(bool reducedTransparency, bool increasedContrast) {
        RendivoStyleFlags::setReducedTransparency(reducedTransparency);
        RendivoStyleFlags::setIncreasedContrast(increasedContrast);
    }
    ~FlagsGuard() {
        RendivoStyleFlags::setReducedTransparency(false);
        RendivoStyleFlags::setIncreasedContrast(false);
    }
};

struct SurfaceCase {
    std::string_view name;
    bool reducedTransparency;
    bool increasedContrast;
    QColor background;
};

// Covers the translucent surface over both backgrounds, the opaque surface, and the border with
// and without translucency.
const SurfaceCase kSurfaceCases[] = {
    {"TranslucentOverWhite", false, false, Qt::white},
    {"TranslucentOverBlack", false, false, Qt::black},
    {"OpaqueOverWhite", true, false, Qt::white},
    {"OpaqueWithBorder", true, true, Qt::black},
    {"TranslucentWithBorder", false, true, Qt::black},
};

class HUDSurfacePaint : public testing::TestWithParam<SurfaceCase> {};

TEST_P(HUDSurfacePaint, FollowsTheStyleFlags) {
    const SurfaceCase& c = GetParam();
    const FlagsGuard flags(c.reducedTransparency, c.increasedContrast);
    HUDSurface surface(14);
    surface.resize(120, 56);
    const QImage image = drawnOver(surface, c.background);
    // Samples the middle of the 120 × 56 surface, the middle of its left edge, and its top-left
    // pixel, which lies outside the rounding.
    const QColor centre = image.pixelColor(60, 28);
    const QColor edge = image.pixelColor(0, 28);
    const QColor corner = image.pixelColor(0, 0);

    // Outside the rounded corner the background shows untouched.
    EXPECT_TRUE(sameColour(corner, c.background)) << describe(corner);
    if (c.reducedTransparency) {
        // With reduced transparency, the fill is a fixed opaque grey within one unit, whatever
        // lies behind it.
        EXPECT_TRUE(sameColour(centre, QColor::fromRgbF(0.12f, 0.12f, 0.12f), 1)) << describe(centre);
    } else {
        // Dark, and translucent: a white background lifts it a little.
        EXPECT_LT(centre.lightnessF(), 0.45) << describe(centre);
        // The same surface is drawn over black for comparison. Only a white background is expected
        // to lift the centre by more than 10.
        const QColor overBlack = [] {
            HUDSurface other(14);
            other.resize(120, 56);
            return drawnOver(other, Qt::black).pixelColor(60, 28);
        }();
        if (c.background == QColor(Qt::white)) {
            EXPECT_GT(centre.lightness(), overBlack.lightness() + 10) << describe(centre);
        }
    }
    if (c.increasedContrast) {
        // The white line at half opacity lies inside the edge.
        EXPECT_GT(edge.lightness(), centre.lightness() + 60) << describe(edge) << " " << describe(centre);
    } else {
        // Without the border, the edge matches the centre within 2.
        EXPECT_TRUE(sameColour(edge, centre, 2)) << describe(edge) << " " << describe(centre);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, HUDSurfacePaint, testing::ValuesIn(kSurfaceCases),
                         [](const testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

// An inactive dot emits no change signal over 200 ms and stays at scale and opacity 1.
TEST(PulseModifier, InactiveDotNeitherScalesNorFades) {
    PulseModifier pulse;
    QSignalSpy changes(&pulse, &PulseModifier::changed);
    QTest::qWait(200);
    EXPECT_EQ(pulse.scale(), 1.0);
    EXPECT_EQ(pulse.opacity(), 1.0);
    EXPECT_EQ(changes.count(), 0);
}

TEST(PulseModifier, SwellsWhileActiveAndReturnsToRestWhenStopped) {
    PulseModifier pulse;
    pulse.setActive(true);
    double highest = 1.0;
    double lowestOpacity = 1.0;
    // Keeps the peak scale and the lowest opacity seen across polls, until both have passed their
    // thresholds.
    ASSERT_TRUE(processEventsUntil([&] {
        highest = std::max(highest, pulse.scale());
        lowestOpacity = std::min(lowestOpacity, pulse.opacity());
        return highest > 1.2 && lowestOpacity < 0.6;
    }, kPatience));
    // The swell never exceeds the class's peak constants, allowing a small floating-point margin.
    EXPECT_LE(highest, PulseModifier::kPeakScale + 1e-9);
    EXPECT_GE(lowestOpacity, PulseModifier::kPeakOpacity - 1e-9);
    // It comes back down on its own, and swells again.
    ASSERT_TRUE(processEventsUntil([&] { return pulse.scale() < 1.05; }, kPatience));
    ASSERT_TRUE(processEventsUntil([&] { return pulse.scale() > 1.2; }, kPatience));

    // Stopping returns both values to rest at once rather than letting the animation wind down.
    pulse.setActive(false);
    EXPECT_EQ(pulse.scale(), 1.0);
    EXPECT_EQ(pulse.opacity(), 1.0);
    QTest::qWait(200);
    EXPECT_EQ(pulse.scale(), 1.0);
}

}  // namespace
