#include "render/FrameRenderer.h"

#include "platform/Bt709Conversion.h"
#include "platform/Yuv420Frame.h"
#include "render/RenderPlan.h"
#include "render/StandardFrameLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The frame of the BGRA path with every layer, converted afterwards.
Yuv420Frame bgraFrameConverted(const QImage& screen, const QImage& camera, const RenderPlan& plan, QSize output) {
    FrameRenderer bgra{std::make_unique<StandardFrameLayers>()};
    QImage drawn(output, QImage::Format_ARGB32_Premultiplied);
    bgra.render(&screen, &camera, nullptr, 1.0, plan, 1.0, drawn);
    return planarOf(drawn);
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
    // Refused: the blurred background beside the screen, zoomed or not.
    {"blurredBars", {72, 54}, {96, 54}, SourceFitBackground::blurred, false, false, 1, false},
    {"blurredBarsZoomed", {72, 54}, {96, 54}, SourceFitBackground::blurred, false, false, 1.2, false},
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

    const Yuv420Frame expected = bgraFrameConverted(screen, camera, plan, c.output);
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

// A screen like a desktop: soft gradients under sharp-edged windows, text
// strokes one pixel wide, a one-pixel line: what resampling may blur.
QImage desktopTestScreen(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int r = 40 + 150 * x / width, g = 60 + 120 * y / height, b = 140;
            if (x > width / 5 && x < width * 3 / 5 && y > height / 4 && y < height * 3 / 4) {
                r = g = b = 235;  // a window, with dark text strokes
                if (y % 6 == 3 && x % 9 < 6)
                    r = g = b = 30;
            }
            if (x == width / 7)
                r = 250, g = 40, b = 40;
            image.setPixel(x, y, qRgb(r, g, b));
        }
    return image;
}

double lumaPsnr(const Yuv420Frame& a, const Yuv420Frame& b) {
    double squares = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const double d = a.planes.y[y * a.planes.yStride + x] - b.planes.y[y * b.planes.yStride + x];
            squares += d * d;
        }
    const double mean = squares / (double(a.width) * a.height);
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

struct ZoomedCase {
    const char* name;
    QSize screen;
    QSize output;
    double zoom;
    NormalizedPoint centre;
    bool layers;  // the camera bubble and the cursor highlight on top
    double minPsnr;  // luma, dB
};

// Measured on this screen: 52-54 dB where both sides filter bilinearly.
// Where the BGRA path shrinks by area it draws at the nearest whole pixel,
// and unzoomed at a half-pixel place Qt blits at a rounded place, while the
// 4:2:0 path keeps the exact place: the one-pixel strokes then differ by up
// to half a pixel, 27-31 dB (the filters themselves are checked exactly in
// PlanarResamplerTest). A misplaced row or a wrong scale gives below 20 dB.
constexpr double kBilinearPsnr = 50;
constexpr double kSnappedPsnr = 25;

const ZoomedCase kZoomedCases[] = {
    {"zoomInAtTheCentre", {192, 108}, {192, 108}, 2, {0.5, 0.5}, false, kBilinearPsnr},
    {"zoomInAtAnEdge", {192, 108}, {192, 108}, 2, {0.97, 0.03}, false, kBilinearPsnr},
    {"subPixelOffsets", {192, 108}, {192, 108}, 1.37, {0.313, 0.618}, true, kBilinearPsnr},
    {"enlargedThreeTimes", {192, 108}, {192, 108}, 3, {0.41, 0.37}, false, kBilinearPsnr},
    {"shrunkLargerScreen", {400, 225}, {192, 108}, 1.3, {0.45, 0.55}, true, kSnappedPsnr},
    {"shrunkSlightly", {208, 117}, {192, 108}, 1.05, {0.52, 0.48}, false, kBilinearPsnr},
    {"oddSizes", {193, 109}, {97, 55}, 1.7, {0.66, 0.29}, false, kSnappedPsnr},
    {"zoomedBesideBars", {144, 108}, {192, 108}, 1.25, {0.2, 0.5}, true, kBilinearPsnr},
    {"halfPixelPlaceUnzoomed", {141, 108}, {192, 108}, 1, {0.5, 0.5}, false, kSnappedPsnr},
    {"oddScreenBesideBarsUnzoomed", {107, 108}, {192, 108}, 1, {0.5, 0.5}, true, kSnappedPsnr},
};

class FrameRendererZoomedPlanarTest : public testing::TestWithParam<ZoomedCase> {};

// A zoomed or scaled screen is resampled in 4:2:0 by our own filter, the
// BGRA frame by Qt's; the two agree to within what a sub-pixel difference
// in filtering leaves on sharp edges.
TEST_P(FrameRendererZoomedPlanarTest, MatchesTheBgraFrameConverted) {
    const ZoomedCase& c = GetParam();
    RenderPlan plan = planarTestPlan(SourceFitBackground::dark, c.layers, c.layers);
    plan.zoom.appendKeyframe(0, c.centre, c.zoom);
    const QImage screen = desktopTestScreen(c.screen.width(), c.screen.height());
    const QImage camera = planarTestCamera();

    const Yuv420Frame expected = bgraFrameConverted(screen, camera, plan, c.output);
    FrameRenderer planar{std::make_unique<StandardFrameLayers>()};
    Yuv420Frame out = Yuv420Frame::allocate(c.output.width(), c.output.height());
    ASSERT_TRUE(FrameRenderer::drawsPlanar(c.screen, c.output, plan, 1.0));
    ASSERT_TRUE(planar.renderPlanar(planarOf(screen), &camera, nullptr, 1.0, plan, 1.0, out));
    const double psnr = lumaPsnr(out, expected);
    RecordProperty("lumaPsnr", std::to_string(psnr));
    EXPECT_GE(psnr, c.minPsnr);
}

INSTANTIATE_TEST_SUITE_P(Zooms, FrameRendererZoomedPlanarTest, testing::ValuesIn(kZoomedCases),
                         [](const testing::TestParamInfo<ZoomedCase>& info) { return std::string(info.param.name); });

// Flat colours stay exactly what the BGRA frame converted gives, however
// the zoom scales and places them.
TEST(FrameRendererZoomedPlanarFlatTest, AFlatScreenStaysExactlyItsColour) {
    for (const QSize screenSize : {QSize(192, 108), QSize(400, 225), QSize(121, 68)}) {
        RenderPlan plan = planarTestPlan(SourceFitBackground::dark, false, false);
        plan.zoom.appendKeyframe(0, NormalizedPoint{0.377, 0.61}, 1.43);
        QImage screen(screenSize, QImage::Format_ARGB32_Premultiplied);
        screen.fill(qRgb(30, 144, 200));
        FrameRenderer bgra;
        QImage drawn(QSize(192, 108), QImage::Format_ARGB32_Premultiplied);
        bgra.render(&screen, nullptr, nullptr, 1.0, plan, 1.0, drawn);
        const Yuv420Frame expected = planarOf(drawn);
        FrameRenderer planar;
        Yuv420Frame out = Yuv420Frame::allocate(192, 108);
        ASSERT_TRUE(planar.renderPlanar(planarOf(screen), nullptr, nullptr, 1.0, plan, 1.0, out));
        EXPECT_EQ(planeDifference(out.planes.y, out.planes.yStride, expected.planes.y, expected.planes.yStride, 192,
                                  108)
                      .largest,
                  0)
            << screenSize.width();
        EXPECT_EQ(planeDifference(out.planes.v, out.planes.vStride, expected.planes.v, expected.planes.vStride, 96,
                                  54)
                      .largest,
                  0)
            << screenSize.width();
    }
}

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
