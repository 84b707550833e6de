/*
 * Tests of the preview view, built after the fixture has opened a project. They check that a frame
 * keeps its aspect inside the inset, that frames sent from another thread or during teardown are
 * handled, and that the large spinner shows only while the model loads. They also check when the
 * webcam handle appears, that it follows the webcam settings and the view size, and that a drag
 * writes a new corner only on release. TearDown destroys the view first, and the pointer helpers
 * map view points into the handle's own coordinates.
 */
#include "editor/EditorFixture.h"

#include "editor/PreviewGeometry.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/PreviewView.h"
#include "editor_ui/PreviewWebcamHandle.h"

#include <QSignalSpy>

#include <thread>

namespace rendivo::test {
namespace {

// A frame of one colour, so any single pixel tells the picture apart from the background.
QImage solidFrame(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class PreviewViewTest : public EditorFixture {
protected:
    // The view is destroyed here, before the rest of the fixture is torn down.
    void TearDown() override { view.reset(); }

    // Events are processed after show so that layout and geometry have settled before a test reads
    // them.
    PreviewView& makeView(QSize size) {
        view = std::make_unique<PreviewView>(*model);
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }

    // A loaded take with a camera, shown in a view of `size`.
    PreviewView& openTakeWithCamera(QSize size = {624, 374}) {
        // A one-second take with a camera track, loaded before the view is built so the handle can
        // show.
        TakeLayout layout;
        layout.camera = true;
        layout.duration = 1;
        EXPECT_TRUE(openAndLoad(writeTake(layout)));
        return makeView(size);
    }

    // The Dark palette role is what tests expect outside the picture, in the inset and in the side
    // bars.
    QColor backgroundColor() const { return view->palette().color(QPalette::Dark); }

    // Computed with the same PreviewGeometry call from the current video rectangle and webcam
    // settings, so it stays right after resizes and edits.
    QRect expectedHandleRect() const {
        return PreviewGeometry::webcamHandleRect(view->videoRect(), model->project().edit.webcam).toAlignedRect();
    }

    // Drives the handle with the pointer at points of the view.
    void pressAt(QPoint viewPoint) {
        // QTest delivers events in the receiver's coordinates, so view points are mapped into the
        // handle first.
        PreviewWebcamHandle* handle = view->webcamHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFrom(view.get(), viewPoint));
    }
    void moveTo(QPoint viewPoint) {
        PreviewWebcamHandle* handle = view->webcamHandle();
        QTest::mouseMove(handle, handle->mapFrom(view.get(), viewPoint));
    }
    void releaseAt(QPoint viewPoint) {
        PreviewWebcamHandle* handle = view->webcamHandle();
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(view.get(), viewPoint));
    }

    std::unique_ptr<PreviewView> view;
};

// The view is 424 × 224 around a 400 × 200 area, so the inset is 12 px on each side.
TEST_F(PreviewViewTest, FrameIsFittedWithItsAspectInsideTheInset) {
    open(memoryProject(10));
    // The 400 × 200 area inside the inset takes a 16:9 picture 355.6 × 200
    // at x 34.2 to 389.8, y 12 to 212.
    PreviewView& preview = makeView({424, 224});
    // The frame reaches the view later, not during emitFrame, so the test waits until a frame has
    // been taken.
    player->emitFrame(solidFrame({160, 90}, Qt::red), 0);
    ASSERT_TRUE(eventually([&] { return !preview.frame().isNull(); }));
    const QImage shot = preview.grab().toImage();

    struct Probe {
        const char* name;
        QPoint point;
        bool picture;
    };
    // The "just inside" probes sit about 3 px inside the fractional edges 34.2 and 389.8, and the
    // bar probes sit well outside them.
    for (const Probe& p : {Probe{"Centre", {212, 112}, true}, Probe{"TopInset", {212, 6}, false},
                           Probe{"BottomInset", {212, 218}, false}, Probe{"JustInsideTop", {212, 14}, true},
                           Probe{"LeftBar", {24, 112}, false}, Probe{"JustInsideLeft", {37, 112}, true},
                           Probe{"RightBar", {400, 112}, false}, Probe{"JustInsideRight", {387, 112}, true}}) {
        const QColor expected = p.picture ? QColor(Qt::red) : backgroundColor();
        // Only rgb() is compared, so alpha takes no part.
        EXPECT_EQ(shot.pixelColor(p.point).rgb(), expected.rgb()) << p.name;
    }
}

// 250 frames are sent from a second thread and joined before checking; only the last colour, cyan,
// may be the one shown.
TEST_F(PreviewViewTest, NewestFrameFromAnotherThreadIsShown) {
    open(memoryProject(10));
    PreviewView& preview = makeView({200, 120});
    const std::vector<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    std::thread renderer([&] {
        for (int round = 0; round < 50; ++round)
            for (const QColor& color : colors)
                player->emitFrame(solidFrame({32, 18}, color), 0);
    });
    renderer.join();
    ASSERT_TRUE(eventually([&] { return !preview.frame().isNull(); }));
    EXPECT_EQ(preview.frame().pixelColor(0, 0), colors.back());
}

// No expectations: the test passes if a frame posted before the view is destroyed, and one sent
// after, both end without a crash.
TEST_F(PreviewViewTest, FrameArrivingAsTheViewIsDestroyedIsDropped) {
    open(memoryProject(10));
    makeView({200, 120});
    player->emitFrame(solidFrame({32, 18}, Qt::red), 0);  // its fetch is posted
    view.reset();
    QCoreApplication::processEvents();
    // The sink the view left behind, if any, must be harmless too.
    player->emitFrame(solidFrame({32, 18}, Qt::red), 0);
    QCoreApplication::processEvents();
}

// The project is opened but not yet loaded, so the spinner must show at full size, centred on the
// view.
TEST_F(PreviewViewTest, LargeSpinnerShowsOnlyWhileTheModelLoads) {
    TakeLayout layout;
    layout.duration = 1;
    open(writeTake(layout));
    PreviewView& preview = makeView({400, 300});
    BusyIndicator* busy = preview.busyIndicator();
    EXPECT_TRUE(busy->isVisible());
    EXPECT_TRUE(busy->isSpinning());
    EXPECT_EQ(busy->size(), QSize(BusyIndicator::kLargeSize, BusyIndicator::kLargeSize));
    EXPECT_EQ(busy->geometry().center(), preview.rect().center());

    // waitFor runs the load to its end, after which the spinner hides and stops.
    QCoro::waitFor(model->load());
    ASSERT_TRUE(model->isReady());
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(busy->isSpinning());
}

// A failed load leaves the spinner up and never shows the webcam handle.
TEST_F(PreviewViewTest, SpinnerStaysWhenTheLoadFails) {
    RecordingProject project = memoryProject(10);  // its screen movie does not exist
    open(project);
    PreviewView& preview = makeView({400, 300});
    QCoro::waitFor(model->load());
    ASSERT_TRUE(model->loadError());
    EXPECT_TRUE(preview.busyIndicator()->isVisible());
    EXPECT_FALSE(preview.webcamHandle()->isVisible());
}

// Each flag sets one condition for the handle; `shown` is the expected outcome.
struct HandleCase {
    const char* name;
    bool load;
    bool camera;
    bool webcamEnabled;
    bool layoutSamples;
    bool shown;
};

class WebcamHandleConditionsTest : public PreviewViewTest, public ::testing::WithParamInterface<HandleCase> {};

// Only "ReadyWithCamera" meets every condition; each other case changes one: not loaded, webcam
// disabled, no camera track, or webcam layout samples present.
TEST_P(WebcamHandleConditionsTest, HandleAppearsOnlyWhenEveryConditionHolds) {
    const HandleCase& c = GetParam();
    TakeLayout layout;
    layout.duration = 1;
    layout.camera = c.camera;
    if (c.layoutSamples)
        layout.events.webcamLayouts.push_back(WebcamLayoutSample{});
    RecordingProject project = writeTake(layout);
    project.edit.webcam.enabled = c.webcamEnabled;
    open(project);
    if (c.load) {
        QCoro::waitFor(model->load());
        ASSERT_TRUE(model->isReady());
    }
    PreviewView& preview = makeView({624, 374});
    PreviewWebcamHandle* handle = preview.webcamHandle();
    EXPECT_EQ(handle->isVisible(), c.shown);
    if (c.shown) {
        EXPECT_EQ(handle->geometry(), expectedHandleRect());
        EXPECT_EQ(handle->toolTip(),
                  QStringLiteral("Drag the webcam to another corner. Resize it in the Webcam inspector."));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, WebcamHandleConditionsTest,
    ::testing::Values(HandleCase{"ReadyWithCamera", true, true, true, false, true},
                      HandleCase{"Loading", false, true, true, false, false},
                      HandleCase{"WebcamDisabled", true, true, false, false, false},
                      HandleCase{"NoCameraTrack", true, false, true, false, false},
                      HandleCase{"WebcamLayoutSamples", true, true, true, true, false}),
    [](const ::testing::TestParamInfo<HandleCase>& info) { return std::string(info.param.name); });

// After a resize and a shape and size edit, the handle must match the geometry computed fresh.
TEST_F(PreviewViewTest, HandleFollowsTheWebcamSettingsAndTheViewSize) {
    PreviewView& preview = openTakeWithCamera();
    PreviewWebcamHandle* handle = preview.webcamHandle();
    ASSERT_TRUE(handle->isVisible());

    preview.resize(1000, 500);
    EXPECT_EQ(handle->geometry(), expectedHandleRect());

    model->modifyProject([](RecordingProject& project) {
        project.edit.webcam.shape = WebcamShape::roundedRectangle;
        project.edit.webcam.size = 0.3;
    });
    EXPECT_EQ(handle->shape(), WebcamShape::roundedRectangle);
    // Shape and size change without a corner change, so the geometry is checked at once with no
    // animation to wait for.
    EXPECT_EQ(handle->geometry(), expectedHandleRect());  // not a corner change: no animation

    model->modifyProject([](RecordingProject& project) { project.edit.webcam.enabled = false; });
    EXPECT_FALSE(handle->isVisible());
}

// The border pixel matches the background at rest and must be over 80 lighter while dragged.
TEST_F(PreviewViewTest, HandleIsNearlyInvisibleAtRestAndOutlinedWhileDragged) {
    PreviewView& preview = openTakeWithCamera();
    const QRect start = preview.webcamHandle()->geometry();
    // Just inside the left end of the circle, where the border lies.
    const QPoint edge(start.left() + 1, start.center().y());
    EXPECT_EQ(preview.grab().toImage().pixelColor(edge).rgb(), backgroundColor().rgb());

    // A 10 px diagonal move, about 14 px in all, is well past the 4 px that starts a drag.
    pressAt(start.center());
    moveTo(start.center() + QPoint(-10, -10));
    ASSERT_TRUE(preview.isDragging());
    const QPoint movedEdge = edge + QPoint(-10, -10);
    const QColor outlined = preview.grab().toImage().pixelColor(movedEdge);
    EXPECT_GT(outlined.lightness(), backgroundColor().lightness() + 80);
    releaseAt(start.center() + QPoint(-10, -10));
    EXPECT_FALSE(preview.isDragging());
}

// From the bottom-right corner the pointer crosses both middle lines into the top-left quarter in
// four steps; only the release writes the corner.
TEST_F(PreviewViewTest, DragAcrossTheMiddleLinesMovesTheWebcamOnce) {
    PreviewView& preview = openTakeWithCamera();
    ASSERT_EQ(model->project().edit.webcam.corner, Corner::bottomRight);
    const QRect start = preview.webcamHandle()->geometry();
    const QPointF middle = preview.videoRect().center();
    QSignalSpy changes(model.get(), &EditorModel::projectChanged);
    QSignalSpy saves(model.get(), &EditorModel::saveTaskChanged);

    // Up and to the left, past both middle lines, in a few steps.
    const QPoint from = start.center();
    const QPoint to(int(middle.x()) - 60, int(middle.y()) - 40);
    pressAt(from);
    for (int step = 1; step <= 4; ++step)
        moveTo(from + (to - from) * step / 4);
    EXPECT_TRUE(preview.isDragging());
    // The offset is the whole pointer translation, with the threshold distance not taken off.
    EXPECT_EQ(preview.dragOffset(), QPointF(to - from));
    EXPECT_EQ(preview.webcamHandle()->geometry(), start.translated(to - from));
    EXPECT_EQ(changes.count(), 0);  // nothing is written during the drag

    releaseAt(to);
    EXPECT_FALSE(preview.isDragging());
    EXPECT_EQ(preview.dragOffset(), QPointF());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->project().edit.webcam.corner, Corner::topLeft);
    EXPECT_EQ(saves.count(), 1);

    // The handle travels from the drop to its new corner.
    const QRect target = expectedHandleRect();
    // Just after release the handle is still at the drop point, then it animates to the new
    // corner.
    EXPECT_NE(preview.webcamHandle()->geometry(), target);
    EXPECT_TRUE(eventually([&] { return preview.webcamHandle()->geometry() == target; }));
}

// Cases where the pointer moves but no corner change may follow.
struct ShortMoveCase {
    const char* name;
    QPoint translation;  // of the whole gesture, pointer released there
};

class HandleNoChangeTest : public PreviewViewTest, public ::testing::WithParamInterface<ShortMoveCase> {};

// (2, -3) stays under the drag threshold, and (-30, -20) drops in the bottom-right quarter again;
// neither writes or saves, and the handle returns to its start at once.
TEST_P(HandleNoChangeTest, ChangesNothingAndTheHandleStaysInPlace) {
    PreviewView& preview = openTakeWithCamera();
    const QRect start = preview.webcamHandle()->geometry();
    QSignalSpy changes(model.get(), &EditorModel::projectChanged);
    QSignalSpy saves(model.get(), &EditorModel::saveTaskChanged);
    const QPoint to = start.center() + GetParam().translation;

    pressAt(start.center());
    moveTo(to);
    releaseAt(to);

    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(model->project().edit.webcam.corner, Corner::bottomRight);
    // Back at once, without travelling.
    EXPECT_EQ(preview.webcamHandle()->geometry(), start);
    EXPECT_FALSE(preview.isDragging());
}

INSTANTIATE_TEST_SUITE_P(
    Moves, HandleNoChangeTest,
    ::testing::Values(ShortMoveCase{"ShorterThanTheThreshold", {2, -3}},
                      ShortMoveCase{"DropInItsOwnQuarter", {-30, -20}}),
    [](const ::testing::TestParamInfo<ShortMoveCase>& info) { return std::string(info.param.name); });

// A 3 px move leaves the drag idle and 4 px starts it, so the threshold lies between the two.
TEST_F(PreviewViewTest, ShortMoveNeverStartsADrag) {
    PreviewView& preview = openTakeWithCamera();
    const QPoint centre = preview.webcamHandle()->geometry().center();
    pressAt(centre);
    moveTo(centre + QPoint(3, 0));
    EXPECT_FALSE(preview.isDragging());
    EXPECT_EQ(preview.dragOffset(), QPointF());
    moveTo(centre + QPoint(4, 0));
    EXPECT_TRUE(preview.isDragging());
    releaseAt(centre + QPoint(4, 0));
}

}  // namespace
}  // namespace rendivo::test
