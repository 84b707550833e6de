// A whole take on the synthetic camera with the application's presentation
// and the real hand chain: tracking service, hand input and session bridge
// over a scripted detector replaying generated hands by frame time. What the
// hand draws and points at ends in the take's session and its files.

#include "annotation/HandSessionBridge.h"
#include "annotation/LiveAnnotationSession.h"
#include "annotation/hand/HandAnnotationInput.h"
#include "annotation/hand/HandTrackingService.h"
#include "app/AppTakePresentation.h"
#include "platform/ScriptedHandPoseDetector.h"
#include "recording/CameraPreviewFeed.h"
#include "recording/TakeHarness.h"
#include "support/HandPoseGenerator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace rendivo;
using rendivo::test::GeneratedHandPose;
using rendivo::test::TakeHarness;

namespace {

// Frames are stamped on the host clock from here on, 20 a second (under the
// take's cap of 24, so the tracker takes every one).
constexpr double kHandFramesFrom = 10.0;
constexpr double kHandFrameStep = 0.05;

double handFrameTime(int index) { return kHandFramesFrom + index * kHandFrameStep; }

// One hand frame of the script: a pose with its index fingertip at a camera point.
struct HandFrame {
    GeneratedHandPose pose;
    QPointF indexTip;
};

// Holds `pose` at `at` for `count` frames.
void holdHand(std::vector<HandFrame>& frames, GeneratedHandPose pose, QPointF at, int count) {
    for (int i = 0; i < count; ++i)
        frames.push_back({pose, at});
}

// Moves `pose` from `from` to `to` in `count` frames (the last one at `to`).
void moveHand(std::vector<HandFrame>& frames, GeneratedHandPose pose, QPointF from, QPointF to, int count) {
    for (int i = 1; i <= count; ++i)
        frames.push_back({pose, from + (to - from) * (double(i) / count)});
}

// A pointing hand that pinches at `from`, draws to `to` and lets go.
std::vector<HandFrame> pinchStroke(QPointF from, QPointF to) {
    std::vector<HandFrame> frames;
    holdHand(frames, GeneratedHandPose::pointing, from, 3);
    holdHand(frames, GeneratedHandPose::pinch, from, 1);
    moveHand(frames, GeneratedHandPose::pinch, from, to, 8);
    holdHand(frames, GeneratedHandPose::pointing, to, 3);
    return frames;
}

HandLandmarkSequence handSequence(const std::vector<HandFrame>& frames) {
    HandLandmarkSequence sequence;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const HandFrame& f = frames[i];
        sequence.entries.push_back(test::handEntry(
            handFrameTime(int(i)), test::handJoints(f.pose, test::placementWithIndexTipAt(f.pose, f.indexTip))));
    }
    return sequence;
}

// Without a calibration a camera point is mirrored onto the screen (and y turned downwards).
QPointF mirrored(QPointF camera) { return {1 - camera.x(), 1 - camera.y()}; }

RecordingConfiguration handTakeConfiguration(HandControlMode mode) {
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    configuration.cameraDeviceID = QStringLiteral("uncalibrated-hand-camera");
    configuration.handControls = mode;
    configuration.handGestureUndo = false;
    return configuration;
}

// The application's presentation of a take, with the factories the entry
// hands it; the presentation is declared before the take's coordinator,
// which must not outlive it.
struct HandTake {
    explicit HandTake(const std::vector<HandFrame>& script)
        : detector(std::make_shared<ScriptedHandPoseDetector>(handSequence(script))) {
        presentation.setAnnotationFactories(
            [](const AnnotationSessionSettings& settings) -> std::unique_ptr<AnnotationSession> {
                return std::make_unique<LiveAnnotationSession>(settings);
            },
            [](AnnotationSession& session) -> std::unique_ptr<HandInputSink> {
                return HandSessionBridge::forSession(session);
            });
        const HandPoseDetectorFactory detectors = sharedHandPoseDetectorFactory(detector);
        presentation.setHandFactories(
            [detectors](double maxFramesPerSecond) -> std::unique_ptr<HandTracker> {
                return std::make_unique<HandTrackingService>(detectors, maxFramesPerSecond);
            },
            [](const std::optional<Homography>& homography, bool drawingEnabled) -> std::unique_ptr<HandInput> {
                return std::make_unique<HandAnnotationInput>(homography, drawingEnabled);
            });
        take.addCamera(QStringLiteral("uncalibrated-hand-camera"));
        take.coordinator = take.parts.makeCoordinator(presentation);
    }

    // Recording with the real chain in place; counts its observations.
    bool start(HandControlMode mode) {
        if (!take.startRecording(handTakeConfiguration(mode)))
            return false;
        session = dynamic_cast<LiveAnnotationSession*>(take.coordinator->annotationSession());
        tracker = dynamic_cast<HandTrackingService*>(take.coordinator->handTracker());
        if (!session || !tracker || !dynamic_cast<HandAnnotationInput*>(take.coordinator->handInput()))
            return false;
        tracker->setOnObservation([this](const HandObservation&) { ++observations; });
        return true;
    }

    // The camera's next frame at the script's next time (the host clock
    // there too), awaited until its observation is back on the GUI thread.
    bool nextFrame() {
        const auto ns = HostTimeNs(handFrameTime(frame++) * TakeHarness::kSecond);
        take.parts.hostTimeNs = ns;
        const int before = observations;
        take.camera->emitFrame(ns);
        return take.pumpUntil([&] { return observations > before; });
    }
    bool nextFrames(int count) {
        for (int i = 0; i < count; ++i)
            if (!nextFrame())
                return false;
        return true;
    }

    // The host clock a moment after the last frame, for the stop.
    bool stop() {
        take.parts.hostTimeNs = HostTimeNs(handFrameTime(frame + 1) * TakeHarness::kSecond);
        QCoro::Task<> stopping = take.coordinator->stop();
        return take.pumpUntil([&] { return stopping.isReady(); });
    }

    LiveAnnotationDocument savedAnnotations() const {
        QFile file(QDir(folder).filePath(QStringLiteral("annotations.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return LiveAnnotationDocument::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    }

    std::shared_ptr<ScriptedHandPoseDetector> detector;
    AppTakePresentation presentation;
    TakeHarness take;
    LiveAnnotationSession* session = nullptr;
    HandTrackingService* tracker = nullptr;
    int observations = 0;
    int frame = 0;
    QString folder;
};

struct DrawCase {
    const char* name;
    AnnotationTool sessionTool;
    LiveAnnotationItem::Kind drawn;
};

const DrawCase kDrawCases[] = {
    {"Pen", AnnotationTool::pen, LiveAnnotationItem::Kind::pen},
    {"Highlighter", AnnotationTool::highlighter, LiveAnnotationItem::Kind::highlighter},
    {"EraserDrawsWithThePen", AnnotationTool::eraser, LiveAnnotationItem::Kind::pen},
};

class HandTakeDrawing : public ::testing::TestWithParam<DrawCase> {};

}  // namespace

TEST_P(HandTakeDrawing, APinchStrokeIsSavedAsOneItemWithTheHandsTool) {
    const DrawCase& c = GetParam();
    const QPointF from(0.3, 0.6);
    const QPointF to(0.45, 0.5);
    HandTake hand(pinchStroke(from, to));
    test::LogCapture log("hand");
    ASSERT_TRUE(hand.start(HandControlMode::pointerDraw));
    hand.folder = hand.take.projectFolder();
    hand.session->setTool(c.sessionTool);

    ASSERT_TRUE(hand.nextFrames(15));
    EXPECT_FALSE(hand.session->inProgress());
    ASSERT_TRUE(hand.stop());
    EXPECT_EQ(hand.take.coordinator->handTracker(), nullptr);
    EXPECT_EQ(log.count(QStringLiteral("Hand tracking stopped: analysed=")), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Hand tracking started (≤24 fps analysis)")), 1);

    const LiveAnnotationDocument document = hand.savedAnnotations();
    ASSERT_EQ(document.items.size(), 1u);
    const LiveAnnotationItem& item = document.items.front();
    EXPECT_EQ(item.kind, c.drawn);
    ASSERT_GE(item.points.size(), 2u);
    // Mirrored, and smoothed on the way: the stroke starts where the pinch
    // closed and heads for where it opened.
    EXPECT_NEAR(item.points.front().x, mirrored(from).x(), 1e-6);
    EXPECT_NEAR(item.points.front().y, mirrored(from).y(), 1e-6);
    EXPECT_LT(item.points.back().x, item.points.front().x);
    EXPECT_GT(item.points.back().y, item.points.front().y);
    EXPECT_NEAR(item.points.back().x, mirrored(to).x(), 0.05);
    EXPECT_NEAR(item.points.back().y, mirrored(to).y(), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Tools, HandTakeDrawing, ::testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandTakePointing, ThePointerFollowsTheFingertipAndNothingIsDrawn) {
    const QPointF first(0.3, 0.6);
    const QPointF second(0.4, 0.45);
    const QPointF whilePaused(0.7, 0.2);
    std::vector<HandFrame> script;
    holdHand(script, GeneratedHandPose::pointing, first, 2);
    // Pinching draws nothing in pointer mode; the pointer goes on following.
    moveHand(script, GeneratedHandPose::pinch, first, second, 6);
    holdHand(script, GeneratedHandPose::pointing, second, 14);
    holdHand(script, GeneratedHandPose::pointing, whilePaused, 4);
    holdHand(script, GeneratedHandPose::pointing, second, 2);
    HandTake hand(script);
    test::LogCapture log("hand");
    ASSERT_TRUE(hand.start(HandControlMode::pointer));
    hand.folder = hand.take.projectFolder();
    EXPECT_EQ(log.count(QStringLiteral("Hand controls pointer, calibration mirrored fallback")), 1);
    RecordingCoordinator& coordinator = *hand.take.coordinator;

    ASSERT_TRUE(hand.nextFrames(2));
    ASSERT_TRUE(hand.session->pointer());
    // The first point is taken as it comes.
    EXPECT_NEAR(hand.session->pointer()->x, mirrored(first).x(), 1e-6);
    EXPECT_NEAR(hand.session->pointer()->y, mirrored(first).y(), 1e-6);
    ASSERT_TRUE(hand.nextFrames(20));
    ASSERT_TRUE(hand.session->pointer());
    EXPECT_NEAR(hand.session->pointer()->x, mirrored(second).x(), 0.01);
    EXPECT_NEAR(hand.session->pointer()->y, mirrored(second).y(), 0.01);
    EXPECT_FALSE(hand.session->inProgress());
    const NormalizedPoint beforePause = *hand.session->pointer();

    // Analysed while paused, but handed to nobody.
    coordinator.pause();
    const int detections = hand.detector->detectionCount();
    ASSERT_TRUE(hand.nextFrames(4));
    EXPECT_EQ(hand.detector->detectionCount(), detections + 4);
    ASSERT_TRUE(hand.session->pointer());
    EXPECT_EQ(*hand.session->pointer(), beforePause);
    coordinator.resume();
    ASSERT_TRUE(hand.nextFrames(2));
    EXPECT_NEAR(hand.session->pointer()->x, mirrored(second).x(), 0.01);

    // Off mid-take: the tap goes, later frames reach no detector, the stop
    // line is written then and not again by the take's stop.
    coordinator.setHandControls(HandControlMode::off);
    EXPECT_EQ(log.count(QStringLiteral("Hand tracking stopped: analysed=")), 1);
    const int afterOff = hand.detector->detectionCount();
    const std::int64_t previewed = coordinator.cameraPreview()->receivedFrames();
    hand.take.camera->emitFrame(HostTimeNs(handFrameTime(hand.frame++) * TakeHarness::kSecond));
    // The frame has been offered to the tap before the preview shows it.
    ASSERT_TRUE(hand.take.pumpUntil([&] { return coordinator.cameraPreview()->receivedFrames() > previewed; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(hand.detector->detectionCount(), afterOff);

    ASSERT_TRUE(hand.stop());
    EXPECT_EQ(log.count(QStringLiteral("Hand tracking stopped: analysed=")), 1);
    EXPECT_TRUE(hand.savedAnnotations().items.empty());
}
