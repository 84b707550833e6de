// Hand controls during a take: the chain built from the camera, its
// calibration, mode changes with their flashes, the camera preview that
// outlives the chain, and observations while paused.

#include "TakeHarness.h"

#include "capture/CameraCaptureService.h"
#include "recording/CameraPreviewFeed.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::TakeHarness;

namespace {

// Based on the harness's configuration, turns the camera on with the given device and mode and
// switches the undo gesture off, which the first test checks through undoGestureEnabled.
RecordingConfiguration handConfiguration(const QString& cameraID, HandControlMode mode) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    configuration.cameraDeviceID = cameraID;
    configuration.handControls = mode;
    configuration.handGestureUndo = false;
    return configuration;
}

// dynamic_cast yields null when no chain is built or the coordinator holds another type, so
// callers assert before use.
HeadlessHandInput* inputOf(RecordingCoordinator& c) { return dynamic_cast<HeadlessHandInput*>(c.handInput()); }
HeadlessHandTracker* trackerOf(RecordingCoordinator& c) { return dynamic_cast<HeadlessHandTracker*>(c.handTracker()); }

}  // namespace

// The log capture starts before recording, so the start-up line is the only hand line logged; with
// no stored calibration for this camera the input has no homography.
TEST(HandControls, WithoutACalibrationTheInputUsesTheMirroredFallback) {
    TakeHarness take;
    take.addCamera();
    LogCapture log("hand");
    ASSERT_TRUE(take.startRecording(handConfiguration(QStringLiteral("uncalibrated-camera"), HandControlMode::pointer)));
    RecordingCoordinator& c = *take.coordinator;
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("default: Hand controls pointer, calibration mirrored fallback")});
    HeadlessHandInput* input = inputOf(c);
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->homography());
    EXPECT_FALSE(input->drawingEnabled());
    EXPECT_FALSE(input->undoGestureEnabled());
    EXPECT_EQ(input->sink(), c.handSessionBridge());
    EXPECT_TRUE(c.handTrackingAvailable());
    HeadlessHandTracker* tracker = trackerOf(c);
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->maxFramesPerSecond(), 24);
    EXPECT_EQ(tracker->warmUps(), 1);
    EXPECT_TRUE(tracker->isRunning());  // started when recording began
    EXPECT_EQ(c.annotationSession()->handControls(), HandControlMode::pointer);
}

TEST(HandControls, AStoredCalibrationMapsItsPointsOntoTheScreenCorners) {
    // Four camera-space points stored as a calibration in the settings store that every test of
    // this program shares, under a camera ID no other test in this file uses.
    const std::vector<QPointF> points{{0.1, 0.2}, {0.8, 0.15}, {0.9, 0.85}, {0.15, 0.9}};
    AppSettings& settings = rendivo::test::CoordinatorParts::settings();
    AppSettings::Data data = settings.data();
    data.handCalibrations[QStringLiteral("calibrated-camera")] =
        HandCalibration{QStringLiteral("calibrated-camera"), points, QDateTime::currentDateTimeUtc()};
    settings.setData(data);

    TakeHarness take;
    take.addCamera(QStringLiteral("calibrated-camera"));
    LogCapture log("hand");
    ASSERT_TRUE(take.startRecording(handConfiguration(QStringLiteral("calibrated-camera"), HandControlMode::pointerDraw)));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("default: Hand controls pointerDraw, calibration loaded")});
    HeadlessHandInput* input = inputOf(*take.coordinator);
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->drawingEnabled());
    ASSERT_TRUE(input->homography());
    const std::vector<QPointF> corners{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Each stored point must land on the matching corner in the same order, (0, 0), (1, 0), (1,
    // 1), (0, 1), within 1e-9.
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF mapped = input->homography()->apply(points[i]);
        EXPECT_NEAR(mapped.x(), corners[i].x(), 1e-9) << i;
        EXPECT_NEAR(mapped.y(), corners[i].y(), 1e-9) << i;
    }
}

TEST(HandControls, ModeChangesReuseOrRemoveTheChainAndKeepThePreview) {
    TakeHarness take;
    take.addCamera();
    ASSERT_TRUE(take.startRecording(handConfiguration(QStringLiteral("generated-camera"), HandControlMode::pointer)));
    RecordingCoordinator& c = *take.coordinator;
    auto* bar = dynamic_cast<HeadlessRecordingBar*>(c.hud());
    ASSERT_NE(bar, nullptr);
    // Kept to prove that a switch between two modes that both need the chain reuses the same
    // tracker.
    HandTracker* tracker = c.handTracker();

    // Frames reach the tracker through the analysis tap.
    ASSERT_TRUE(take.emitCameraFrames(2, [&] { return tracker->stats().droppedFrames; }));

    // Capture starts after set-up, so a switch within the chain must log nothing.
    LogCapture log("hand");
    // Pointer to pointerDraw keeps the chain, turns drawing on in the input and the annotation
    // session, and flashes on the bar for 1.8.
    c.setHandControls(HandControlMode::pointerDraw);
    EXPECT_EQ(c.handTracker(), tracker);
    EXPECT_TRUE(c.handInput()->drawingEnabled());
    EXPECT_EQ(c.handControls(), HandControlMode::pointerDraw);
    EXPECT_EQ(c.annotationSession()->handControls(), HandControlMode::pointerDraw);
    ASSERT_EQ(bar->flashes().size(), 1u);
    EXPECT_EQ(bar->flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Hand Draw"), 1.8}));
    EXPECT_TRUE(log.lines().isEmpty());

    // Off tears down tracker, input and bridge together and clears the whiteboard's pointer at
    // least once.
    c.setHandControls(HandControlMode::off);
    EXPECT_EQ(c.handTracker(), nullptr);
    EXPECT_EQ(c.handInput(), nullptr);
    EXPECT_EQ(c.handSessionBridge(), nullptr);
    EXPECT_FALSE(c.handTrackingAvailable());
    EXPECT_EQ(bar->flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Hand controls off"), 1.8}));
    auto* board = dynamic_cast<HeadlessBoardWindow*>(c.whiteboard());
    EXPECT_GE(board->board().pointerClears(), 1);

    // The preview still receives every frame once the tap is gone.
    const std::int64_t before = c.cameraPreview()->receivedFrames();
    ASSERT_TRUE(take.emitCameraFrames(3, [&] { return c.cameraPreview()->receivedFrames(); }));
    EXPECT_EQ(c.cameraPreview()->receivedFrames(), before + 3);

    // Back on: a new chain, a new log line, its tracker started at once.
    c.setHandControls(HandControlMode::pointer);
    ASSERT_NE(c.handTracker(), nullptr);
    EXPECT_TRUE(trackerOf(c)->isRunning());
    EXPECT_EQ(log.count(QStringLiteral("Hand controls pointer")), 1);
    EXPECT_EQ(bar->flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Hand Pointer"), 1.8}));
}

// Observation 1 comes before the pause, 2 and 3 during it and 4 after resuming, so the input must
// receive only 1 and 4, in that order.
TEST(HandControls, ObservationsReachTheInputOnlyWhileRecording) {
    TakeHarness take;
    take.addCamera();
    ASSERT_TRUE(take.startRecording(handConfiguration(QStringLiteral("generated-camera"), HandControlMode::pointer)));
    RecordingCoordinator& c = *take.coordinator;
    HeadlessHandTracker* tracker = trackerOf(c);
    HeadlessHandInput* input = inputOf(c);
    tracker->replay({{1}});
    c.pause();
    tracker->replay({{2}, {3}});
    c.resume();
    tracker->replay({{4}});
    const std::vector<ScriptedHandObservation> expected{{1}, {4}};
    EXPECT_EQ(input->received(), expected);
}

TEST(HandControls, OutsideATakeModeChangesDoNothing) {
    TakeHarness take;
    take.addCamera();
    // After take.start the state is a countdown at 3, outside a take; a mode change there must
    // leave the mode off and build no tracker.
    take.start(handConfiguration(QStringLiteral("generated-camera"), HandControlMode::off));
    RecordingCoordinator& c = *take.coordinator;
    ASSERT_EQ(c.state(), RecordingState::countdown(3));
    c.setHandControls(HandControlMode::pointerDraw);
    EXPECT_EQ(c.handControls(), HandControlMode::off);
    EXPECT_EQ(c.handTracker(), nullptr);
    // Cancelling returns to idle so the same coordinator can start the next take.
    c.cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return c.state().is(RecordingState::Case::idle); }));

    // Asked with the camera off: the mode is kept, nothing is built.
    RecordingConfiguration noCamera = handConfiguration(QStringLiteral("generated-camera"), HandControlMode::pointer);
    // With the camera off the mode is still kept and flashed, but no tracker is built, neither at
    // start nor after a later switch.
    noCamera.cameraEnabled = false;
    ASSERT_TRUE(take.startRecording(noCamera));
    EXPECT_EQ(c.handControls(), HandControlMode::pointer);
    EXPECT_EQ(c.handTracker(), nullptr);
    EXPECT_FALSE(c.handTrackingAvailable());
    c.setHandControls(HandControlMode::pointerDraw);
    EXPECT_EQ(c.handTracker(), nullptr);
    EXPECT_EQ(dynamic_cast<HeadlessRecordingBar*>(c.hud())->flashes().back().text, QStringLiteral("Hand Draw"));
}
