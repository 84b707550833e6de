/*
 * Tests FrameRenderer's BGRA path: how a screen is fitted into the output over dark or blurred
 * bars, how a steady zoom picks and clamps its window, that shrinking filters the screen, and that
 * every pixel ends opaque. A recording FrameLayers notes each hook's name, source time and
 * geometry. With it, the tests check the order of the layers, which layers are skipped for missing
 * input, that a throwing layer leaves the rest running, and where recorded points land.
 * Destinations start filled with a sentinel, so any pixel left unpainted shows.
 */
#include "render/FrameRenderer.h"

#include "render/RenderPlan.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace rendivo {
namespace {

// A valid premultiplied value with alpha 4, which no opaque pixel has, so an untouched pixel fails
// both the opacity checks and the equality checks.
const QRgb kSentinel = qRgba(1, 2, 3, 4);

QImage filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Left half one colour, right half another.
QImage halves(int width, int height, QColor left, QColor right) {
    QImage image = filled(width, height, left);
    // The temporary painter ends at the semicolon, so the fill is done before the image is
    // returned. The right part spans width − width / 2, so an odd width leaves no column
    // unpainted.
    QPainter(&image).fillRect(QRect(width / 2, 0, width - width / 2, height), right);
    return image;
}

// Every pixel differs from its neighbours; red follows the column.
QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), (y * 7 + x * 3) % 256, (x ^ y) % 256));
    return image;
}

QImage checkerboard(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// Defaults to 1920 × 1080, the size most of these tests render at.
QImage destination(int width = 1920, int height = 1080) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(kSentinel);
    return image;
}

RenderPlan planWith(SourceFitBackground background) {
    RenderPlan plan;
    plan.sourceSettings.background = background;
    return plan;
}

ZoomTimeline steadyZoom(double x, double y, double scale) {
    ZoomTimeline zoom;
    zoom.appendKeyframe(0, NormalizedPoint{x, y}, scale);
    return zoom;
}

// Also demands full opacity, so a matching colour on a see-through pixel still fails.
bool near(QRgb pixel, int r, int g, int b, int tolerance) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance
        && std::abs(qBlue(pixel) - b) <= tolerance && qAlpha(pixel) == 255;
}

int countPixels(const QImage& image, QRgb value) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == value;
    return count;
}

// The largest step between neighbouring pixels inside `area`.
int largestStep(const QImage& image, const QRect& area) {
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            for (const QPoint next : {QPoint(x + 1, y), QPoint(x, y + 1)}) {
                // Each pixel is compared only with its right and lower neighbours inside the area,
                // so the edge between a bar and the screen does not count.
                if (!area.contains(next))
                    continue;
                const QRgb a = image.pixel(x, y);
                const QRgb b = image.pixel(next);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
    return largest;
}

// Records every call with the frame it was given.
class RecordingLayers : public FrameLayers {
public:
    // A snapshot of one hook call; the geometry is stored by value.
    struct Call {
        std::string layer;
        double sourceTime;
        FrameGeometry geometry;
    };

    // calls is held by reference and must outlive the layers; failing names the one hook that
    // throws.
    explicit RecordingLayers(std::vector<Call>& calls, std::string failing = {})
        : m_calls(calls), m_failing(std::move(failing)) {}

    void whiteboardPanel(LayerFrame& f) override { record("whiteboardPanel", f); }
    void annotations(LayerFrame& f) override { record("annotations", f); }
    void cursorHighlight(LayerFrame& f) override { record("cursorHighlight", f); }
    void clickRipples(LayerFrame& f) override { record("clickRipples", f); }
    void webcam(LayerFrame& f) override { record("webcam", f); }
    void sceneDip(LayerFrame& f) override { record("sceneDip", f); }
    void keyBadge(LayerFrame& f) override { record("keyBadge", f); }
    void captionBadge(LayerFrame& f) override { record("captionBadge", f); }

private:
    // The call is recorded before the throw, so a failing layer still appears in the list.
    void record(const char* layer, LayerFrame& frame) {
        m_calls.push_back(Call{layer, frame.sourceTime, frame.geometry});
        if (m_failing == layer)
            throw std::runtime_error("layer failed");
    }

    std::vector<Call>& m_calls;
    std::string m_failing;
};

std::vector<std::string> layerNames(const std::vector<RecordingLayers::Call>& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls)
        names.push_back(call.layer);
    return names;
}

// The screen has the output's size, so no bars are needed: even with the blurred background, the
// frame equals the screen bit for bit.
TEST(FrameRendererTest, ScreenOfTheOutputSizeIsCopiedUnchanged) {
    FrameRenderer renderer;
    const QImage screen = pattern(1920, 1080);
    QImage out = destination();
    renderer.render(&screen, nullptr, nullptr, 0.0, planWith(SourceFitBackground::blurred), 0, out);
    EXPECT_EQ(out, screen);
}

TEST(FrameRendererTest, ScreenWithinAPixelOfTheOutputGetsNoLetterbox) {
    // 385 × 217 fits 192 × 108 as 192 × 108 after rounding.
    FrameRenderer renderer;
    const QImage screen = filled(385, 217, Qt::white);
    QImage out = destination(192, 108);
    renderer.render(&screen, nullptr, nullptr, 0.0, planWith(SourceFitBackground::dark), 0, out);
    EXPECT_EQ(countPixels(out, qRgb(255, 255, 255)), 192 * 108);
}

// 1440 × 1080 fits at scale 1, centred: the bars cover columns 0–239 and 1680–1919, and the screen
// covers columns 240–1679.
TEST(FrameRendererTest, DarkLetterboxBarsBesideANarrowerScreen) {
    FrameRenderer renderer;
    const QImage screen = filled(1440, 1080, QColor(200, 100, 50));
    QImage out = destination();
    renderer.render(&screen, nullptr, nullptr, 0.0, planWith(SourceFitBackground::dark), 0, out);
    for (const int y : {0, 540, 1079}) {
        for (const int x : {0, 120, 239, 1680, 1800, 1919})
            EXPECT_TRUE(near(out.pixel(x, y), 18, 18, 20, 1)) << x << "," << y;
        for (const int x : {240, 960, 1679})
            EXPECT_EQ(out.pixel(x, y), qRgb(200, 100, 50)) << x << "," << y;
    }
}

// The bars come from the screen: the red half tints the left bar and the blue half tints the right
// one, with no step above 2 between neighbours. The screen's own edge columns, 240 and 1679, stay
// exact.
TEST(FrameRendererTest, BlurredLetterboxDarkensAndDesaturatesTheScreenEdges) {
    FrameRenderer renderer;
    const QImage screen = halves(1440, 1080, Qt::red, Qt::blue);
    QImage out = destination();
    renderer.render(&screen, nullptr, nullptr, 0.0, planWith(SourceFitBackground::blurred), 0, out);

    // Saturation 0.8 around the luma, then brightness −0.25.
    EXPECT_TRUE(near(out.pixel(100, 540), 151, 0, 0, 4)) << std::hex << out.pixel(100, 540);
    EXPECT_TRUE(near(out.pixel(1820, 540), 0, 0, 144, 4)) << std::hex << out.pixel(1820, 540);
    EXPECT_LE(largestStep(out, QRect(0, 0, 240, 1080)), 2);
    EXPECT_LE(largestStep(out, QRect(1680, 0, 240, 1080)), 2);
    EXPECT_EQ(out.pixel(240, 540), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(1679, 540), qRgb(0, 0, 255));
}

// One coverage case; zoomScale feeds a steady zoom centred at (0.3, 0.6).
struct CoverageCase {
    const char* name;
    QSize screen;
    QSize output;
    SourceFitBackground background;
    double zoomScale;
};

// Odd sizes, zoom, a shrink combined with zoom, and a one-pixel-wide screen: cases where rounding
// a fitted or zoomed rectangle could leave a row or column unpainted.
const CoverageCase kCoverageCases[] = {
    {"oddScreenDark", {1279, 719}, {1920, 1080}, SourceFitBackground::dark, 1},
    {"oddScreenBlurred", {1279, 719}, {1920, 1080}, SourceFitBackground::blurred, 1},
    {"oddScreenZoomedBlurred", {1279, 719}, {1920, 1080}, SourceFitBackground::blurred, 1.7},
    {"tallScreenIntoOddOutput", {700, 1301}, {641, 359}, SourceFitBackground::blurred, 1},
    {"wideScreenZoomedDark", {2561, 1080}, {1280, 720}, SourceFitBackground::dark, 2.3},
    {"shrunkAndZoomedBlurred", {3841, 2163}, {1280, 720}, SourceFitBackground::blurred, 1.3},
    {"hairlineScreenBlurred", {1, 4000}, {320, 180}, SourceFitBackground::blurred, 1},
};

class FrameRendererCoverageTest : public testing::TestWithParam<CoverageCase> {};

TEST_P(FrameRendererCoverageTest, EveryOutputPixelIsPaintedOpaque) {
    const CoverageCase& c = GetParam();
    FrameRenderer renderer;
    const QImage screen = pattern(c.screen.width(), c.screen.height());
    RenderPlan plan = planWith(c.background);
    plan.zoom = steadyZoom(0.3, 0.6, c.zoomScale);
    QImage out = destination(c.output.width(), c.output.height());
    renderer.render(&screen, nullptr, nullptr, 0.0, plan, 0, out);
    // Any pixel with alpha below 255 counts, including one still holding the sentinel.
    int seeThrough = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            seeThrough += qAlpha(out.pixel(x, y)) != 255;
    EXPECT_EQ(seeThrough, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameRendererCoverageTest, testing::ValuesIn(kCoverageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRendererTest, ZoomWindowStaysInsideThePicture) {
    // Red follows the screen's column: at zoom 2 centred at x 0.9 the output
    // shows columns 960 to 1919.
    FrameRenderer renderer;
    const QImage screen = pattern(1920, 1080);
    RenderPlan plan = planWith(SourceFitBackground::dark);
    plan.zoom = steadyZoom(0.9, 0.5, 2);
    QImage out = destination();
    renderer.render(&screen, nullptr, nullptr, 0.0, plan, 0, out);
    // Zoom 2 centred at 0.9 would reach 1.15, so the window is moved back to 0.5–1. Output column
    // 0 then shows screen column 960 (red near 128), output column 960 shows column 1440, and the
    // last output column shows column 1919.
    EXPECT_NEAR(qRed(out.pixel(0, 540)), 128, 2);
    EXPECT_NEAR(qRed(out.pixel(960, 540)), qRed(screen.pixel(1440, 540)), 2);
    EXPECT_NEAR(qRed(out.pixel(1919, 540)), 255, 2);
}

TEST(FrameRendererTest, ZoomBelowOneRendersAsNone) {
    FrameRenderer renderer;
    const QImage screen = pattern(1280, 960);
    RenderPlan unzoomed = planWith(SourceFitBackground::blurred);
    RenderPlan shrinking = unzoomed;
    // A scale of 0.5 must give the same frame as no zoom at all.
    shrinking.zoom = steadyZoom(0.2, 0.2, 0.5);
    QImage a = destination();
    QImage b = destination();
    renderer.render(&screen, nullptr, nullptr, 0.0, unzoomed, 0, a);
    renderer.render(&screen, nullptr, nullptr, 0.0, shrinking, 0, b);
    EXPECT_EQ(a, b);
}

TEST(FrameRendererTest, ShrunkScreenIsFilteredAndLiesOverBlack) {
    FrameRenderer renderer;
    // A one-pixel checkerboard shrunk to 0.6 averages to grey; plain
    // sampling would keep black and white pixels.
    const QImage fine = checkerboard(2880, 1800);
    // 2880 × 1800 fits at scale min(1920 / 2880, 1080 / 1800) = 0.6, giving 1728 × 1080 with dark
    // bars; all three sampled points lie inside the screen.
    QImage out = destination();
    renderer.render(&fine, nullptr, nullptr, 0.0, planWith(SourceFitBackground::dark), 0, out);
    for (const QPoint p : {QPoint(200, 100), QPoint(960, 540), QPoint(1700, 1000)})
        EXPECT_TRUE(near(out.pixel(p), 128, 128, 128, 40)) << p.x() << "," << p.y() << " " << std::hex << out.pixel(p);

    // A see-through screen of the output's shape shows what lies under it.
    const QImage clearLarge = filled(2880, 1620, Qt::transparent);
    // 2880 × 1620 shrinks exactly to 1920 × 1080, leaving no bars: every pixel comes out opaque
    // black, the colour laid under a shrunk screen.
    renderer.render(&clearLarge, nullptr, nullptr, 0.0, planWith(SourceFitBackground::dark), 0, out);
    EXPECT_EQ(countPixels(out, qRgb(0, 0, 0)), 1920 * 1080);
    const QImage clearSmall = filled(1280, 720, Qt::transparent);
    // 1280 × 720 is enlarged by 1.5 instead, and then nothing is laid under it: the frame stays
    // fully transparent.
    renderer.render(&clearSmall, nullptr, nullptr, 0.0, planWith(SourceFitBackground::dark), 0, out);
    EXPECT_EQ(countPixels(out, qRgba(0, 0, 0, 0)), 1920 * 1080);
}

// An unzoomed export hands the renderer a screen its decoder already shrank
// to the fitted size: the frame must come out as from the full picture, in
// the same place over the same letterbox.
TEST(FrameRendererTest, ScreenShrunkBeforehandDrawsLikeTheFullScreen) {
    struct Case {
        const char* name;
        QSize screen;
        SourceFitBackground background;
    };
    for (const Case c : {Case{"same aspect", QSize(2560, 1440), SourceFitBackground::dark},
                         Case{"narrower, dark bars", QSize(1440, 1080), SourceFitBackground::dark},
                         Case{"narrower, blurred bars", QSize(1600, 1200), SourceFitBackground::blurred},
                         Case{"odd fitted width", QSize(1366, 1000), SourceFitBackground::dark}}) {
        SCOPED_TRACE(c.name);
        const QSize output(640, 360);
        const QImage full = pattern(c.screen.width(), c.screen.height());
        // Rounded, as the decoder sizes a fitted picture.
        const double scale = std::min(double(output.width()) / c.screen.width(),
                                      double(output.height()) / c.screen.height());
        // E.g. 1440 × 1080 into 640 × 360: scale min(0.444, 0.333) = 1 / 3, so the fitted size is
        // 480 × 360.
        const QSize fitted(int(std::lround(c.screen.width() * scale)), int(std::lround(c.screen.height() * scale)));
        const QImage shrunk = full.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        FrameRenderer renderer;
        QImage fromFull = destination(output.width(), output.height());
        QImage fromShrunk = destination(output.width(), output.height());
        renderer.render(&full, nullptr, nullptr, 0.0, planWith(c.background), 0, fromFull);
        renderer.render(&shrunk, nullptr, nullptr, 0.0, planWith(c.background), 0, fromShrunk);
        long long total = 0;
        int largest = 0;
        for (int y = 0; y < output.height(); ++y)
            for (int x = 0; x < output.width(); ++x) {
                const QRgb a = fromFull.pixel(x, y);
                const QRgb b = fromShrunk.pixel(x, y);
                // Every pixel drawn from the pre-shrunk screen must be opaque; the assertion ends
                // the test at the first failure rather than reporting every pixel.
                ASSERT_EQ(qAlpha(b), 255) << x << "," << y;
                for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                    total += std::abs(d);
                    largest = std::max(largest, std::abs(d));
                }
            }
        // The mean absolute difference, over all pixels and all three channels, stays under 2.
        EXPECT_LT(double(total) / (output.width() * output.height() * 3), 2.0);
        // Only the half-covered pixels at an edge may differ much.
        EXPECT_LE(largest, 130);
    }
}

// Without a screen the base is all black and all eight hooks run in a fixed order. The content box
// is the unit square, so (0.25, 0.25) maps to 0.25 × 1920 = 480 and (1 − 0.25) × 1080 = 810, with
// y counted up from the bottom.
TEST(FrameRendererTest, WithoutAScreenTheBaseIsBlackAndEveryLayerRuns) {
    std::vector<RecordingLayers::Call> calls;
    FrameRenderer renderer(std::make_unique<RecordingLayers>(calls));
    const QImage camera = filled(64, 48, Qt::green);
    const QImage whiteboard = filled(64, 48, Qt::white);
    QImage out = destination();
    renderer.render(nullptr, &camera, &whiteboard, 1.0, RenderPlan{}, 1.0, out);
    EXPECT_EQ(countPixels(out, qRgb(0, 0, 0)), 1920 * 1080);
    EXPECT_EQ(layerNames(calls), (std::vector<std::string>{"whiteboardPanel", "annotations", "cursorHighlight",
                                                          "clickRipples", "webcam", "sceneDip", "keyBadge",
                                                          "captionBadge"}));
    const FrameGeometry& geometry = calls.front().geometry;
    EXPECT_EQ(geometry.contentBox, QRectF(0, 0, 1, 1));
    EXPECT_EQ(geometry.mapPoint(NormalizedPoint{0.25, 0.25}), QPointF(480, 810));
}

TEST(FrameRendererTest, MissingCameraOrWhiteboardLeavesOnlyItsLayerOut) {
    std::vector<RecordingLayers::Call> calls;
    FrameRenderer renderer(std::make_unique<RecordingLayers>(calls));
    const QImage screen = pattern(320, 180);
    const QImage nullImage;
    QImage out = destination(320, 180);
    // A null QImage counts as missing just as nullptr does: webcam and whiteboardPanel are
    // skipped, and the other six hooks keep their order.
    renderer.render(&screen, &nullImage, nullptr, 1.0, RenderPlan{}, 1.0, out);
    EXPECT_EQ(layerNames(calls), (std::vector<std::string>{"annotations", "cursorHighlight", "clickRipples",
                                                          "sceneDip", "keyBadge", "captionBadge"}));
}

TEST(FrameRendererTest, FailingLayerLeavesOnlyItselfOut) {
    std::vector<RecordingLayers::Call> calls;
    FrameRenderer renderer(std::make_unique<RecordingLayers>(calls, "cursorHighlight"));
    const QImage screen = pattern(320, 180);
    QImage out = destination(320, 180);
    // cursorHighlight throws, yet the six hooks that run (no camera or whiteboard here) are called
    // through to captionBadge. These layers draw nothing, so the frame stays the screen.
    renderer.render(&screen, nullptr, nullptr, 1.0, RenderPlan{}, 1.0, out);
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.back().layer, "captionBadge");
    EXPECT_EQ(out, screen);
}

struct MapCase {
    const char* name;
    QSize screen;
    double zoomX;
    double zoomY;
    double zoomScale;
    NormalizedPoint point;
    QPointF expected;
};

// Expected points are output pixels with y up. In the pillarbox cases the screen spans x 240–1680.
// In the clamped case the centre 0.9 moves to 0.75, so point 0.75 lands mid-frame. In the
// letterboxed case, 1920 × 800 sits 140 px below the top and the zoom-2 window spans 270–810 down
// the output, so the screen's top edge lies 260 px above the frame.
const MapCase kMapCases[] = {
    {"pillarboxTopLeft", {1440, 1080}, 0.5, 0.5, 1, {0, 0}, {240, 1080}},
    {"pillarboxBottomRight", {1440, 1080}, 0.5, 0.5, 1, {1, 1}, {1680, 0}},
    {"zoomedCentreStaysCentred", {1920, 1080}, 0.5, 0.5, 2, {0.5, 0.5}, {960, 540}},
    {"zoomedQuarterAtTheCorner", {1920, 1080}, 0.5, 0.5, 2, {0.25, 0.25}, {0, 1080}},
    {"zoomClampedToTheRightEdge", {1920, 1080}, 0.9, 0.5, 2, {0.75, 0.5}, {960, 540}},
    {"letterboxedAndZoomed", {1920, 800}, 0.5, 0.5, 2, {0.5, 0}, {960, 1080 + 260}},  // (140 − 270) / 0.5 below the top
};

class FrameRendererMapTest : public testing::TestWithParam<MapCase> {};

TEST_P(FrameRendererMapTest, MapsRecordedPointsIntoTheFrame) {
    const MapCase& c = GetParam();
    std::vector<RecordingLayers::Call> calls;
    FrameRenderer renderer(std::make_unique<RecordingLayers>(calls));
    const QImage screen = filled(c.screen.width(), c.screen.height(), Qt::gray);
    RenderPlan plan;
    plan.zoom = steadyZoom(c.zoomX, c.zoomY, c.zoomScale);
    QImage out = destination();
    renderer.render(&screen, nullptr, nullptr, 0.0, plan, 0, out);
    ASSERT_FALSE(calls.empty());
    const QPointF mapped = calls.front().geometry.mapPoint(c.point);
    EXPECT_NEAR(mapped.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(mapped.y(), c.expected.y(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameRendererMapTest, testing::ValuesIn(kMapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRendererTest, ZoomFollowsOutputTimeAndLayersTheSourceTime) {
    std::vector<RecordingLayers::Call> calls;
    FrameRenderer renderer(std::make_unique<RecordingLayers>(calls));
    RenderPlan plan;
    plan.zoom.appendKeyframe(1, NormalizedPoint{0.5, 0.5}, 2);
    plan.zoom.appendKeyframe(2, NormalizedPoint{0.5, 0.5}, 2);
    plan.zoom.appendKeyframe(3, NormalizedPoint{0.5, 0.5}, 1);
    const QImage screen = pattern(320, 180);
    QImage out = destination(320, 180);

    // Output time 2 picks the keyframe of scale 2. Every hook sees zw 0.5, but its source time is
    // 4, not the output time. The six calls leave out the missing camera and whiteboard.
    renderer.render(&screen, nullptr, nullptr, 2.0, plan, 4.0, out);
    ASSERT_EQ(calls.size(), 6u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.sourceTime, 4.0) << call.layer;
        EXPECT_EQ(call.geometry.zw, 0.5) << call.layer;
    }
    calls.clear();
    // With no output time, the first hook sees zw 1.0.
    renderer.render(&screen, nullptr, nullptr, std::nullopt, plan, 4.0, out);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().geometry.zw, 1.0);
}

// Rendering a different screen and zoom in between must not change how the first screen is drawn
// again, so nothing carried between calls may depend on the previous frame's input.
TEST(FrameRendererTest, FramesRenderTheSameInAnyOrder) {
    FrameRenderer renderer;
    const QImage a = halves(1440, 1080, Qt::red, Qt::blue);
    const QImage b = pattern(1000, 900);
    RenderPlan plan = planWith(SourceFitBackground::blurred);
    plan.zoom.appendKeyframe(0, NormalizedPoint{0.5, 0.5}, 1);
    plan.zoom.appendKeyframe(2, NormalizedPoint{0.3, 0.7}, 1.6);
    QImage first = destination();
    QImage between = destination();
    QImage again = destination();
    renderer.render(&a, nullptr, nullptr, 1.0, plan, 1.0, first);
    renderer.render(&b, nullptr, nullptr, 1.7, plan, 1.7, between);
    renderer.render(&a, nullptr, nullptr, 1.0, plan, 1.0, again);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, between);
}

// An RGB888 destination keeps its format: the screen's centre colour arrives exactly, and the bar
// at x 10 is painted over the magenta.
TEST(FrameRendererTest, DestinationOfAnotherFormatIsFilledToo) {
    FrameRenderer renderer;
    const QImage screen = filled(1440, 1080, QColor(200, 100, 50));
    QImage out(1920, 1080, QImage::Format_RGB888);
    out.fill(Qt::magenta);
    renderer.render(&screen, nullptr, nullptr, 0.0, planWith(SourceFitBackground::blurred), 0, out);
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    EXPECT_EQ(out.pixel(960, 540), qRgb(200, 100, 50));
    EXPECT_NE(out.pixel(10, 540), QColor(Qt::magenta).rgb());
}

}  // namespace
}  // namespace rendivo
