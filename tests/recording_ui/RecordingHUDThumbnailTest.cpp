// The webcam thumbnail at the end of the bar's expanded row, driven by a
// coordinator on the doubles (offscreen): when it shows, its dimming while
// the webcam picture is off, and the camera's pictures in it.

#include "recording/TakeHarness.h"

#include "recording/CameraPreviewFeed.h"
#include "recording_ui/CameraLayerView.h"
#include "recording_ui/HUDBarButton.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/RecordingHUDView.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace rendivo;
using namespace rendivo::test;

namespace {

struct ThumbnailCase {
    std::string_view name;
    bool camera;
    bool showsThumbnail;
    bool expectShown;
};

const ThumbnailCase kThumbnailCases[] = {
    {"CameraAndToggleOn", true, true, true},
    {"ToggleOff", true, false, false},
    {"TakeWithoutCamera", false, true, false},
    {"NeitherCameraNorToggle", false, false, false},
};

class ThumbnailShown : public testing::TestWithParam<ThumbnailCase> {};

// Each case starts a take, with a camera added and enabled only when `camera` is set, and builds a
// view it never shows. The thumbnail is hidden before the toggle is set, whatever the case. It
// keeps its 36×36 circle whether shown or not.
TEST_P(ThumbnailShown, OnlyWithToggleFeedAndAvailableCamera) {
    const ThumbnailCase& c = GetParam();
    TakeHarness take;
    RecordingConfiguration configuration = TakeHarness::configuration();
    if (c.camera) {
        take.addCamera();
        configuration.cameraEnabled = true;
    }
    ASSERT_TRUE(take.startRecording(configuration));
    // The view is declared after the model, so it is destroyed before the model it was built on.
    HUDModel model(take.parts.time);
    RecordingHUDView view(*take.coordinator, model);
    auto* thumbnail = view.findChild<CameraLayerView*>(QStringLiteral("cameraThumbnail"));
    ASSERT_TRUE(thumbnail);
    EXPECT_TRUE(thumbnail->isHidden());

    model.setShowsCameraThumbnail(c.showsThumbnail);
    // This reads `!isHidden()` and not `isVisible()`, because the view is never shown. In Qt,
    // `isVisible()` stays false for every child of an unshown widget, even one that is not hidden.
    EXPECT_EQ(!thumbnail->isHidden(), c.expectShown);
    EXPECT_EQ(thumbnail->size(), QSize(36, 36));
    EXPECT_EQ(thumbnail->shape(), CameraLayerView::Shape::circle);

    // Collapsed, the thumbnail's row is not on screen at all.
    model.setIsCollapsed(true);
    // `isVisibleTo(&view)` asks whether the thumbnail would show if the view did. It turns false
    // once any widget between the thumbnail and the view is hidden, here its row.
    EXPECT_FALSE(thumbnail->isVisibleTo(&view));
}

INSTANTIATE_TEST_SUITE_P(Takes, ThumbnailShown, testing::ValuesIn(kThumbnailCases),
                         [](const testing::TestParamInfo<ThumbnailCase>& info) { return std::string(info.param.name); });

// Every test starts with a camera added and enabled and the thumbnail toggle on, so the thumbnail
// is shown from the start. The thumbnail and the camera button are found by object name.
class RecordingHUDThumbnailTest : public testing::Test {
protected:
    void SetUp() override {
        take.addCamera();
        RecordingConfiguration configuration = TakeHarness::configuration();
        configuration.cameraEnabled = true;
        ASSERT_TRUE(take.startRecording(configuration));
        model = std::make_unique<HUDModel>(take.parts.time);
        view = std::make_unique<RecordingHUDView>(*take.coordinator, *model);
        model->setShowsCameraThumbnail(true);
        thumbnail = view->findChild<CameraLayerView*>(QStringLiteral("cameraThumbnail"));
        camera = view->findChild<HUDBarButton*>(QStringLiteral("cameraButton"));
        // In gtest, a fatal failure in SetUp skips the test body, so a test never runs with null
        // pointers.
        ASSERT_TRUE(thumbnail && camera);
    }
    // The view goes before the model, the reverse of the order they were built in.
    void TearDown() override {
        view.reset();
        model.reset();
    }

    TakeHarness take;
    std::unique_ptr<HUDModel> model;
    std::unique_ptr<RecordingHUDView> view;
    CameraLayerView* thumbnail = nullptr;
    HUDBarButton* camera = nullptr;
};

TEST_F(RecordingHUDThumbnailTest, WebcamOffDimsTheThumbnailToAQuarter) {
    ASSERT_FALSE(thumbnail->isHidden());
    EXPECT_DOUBLE_EQ(thumbnail->opacity(), 1.0);
    EXPECT_EQ(camera->toolTip(), QStringLiteral("Turn Camera Off"));
    EXPECT_EQ(thumbnail->toolTip(), QStringLiteral("Turn Camera Off"));

    // Turning the camera off leaves the thumbnail shown but drawn at 0.25 opacity. Both tooltips
    // then name what the next click does.
    QTest::mouseClick(camera, Qt::LeftButton);
    ASSERT_FALSE(take.coordinator->cameraEnabled());
    EXPECT_FALSE(thumbnail->isHidden());
    EXPECT_DOUBLE_EQ(thumbnail->opacity(), 0.25);
    EXPECT_EQ(camera->symbol(), QStringLiteral("web.camera"));
    EXPECT_EQ(camera->toolTip(), QStringLiteral("Turn Camera On"));
    EXPECT_EQ(thumbnail->toolTip(), QStringLiteral("Turn Camera On"));

    QTest::mouseClick(camera, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(thumbnail->opacity(), 1.0);
}

// The thumbnail says "Turn Camera Off/On", and a click on it does that, as
// the camera button does; a press dragged off it before the release does not.
TEST_F(RecordingHUDThumbnailTest, AClickOnTheThumbnailTurnsTheCameraOffAndOn) {
    ASSERT_FALSE(thumbnail->isHidden());
    EXPECT_EQ(thumbnail->accessibleName(), QStringLiteral("Turn Camera Off"));
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    ASSERT_FALSE(take.coordinator->cameraEnabled());
    EXPECT_DOUBLE_EQ(thumbnail->opacity(), 0.25);
    EXPECT_EQ(thumbnail->toolTip(), QStringLiteral("Turn Camera On"));
    EXPECT_EQ(thumbnail->accessibleName(), QStringLiteral("Turn Camera On"));
    EXPECT_EQ(camera->toolTip(), QStringLiteral("Turn Camera On"));

    // A right click leaves the camera off.
    QTest::mouseClick(thumbnail, Qt::RightButton);
    EXPECT_FALSE(take.coordinator->cameraEnabled());
    QTest::mousePress(thumbnail, Qt::LeftButton);
    // The release point is in the thumbnail's own coordinates. (60, 60) lies beyond its 36×36
    // size, so this press ends off the thumbnail and toggles nothing.
    QTest::mouseRelease(thumbnail, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_FALSE(take.coordinator->cameraEnabled());

    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_TRUE(take.coordinator->cameraEnabled());
    EXPECT_DOUBLE_EQ(thumbnail->opacity(), 1.0);
}

TEST_F(RecordingHUDThumbnailTest, ShowsTheCamerasNewestPicture) {
    CameraPreviewFeed* feed = take.coordinator->cameraPreview();
    ASSERT_TRUE(feed);
    EXPECT_EQ(thumbnail->feed(), feed);
    // The camera double starts running only after the event loop has been pumped, so frames can be
    // emitted only once it is running.
    ASSERT_TRUE(take.pumpUntil([&] { return take.camera && take.camera->isRunning(); }));
    take.camera->emitFrames(1);
    ASSERT_TRUE(take.pumpUntil([&] { return !thumbnail->picture().isNull(); }));
    // The frame reaches the thumbnail through the coordinator's preview feed, again only after
    // pumping.
    EXPECT_EQ(thumbnail->picture().size(), QSize(64, 48));
}

}  // namespace
