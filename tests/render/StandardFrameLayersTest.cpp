/*
 * Checks what StandardFrameLayers draws when driven through FrameRenderer, one layer at a time.
 * Each test starts from quietPlan or a helper built on it, switches on one layer, renders a
 * 1920×1080 frame with Frame and reads the pixels back. Two pixel helpers do most of the reading:
 * changed gives the bounding box of pixels that differ from a background colour, and columns makes
 * an image whose red channel gives away which source column reached a pixel. Frame keeps one
 * renderer across calls, so repeated renders also exercise state the renderer keeps between
 * frames. The tests cover placement, clamping of settings, fade timing, bitmap reuse and
 * non-finite settings.
 */
#include "render/StandardFrameLayers.h"

#include "FilledImage.h"

#include "render/FrameRenderer.h"
#include "render/RenderPlan.h"
#include "render/TextBadgeStyle.h"

#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace rendivo {
namespace {

// Default frame size. The expected numbers below are fractions of it, for example a 0.03 margin is
// 0.03 × 1080 = 32.4 px.
constexpr int W = 1920;
constexpr int H = 1080;

using rendivo::test::filledImage;

// Red follows the column, so a pixel tells which column it came from.
QImage columns(int width, int height) {
    // Red is x·255/(width−1), so column 0 gives 0 and the last column gives 255. A width of 1
    // would divide by zero, so callers pass at least 2.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), 128, 128));
    return image;
}

// The smallest rectangle holding every pixel that differs from `base`.
QRect changed(const QImage& image, QRgb base, int tolerance = 0) {
    // Starts as a null QRect. OR-ing a null rect with a pixel rect gives that pixel rect, so the
    // box grows from the first hit. If nothing differs the box stays empty, and the tests read
    // that as "nothing drawn".
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        // Reads whole scanlines as 32-bit QRgb, which fits the ARGB32 premultiplied frames
        // Frame::render makes. Alpha is ignored. A pixel counts as changed when any one of red,
        // green or blue is more than `tolerance` away from the base colour.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - qRed(base)) > tolerance || std::abs(qGreen(p) - qGreen(base)) > tolerance
                || std::abs(qBlue(p) - qBlue(base)) > tolerance)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// On a black background, white or warm marks raise red the most, so the highest red value is a
// measure of how strong the strongest mark is.
int brightestRed(const QImage& image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, qRed(image.pixel(x, y)));
    return best;
}

class Frame {
public:
    // One renderer per Frame. Reusing a Frame across renders keeps whatever the renderer holds
    // between frames, and NothingCarriesOverBetweenFrames compares that against a fresh Frame.
    FrameRenderer renderer{std::make_unique<StandardFrameLayers>()};

    // Over black when there is no screen.
    QImage render(const RenderPlan& plan, double t, const QImage* screen = nullptr, const QImage* camera = nullptr,
                  const QImage* whiteboard = nullptr, QSize size = QSize(W, H)) {
        // Filled with magenta first, so any pixel the renderer leaves unpainted differs from black
        // and shows up in changed().
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::magenta);
        renderer.render(screen, camera, whiteboard, t, plan, t, out);
        return out;
    }
};

// A plan that draws nothing by itself: no highlight, ripples, badges or pointer.
RenderPlan quietPlan() {
    // Each flag below turns off a layer that would otherwise draw without any events. The tests
    // switch back on only the layer they examine, so every changed pixel belongs to it.
    RenderPlan plan;
    plan.cursor.highlightEnabled = false;
    plan.cursor.clickEffectsEnabled = false;
    plan.keyboard.enabled = false;
    plan.annotationSettings.showPointer = false;
    plan.webcam.enabled = false;
    return plan;
}

// ---- tint and opacity ----

TEST(FrameRendererTintTest, WhiteSpriteBecomesTheColourAtTheOpacity) {
    // Four pixels: opaque white, half-alpha grey, and two transparent ones.
    QImage sprite = filledImage(4, 1, Qt::transparent);
    sprite.setPixel(0, 0, qRgba(255, 255, 255, 255));
    sprite.setPixel(1, 0, qRgba(128, 128, 128, 128));
    const QColor color = QColor::fromRgbF(1.0f, 0.5f, 0.25f);
    // Colour (1, 0.5, 0.25) at opacity 0.5 on opaque white gives alpha 255·0.5 ≈ 128 and
    // premultiplied channels 128, 0.5·0.5·255 ≈ 64 and 0.25·0.5·255 ≈ 32. The half-alpha pixel
    // keeps half again, alpha 64.
    const QImage half = FrameRenderer::tint(color, 0.5, sprite);
    EXPECT_EQ(half.pixel(0, 0), qRgba(128, 64, 32, 128));  // premultiplied, as stored
    EXPECT_EQ(qAlpha(half.pixel(1, 0)), 64);
    EXPECT_EQ(qAlpha(half.pixel(2, 0)), 0);
    // Opacity is clamped: above 1 it acts as 1, and below 0 or NaN it leaves the pixel fully
    // transparent.
    EXPECT_EQ(FrameRenderer::tint(color, 1.5, sprite).pixel(0, 0), FrameRenderer::tint(color, 1, sprite).pixel(0, 0));
    EXPECT_EQ(qAlpha(FrameRenderer::tint(color, -0.5, sprite).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(FrameRenderer::tint(color, std::nan(""), sprite).pixel(0, 0)), 0);
}

TEST(FrameRendererTintTest, OpacityScalesEveryChannelBelowOne) {
    QImage image = filledImage(1, 1, QColor(200, 100, 50, 255));
    // 0.5 halves every channel and alpha: 200→100, 100→50, 50→25, 255→128.
    EXPECT_EQ(FrameRenderer::applyOpacity(0.5, image).pixel(0, 0), qRgba(100, 50, 25, 128));
    // An opacity this close to 1 returns an image equal to the input, just as values above 1 do.
    EXPECT_EQ(FrameRenderer::applyOpacity(0.9995, image), image);
    EXPECT_EQ(FrameRenderer::applyOpacity(3, image), image);
    EXPECT_EQ(qAlpha(FrameRenderer::applyOpacity(-1, image).pixel(0, 0)), 0);
}

TEST(FrameRendererTintTest, ColoursAreTheWarmAndPaleYellows) {
    // 0.84·255 ≈ 214 and 0.25·255 ≈ 64 are the green and blue the cursor-highlight tests expect at
    // the glow's centre.
    EXPECT_EQ(FrameRenderer::highlightColor(), QColor::fromRgbF(1.0f, 0.84f, 0.25f));
    EXPECT_EQ(FrameRenderer::clickColor(), QColor::fromRgbF(1.0f, 0.92f, 0.45f));
}

// ---- whiteboard panel ----

RenderPlan whiteboardPlan(NormalizedRect window, std::optional<NormalizedRect> canvas = std::nullopt) {
    // Track 3 plus a toggle that turns the whiteboard on at t = 0, and one frame sample at t = 0
    // giving the window rect and an optional canvas crop, both normalized. Shadow, border and
    // dimming are off, so only the panel's own pixels differ from black.
    RenderPlan plan = quietPlan();
    plan.whiteboardTrackID = 3;
    plan.whiteboard.shadow = false;
    plan.whiteboard.border = false;
    plan.whiteboard.dimBackground = false;
    plan.events.toggles.push_back(ToggleEvent{0, ToggleEvent::Kind::whiteboard, true});
    plan.events.whiteboardFrames.push_back(WhiteboardFrameSample{0, window, canvas});
    return plan;
}

// One placement case: layout, fill fraction and zoom in, and the panel's expected pixel box out.
struct PanelCase {
    const char* name;
    WhiteboardLayout layout;
    double fillFraction;
    double zoom;
    QRect expected;  // QImage rows
};

// A 4:3 board; "fill" centres it, "onScreen" puts it where the window was.
const PanelCase kPanelCases[] = {
    {"fillFraction094", WhiteboardLayout::fill, 0.94, 1, QRect(283, 1080 - 32 - 1015, 1354, 1015)},
    {"belowHalfActsAsHalf", WhiteboardLayout::fill, 0.3, 1, QRect(600, 270, 720, 540)},
    {"notANumberActsAsHalf", WhiteboardLayout::fill, std::nan(""), 1, QRect(600, 270, 720, 540)},
    {"aboveOneActsAsOne", WhiteboardLayout::fill, 1.4, 1, QRect(240, 0, 1440, 1080)},
    {"onScreen", WhiteboardLayout::onScreen, 0.94, 1, QRect(384, 216, 1152, 648)},
    {"onScreenZoomedTwiceIsClipped", WhiteboardLayout::onScreen, 0.94, 2, QRect(0, 0, 1920, 1080)},
};

class WhiteboardPanelTest : public testing::TestWithParam<PanelCase> {};

// Worked cases for the 4:3 board. Fill 0.94 gives height 1015.2 → 1015 and width 1353.6 → 1354,
// centred at x = 283. Fractions below 0.5 or NaN become 0.5, giving 720×540 at (600, 270). Above 1
// becomes 1, giving 1440×1080 at x = 240. onScreen uses the window rect 0.2/0.6 scaled to 384,
// 216, 1152×648, not the board's aspect. Zoom 2 about the centre doubles that to cover the whole
// frame.
TEST_P(WhiteboardPanelTest, PanelLiesWhereItsLayoutPutsIt) {
    const PanelCase& c = GetParam();
    RenderPlan plan = whiteboardPlan(NormalizedRect{0.2, 0.2, 0.6, 0.6});
    plan.whiteboard.layout = c.layout;
    plan.whiteboard.fillFraction = c.fillFraction;
    // A single keyframe at t = 0 centred on the middle. Zoom 1 leaves the view as it is.
    plan.zoom.appendKeyframe(0, NormalizedPoint{0.5, 0.5}, c.zoom);
    const QImage board = filledImage(800, 600, Qt::white);
    Frame frame;
    // No screen image, so the background is black and the white board is the only change.
    const QImage out = frame.render(plan, 1, nullptr, nullptr, &board);
    EXPECT_EQ(changed(out, qRgb(0, 0, 0)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardPanelTest, testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The board is exactly window-sized (1152×648), so unzoomed one board column fills one output
// column. At zoom 2 about x = 960 the panel's left edge moves to (384−960)·2+960 = −192. Output
// column 0 is then 192 px into the panel, which is board column 96, and column 960 is 1152 px in,
// which is board column 576.
TEST(WhiteboardPanelTest, ZoomedPanelShowsTheBoardDoubled) {
    RenderPlan plan = whiteboardPlan(NormalizedRect{0.2, 0.2, 0.6, 0.6});
    plan.whiteboard.layout = WhiteboardLayout::onScreen;
    plan.zoom.appendKeyframe(0, NormalizedPoint{0.5, 0.5}, 2);
    const QImage board = columns(1152, 648);
    Frame frame;
    const QImage out = frame.render(plan, 1, nullptr, nullptr, &board);
    // The panel spans −192…2112: output column 0 shows board column 96.
    EXPECT_NEAR(qRed(out.pixel(0, 540)), 96 * 255 / 1151, 2);
    EXPECT_NEAR(qRed(out.pixel(960, 540)), 576 * 255 / 1151, 2);
}

TEST(WhiteboardPanelTest, CanvasIsCroppedUnlessTheChromeIsShown) {
    // A white window whose middle half is the red canvas.
    QImage board = filledImage(800, 600, Qt::white);
    // The red area is board pixels 200..599 by 150..449, which is the normalized canvas rect
    // (0.25, 0.25, 0.5, 0.5).
    QPainter(&board).fillRect(QRect(200, 150, 400, 300), Qt::red);
    const NormalizedRect canvas{0.25, 0.25, 0.5, 0.5};
    Frame frame;
    // A fill panel spans columns 283..1636, so x = 300 is 17 px in. When only the canvas is shown,
    // the red fills the panel there. When the whole window is shown, that spot falls in the white
    // margin.
    const QPoint nearEdge(300, 560);  // inside a centred panel, near its left edge
    {
        const RenderPlan plan = whiteboardPlan(NormalizedRect{0, 0, 1, 1}, canvas);
        EXPECT_EQ(frame.render(plan, 1, nullptr, nullptr, &board).pixel(nearEdge), qRgb(255, 0, 0));
    }
    {
        // showChrome makes the panel show the whole window even though a canvas rect is given.
        RenderPlan plan = whiteboardPlan(NormalizedRect{0, 0, 1, 1}, canvas);
        plan.whiteboard.showChrome = true;
        EXPECT_EQ(frame.render(plan, 1, nullptr, nullptr, &board).pixel(nearEdge), qRgb(255, 255, 255));
    }
    {
        // With no canvas rect the whole window is shown.
        const RenderPlan plan = whiteboardPlan(NormalizedRect{0, 0, 1, 1});
        EXPECT_EQ(frame.render(plan, 1, nullptr, nullptr, &board).pixel(nearEdge), qRgb(255, 255, 255));
    }
}

// The screen is white and (5, 5) lies outside the panel in both layouts. A red value of 102 means
// the screen is kept at 0.4 of its brightness. It is dimmed only when the layout is fill and
// dimBackground is set; in onScreen layout the flag has no effect.
TEST(WhiteboardPanelTest, DimmingOnlyWithFillAndDimBackground) {
    const QImage screen = filledImage(W, H, Qt::white);
    const QImage board = filledImage(400, 300, Qt::blue);
    struct Row {
        WhiteboardLayout layout;
        bool dim;
        int expected;
    };
    // The panel centre stays pure board blue in every row, so the dimming reaches only the
    // background.
    for (const Row row : {Row{WhiteboardLayout::fill, true, 102}, Row{WhiteboardLayout::fill, false, 255},
                          Row{WhiteboardLayout::onScreen, true, 255}}) {
        RenderPlan plan = whiteboardPlan(NormalizedRect{0.3, 0.3, 0.4, 0.4});
        plan.whiteboard.layout = row.layout;
        plan.whiteboard.dimBackground = row.dim;
        Frame frame;
        const QImage out = frame.render(plan, 1, &screen, nullptr, &board);
        EXPECT_NEAR(qRed(out.pixel(5, 5)), row.expected, 1);
        EXPECT_EQ(out.pixel(960, 540), qRgb(0, 0, 255));
    }
}

// Whole-window sample on a 4:3 board in fill layout, so the panel is the 0.94 case from
// kPanelCases.
TEST(WhiteboardPanelTest, BorderRoundsTheCornersAndShadowFallsOutside) {
    RenderPlan plan = whiteboardPlan(NormalizedRect{0, 0, 1, 1});
    plan.whiteboard.border = true;
    plan.whiteboard.shadow = true;
    const QImage screen = filledImage(W, H, Qt::white);
    const QImage board = filledImage(800, 600, Qt::blue);
    Frame frame;
    const QImage out = frame.render(plan, 1, &screen, nullptr, &board);
    // Panel (283, 33, 1354, 1015), corner radius 17.28.
    EXPECT_GT(qRed(out.pixel(283, 33)), 200);  // outside the rounded corner
    EXPECT_EQ(out.pixel(960, 540), qRgb(0, 0, 255));
    // Row 1052 is below the panel's last row (33 + 1015 = 1048), where only the shadow can darken
    // the screen.
    EXPECT_LT(qRed(out.pixel(960, 1052)), 250);  // the shadow below the panel
    // Row 34 is inside the panel's top edge. A red value above 150 over a blue board means a light
    // line is drawn there.
    EXPECT_GT(qRed(out.pixel(960, 34)), 150);    // the light frame line along the top
}

// Three ways for the panel to be too small to draw: a window 4 px wide, a canvas crop one board
// pixel wide, and a null image. With dimming and shadow also requested, the frame must still stay
// entirely black.
TEST(WhiteboardPanelTest, TooSmallDrawsNothing) {
    const QImage board = filledImage(800, 600, Qt::white);
    const QImage empty;
    struct Row {
        const char* name;
        NormalizedRect window;
        std::optional<NormalizedRect> canvas;
        WhiteboardLayout layout;
        const QImage* board;
    };
    const Row rows[] = {
        {"panelOfFourPixels", {0.4, 0.4, 4.0 / W, 0.2}, std::nullopt, WhiteboardLayout::onScreen, &board},
        {"cropOfOnePixel", {0, 0, 1, 1}, NormalizedRect{0.5, 0.5, 1.0 / 800, 0.2}, WhiteboardLayout::fill, &board},
        {"boardWithoutPixels", {0, 0, 1, 1}, std::nullopt, WhiteboardLayout::fill, &empty},
    };
    for (const Row& row : rows) {
        RenderPlan plan = whiteboardPlan(row.window, row.canvas);
        plan.whiteboard.layout = row.layout;
        plan.whiteboard.dimBackground = true;
        plan.whiteboard.shadow = true;
        Frame frame;
        const QImage out = frame.render(plan, 1, nullptr, nullptr, row.board);
        EXPECT_TRUE(changed(out, qRgb(0, 0, 0)).isEmpty()) << row.name;
    }
}

// ---- webcam ----

RenderPlan webcamPlan(WebcamShape shape, double size) {
    // Track 2, top-right corner, margin 0.03 (32.4 px), shadow and mirroring off. `size` is the
    // picture height as a fraction of the frame height.
    RenderPlan plan = quietPlan();
    plan.cameraTrackID = 2;
    plan.webcam.enabled = true;
    plan.webcam.shadow = false;
    plan.webcam.mirrored = false;
    plan.webcam.shape = shape;
    plan.webcam.size = size;
    plan.webcam.corner = Corner::topRight;
    plan.webcam.margin = 0.03;
    return plan;
}

// One webcam case: shape, size, corner and mirroring in; the expected picture box and one sampled
// source column out.
struct WebcamCase {
    const char* name;
    WebcamShape shape;
    double size;
    Corner corner;
    bool mirrored;
    QRect expected;   // QImage rows
    int leftColumn;   // the camera column shown at the picture's left edge, middle row
};

// The camera is 1280×720. A circle crops the centred 720×720 square, so its left edge shows column
// (1280−720)/2 = 280. A rounded rectangle is 1.6 wide per unit of height: 259 tall gives 414 wide,
// cropping 1152×720 from column 64. Size 0.01 (10.8 px) is raised to 24 high, which is 38 wide.
// Mirroring puts column 1279−64 = 1215 at the left.
const WebcamCase kWebcamCases[] = {
    // 259 px: x = 1920 − 32.4 − 259 → 1629, y = 789 from the bottom.
    {"circleTopRight", WebcamShape::circle, 259.0 / 1080, Corner::topRight, false, QRect(1629, 32, 259, 259), 280},
    {"roundedRectangleIsOnePointSix", WebcamShape::roundedRectangle, 259.0 / 1080, Corner::topRight, false,
     QRect(1920 - 32 - 414, 32, 414, 259), 64},
    {"tinySizeIsTwentyFourHigh", WebcamShape::roundedRectangle, 0.01, Corner::bottomLeft, false,
     QRect(32, 1080 - 32 - 24, 38, 24), 64},
    {"mirrored", WebcamShape::roundedRectangle, 259.0 / 1080, Corner::topRight, true,
     QRect(1920 - 32 - 414, 32, 414, 259), 1215},
};

class WebcamLayerTest : public testing::TestWithParam<WebcamCase> {};

TEST_P(WebcamLayerTest, PictureSizePlaceAndCrop) {
    const WebcamCase& c = GetParam();
    RenderPlan plan = webcamPlan(c.shape, c.size);
    plan.webcam.corner = c.corner;
    plan.webcam.mirrored = c.mirrored;
    const QImage camera = columns(1280, 720);
    Frame frame;
    const QImage out = frame.render(plan, 1, nullptr, &camera);
    const QRect box = changed(out, qRgb(0, 0, 0));
    // One pixel of slack on every edge, for rounding and for antialiased edges.
    EXPECT_LE(std::abs(box.left() - c.expected.left()), 1) << box.left();
    EXPECT_LE(std::abs(box.top() - c.expected.top()), 1) << box.top();
    EXPECT_LE(std::abs(box.width() - c.expected.width()), 1) << box.width();
    EXPECT_LE(std::abs(box.height() - c.expected.height()), 1) << box.height();
    // The column check is skipped for the tiny 24-px picture, where two pixels in are too close to
    // the edge.
    if (c.size > 0.1) {
        // Sampled 2 px inside the left edge on the middle row, where a circle also reaches its
        // box. A slack of 6 in red allows for filtering when the picture is scaled.
        EXPECT_NEAR(qRed(out.pixel(c.expected.left() + 2, c.expected.center().y())), c.leftColumn * 255 / 1279, 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WebcamLayerTest, testing::ValuesIn(kWebcamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture starts bottom-right at 0.1 (108 px). A layout sample at t = 12 moves it top-left at
// 0.2 (216 px). Render times 11.99 and 12.0 show the new layout takes effect exactly at the
// sample's time.
TEST(WebcamLayerTest, LayoutSampleMovesThePictureFromItsTime) {
    RenderPlan plan = webcamPlan(WebcamShape::circle, 0.1);
    plan.webcam.corner = Corner::bottomRight;
    plan.events.webcamLayouts.push_back(WebcamLayoutSample{12.0, WebcamLayout{Corner::topLeft, 0.2}});
    const QImage camera = filledImage(640, 480, Qt::green);
    Frame frame;
    const QRect before = changed(frame.render(plan, 11.99, nullptr, &camera), qRgb(0, 0, 0));
    const QRect after = changed(frame.render(plan, 12.0, nullptr, &camera), qRgb(0, 0, 0));
    // The last column inside a 32-px margin is 1920 − 32 − 1.
    EXPECT_NEAR(before.right(), 1920 - 32 - 1, 1);
    EXPECT_NEAR(before.height(), 108, 1);
    EXPECT_NEAR(after.left(), 32, 1);
    EXPECT_NEAR(after.top(), 32, 1);
    EXPECT_NEAR(after.height(), 216, 1);
}

TEST(WebcamLayerTest, NothingWhenOffDisabledOrWithoutTrack) {
    const QImage camera = filledImage(640, 480, Qt::green);
    RenderPlan toggledOff = webcamPlan(WebcamShape::circle, 0.2);
    toggledOff.events.toggles.push_back(ToggleEvent{5, ToggleEvent::Kind::camera, false});
    RenderPlan initiallyOff = webcamPlan(WebcamShape::circle, 0.2);
    initiallyOff.cameraInitiallyOn = false;
    RenderPlan disabled = webcamPlan(WebcamShape::circle, 0.2);
    disabled.webcam.enabled = false;
    RenderPlan trackless = webcamPlan(WebcamShape::circle, 0.2);
    trackless.cameraTrackID.reset();
    Frame frame;
    // The camera is still visible at t = 4, before the toggle at 5. This shows the plan itself
    // draws, so the empty frames at t = 6 come from each plan's one change.
    EXPECT_FALSE(changed(frame.render(toggledOff, 4, nullptr, &camera), qRgb(0, 0, 0)).isEmpty());
    for (const RenderPlan* plan : {&toggledOff, &initiallyOff, &disabled, &trackless})
        EXPECT_TRUE(changed(frame.render(*plan, 6, nullptr, &camera), qRgb(0, 0, 0)).isEmpty());
}

TEST(WebcamLayerTest, ShadowFallsAroundThePicture) {
    RenderPlan plan = webcamPlan(WebcamShape::circle, 259.0 / 1080);
    plan.webcam.shadow = true;
    const QImage screen = filledImage(W, H, Qt::white);
    const QImage camera = filledImage(640, 480, Qt::green);
    Frame frame;
    const QImage out = frame.render(plan, 1, &screen, &camera);
    // (1629+129, 32+129) is the centre of the 259-px circle, which shows the camera's green.
    EXPECT_EQ(out.pixel(1629 + 129, 32 + 129), qRgb(0, 255, 0));
    // 8 px below the circle's lowest row the white screen is darkened, so the shadow reaches past
    // the picture.
    EXPECT_LT(qRed(out.pixel(1629 + 129, 32 + 259 + 8)), 250);  // below the circle
}

// ---- scene dip and badges ----

RenderPlan badgePlan() {
    // Keyboard badges on, with one "Ctrl+S" key event at t = 10.
    RenderPlan plan = quietPlan();
    plan.keyboard.enabled = true;
    plan.events.keyEvents.push_back(KeyEvent{QUuid::createUuid(), 10, QStringLiteral("Ctrl+S")});
    return plan;
}

void addCaption(RenderPlan& plan, const QString& text) {
    // The caption spans 0–100 s, so it is present at every time these tests render.
    plan.renderCaptions = true;
    plan.captions.push_back(CaptionSegment{QUuid::createUuid(), 0, 100, text});
}

TEST(SceneDipTest, FullDipBlackensAllButTheBadges) {
    RenderPlan plan = badgePlan();
    addCaption(plan, QStringLiteral("Hello there"));
    // A scene change at t = 10, the time the frame is rendered.
    plan.events.sceneChanges.push_back(SceneChangeEvent{QUuid(), 10, QUuid(), QStringLiteral("Scene"), 1, 2});
    const QImage screen = filledImage(W, H, Qt::white);
    Frame frame;
    const QImage out = frame.render(plan, 10, &screen);
    EXPECT_EQ(out.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(960, 300), qRgb(0, 0, 0));
    // Both badges show white letters.
    const QImage key = out.copy(0, 0, W, 1080 - 120);
    const QImage caption = out.copy(0, 1080 - 100, W, 100);
    EXPECT_GT(brightestRed(key), 200);
    EXPECT_GT(brightestRed(caption), 200);

    // 0.0005 from the edge of the dip: weight 0.0005, nothing drawn.
    EXPECT_EQ(frame.render(plan, 8.9995, &screen).pixel(10, 10), qRgb(255, 255, 255));
    // At t = 9.5 the white screen is at half brightness, so the dip ramps in over the second
    // before t = 10.
    EXPECT_NEAR(qRed(frame.render(plan, 9.5, &screen).pixel(10, 10)), 128, 1);
}

TEST(KeyBadgeTest, SitsAboveTheBottomOrAboveTheCaption) {
    const QImage screen = filledImage(W, H, Qt::white);
    Frame frame;
    RenderPlan plan = badgePlan();
    // A tolerance of 2 ignores near-white antialiasing at the badge's edge. The key badge alone
    // ends 0.06·1080 = 64.8 px above the bottom.
    const QRect alone = changed(frame.render(plan, 10.1, &screen), qRgb(255, 255, 255), 2);
    EXPECT_NEAR(alone.bottom() + 1, 1080 - 64.8, 1);

    addCaption(plan, QStringLiteral("A caption"));
    const CaptionSegment& segment = plan.captions.front();
    // Builds the caption sprite with the same key and style the layer uses, so its height matches
    // the badge that gets drawn.
    const std::optional<QImage> caption = frame.renderer.sprites().textBadge(
        segment.text, StandardFrameLayers::captionSpriteKey(segment),
        StandardFrameLayers::captionStyle(plan.captionSettings.fontScale, W, H));
    ASSERT_TRUE(caption);
    // The caption badge ends 0.05·1080 = 54 px above the bottom, so its top is its height plus 54.
    const double captionTop = caption->height() + 0.05 * H;
    const QImage out = frame.render(plan, 10.1, &screen);
    // The lowest changed row above the caption badge is the key badge's.
    const QRect key = changed(out.copy(0, 0, W, static_cast<int>(1080 - captionTop)), qRgb(255, 255, 255), 2);
    // With a caption, the key badge sits 0.02·1080 = 21.6 px above whichever is higher: 64.8 or
    // the caption's top.
    EXPECT_NEAR(key.bottom() + 1, 1080 - (std::max(64.8, captionTop) + 21.6), 1);
}

TEST(KeyBadgeTest, FadesOverTheLastQuarterOfItsDuration) {
    const QImage screen = filledImage(W, H, Qt::white);
    Frame frame;
    RenderPlan plan = badgePlan();
    // Takes the darkest red across the middle of row 1010, inside the key badge. A red of 255
    // means no badge is drawn.
    const auto darkest = [&](double t) {
        const QImage out = frame.render(plan, t, &screen);
        int dark = 255;
        for (int x = 800; x < 1120; ++x)
            dark = std::min(dark, qRed(out.pixel(x, 1080 - 70)));
        return dark;
    };
    const int full = darkest(10.0);
    // At full strength the badge darkens white to 0.34, that is 1 − 0.66.
    EXPECT_NEAR(full, 255 * (1 - 0.66), 3);
    EXPECT_EQ(darkest(10.9), full);
    // The badge is full at 10.9, about half way at 11.05 and gone at 11.2, so it fades over its
    // last 0.3 s.
    EXPECT_NEAR(darkest(11.05), 255 * (1 - 0.33), 3);
    EXPECT_EQ(darkest(11.2), 255);

    plan.keyboard.displayDuration = 0.1;  // the fade would start at 0.15 s
    // With a 0.1 s duration the badge stays at full strength until 10.09 and is gone at 10.1, with
    // no partial fade.
    EXPECT_EQ(darkest(10.09), full);
    EXPECT_EQ(darkest(10.1), 255);
}

TEST(CaptionBadgeTest, KeysFollowIdentityAndText) {
    const QUuid id = QUuid::createUuid();
    const CaptionSegment a{id, 0, 1, QStringLiteral("Same words")};
    const CaptionSegment b{QUuid::createUuid(), 0, 1, QStringLiteral("Same words")};
    CaptionSegment edited = a;
    edited.text = QStringLiteral("Other words");
    // Keys differ when only the id differs or only the text differs, and are equal for a copy. A
    // cached sprite is therefore reused only for the same segment with the same words.
    EXPECT_NE(StandardFrameLayers::captionSpriteKey(a), StandardFrameLayers::captionSpriteKey(b));
    EXPECT_NE(StandardFrameLayers::captionSpriteKey(a), StandardFrameLayers::captionSpriteKey(edited));
    EXPECT_EQ(StandardFrameLayers::captionSpriteKey(a), StandardFrameLayers::captionSpriteKey(CaptionSegment(a)));
    const QRegularExpression form(QStringLiteral(
        "^cap-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-[0-9]+$"));
    // The form is "cap-", the id in upper-case hex groups without braces, "-", then digits.
    EXPECT_TRUE(form.match(StandardFrameLayers::captionSpriteKey(a)).hasMatch()) << StandardFrameLayers::captionSpriteKey(a).toStdString();
    // Key sprites are keyed by the key text alone, so equal key text shares one sprite whatever
    // the event's id.
    EXPECT_EQ(StandardFrameLayers::keySpriteKey(KeyEvent{QUuid(), 0, QStringLiteral("Ctrl+S")}), QStringLiteral("key-Ctrl+S"));
}

TEST(CaptionBadgeTest, CaptionSitsAboveTheBottomAndDoesNotFade) {
    const QImage screen = filledImage(W, H, Qt::white);
    Frame frame;
    RenderPlan plan = quietPlan();
    addCaption(plan, QStringLiteral("Steady words"));
    const QImage early = frame.render(plan, 1, &screen);
    const QRect box = changed(early, qRgb(255, 255, 255), 2);
    // The caption ends 54 px (0.05·1080) above the bottom and is centred horizontally.
    EXPECT_NEAR(box.bottom() + 1, 1080 - 54, 1);
    EXPECT_NEAR(box.center().x(), 960, 1);
    // The frame at t = 99, one second before the end of the caption's 0–100 s span, is identical
    // to the frame at t = 1, so the caption never fades.
    EXPECT_EQ(frame.render(plan, 99, &screen), early);
}

// ---- cursor highlight and click ripples ----

RenderPlan cursorPlan() {
    // One mouse sample at the frame centre at t = 0, highlight opacity 1.
    RenderPlan plan = quietPlan();
    plan.cursor.highlightEnabled = true;
    plan.cursor.highlightOpacity = 1;
    plan.events.mouseSamples.push_back(MouseSample{0, 0.5, 0.5});
    return plan;
}

// The glow's radius is 48.6 px. The inner 0.45 of it, about 21.9 px, is the full highlight colour,
// so +20 px is still full and +40 px is fading. The changed box is about twice the radius, 97.2 px
// wide.
TEST(CursorHighlightTest, GlowIsColouredAcrossItsInnerPart) {
    Frame frame;
    const QImage out = frame.render(cursorPlan(), 1);
    const QRgb centre = out.pixel(960, 540);
    EXPECT_NEAR(qRed(centre), 255, 1);
    EXPECT_NEAR(qGreen(centre), 214, 1);
    EXPECT_NEAR(qBlue(centre), 64, 1);
    // 0.45 of the 48.6 radius is fully coloured; beyond the radius nothing.
    EXPECT_NEAR(qGreen(out.pixel(960 + 20, 540)), 214, 3);
    EXPECT_LT(qGreen(out.pixel(960 + 40, 540)), 150);
    const QRect box = changed(out, qRgb(0, 0, 0));
    EXPECT_NEAR(box.width(), 97.2, 3);
}

TEST(CursorHighlightTest, OpacityIsClamped) {
    Frame frame;
    RenderPlan plan = cursorPlan();
    const QImage full = frame.render(plan, 1);
    plan.cursor.highlightOpacity = 1.5;
    // Opacity 1.5 gives exactly the opacity-1 frame.
    EXPECT_EQ(frame.render(plan, 1), full);
    plan.cursor.highlightOpacity = -0.5;
    // A negative opacity draws nothing at all.
    EXPECT_TRUE(changed(frame.render(plan, 1), qRgb(0, 0, 0)).isEmpty());
    plan = cursorPlan();
    plan.events.mouseSamples.clear();
    // Without mouse samples there is no position to draw at, so the frame stays black.
    EXPECT_TRUE(changed(frame.render(plan, 1), qRgb(0, 0, 0)).isEmpty());
}

TEST(CursorHighlightTest, OverTheWhiteboardWindowItFollowsThePanel) {
    // The window spans x 0.1–0.4 and y 0.2–0.6, so the mouse at (0.4, 0.4) is on its right edge,
    // half way down. The 4:3 board fills a 1354×1015 panel at (283, 33), which maps that point to
    // column 1637, row about 540.
    RenderPlan plan = whiteboardPlan(NormalizedRect{0.1, 0.2, 0.3, 0.4});
    plan.cursor.highlightEnabled = true;
    plan.cursor.highlightOpacity = 1;
    // On the window's right edge, half way down: the panel's right edge.
    plan.events.mouseSamples.push_back(MouseSample{0, 0.4, 0.4});
    const QImage board = filledImage(400, 300, Qt::white);
    Frame frame;
    const QImage out = frame.render(plan, 1, nullptr, nullptr, &board);
    // Panel 1354 × 1015 at (283, 33): its right edge is column 1637.
    const QRgb onEdge = out.pixel(1636, 540);
    EXPECT_NEAR(qGreen(onEdge), 214, 3);
    EXPECT_NEAR(qBlue(onEdge), 64, 3);
    // The panel centre stays plain white board, so the glow is drawn at the mapped point and not
    // at the centre.
    EXPECT_EQ(out.pixel(960, 540), qRgb(255, 255, 255));
}

// The ring is about 43.74 px wide at the click, about 179.82 px half way through at 10.275, and
// gone by 10.55, so it lasts 0.55 s.
TEST(ClickRippleTest, RingGrowsAndFades) {
    RenderPlan plan = quietPlan();
    plan.cursor.clickEffectsEnabled = true;
    plan.events.clicks.push_back(ClickEvent{QUuid(), 10, 0.5, 0.5, ClickEvent::Button::right});
    Frame frame;
    const QImage atClick = frame.render(plan, 10);
    const QImage halfWay = frame.render(plan, 10.275);
    EXPECT_NEAR(changed(atClick, qRgb(0, 0, 0)).width(), 43.74, 3);
    EXPECT_NEAR(changed(halfWay, qRgb(0, 0, 0)).width(), 179.82, 3);
    // The ring's brightest pixel carries its alpha (0.85, then 0.425).
    EXPECT_NEAR(brightestRed(halfWay) / static_cast<double>(brightestRed(atClick)), 0.5, 0.08);
    EXPECT_TRUE(changed(frame.render(plan, 10.55), qRgb(0, 0, 0)).isEmpty());

    plan.cursor.clickRippleDuration = 0.1;  // acts as 0.2
    // The shortened ring is still drawn at 10.15 and gone by 10.2.
    EXPECT_FALSE(changed(frame.render(plan, 10.15), qRgb(0, 0, 0)).isEmpty());
    EXPECT_TRUE(changed(frame.render(plan, 10.2), qRgb(0, 0, 0)).isEmpty());
}

// Clicks on the left and right halves at 10.0 and 10.1. At 10.2 both are within their 0.55 s, so
// each half must show a ring.
TEST(ClickRippleTest, EveryActiveClickDrawsItsRing) {
    RenderPlan plan = quietPlan();
    plan.cursor.clickEffectsEnabled = true;
    plan.events.clicks.push_back(ClickEvent{QUuid(), 10, 0.25, 0.5, ClickEvent::Button::left});
    plan.events.clicks.push_back(ClickEvent{QUuid(), 10.1, 0.75, 0.5, ClickEvent::Button::left});
    Frame frame;
    const QImage out = frame.render(plan, 10.2);
    EXPECT_FALSE(changed(out.copy(0, 0, 960, H), qRgb(0, 0, 0)).isEmpty());
    EXPECT_FALSE(changed(out.copy(960, 0, 960, H), qRgb(0, 0, 0)).isEmpty());
    plan.cursor.clickEffectsEnabled = false;
    EXPECT_TRUE(changed(frame.render(plan, 10.2), qRgb(0, 0, 0)).isEmpty());
}

// ---- annotations and pointer ----

LiveAnnotationItem penLine(double t, double drawDuration) {
    // A horizontal white pen line from x 0.1 to 0.9 at mid-height, width 0.005 of the height (5.4
    // px), starting at t and revealed over drawDuration.
    LiveAnnotationItem item;
    item.kind = LiveAnnotationItem::Kind::pen;
    item.points = {{0.1, 0.5}, {0.9, 0.5}};
    item.color = WhiteboardColor{1, 1, 1};
    item.width = 0.005;
    item.t = t;
    item.drawDuration = drawDuration;
    return item;
}

RenderPlan annotationPlan(std::vector<LiveAnnotationItem> items) {
    RenderPlan plan = quietPlan();
    LiveAnnotationDocument document;
    document.items = std::move(items);
    plan.annotations = document;
    return plan;
}

TEST(AnnotationLayerTest, MarksAreRevealedOverTheirDrawDuration) {
    Frame frame;
    const RenderPlan plan = annotationPlan({penLine(10, 0.6)});
    // Half way through a 0.6 s reveal the line has reached the middle of its span. It runs from
    // 192 to 1728, so column 900 is lit and column 1020 is still dark.
    const QImage half = frame.render(plan, 10.3);
    EXPECT_GT(qRed(half.pixel(900, 540)), 200);
    EXPECT_EQ(qRed(half.pixel(1020, 540)), 0);
    EXPECT_GT(qRed(frame.render(plan, 10.6).pixel(1700, 540)), 200);

    const RenderPlan instant = annotationPlan({penLine(10, 0.01)});
    // A 0.01 s duration shows the whole line already at its start time.
    EXPECT_GT(qRed(frame.render(instant, 10).pixel(1700, 540)), 200);
}

RenderPlan pointerPlan(PointerStyle style, double size) {
    RenderPlan plan = quietPlan();
    plan.annotationSettings.showPointer = true;
    plan.annotationSettings.pointerStyle = style;
    plan.annotationSettings.pointerSize = size;
    // One visible pointer sample at t = 1 at the centre.
    plan.events.pointerSamples.push_back(PointerSample{1, 0.5, 0.5, true});
    return plan;
}

TEST(AnnotationLayerTest, PointerKeepsItsSizeWhileMarksGrowWithTheZoom) {
    LiveAnnotationItem frameMark;
    frameMark.kind = LiveAnnotationItem::Kind::rectangle;
    frameMark.points = {{0.1, 0.1}, {0.2, 0.9}};
    frameMark.color = WhiteboardColor{1, 1, 1};
    frameMark.width = 0.005;  // 5.4 px unzoomed
    RenderPlan plan = pointerPlan(PointerStyle::dot, 0.035);
    plan.annotations = LiveAnnotationDocument{};
    plan.annotations->items.push_back(frameMark);
    Frame frame;
    // The dot is 37.8 across, its white outline 3.02 wide on its edge.
    const QImage plain = frame.render(plan, 1);
    // The dot is 0.035·1080 = 37.8 px across, plus a 3.02 px outline (0.08 of the size). The crop
    // around the centre keeps the rectangle out of the box.
    EXPECT_NEAR(changed(plain.copy(800, 400, 320, 280), qRgb(0, 0, 0)).width(), 37.8 + 3.02, 2);
    // The rectangle's left side is a band from column 192 inward.
    EXPECT_NEAR(changed(plain.copy(150, 540, 100, 1), qRgb(0, 0, 0)).width(), 5.4, 1);

    plan.zoom.appendKeyframe(0, NormalizedPoint{0.5, 0.5}, 2);
    // At zoom 2 about the centre, x 0.3 maps to (576−960)·2+960 = 192, so the rectangle's left
    // side lands on the same column as before.
    plan.annotations->items.front().points = {{0.3, 0.3}, {0.35, 0.7}};  // from column 192 at zoom 2
    const QImage zoomed = frame.render(plan, 1);
    EXPECT_NEAR(changed(zoomed.copy(800, 400, 320, 280), qRgb(0, 0, 0)).width(), 37.8 + 3.02, 2);
    // The mark's width doubles with the zoom to 10.8 px, while the pointer keeps its 37.8 + 3.02.
    EXPECT_NEAR(changed(zoomed.copy(150, 540, 100, 1), qRgb(0, 0, 0)).width(), 10.8, 1);

    const QImage smallest = frame.render(pointerPlan(PointerStyle::dot, 0.003), 1);
    // Size 0.003 would be 3.24 px. It is raised to 6 px, plus about 1 px of outline.
    EXPECT_NEAR(changed(smallest, qRgb(0, 0, 0)).width(), 6 + 1, 1.5);
}

TEST(AnnotationLayerTest, LaserTrailFadesTowardsItsOldEnd) {
    RenderPlan plan = pointerPlan(PointerStyle::laser, 0.035);  // size 37.8
    plan.events.pointerSamples.clear();
    // Five samples in the last 0.25 s, 96 px apart, ending at the centre.
    for (int i = 0; i < 5; ++i)
        plan.events.pointerSamples.push_back(PointerSample{0.8 + 0.05 * i, 0.3 + 0.05 * i, 0.5, true});
    Frame frame;
    const QImage out = frame.render(plan, 1.0);
    // The newest segment's middle, 48 px from the pointer, beyond its glow.
    const QRgb newest = out.pixel(960 - 48, 540);
    // Red and green give the newest segment's colour at 0.36 of full strength, with green at 0.2
    // of red.
    EXPECT_NEAR(qRed(newest), 0.36 * 255, 3);
    EXPECT_NEAR(qGreen(newest), 0.36 * 0.2 * 255, 3);
    const QRect across = changed(out.copy(960 - 48, 500, 1, 80), qRgb(0, 0, 0));
    // The trail is 0.28 of the pointer size thick, about 10.6 px.
    EXPECT_NEAR(across.height(), 0.28 * 37.8, 1.5);
    // Older segments are fainter.
    EXPECT_LT(qRed(out.pixel(960 - 3 * 96 + 48, 540)), qRed(newest));

    plan.annotationSettings.pointerTrail = false;
    EXPECT_EQ(frame.render(plan, 1.0).pixel(960 - 48, 540), qRgb(0, 0, 0));

    // One point: no line, only the pointer itself.
    RenderPlan single = pointerPlan(PointerStyle::laser, 0.035);
    RenderPlan untrailed = single;
    untrailed.annotationSettings.pointerTrail = false;
    // With a single sample the trail setting changes nothing, and the pointer's centre is bright.
    EXPECT_EQ(frame.render(single, 1), frame.render(untrailed, 1));
    EXPECT_NEAR(qRed(frame.render(single, 1).pixel(960, 540)), 255, 2);
}

// The lit circle's radius is 120.96 px, 3.2 × the 37.8 size. Inside 0.55 of it (about 66.5 px) the
// screen is untouched. From there to the rim, brightness falls linearly to 0.55, and everything
// beyond the rim stays at 0.55. At 110 px that gives 255·(1 − (0.909−0.55)) ≈ 163.
TEST(AnnotationLayerTest, SpotlightDarkensAroundALitCircle) {
    const QImage screen = filledImage(W, H, Qt::white);
    Frame frame;
    const QImage out = frame.render(pointerPlan(PointerStyle::spotlight, 0.035), 1, &screen);
    EXPECT_EQ(out.pixel(960, 540), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(960 + 60, 540), qRgb(255, 255, 255));  // inside 0.55 × 120.96
    EXPECT_NEAR(qRed(out.pixel(960 + 110, 540)), 255 * (1 - 0.45 * (110 / 120.96 - 0.55) / 0.45), 4);
    EXPECT_NEAR(qRed(out.pixel(960 + 124, 540)), 255 * 0.55, 2);
    EXPECT_NEAR(qRed(out.pixel(5, 5)), 255 * 0.55, 2);
}

TEST(AnnotationLayerTest, PointerSettingsDecideWhatIsDrawn) {
    Frame frame;
    RenderPlan hidden = pointerPlan(PointerStyle::dot, 0.035);
    hidden.annotationSettings.showPointer = false;
    EXPECT_TRUE(changed(frame.render(hidden, 1), qRgb(0, 0, 0)).isEmpty());

    RenderPlan annotationsOff = pointerPlan(PointerStyle::dot, 0.035);
    // Annotations disabled: the pen line at (300, 540) must not appear, while the pointer is still
    // drawn at the centre.
    annotationsOff.annotationSettings.enabled = false;
    annotationsOff.annotations = LiveAnnotationDocument{};
    annotationsOff.annotations->items.push_back(penLine(0, 0));
    const QImage out = frame.render(annotationsOff, 1);
    EXPECT_GT(qRed(out.pixel(960, 540)), 200);
    EXPECT_EQ(out.pixel(300, 540), qRgb(0, 0, 0));
}

TEST(AnnotationLayerTest, EmptyTextDrawsNothingInAFrame) {
    LiveAnnotationItem emptied;
    emptied.kind = LiveAnnotationItem::Kind::text;
    emptied.points = {{0.5, 0.5}};
    emptied.fontScale = 0.05;
    emptied.text = QString();
    LiveAnnotationItem unset = emptied;
    unset.text.reset();
    Frame frame;
    // Text that is empty and text that is unset both draw nothing. The same item with "Hi" does
    // draw, so the empty result comes from the text and not from the position or scale.
    EXPECT_TRUE(changed(frame.render(annotationPlan({emptied, unset}), 1), qRgb(0, 0, 0)).isEmpty());
    emptied.text = QStringLiteral("Hi");
    EXPECT_FALSE(changed(frame.render(annotationPlan({emptied}), 1), qRgb(0, 0, 0)).isEmpty());
}

TEST(AnnotationLayerTest, BitmapIsMadeAgainOnlyForANewSize) {
    FrameRenderer renderer;
    const RenderPlan plan = pointerPlan(PointerStyle::dot, 0.035);
    // Maps normalized points onto a 320×180 area.
    const auto mapping = [](NormalizedPoint p) { return QPointF(p.x * 320, p.y * 180); };
    const auto bitmapOf = [&](double width, double height) {
        const std::optional<FrameRenderer::AnnotationPicture> picture =
            renderer.renderAnnotations({}, NormalizedPoint{0.5, 0.5}, {}, plan, mapping, 1, 180, width, height);
        EXPECT_TRUE(picture);
        // The upper half of the cache key names the pixel buffer.
        return picture ? picture->image.cacheKey() >> 32 : 0;
    };
    const qint64 first = bitmapOf(320, 180);
    EXPECT_EQ(bitmapOf(320, 180), first);
    // A size within a pixel of 320×180 reuses the same bitmap. Only a real change of pixel size,
    // here 640×360, makes a new one, and that one is then reused in turn.
    EXPECT_EQ(bitmapOf(320.7, 180.2), first);
    const qint64 resized = bitmapOf(640, 360);
    EXPECT_NE(resized, first);
    EXPECT_EQ(bitmapOf(640, 360), resized);
    // With no pointer and a width of 0.5 px the call gives no picture.
    EXPECT_FALSE(renderer.renderAnnotations({}, std::nullopt, {}, plan, mapping, 1, 180, 0.5, 10));
}

TEST(AnnotationLayerTest, NothingCarriesOverBetweenFrames) {
    // Marks of every kind and each pointer style, then frames with less:
    // each must look as it does from a fresh renderer.
    LiveAnnotationItem text;
    text.kind = LiveAnnotationItem::Kind::text;
    text.points = {{0.6, 0.2}};
    text.text = QStringLiteral("Look here");
    LiveAnnotationItem arrow = penLine(0, 0);
    arrow.kind = LiveAnnotationItem::Kind::arrow;
    arrow.points = {{0.9, 0.9}, {0.6, 0.6}};
    LiveAnnotationItem marker = penLine(0, 0);
    marker.kind = LiveAnnotationItem::Kind::highlighter;
    marker.points = {{0.1, 0.8}, {0.4, 0.7}, {0.3, 0.95}};
    RenderPlan everything = annotationPlan({penLine(0, 0), text, arrow, marker});
    everything.annotationSettings.showPointer = true;
    everything.annotationSettings.pointerStyle = PointerStyle::laser;
    for (int i = 0; i < 5; ++i)
        everything.events.pointerSamples.push_back(PointerSample{0.8 + 0.05 * i, 0.2 + 0.05 * i, 0.3, true});
    RenderPlan spotlight = pointerPlan(PointerStyle::spotlight, 0.035);
    RenderPlan dot = pointerPlan(PointerStyle::dot, 0.02);
    RenderPlan onlyText = annotationPlan({text});

    Frame reused;
    // The sequence goes from rich frames to sparser ones and back, so anything left over from an
    // earlier frame would make the reused renderer's output differ from a fresh one's.
    for (const RenderPlan* plan : {&everything, &dot, &spotlight, &onlyText, &everything, &dot}) {
        const QImage out = reused.render(*plan, 1);
        Frame fresh;
        EXPECT_EQ(out, fresh.render(*plan, 1));
    }
}

TEST(AnnotationLayerTest, BitmapIsClearedBetweenFrames) {
    Frame frame;
    RenderPlan plan = pointerPlan(PointerStyle::dot, 0.035);
    // At t = 2 the pointer moves to (384, 216), and at 2.1 a sample hides it.
    plan.events.pointerSamples.push_back(PointerSample{2, 0.2, 0.2, true});
    plan.events.pointerSamples.push_back(PointerSample{2.1, 0.2, 0.2, false});
    frame.render(plan, 1);
    const QImage later = frame.render(plan, 2);
    // After a frame with the dot at the centre, the t = 2 frame must show the centre black and the
    // dot only at its new place.
    EXPECT_EQ(later.pixel(960, 540), qRgb(0, 0, 0));
    EXPECT_GT(qRed(later.pixel(384, 216)), 200);
}

// ---- settings out of range ----

TEST(StandardFrameLayersTest, SettingsThatAreNotNumbersLeaveTheirLayerOut) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const QImage camera = filledImage(640, 480, Qt::green);
    const QImage board = filledImage(400, 300, Qt::white);
    // The whiteboard window has a NaN x and an infinite width, and each later setting is NaN or
    // infinite for its own layer. The window keeps the panel out.
    RenderPlan plan = whiteboardPlan(NormalizedRect{nan, 0.2, inf, 0.5});
    plan.whiteboard.layout = WhiteboardLayout::onScreen;
    plan.cameraTrackID = 2;
    plan.webcam.enabled = true;
    plan.webcam.margin = nan;
    plan.cursor.highlightEnabled = true;
    plan.cursor.highlightSize = nan;
    plan.cursor.clickEffectsEnabled = true;
    plan.cursor.clickRippleDuration = inf;
    plan.events.mouseSamples.push_back(MouseSample{0, 0.5, 0.5});
    plan.events.clicks.push_back(ClickEvent{QUuid(), 0, 0.5, 0.5, ClickEvent::Button::left});
    plan.annotationSettings.showPointer = true;
    plan.annotationSettings.pointerSize = inf;
    plan.events.pointerSamples.push_back(PointerSample{1, 0.5, 0.5, true});
    plan.keyboard.enabled = true;
    plan.keyboard.displayDuration = inf;
    plan.events.keyEvents.push_back(KeyEvent{QUuid(), 0, QStringLiteral("A")});
    plan.renderCaptions = true;
    plan.captionSettings.fontScale = nan;
    plan.captions.push_back(CaptionSegment{QUuid::createUuid(), 0, 5, QStringLiteral("Words")});
    Frame frame;
    const QImage out = frame.render(plan, 1, nullptr, &camera, &board);
    // Only the ripple (growing over an endless duration) and the key badge remain.
    EXPECT_EQ(out.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(1919, 1079), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace rendivo
