/*
 * Tests the controller that owns the floating whiteboard window and tells its owner two things:
 * whether the board is visible, and where its canvas lies on screen. The fixture passes the shared
 * library, time and cache to the controller and routes both callbacks into one ordered list of
 * reports. Helpers split that list back into frames and visibilities, so a test can check both the
 * order across kinds and each kind's own sequence. Most tests show the window on the primary
 * screen and then clear the reports, so only what the step under test causes is checked.
 */
#include "whiteboard/WhiteboardWindowController.h"

#include "WhiteboardTestDrops.h"
#include "WhiteboardWindowFixture.h"
#include "platform/ScreenCoordinates.h"
#include "support/TickGapMeter.h"
#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardCanvasFit.h"
#include "whiteboard/WhiteboardInteractionView.h"
#include "whiteboard/WhiteboardToolbar.h"
#include "whiteboard/WhiteboardView.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>

namespace rendivo {
namespace {

// What the controller told its owner, in order.
using BoardReport = std::variant<bool, QRectF>;

class WhiteboardWindowControllerTest : public test::WhiteboardWindowFixture {
protected:
    // Both callbacks append to the same vector, so the order across kinds is kept, e.g. a frame
    // report followed by true.
    WhiteboardWindowControllerTest() {
        controller = std::make_unique<WhiteboardWindowController>(library, time, cache);
        controller->setOnVisibilityChange([this](bool visible) { reports.emplace_back(visible); });
        controller->setOnCanvasScreenFrameChange([this](const QRectF& frame) { reports.emplace_back(frame); });
    }
    // Members are destroyed in reverse order, so reports would go before controller; resetting
    // here first means any report sent while the controller tears down still has a live vector to
    // land in.
    ~WhiteboardWindowControllerTest() override { controller.reset(); }

    // Waits until the window is exposed, then runs the event loop so layout and the frame reports
    // it triggers have happened before the test looks.
    void showOnPrimary() {
        controller->show(QGuiApplication::primaryScreen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        settleWindow();
    }
    // The stored canvas as the controller must report it now: through the
    // window's content to the screen, y measured upwards.
    QRectF expectedOnScreen() const {
        // Dereferences the optional, so this is only valid once a canvas frame has been stored,
        // i.e. after show.
        const QRectF canvas = *controller->canvasFrameInWindow();
        const QPointF global = controller->window()->mapToGlobal(canvas.topLeft());
        // Flips y against the primary screen: on a 1080-high primary, a canvas whose top is at
        // global y 100 and is 200 high comes out at y 780, the same arithmetic the top-canvas test
        // does by hand.
        return ScreenCoordinates::toBottomLeft(QRectF(global, canvas.size()), ScreenCoordinates::primaryGeometry());
    }
    // Keeps only the frame reports, in the order they came.
    std::vector<QRectF> frames() const {
        std::vector<QRectF> out;
        for (const BoardReport& report : reports)
            if (const auto* frame = std::get_if<QRectF>(&report))
                out.push_back(*frame);
        return out;
    }
    // Keeps only the visibility reports, in the order they came.
    std::vector<bool> visibilities() const {
        std::vector<bool> out;
        for (const BoardReport& report : reports)
            if (const auto* visible = std::get_if<bool>(&report))
                out.push_back(*visible);
        return out;
    }

    std::unique_ptr<WhiteboardWindowController> controller;
    std::vector<BoardReport> reports;
};

// A controller that was built but never shown has sent no reports, and its content and model share
// one document.
TEST_F(WhiteboardWindowControllerTest, MadeHiddenAsAFloatingWindowAroundItsOwnBoard) {
    QWidget* window = controller->window();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Whiteboard"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->size(), QSize(1100, 720));
    EXPECT_EQ(&controller->content().document(), &controller->model().document());
    EXPECT_EQ(WhiteboardBoardContent::modelOf(controller->content()), &controller->model());
    EXPECT_TRUE(reports.empty());
}

// The window is placed by whiteboardWindowGeometry from the screen's available area; QWidget
// geometry is integer, so each side is compared after rounding.
TEST_F(WhiteboardWindowControllerTest, ShowPlacesOnTheScreenThenReportsCanvasAndVisible) {
    showOnPrimary();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRectF placed = whiteboardWindowGeometry(screen->availableGeometry(), ScreenCoordinates::primaryGeometry());
    const QRect geometry = controller->window()->geometry();
    EXPECT_EQ(geometry.x(), std::lround(placed.x()));
    EXPECT_EQ(geometry.y(), std::lround(placed.y()));
    // Also on the offscreen screen, 800 wide: narrower than the toolbar's one row.
    EXPECT_EQ(geometry.width(), std::lround(placed.width()));
    EXPECT_EQ(geometry.height(), std::lround(placed.height()));

    ASSERT_TRUE(controller->canvasFrameInWindow());
    EXPECT_GT(controller->canvasFrameInWindow()->width(), 0);
    // At least one frame and one true; layout can add further frames before the visibility report.
    ASSERT_GE(reports.size(), 2u);
    // The canvas comes before the visibility, and the last canvas is where it lies.
    EXPECT_EQ(reports.back(), BoardReport(true));
    EXPECT_EQ(visibilities(), std::vector<bool>{true});
    // The last frame must match the stored canvas mapped through the window to bottom-left screen
    // coordinates.
    EXPECT_EQ(frames().back(), expectedOnScreen());
}

// A second show on a visible window does not move it back to its default place, but it still sends
// exactly one frame and then true.
TEST_F(WhiteboardWindowControllerTest, ShowingAVisibleWindowKeepsItsPlaceButReportsAgain) {
    showOnPrimary();
    controller->window()->move(5, 7);
    settleWindow();
    // Dropped so that the frames reported for the move itself are not counted.
    reports.clear();
    controller->show(QGuiApplication::primaryScreen());
    settleWindow();
    EXPECT_EQ(controller->window()->pos(), QPoint(5, 7));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], BoardReport(expectedOnScreen()));
    EXPECT_EQ(reports[1], BoardReport(true));
}

// Hide on a never-shown window reports nothing; two hides after a show report false only once and
// send no frame.
TEST_F(WhiteboardWindowControllerTest, HidingAHiddenWindowReportsNothing) {
    controller->hide();
    EXPECT_TRUE(reports.empty());
    showOnPrimary();
    reports.clear();
    controller->hide();
    controller->hide();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(visibilities(), std::vector<bool>{false});
    EXPECT_TRUE(frames().empty());
}

// An equal repeat is reported once, and a zero or negative width is neither reported nor stored.
TEST_F(WhiteboardWindowControllerTest, ACanvasRepeatOrOfNoWidthReachesTheOwnerOnce) {
    showOnPrimary();
    const QRectF stored = *controller->canvasFrameInWindow();
    reports.clear();
    controller->canvasFrameChanged(QRectF(20, 60, 300, 200));
    controller->canvasFrameChanged(QRectF(20, 60, 300, 200));
    EXPECT_EQ(frames().size(), 1u);
    controller->canvasFrameChanged(QRectF(0, 0, 0, 0));
    controller->canvasFrameChanged(QRectF(5, 5, -3, 10));
    EXPECT_EQ(frames().size(), 1u);
    EXPECT_EQ(*controller->canvasFrameInWindow(), QRectF(20, 60, 300, 200));
    // Confirms the first call really changed the stored frame, so its single report came from that
    // change.
    EXPECT_NE(stored, QRectF(20, 60, 300, 200));

    // Stored while hidden, reported only once shown.
    controller->hide();
    reports.clear();
    // While hidden, the frame is stored but sends no report.
    controller->canvasFrameChanged(QRectF(30, 60, 300, 200));
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(*controller->canvasFrameInWindow(), QRectF(30, 60, 300, 200));
}

// A canvas at the content's origin: its reported y is the content bottom plus the window height
// minus 200, e.g. 520 above the content bottom in a 720-high window.
TEST_F(WhiteboardWindowControllerTest, ACanvasAtTheTopEndsItsHeightBelowTheContentsTop) {
    showOnPrimary();
    reports.clear();
    controller->canvasFrameChanged(QRectF(0, 0, 300, 200));
    ASSERT_EQ(frames().size(), 1u);
    const QRectF reported = frames()[0];
    QWidget* window = controller->window();
    const double primaryHeight = ScreenCoordinates::primaryGeometry().height();
    // mapToGlobal(0,0) is the content's global top; adding the height gives its bottom, and
    // subtracting that from the primary height gives y measured upwards.
    const double contentBottom = primaryHeight - (window->mapToGlobal(QPoint(0, 0)).y() + window->height());
    EXPECT_DOUBLE_EQ(reported.y() - contentBottom, window->height() - 200);
    EXPECT_DOUBLE_EQ(reported.x(), window->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_EQ(reported.size(), QSizeF(300, 200));
}

// Moving a shown window sends frames for its new place but no visibility report.
TEST_F(WhiteboardWindowControllerTest, AMoveWhileShownReportsTheCanvasWhereItWent) {
    showOnPrimary();
    reports.clear();
    controller->window()->move(40, 50);
    settleWindow();
    ASSERT_FALSE(frames().empty());
    EXPECT_EQ(frames().back(), expectedOnScreen());
    EXPECT_TRUE(visibilities().empty());
}

TEST_F(WhiteboardWindowControllerTest, ClosingThroughTheFrameHidesAndCanBeShownAgain) {
    showOnPrimary();
    reports.clear();
    // close() returns false because the close is refused; the window is hidden and reports false
    // instead.
    EXPECT_FALSE(controller->window()->close());  // refused
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(visibilities(), std::vector<bool>{false});

    showOnPrimary();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(visibilities(), (std::vector<bool>{false, true}));
}

TEST_F(WhiteboardWindowControllerTest, TheToolbarsCloseButtonHides) {
    showOnPrimary();
    reports.clear();
    // The toolbar's close button goes through the same hide path and reports false once.
    QTest::mouseClick(controller->view()->toolbar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(visibilities(), std::vector<bool>{false});
}

// Hiding the board drops its tray's cells, which give up the thumbnails not
// decoded yet; showing it again makes the cells anew. Neither waits for a
// decode on the GUI thread.
TEST_F(WhiteboardWindowControllerTest, TogglingTheBoardWhileItsThumbnailsLoadKeepsTheWindowResponsive) {
    // One large 4000×3000 picture copied 40 times gives the library 40 items, so the tray has many
    // thumbnails still being decoded.
    const QString photo = test::writeBlankPicture(dir.filePath(QStringLiteral("photo.png")), QSize(4000, 3000),
                                                  QImage::Format_Grayscale8);
    QStringList photos;
    for (int i = 0; i < 40; ++i) {
        photos << dir.filePath(QStringLiteral("photo-%1.png").arg(i));
        ASSERT_TRUE(QFile::copy(photo, photos.back()));
    }
    library.importImages(photos);
    ASSERT_EQ(library.items().size(), 40u);
    showOnPrimary();

    // Created after the first show, so it measures only the hide and show toggles.
    test::TickGapMeter meter;
    for (int toggle = 0; toggle < 2; ++toggle) {
        controller->hide();
        settleWindow(250);
        controller->show(QGuiApplication::primaryScreen());
        settleWindow(250);
    }
    // A wait for a decode is time the thread sleeps outside its event loop's
    // wait: the blocked gap shows it, and leaves out the window's own layout
    // and paint, which the sanitizers on a loaded machine can make take
    // longer than the bound. Nothing is decoded on this thread either.
    EXPECT_LE(meter.largestBlockedGapMs(), test::TickGapMeter::kPeriodMs + 50);
    EXPECT_LE(meter.largestHeldGapMs(), test::TickGapMeter::kPeriodMs + 450);
    // At least ten ticks shows the loop kept running across the roughly one second of toggling.
    EXPECT_GE(meter.ticks(), 10);
}

// The board hidden under a pen that is still down: the stroke ends there, as
// the release would end it, and the next press draws a stroke of its own.
TEST_F(WhiteboardWindowControllerTest, HidingTheBoardMidStrokeEndsTheStrokeAsAReleaseWould) {
    showOnPrimary();
    WhiteboardModel& model = controller->model();
    WhiteboardInteractionView* canvas = controller->view()->stage()->interactionView();
    const double scale = canvas->scale();
    // Turns canvas coordinates into widget pixels, e.g. at scale 0.5, (100,100) becomes (50,50).
    const auto at = [scale](QPointF canvasPoint) { return (canvasPoint * scale).toPoint(); };
    model.setTool(WhiteboardTool::pen);
    QTest::mousePress(canvas, Qt::LeftButton, {}, at({100, 100}));
    QTest::mouseMove(canvas, at({300, 120}));
    ASSERT_TRUE(model.activeStroke());
    controller->hide();
    EXPECT_FALSE(model.activeStroke());
    // Hiding commits the stroke it ended: one stroke and one undo entry.
    ASSERT_EQ(model.document().strokes.size(), 1);
    EXPECT_EQ(model.undoStack().size(), 1);
    // Kept to check that the next press does not extend this stroke.
    const QPointF lastPoint = model.document().strokes[0].points.back();

    showOnPrimary();
    QTest::mousePress(canvas, Qt::LeftButton, {}, at({600, 700}));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at({600, 700}));
    ASSERT_EQ(model.document().strokes.size(), 2);
    // A press and release at one point make a new stroke of a single point.
    EXPECT_EQ(model.document().strokes[1].points.size(), 1);
    EXPECT_EQ(model.document().strokes[0].points.back(), lastPoint);

    // A stroke the hand was drawing ends with the board too, also at the take's end.
    model.beginStroke({50, 50});
    model.continueStroke({90, 60});
    // close, which ends a take, also ends a stroke drawn through the model, leaving three strokes.
    controller->close();
    EXPECT_FALSE(model.activeStroke());
    EXPECT_EQ(model.document().strokes.size(), 3);
}

// Unlike hide, close reports neither visibility nor frame.
TEST_F(WhiteboardWindowControllerTest, CloseForTheTakesEndReportsNothing) {
    showOnPrimary();
    reports.clear();
    controller->close();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace rendivo
