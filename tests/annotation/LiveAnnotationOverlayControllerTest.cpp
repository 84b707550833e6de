/*
 * Tests LiveAnnotationOverlayController first as pure geometry, then as a live window on the
 * offscreen platform. screenFrameFor turns a capture area into a bottom-left screen frame: it
 * flips window areas against the primary screen's height and leaves display areas as they are.
 * x11Rect and windowGeometry turn such a frame back into top-left window geometry, and
 * paletteOrigin centres the palette. OverlayControllerFixture builds a session on a clock it
 * controls, a FakeOverlayWindowSupport that records shapes, focus handoffs and compositor checks,
 * and a still provider that records each requested area. The tests drive the session's mode, tool
 * and input, then watch the window's flags, shape, palette, backdrop and repaints follow.
 */
#include "annotation/AnnotationOverlayView.h"
#include "annotation/AnnotationPaletteView.h"
#include "annotation/LiveAnnotationOverlayController.h"
#include "annotation/LiveAnnotationSession.h"
#include "platform/FakeOverlayWindowSupport.h"
#include "platform/WorkPools.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QThread>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

using namespace rendivo;

namespace {

// Integer division gives 33 ms, about one frame at 30 fps, the pace of the pointer test's steps.
constexpr int kFrameMs = 1000 / 30;

// ---- placement, as pure geometry

struct PlacementCase {
    std::string_view name;
    CaptureSpace space;
    double primaryHeight;
    // The expected frame, or nullopt when the area is refused.
    std::optional<QRectF> screenFrame;
};

class OverlayPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(OverlayPlacementTest, CaptureAreaBecomesABottomLeftFrame) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(LiveAnnotationOverlayController::screenFrameFor(c.space, c.primaryHeight), c.screenFrame);
}

// A window area flips against the primary height: 1080 − 50 − 600 = 430, and with no screen
// (height 0) the result is −650. Display areas pass through unchanged. An area 10 or less in
// either dimension is refused, 11 is accepted, and an empty area is refused.
const PlacementCase kPlacementCases[] = {
    {"WindowOnA1080Screen", CaptureSpace::window(QRectF(100, 50, 800, 600)), 1080, QRectF(100, 430, 800, 600)},
    {"DisplayUnchanged", CaptureSpace::display(QRectF(1920, 0, 1280, 1024)), 1080, QRectF(1920, 0, 1280, 1024)},
    {"WindowWithoutScreens", CaptureSpace::window(QRectF(100, 50, 800, 600)), 0, QRectF(100, -650, 800, 600)},
    {"TenWideIgnored", CaptureSpace::window(QRectF(0, 0, 10, 600)), 1080, std::nullopt},
    {"ElevenWideAccepted", CaptureSpace::window(QRectF(0, 0, 11, 600)), 1080, QRectF(0, 480, 11, 600)},
    {"TenHighIgnored", CaptureSpace::display(QRectF(0, 0, 800, 10)), 1080, std::nullopt},
    {"EmptyIgnored", CaptureSpace::display(QRectF()), 1080, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, OverlayPlacementTest, testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayWindowGeometryTest, LiesOverTheCapturedPixelsAtEveryPixelRatio) {
    const QRectF frame(100, 430, 800, 600);
    // x11Rect undoes the flip: 1080 − 430 − 600 = 50.
    EXPECT_EQ(LiveAnnotationOverlayController::x11Rect(frame, 1080), QRectF(100, 50, 800, 600));
    EXPECT_EQ(LiveAnnotationOverlayController::windowGeometry(frame, 1080, 1), QRect(100, 50, 800, 600));
    // At device pixel ratio 2, every value is halved into logical window coordinates.
    EXPECT_EQ(LiveAnnotationOverlayController::windowGeometry(frame, 1080, 2), QRect(50, 25, 400, 300));
}

TEST(OverlayPaletteOriginTest, CentredWithHalvesAwayFromZeroAndFourteenBelowTheTop) {
    // x is (window − palette) / 2 with halves rounded away from zero: 699/2 = 349.5 becomes 350,
    // 697/2 = 348.5 becomes 349, and −9/2 = −4.5 becomes −5. y is 14 in every case.
    const struct {
        QSize window, palette;
        QPoint origin;
    } cases[] = {
        {{1000, 600}, {301, 40}, {350, 14}},
        {{1000, 600}, {300, 40}, {350, 14}},
        {{1000, 600}, {303, 40}, {349, 14}},
        {{11, 600}, {20, 40}, {-5, 14}},  // -4.5
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveAnnotationOverlayController::paletteOrigin(c.window, c.palette), c.origin)
            << c.window.width() << " " << c.palette.width();
}

// ---- the controller with its window (offscreen)

class OverlayControllerFixture : public testing::Test {
protected:
    OverlayControllerFixture() {
        AnnotationSessionSettings settings;
        // The session reads the fixture's clock, so a test moves time by changing clock.
        settings.now = [this] { return clock; };
        session = std::make_unique<LiveAnnotationSession>(settings);
        make();
    }
    ~OverlayControllerFixture() override {
        // The controller is released before the session, since it was built over it.
        controller.reset();
        session.reset();
        waitForWorkPools();  // no still still taken with the fixture gone
    }

    void make() {
        // The old controller is released before a new one is built over the same session and
        // window support.
        controller.reset();
        controller = std::make_unique<LiveAnnotationOverlayController>(*session, windows, [this](const QRectF& area) {
            // The provider is expected to run off the GUI thread, so the recorded areas are read
            // and written only under stillMutex. stillsOnGuiThread counts any call made on the GUI
            // thread.
            std::lock_guard hold(stillMutex);
            stillAreas.push_back(area);
            stillsOnGuiThread += QThread::currentThread() == qApp->thread();
            // Each still its own shade, so that the one shown can be told.
            QImage still(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            // The green channel is 40 times the number of stills so far: 40, then 80, then 120.
            still.fill(QColor(0, 40 * int(stillAreas.size()), 80));
            return still;
        });
    }
    // Returns a copy taken under the lock, so callers can read it while a still is being taken.
    std::vector<QRectF> stills() {
        std::lock_guard hold(stillMutex);
        return stillAreas;
    }
    // The colour of the backdrop shown now; none without one.
    std::optional<QRgb> backdropColour() const {
        const QImage& backdrop = controller->canvas()->backdrop();
        // Pixel (0,0) stands for the whole backdrop, since each still is filled with one colour.
        return backdrop.isNull() ? std::nullopt : std::optional<QRgb>(backdrop.pixel(0, 0));
    }
    // An area on the offscreen primary screen, and the window shown over it.
    void showOver(QRectF bottomLeftFrame) {
        // A display space, so the frame is used as given, and the window lands at its flipped
        // top-left position.
        controller->updateFrame(CaptureSpace::display(bottomLeftFrame));
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    }
    static double primaryHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }
    // Read from the native window handle, where the input and focus flags are checked.
    Qt::WindowFlags nativeFlags() const { return controller->window()->windowHandle()->flags(); }
    bool paletteShown() const { return !controller->palette()->isHidden(); }

    double clock = 1;
    FakeOverlayWindowSupport windows;
    std::mutex stillMutex;
    std::vector<QRectF> stillAreas;
    int stillsOnGuiThread = 0;
    std::unique_ptr<LiveAnnotationSession> session;
    std::unique_ptr<LiveAnnotationOverlayController> controller;
};

TEST_F(OverlayControllerFixture, StartsHiddenInInteractModeAndShowsOnlyOverAnAcceptedArea) {
    QWidget* window = controller->window();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(controller->isClosed());
    EXPECT_EQ(controller->screenFrame(), QRectF());
    EXPECT_FALSE(paletteShown());
    EXPECT_TRUE(nativeFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(nativeFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    controller->show();
    EXPECT_FALSE(window->isVisible()) << "no area accepted yet";
    // A 10-wide area is refused, so show still leaves the window hidden.
    controller->updateFrame(CaptureSpace::window(QRectF(0, 0, 10, 300)));
    controller->show();
    EXPECT_FALSE(window->isVisible());

    const double h = primaryHeight();
    controller->updateFrame(CaptureSpace::window(QRectF(40, 30, 400, 300)));
    // The window area (40, 30, 400, 300) flips to y = h − 30 − 300 = h − 330, while the widget
    // geometry keeps the top-left 40, 30.
    EXPECT_EQ(controller->screenFrame(), QRectF(40, h - 330, 400, 300));
    EXPECT_EQ(window->geometry(), QRect(40, 30, 400, 300));
    controller->show();
    EXPECT_TRUE(window->isVisible());
    // The canvas fills the whole window in the window's own coordinates.
    EXPECT_EQ(controller->canvas()->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(OverlayControllerFixture, ReplacingOnTheSameFrameOnlyRecentresThePalette) {
    const double h = primaryHeight();
    showOver(QRectF(0, h - 320, 500, 300));
    struct MoveCounter : QObject {
        int moves = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // Counts both moves and resizes, so any change to the window's geometry shows up.
            moves += e->type() == QEvent::Move || e->type() == QEvent::Resize;
            return false;
        }
    } counter;
    controller->window()->installEventFilter(&counter);
    controller->palette()->move(3, 3);
    // The same frame again causes no move or resize, but the palette dragged to 3,3 returns to the
    // centred origin for a 500 × 300 window.
    controller->updateFrame(CaptureSpace::display(QRectF(0, h - 320, 500, 300)));
    EXPECT_EQ(counter.moves, 0);
    const QSize hint = controller->palette()->sizeHint();
    EXPECT_EQ(controller->palette()->geometry(),
              QRect(LiveAnnotationOverlayController::paletteOrigin(QSize(500, 300), hint), hint));
    // A wider frame at another x moves the window and recentres the palette for the 600-wide
    // window.
    controller->updateFrame(CaptureSpace::display(QRectF(10, h - 320, 600, 300)));
    EXPECT_GT(counter.moves, 0);
    EXPECT_EQ(controller->palette()->x(), LiveAnnotationOverlayController::paletteOrigin(QSize(600, 300), hint).x());
    controller->window()->removeEventFilter(&counter);
}

TEST_F(OverlayControllerFixture, ModeDecidesInputFocusPaletteAndShape) {
    const double h = primaryHeight();
    showOver(QRectF(0, h - 300, 400, 300));
    // Interact with nothing drawn: an empty shape, so nothing is hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windows.shapes().empty(); }, 2000));
    ASSERT_TRUE(windows.shapes().back().region);
    EXPECT_TRUE(windows.shapes().back().region->isEmpty());
    EXPECT_EQ(windows.shapes().back().windowId, controller->window()->winId());

    // Annotate mode makes the window take input and focus and shows the palette. The recorded
    // shape becomes nullopt, meaning the shape is cleared.
    session->setMode(AnnotationMode::annotate);
    EXPECT_FALSE(nativeFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(nativeFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(paletteShown());
    EXPECT_FALSE(windows.shapes().back().region) << "no shape: the window takes the mouse everywhere";
    EXPECT_EQ(controller->canvas()->cursor().shape(), Qt::CrossCursor);
    // The cursor follows the tool: a cross for the tool in effect on entry, an arrow for the
    // pointer.
    session->setTool(AnnotationTool::pointer);
    EXPECT_EQ(controller->canvas()->cursor().shape(), Qt::ArrowCursor);

    // A mark drawn in annotate mode shapes the window once back in interact.
    session->setTool(AnnotationTool::pen);
    // On the 400 × 300 canvas this stroke runs from x 100 to 300 at y 150. The shape must
    // therefore hold (200, 150), but not (200, 100) above it or (50, 150) to its left.
    session->handle(AnnotationInputEvent::begin({0.25, 0.5}));
    session->handle(AnnotationInputEvent::drag({0.75, 0.5}));
    session->handle(AnnotationInputEvent::end());
    session->setMode(AnnotationMode::interact);
    EXPECT_TRUE(nativeFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(nativeFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(paletteShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.shapes().back().region.has_value(); }, 2000));
    const QRegion shape = *windows.shapes().back().region;
    EXPECT_TRUE(shape.contains(QPoint(200, 150)));
    EXPECT_FALSE(shape.contains(QPoint(200, 100)));
    EXPECT_FALSE(shape.contains(QPoint(50, 150)));
}

TEST_F(OverlayControllerFixture, WithoutACompositorAnnotateModeShowsAStillAndSaysSoOnce) {
    // With no compositor, annotate mode is expected to show a still of the area as the canvas
    // backdrop.
    windows.setCompositing(false);
    test::LogCapture log("annotation");
    const double h = primaryHeight();
    showOver(QRectF(20, h - 310, 400, 300));
    EXPECT_TRUE(stills().empty()) << "interact mode needs no still";
    session->setMode(AnnotationMode::annotate);
    // The still is taken asynchronously, so the test waits for the backdrop to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backdropColour().has_value(); }, 5000));
    ASSERT_EQ(stills().size(), 1u);
    // The still is requested for the bottom-left screen frame, not for the window geometry.
    EXPECT_EQ(stills().front(), QRectF(20, h - 310, 400, 300));
    EXPECT_FALSE(nativeFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(paletteShown());
    EXPECT_FALSE(windows.shapes().back().region) << "no shape: the window takes the mouse everywhere";
    session->setMode(AnnotationMode::interact);
    // Leaving annotate mode drops the backdrop at once.
    EXPECT_FALSE(backdropColour());
    session->setMode(AnnotationMode::annotate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backdropColour().has_value(); }, 5000));
    EXPECT_EQ(stills().size(), 2u) << "a new still at every switch to annotate";
    EXPECT_EQ(stillsOnGuiThread, 0);
    // There are two switches to annotate, but the missing-compositor line appears once. The fake
    // is asked at least three times, so the check is repeated rather than remembered.
    EXPECT_EQ(log.count(QStringLiteral("without a compositing manager")), 1);
    EXPECT_GE(windows.compositorChecks(), 3);
}

TEST_F(OverlayControllerFixture, WithoutACompositorEveryNewPlaceGetsAFreshStillBeforeTheWindowGoesThere) {
    windows.setCompositing(false);
    const double h = primaryHeight();
    const QRectF first(20, h - 310, 400, 300);
    showOver(first);
    session->setMode(AnnotationMode::annotate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backdropColour().has_value(); }, 5000));
    const QRgb firstStill = *backdropColour();
    const QRect firstGeometry = controller->window()->geometry();

    // A source switch, then a window move, while annotating: each new place
    // gets a still of its own, taken off the GUI thread; until it comes, the
    // window stays where its still belongs, never stretched elsewhere.
    for (const QRectF& next : {QRectF(100, h - 500, 640, 360), QRectF(140, h - 520, 640, 360)}) {
        const QRect before = controller->window()->geometry();
        const QRgb shownBefore = *backdropColour();
        const size_t taken = stills().size();
        bool wrongPlace = false;
        controller->updateFrame(CaptureSpace::display(next));
        EXPECT_EQ(controller->screenFrame(), next);
        // Checked on every poll: wrongPlace latches if the window is seen moved while still
        // showing the previous still.
        const auto arrived = [&] {
            const bool moved = controller->window()->geometry() != before;
            // The old still never lies over the new place.
            wrongPlace |= moved && backdropColour() == shownBefore;
            return moved;
        };
        ASSERT_TRUE(QTest::qWaitFor(arrived, 5000));
        EXPECT_FALSE(wrongPlace);
        ASSERT_EQ(stills().size(), taken + 1);
        EXPECT_EQ(stills().back(), next);
        EXPECT_NE(backdropColour(), shownBefore);
        EXPECT_EQ(controller->window()->geometry(),
                  QRect(int(next.x()), int(h - next.y() - next.height()), int(next.width()), int(next.height())));
        EXPECT_FALSE(nativeFlags().testFlag(Qt::WindowTransparentForInput));
    }
    EXPECT_NE(firstGeometry, controller->window()->geometry());
    EXPECT_NE(firstStill, *backdropColour());
    EXPECT_EQ(stillsOnGuiThread, 0);

    // In interact mode the marks follow a move at once, with no still.
    session->setMode(AnnotationMode::interact);
    const size_t taken = stills().size();
    // Back in interact mode, returning to the first frame moves the window synchronously and
    // requests no still.
    controller->updateFrame(CaptureSpace::display(first));
    EXPECT_EQ(controller->window()->geometry(), firstGeometry);
    EXPECT_EQ(stills().size(), taken);
}

TEST_F(OverlayControllerFixture, LeavingAnnotateModeGivesTheFocusBackOnlyFromTheOverlay) {
    const double h = primaryHeight();
    showOver(QRectF(0, h - 300, 400, 300));
    const quintptr overlay = quintptr(controller->window()->winId());
    const struct {
        const char* name;
        quintptr focusedWhileAnnotating;  // 0: the overlay took it
        std::vector<quintptr> given;
    } cases[] = {
        {"the overlay took the focus", 0, {77}},
        {"the presenter chose another window", 99, {}},
        {"nobody took it", 77, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Window 77 holds the focus before each entry into annotate mode. Focus goes back to 77
        // only when the overlay held it on leaving; nothing is given when 99 or 77 itself had it.
        windows.setFocusedWindow(77);
        const size_t before = windows.focusGiven().size();
        session->setMode(AnnotationMode::annotate);
        windows.setFocusedWindow(c.focusedWhileAnnotating ? c.focusedWhileAnnotating : overlay);
        session->setMode(AnnotationMode::interact);
        // Only the handoffs made during this case are compared, counted from the size recorded
        // before it.
        EXPECT_EQ(std::vector<quintptr>(windows.focusGiven().begin() + std::ptrdiff_t(before), windows.focusGiven().end()),
                  c.given);
    }
}

TEST_F(OverlayControllerFixture, AMovingPointerRepaintsOnlyWhereItWasAndIs) {
    const double h = primaryHeight();
    showOver(QRectF(0, h - 600, 800, 600));
    // Marks that stay, and a hand pointer that moves over them in interact mode.
    for (int i = 0; i < 5; ++i) {
        session->handle(AnnotationInputEvent::begin({0.1, 0.1 + 0.15 * i}));
        session->handle(AnnotationInputEvent::drag({0.9, 0.1 + 0.15 * i}));
        session->handle(AnnotationInputEvent::end());
    }
    session->setHandControls(HandControlMode::pointer);
    // Later: the drawing's positions have left the laser's trail.
    clock += 1;
    // Sets a starting pointer position and gives its repaint 100 ms to finish before counting
    // begins.
    session->handle(AnnotationInputEvent::move({0.2, 0.5}));
    QTest::qWait(100);
    struct PaintCounter : QObject {
        QRegion painted;
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                painted += static_cast<QPaintEvent*>(e)->region();
                ++paints;

            }
            return false;
        }
    } counter;
    controller->canvas()->installEventFilter(&counter);
    // Ten steps of 0.02, each 1/30 s apart, move the pointer from x 0.22 to 0.4, that is from 176
    // to 320 px, along y 300.
    for (int step = 1; step <= 10; ++step) {
        clock += 1.0 / 30;
        session->handle(AnnotationInputEvent::move({0.2 + 0.02 * step, 0.5}));
        QTest::qWait(kFrameMs);
    }
    controller->canvas()->removeEventFilter(&counter);
    ASSERT_GT(counter.paints, 0);
    // The pointer's path with its glow: a band across a fifth of the canvas,
    // far from all of it.
    const QRect band = counter.painted.boundingRect();
    // One eighth of the 800 × 600 canvas is 60 000 px². The painted bounds must stay under that
    // and still include (240, 300), which lies on the pointer's path.
    EXPECT_LT(band.width() * band.height(), 800 * 600 / 8) << band.x() << "," << band.y() << " " << band.width() << "x"
                                                           << band.height();
    EXPECT_TRUE(band.contains(QPoint(int(0.3 * 800), 300)));
}

TEST_F(OverlayControllerFixture, WithACompositorNoStillIsTaken) {
    const double h = primaryHeight();
    showOver(QRectF(0, h - 300, 400, 300));
    session->setMode(AnnotationMode::annotate);
    // The fake reports a compositor unless told otherwise, so annotate mode requests no still and
    // sets no backdrop.
    EXPECT_TRUE(stillAreas.empty());
    EXPECT_TRUE(controller->canvas()->backdrop().isNull());
}

TEST_F(OverlayControllerFixture, HiddenItNoLongerFollowsTheSessionUntilShownAgain) {
    const double h = primaryHeight();
    showOver(QRectF(0, h - 300, 400, 300));
    // Hiding closes the controller and detaches it from the session's mode changes.
    controller->hide();
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->window()->isVisible());
    session->setMode(AnnotationMode::annotate);
    EXPECT_FALSE(paletteShown()) << "mode changes no longer reach it";
    // Showing again catches up with the current mode, so the palette appears for the annotate mode
    // set while hidden.
    controller->show();
    EXPECT_FALSE(controller->isClosed());
    EXPECT_TRUE(paletteShown());
    session->setMode(AnnotationMode::interact);
    EXPECT_FALSE(paletteShown());

    // tearDown also leaves it closed and hidden.
    controller->tearDown();
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(OverlayControllerFixture, InteractButtonAsksTheOwnerAndReleaseLetsTheSessionGo) {
    int requests = 0;
    // The palette's interact button, found by its object name, asks through the owner's callback.
    controller->setOnRequestInteract([&] { ++requests; });
    auto* interact = controller->palette()->findChild<QAbstractButton*>(QStringLiteral("annotationInteract"));
    ASSERT_NE(interact, nullptr);
    interact->click();
    EXPECT_EQ(requests, 1);
    // Once the controller is released, session changes must not call into it; reaching SUCCEED
    // without a crash is the check.
    controller.reset();
    // No callback into the released controller.
    session->setMode(AnnotationMode::annotate);
    session->handle(AnnotationInputEvent::move({0.5, 0.5}));
    SUCCEED();
}

}  // namespace
