/*
 * Checks what drawCanvas paints for a LiveAnnotationSession by rendering into QImages and testing
 * pixel alpha and colour. The tests cover the pointer size rule, the dot, spotlight and laser
 * styles, when the pointer and undo ring appear per mode, the timed reveal of marks, the text
 * placeholder, and the fade of the undo confirmation. They also check canvasAnimates and
 * AnnotationOverlayView's redraw timer. The fixture hands the session a clock read from a member
 * the test sets, so time-dependent drawing is deterministic. The helpers render a picture and find
 * its inked area.
 */
#include "annotation/AnnotationOverlayView.h"
#include "annotation/LiveAnnotationSession.h"
#include "annotation/OverlayCanvasDrawing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <memory>
#include <string_view>

using namespace rendivo;

namespace {

using CanvasEvent = AnnotationInputEvent;

// The image starts fully transparent, so any pixel with nonzero alpha was painted by drawCanvas.
QImage canvasPicture(const LiveAnnotationSession& session, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawCanvas(painter, QSizeF(size), session);
    return image;
}

bool isClear(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// The smallest rectangle holding every painted pixel.
QRect inkOf(const QImage& image) {
    // The rectangle starts null and grows by uniting one 1×1 rect per painted pixel, so a clear
    // image yields an empty QRect.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// A session on a clock the test moves, in annotate mode with the pen.
class OverlayCanvasFixture : public testing::Test {
protected:
    OverlayCanvasFixture() {
        AnnotationSessionSettings settings;
        settings.pointerStyle = PointerStyle::dot;
        settings.color = WhiteboardColor{1, 0, 0};
        settings.lineWidth = 0.02;
        // The session reads time only through this lambda, so tests set clock before each event or
        // render to fix timestamps.
        settings.now = [this] { return clock; };
        session = std::make_unique<LiveAnnotationSession>(settings);
        session->setMode(AnnotationMode::annotate);
    }

    // The stroke runs from begin through a drag to the midpoint and a drag to the end point, timed
    // from start to finish, so the mark's draw duration is finish − start. The pointer is then
    // hidden so only the mark is painted.
    void stroke(NormalizedPoint from, NormalizedPoint to, double start, double finish) {
        clock = start;
        session->handle(CanvasEvent::begin(from));
        session->handle(CanvasEvent::drag({(from.x + to.x) / 2, (from.y + to.y) / 2}));
        session->handle(CanvasEvent::drag(to));
        clock = finish;
        session->handle(CanvasEvent::end());
        session->hidePointer();
    }

    // The clock starts at 1, and tests move it forward by assignment or +=.
    double clock = 1;
    // Held by unique_ptr so a test can replace the session with one built from different settings.
    std::unique_ptr<LiveAnnotationSession> session;
};

// ---- sizes and pointer styles

TEST(OverlayPointerSizeTest, FollowsTheCanvasHeightWithAFloorOfEight) {
    // The pairs fit 0.035 × height with a floor of 8: 228 × 0.035 = 7.98 rounds up to the floor,
    // 400 gives 14 and 1000 gives 35.
    const struct {
        double height;
        double size;
    } cases[] = {{0, 8}, {100, 8}, {228, 8}, {400, 14}, {1000, 35}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(overlayPointerSize(c.height), c.size) << c.height;
}

TEST_F(OverlayCanvasFixture, DotIsThePointerSizeAcross) {
    session->handle(CanvasEvent::move({0.5, 0.5}));
    for (const int height : {100, 1000}) {
        const QRect ink = inkOf(canvasPicture(*session, QSize(1000, height)));
        const double size = overlayPointerSize(height);
        // The outline (width max(0.08 · R, 1)) straddles the disc's edge.
        const double outline = std::max(0.08 * size, 1.0);
        // The 2-pixel tolerance allows for antialiasing. At height 1000, size 35 plus an outline
        // of max(2.8, 1) gives about 37.8 pixels of ink.
        EXPECT_NEAR(ink.width(), size + outline, 2) << height;
        EXPECT_NEAR(ink.center().x(), 500, 1.5);
    }
}

TEST_F(OverlayCanvasFixture, SpotlightLeavesItsInnerCircleAndDimsBeyondItsRadius) {
    session->setPointerStyle(PointerStyle::spotlight);
    session->handle(CanvasEvent::move({0.5, 0.5}));
    const QImage image = canvasPicture(*session, QSize(1000, 1000));
    // The spot's radius is 3.2 times the pointer size of 35 at this height. Half of it (56 px from
    // the centre) must be untouched, and 1.1 times it (123 px) must be dimmed.
    const double spot = 3.2 * 35;  // 112
    EXPECT_EQ(qAlpha(image.pixel(500 + int(0.5 * spot), 500)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(500 + int(1.1 * spot), 500)), 0.45 * 255, 2);
    // Red 0 with alpha about 0.45 means the dimming is black laid at 0.45 opacity, and it reaches
    // the image's corner too.
    EXPECT_EQ(qRed(image.pixel(500 + int(1.1 * spot), 500)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(3, 3)), 0.45 * 255, 2);
}

TEST_F(OverlayCanvasFixture, LaserWithOneTrailPointIsGlowCoreAndCentreOnly) {
    session->setPointerStyle(PointerStyle::laser);
    session->handle(CanvasEvent::move({0.5, 0.5}));
    ASSERT_EQ(session->recentTrailPoints().size(), 1u);
    const QImage image = canvasPicture(*session, QSize(1000, 1000));
    // Nothing beyond the glow's radius R = 35.
    const QRect ink = inkOf(image);
    // The allowance of 2 pixels over the 70-pixel diameter covers antialiasing at the glow's edge.
    EXPECT_LE(ink.width(), 2 * 35 + 2);
    EXPECT_LE(ink.height(), 2 * 35 + 2);
    // The centre: (1, 0.9, 0.85) at 0.9 over the opaque core.
    const QRgb centre = image.pixel(500, 500);
    EXPECT_EQ(qAlpha(centre), 255);
    // Green 0.9 at alpha 0.9 over the core's green 0.3 gives 0.81 + 0.03 = 0.84, about 214.
    EXPECT_NEAR(qGreen(centre), (0.9 * 0.9 + 0.1 * 0.3) * 255, 3);
    // The core, 0.42 · R across, between the centre and its edge.
    const QRgb core = image.pixel(500 + 6, 500);
    EXPECT_EQ(qAlpha(core), 255);
    EXPECT_NEAR(qGreen(core), 0.3 * 255, 3);
    // The glow fades outwards.
    EXPECT_GT(qAlpha(image.pixel(500 + 15, 500)), qAlpha(image.pixel(500 + 30, 500)));
    EXPECT_GT(qAlpha(image.pixel(500 + 30, 500)), 0);

    // Moving on leaves a trail segment behind the pointer.
    clock += 0.05;
    session->handle(CanvasEvent::move({0.4, 0.5}));
    const QImage moved = canvasPicture(*session, QSize(1000, 1000));
    EXPECT_GT(qAlpha(moved.pixel(450, 500)), 0) << "between the two trail points";
}

// ---- what is drawn in which mode

struct PointerModeCase {
    std::string_view name;
    AnnotationMode mode;
    HandControlMode hands;
    bool drawn;
};

class OverlayPointerModeTest : public OverlayCanvasFixture, public testing::WithParamInterface<PointerModeCase> {};

TEST_P(OverlayPointerModeTest, PointerAndUndoRingShowInAnnotateModeOrWithHandControls) {
    const PointerModeCase& c = GetParam();
    session->setHandControls(c.hands);
    session->setMode(c.mode);
    session->handle(CanvasEvent::move({0.5, 0.5}));
    // Holding undo at 0.5 draws a ring half filled, so the pixels 22 px left and right of the
    // pointer land on track and arc respectively.
    session->handle(CanvasEvent::undoHold(0.5));
    const QImage image = canvasPicture(*session, QSize(400, 400));
    if (!c.drawn) {
        EXPECT_TRUE(isClear(image));
        return;
    }
    // The ring's track at its left (not yet reached by the arc), the arc
    // at its right (a quarter turn from the top).
    const QRgb track = image.pixel(200 - 22, 200);
    EXPECT_NEAR(qAlpha(track), 0.28 * 255, 12);
    const QRgb arc = image.pixel(200 + 22, 200);
    EXPECT_GT(qAlpha(arc), 230);
    EXPECT_GT(qRed(arc), 230);
    // "Undo" below the ring, from P.y + 30.
    const QRect label = inkOf(image.copy(150, 200 + 30, 100, 30));
    EXPECT_FALSE(label.isEmpty());
    // The rows 24 to 27 below the pointer must be empty, separating the ring from the label that
    // starts at 30.
    EXPECT_TRUE(inkOf(image.copy(150, 200 + 24, 100, 4)).isEmpty()) << "a gap between the ring and the label";
}

const PointerModeCase kPointerModeCases[] = {
    {"Annotate", AnnotationMode::annotate, HandControlMode::off, true},
    {"InteractWithHandPointer", AnnotationMode::interact, HandControlMode::pointer, true},
    {"InteractWithHandDrawing", AnnotationMode::interact, HandControlMode::pointerDraw, true},
    {"InteractWithoutHands", AnnotationMode::interact, HandControlMode::off, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, OverlayPointerModeTest, testing::ValuesIn(kPointerModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- marks

TEST_F(OverlayCanvasFixture, MarksRevealOverTheirDrawDurationUnlessItIsTiny) {
    const struct {
        std::string_view name;
        double duration;
        double seenAfter;  // seconds after the start
        bool reachesTheEnd;
    } cases[] = {
        {"HalfwayThroughASlowStroke", 0.5, 0.25, false},
        {"SlowStrokeAtItsEnd", 0.5, 0.5, true},
        {"StrokeOfAHundredthAtOnce", 0.01, 0, true},
        {"StrokeOfTwoHundredthsNotYet", 0.02, 0.001, false},
    };
    for (const auto& c : cases) {
        // A fresh session per case, so each case sees exactly one mark, as the assertion below
        // checks.
        session = std::make_unique<LiveAnnotationSession>(AnnotationSessionSettings{
            PointerStyle::dot, true, [this] { return clock; }, WhiteboardColor{1, 0, 0}, 0.02, 1, 0.04});
        session->setMode(AnnotationMode::annotate);
        // On a 200-pixel width the stroke spans x 20 to 180. Pixel 25 samples its start and pixel
        // 175 its end.
        stroke({0.1, 0.5}, {0.9, 0.5}, 10, 10 + c.duration);
        ASSERT_EQ(session->document().items.size(), 1u) << c.name;
        clock = 10 + c.seenAfter;
        const QImage image = canvasPicture(*session, QSize(200, 100));
        EXPECT_GT(qAlpha(image.pixel(25, 50)), 200) << c.name;
        EXPECT_EQ(qAlpha(image.pixel(175, 50)) > 200, c.reachesTheEnd) << c.name;
    }
}

TEST_F(OverlayCanvasFixture, TheMarkInProgressIsDrawnWhole) {
    // The clock stays at the begin time, so the drag has no elapsed time, yet the far end must
    // still be inked.
    clock = 5;
    session->handle(CanvasEvent::begin({0.1, 0.5}));
    session->handle(CanvasEvent::drag({0.9, 0.5}));
    session->hidePointer();
    ASSERT_TRUE(session->inProgress());
    const QImage image = canvasPicture(*session, QSize(200, 100));
    EXPECT_GT(qAlpha(image.pixel(175, 50)), 200);
}

TEST_F(OverlayCanvasFixture, OnlyTheTextBeingTypedShowsThePlaceholder) {
    session->setTool(AnnotationTool::text);
    // The text begins at (40, 40) on the 400-pixel canvas, inside the region 30–130 by 30–70
    // sampled below.
    session->handle(CanvasEvent::begin({0.1, 0.1}));
    const QImage typing = canvasPicture(*session, QSize(400, 400));
    EXPECT_FALSE(inkOf(typing.copy(30, 30, 100, 40)).isEmpty()) << "the grey Text";
    // A second text started without committing the first: the first stays
    // an empty text nobody types in.
    session->handle(CanvasEvent::begin({0.6, 0.6}));
    session->hidePointer();
    // Two items confirm the first text stayed in the document even though only the second is being
    // typed.
    ASSERT_EQ(session->document().items.size(), 2u);
    const QImage image = canvasPicture(*session, QSize(400, 400));
    EXPECT_TRUE(inkOf(image.copy(30, 30, 100, 40)).isEmpty());
    EXPECT_FALSE(inkOf(image.copy(230, 230, 100, 40)).isEmpty());
}

// ---- the undo confirmation

TEST_F(OverlayCanvasFixture, UndoConfirmationFadesOutAndEndsWithItsFlash) {
    // The stroke ends at 1.2, and the undo at clock 2 gives a flash lasting until 2 + 0.9 = 2.9.
    stroke({0.1, 0.5}, {0.9, 0.5}, 1, 1.2);
    clock = 2;
    session->handle(CanvasEvent::move({0.5, 0.5}));
    session->handle(CanvasEvent::undo());
    ASSERT_EQ(session->undoFlashUntil(), std::optional<double>(2.9));
    const auto labelAlpha = [&](double at) {
        clock = at;
        const QImage image = canvasPicture(*session, QSize(400, 400));
        // White text over its black shadow: the premultiplied red is the
        // text's own alpha.
        int brightest = 0;
        // The scan covers the area 150–249 by 230–259, centred under the pointer at (200, 200)
        // where the label sits.
        for (int y = 230; y < 260; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 150; x < 250; ++x)
                brightest = std::max(brightest, qRed(line[x]));
        }
        return brightest;
    };
    const int whole = labelAlpha(2.2);
    EXPECT_GT(whole, 200);
    // The label stays whole until 0.45 s before 2.9. Halfway through that fade, at 2.675, its
    // alpha is half.
    EXPECT_EQ(labelAlpha(2.45), whole) << "whole until 0.45 s before its end";
    EXPECT_NEAR(labelAlpha(2.9 - 0.225), whole / 2.0, 4);
    EXPECT_EQ(labelAlpha(2.9), 0) << "a flash that ends now";
}

// ---- the redraw timer

struct AnimationCase {
    std::string_view name;
    bool pointer;
    bool inProgress;
    std::optional<double> hold;
    std::optional<double> flashAfterNow;  // the flash's end minus now
    bool animates;
};

class OverlayAnimationTest : public OverlayCanvasFixture, public testing::WithParamInterface<AnimationCase> {};

TEST_P(OverlayAnimationTest, AnimatesWhileSomethingMoves) {
    const AnimationCase& c = GetParam();
    if (c.flashAfterNow) {
        session->handle(CanvasEvent::undo());  // the flash ends 0.9 s from now
        // For example, 0.1 moves the clock on by 0.8, leaving 0.1 s of flash, while −0.5 moves it
        // 1.4, past the flash's end.
        clock += 0.9 - *c.flashAfterNow;
    }
    if (c.inProgress)
        session->handle(CanvasEvent::begin({0.2, 0.2}));
    if (c.hold)
        session->handle(CanvasEvent::undoHold(c.hold));
    if (c.pointer)
        session->handle(CanvasEvent::move({0.5, 0.5}));
    else
        session->hidePointer();
    // The table expects animation when the pointer shows, a mark is in progress, an undo hold is
    // set (even at 0), or the flash ends after now. A flash ending exactly now does not count.
    EXPECT_EQ(canvasAnimates(*session), c.animates);
}

const AnimationCase kAnimationCases[] = {
    {"Nothing", false, false, std::nullopt, std::nullopt, false},
    {"Pointer", true, false, std::nullopt, std::nullopt, true},
    {"MarkInProgress", false, true, std::nullopt, std::nullopt, true},
    {"UndoHoldAtZero", false, false, 0.0, std::nullopt, true},
    {"FlashStillRunning", false, false, std::nullopt, 0.1, true},
    {"FlashEndingNow", false, false, std::nullopt, 0.0, false},
    {"FlashEnded", false, false, std::nullopt, -0.5, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, OverlayAnimationTest, testing::ValuesIn(kAnimationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayCanvasFixture, RedrawTimerRunsOnlyWhileSomethingMovesAndStopsItself) {
    // The view is built on the fixture's session. Its timer starts only through
    // updateAnimationTimer, which is why the first check is false.
    AnnotationOverlayView canvas(*session);
    canvas.resize(200, 100);
    canvas.updateAnimationTimer();
    EXPECT_FALSE(canvas.isAnimating());
    session->handle(CanvasEvent::move({0.5, 0.5}));
    canvas.updateAnimationTimer();
    EXPECT_TRUE(canvas.isAnimating());
    // Three intervals of ticks pass while the pointer is still shown, and the timer must keep
    // running.
    QTest::qWait(3 * AnnotationOverlayView::kRedrawIntervalMs);
    EXPECT_TRUE(canvas.isAnimating()) << "still moving";
    session->hidePointer();
    // Nothing tells the canvas: its next tick finds nothing to move.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas.isAnimating(); }, 1000));
}

TEST_F(OverlayCanvasFixture, TimerOfADestroyedCanvasStopsQuietly) {
    auto canvas = std::make_unique<AnnotationOverlayView>(*session);
    session->handle(CanvasEvent::move({0.5, 0.5}));
    canvas->updateAnimationTimer();
    ASSERT_TRUE(canvas->isAnimating());
    // The view is destroyed while its timer is running. The test passes if the later waiting
    // neither crashes nor touches the freed view.
    canvas.reset();
    // Ticks after the canvas has gone must touch nothing of it.
    QTest::qWait(4 * AnnotationOverlayView::kRedrawIntervalMs);
    SUCCEED();
}

}  // namespace
