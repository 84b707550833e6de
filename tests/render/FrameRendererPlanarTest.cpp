#include "render/FrameRenderer.h"

#include "platform/Bt709Conversion.h"
#include "platform/Yuv420Frame.h"
#include "render/RenderPlan.h"
#include "render/StandardFrameLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace rendivo {
namespace {

// Colours that change from pixel to pixel, so that a misplaced row, column
// or chroma block shows.
QImage planarTestScreen(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 9 + y) % 256, (y * 5 + 40) % 256, (x * y + 90) % 256));
    return image;
}

QImage planarTestCamera() {
    QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(200, (x * 3) % 256, (y * 4) % 256));
    return image;
}

Yuv420Frame planarOf(const QImage& image) {
    Yuv420Frame frame = Yuv420Frame::allocate(image.width(), image.height());
    bgraToBt709Planar(image.constBits(), static_cast<int>(image.bytesPerLine()), image.width(), image.height(),
                      frame.planes);
    return frame;
}

struct PlaneDifference {
    int largest = 0;
    double mean = 0;
};

PlaneDifference planeDifference(const std::uint8_t* a, int aStride, const std::uint8_t* b, int bStride, int width,
                                int height) {
    PlaneDifference d;
    long long sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int diff = std::abs(a[y * aStride + x] - b[y * bStride + x]);
            d.largest = std::max(d.largest, diff);
            sum += diff;
        }
    d.mean = double(sum) / (double(width) * height);
    return d;
}

RenderPlan planarTestPlan(SourceFitBackground background, bool camera, bool highlight) {
    RenderPlan plan;
    plan.sourceSettings.background = background;
    plan.keyboard.enabled = false;
    plan.annotationSettings.showPointer = false;
    plan.cursor.clickEffectsEnabled = false;
    plan.cursor.highlightEnabled = highlight;
    plan.cursor.highlightOpacity = 0.5;
    plan.cursor.highlightSize = 0.2;
    plan.events.mouseSamples = {MouseSample{0, 0.4, 0.5}};
    plan.cameraTrackID = 2;
    plan.webcam.enabled = camera;
    plan.webcam.shadow = true;
    plan.webcam.shape = WebcamShape::circle;
    plan.webcam.corner = Corner::bottomRight;
    plan.webcam.size = 0.4;
    plan.webcam.margin = 0.05;
    return plan;
}

struct PlanarCase {
    const char* name;
    QSize screen;
    QSize output;
    SourceFitBackground background;
    bool camera;
    bool highlight;
    double zoom;
    bool planar;  // composed in 4:2:0; otherwise refused for the BGRA path
};

const PlanarCase kPlanarCases[] = {
    {"plainScreen", {96, 54}, {96, 54}, SourceFitBackground::dark, false, false, 1, true},
    {"cursorHighlightOverScreen", {96, 54}, {96, 54}, SourceFitBackground::dark, false, true, 1, true},
    {"cameraBubble", {96, 54}, {96, 54}, SourceFitBackground::dark, true, true, 1, true},
    {"barsBesideNarrowScreen", {72, 54}, {96, 54}, SourceFitBackground::dark, true, false, 1, true},
    {"barsAboveAndBelow", {96, 42}, {96, 54}, SourceFitBackground::dark, false, true, 1, true},
    {"oddOutputFilled", {97, 55}, {97, 55}, SourceFitBackground::dark, true, true, 1, true},
    {"oddScreenEndingAtTheEdge", {97, 54}, {97, 54}, SourceFitBackground::dark, false, true, 1, true},
    // Refused: a half-pixel place, a chroma block shared by screen and bar,
    // a blurred background, a zoom.
    {"halfPixelPlace", {71, 54}, {96, 54}, SourceFitBackground::dark, false, false, 1, false},
    {"oddScreenBesideBars", {54, 54}, {96, 54}, SourceFitBackground::dark, false, false, 1, false},
    {"blurredBars", {72, 54}, {96, 54}, SourceFitBackground::blurred, false, false, 1, false},
    {"zoomed", {96, 54}, {96, 54}, SourceFitBackground::dark, false, false, 2, false},
};

class FrameRendererPlanarTest : public testing::TestWithParam<PlanarCase> {};

// The planar frame shows what the BGRA frame converted afterwards shows,
// up to rounding: luma per pixel, chroma per block.
TEST_P(FrameRendererPlanarTest, MatchesTheBgraFrameConverted) {
    const PlanarCase& c = GetParam();
    RenderPlan plan = planarTestPlan(c.background, c.camera, c.highlight);
    plan.zoom.appendKeyframe(0, NormalizedPoint{0.5, 0.5}, c.zoom);
    const QImage screen = planarTestScreen(c.screen.width(), c.screen.height());
    const QImage camera = planarTestCamera();

    FrameRenderer bgra{std::make_unique<StandardFrameLayers>()};
    QImage drawn(c.output, QImage::Format_ARGB32_Premultiplied);
    bgra.render(&screen, &camera, nullptr, 1.0, plan, 1.0, drawn);
    const Yuv420Frame expected = planarOf(drawn);

    FrameRenderer planar{std::make_unique<StandardFrameLayers>()};
    Yuv420Frame out = Yuv420Frame::allocate(c.output.width(), c.output.height());
    ASSERT_EQ(planar.renderPlanar(planarOf(screen), &camera, nullptr, 1.0, plan, 1.0, out), c.planar);
    EXPECT_EQ(FrameRenderer::drawsPlanar(c.screen, c.output, plan, 1.0), c.planar);
    if (!c.planar)
        return;

    const PlaneDifference luma = planeDifference(out.planes.y, out.planes.yStride, expected.planes.y,
                                                 expected.planes.yStride, out.width, out.height);
    EXPECT_LE(luma.largest, 2);
    EXPECT_LT(luma.mean, 0.5);
    for (const auto& [mine, theirs, stride, expectedStride] :
         {std::tuple{out.planes.u, expected.planes.u, out.planes.uStride, expected.planes.uStride},
          std::tuple{out.planes.v, expected.planes.v, out.planes.vStride, expected.planes.vStride}}) {
        const PlaneDifference chroma =
            planeDifference(mine, stride, theirs, expectedStride, out.chromaWidth(), out.chromaHeight());
        // Where a block is partly covered its mean colour is blended once,
        // not pixel by pixel: at a layer's rim a block may differ by up to
        // the spread of the screen's colour inside it (this screen changes
        // colour sharply from pixel to pixel); everywhere else it agrees.
        EXPECT_LE(chroma.largest, 24);
        EXPECT_LT(chroma.mean, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameRendererPlanarTest, testing::ValuesIn(kPlanarCases),
                         [](const testing::TestParamInfo<PlanarCase>& info) { return std::string(info.param.name); });

// The layers' picture is reused between frames: what one frame drew over
// the screen must be gone on the next.
TEST(FrameRendererPlanarReuseTest, ALayerOfOneFrameLeavesNothingOnTheNext) {
    const QImage screen = planarTestScreen(96, 54);
    const QImage camera = planarTestCamera();
    const Yuv420Frame source = planarOf(screen);
    FrameRenderer renderer{std::make_unique<StandardFrameLayers>()};
    Yuv420Frame out = Yuv420Frame::allocate(96, 54);
    ASSERT_TRUE(renderer.renderPlanar(source, &camera, nullptr, 1.0,
                                      planarTestPlan(SourceFitBackground::dark, true, true), 1.0, out));
    ASSERT_TRUE(renderer.renderPlanar(source, &camera, nullptr, 1.0,
                                      planarTestPlan(SourceFitBackground::dark, false, false), 1.0, out));
    EXPECT_EQ(planeDifference(out.planes.y, out.planes.yStride, source.planes.y, source.planes.yStride, 96, 54).largest,
              0);
    EXPECT_EQ(planeDifference(out.planes.u, out.planes.uStride, source.planes.u, source.planes.uStride, 48, 27).largest,
              0);
}

}  // namespace
}  // namespace rendivo
