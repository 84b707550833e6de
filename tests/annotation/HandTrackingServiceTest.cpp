/*
 * Tests HandTrackingService by feeding it small frames with media timestamps and checking the
 * observations it delivers, its stats and its log lines. TrackingFixture connects the service to a
 * ScriptedHandPoseDetector that the test shares, so the test can slow it, fail it or count its
 * detections. It also gives the service a wall clock that the test moves by hand. Observations
 * arrive through the event loop, so each submit is followed by processing events until one arrives
 * or a settle period passes. The media timestamps decide whether a frame is taken, while the wall
 * clock drives the rate and latency figures.
 */
#include "annotation/hand/HandTrackingService.h"
#include "model/HandLandmarkSequence.h"
#include "platform/NullHandPoseDetector.h"
#include "platform/ScriptedHandPoseDetector.h"
#include "support/AsyncTestSupport.h"
#include "support/HandPoseGenerator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

#include <atomic>
#include <chrono>
#include <clocale>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace rendivo;
using namespace std::chrono_literals;

namespace {

VideoFrame trackedFrame(double seconds) {
    // Timestamps are nanoseconds, so 1.02 s becomes 1 020 000 000; every test passes the same
    // seconds to submit as it stamps on the frame.
    return VideoFrame::allocate(PixelFormat::BGRA, 64, 36, static_cast<HostTimeNs>(seconds * 1e9));
}

// A hand pointing in every frame from time 0 on.
HandLandmarkSequence pointingFromStart() {
    return {{test::handEntry(0, test::handJoints(test::GeneratedHandPose::pointing, test::HandPlacement{}))}};
}

// The service over a scripted detector, with a wall clock the test sets and
// every observation collected on the GUI thread.
struct TrackingFixture {
    std::shared_ptr<ScriptedHandPoseDetector> detector;
    // Shared so that the clock lambda holds its own reference; tests set it with *f.now, and it
    // stays at 100 unless they do, which makes every measured duration zero.
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(100.0);
    std::unique_ptr<HandTrackingService> service;
    std::vector<HandObservation> observations;
    // Latches true once any observation is delivered on a thread other than the application's main
    // thread; it is never reset.
    bool deliveredOffGuiThread = false;

    explicit TrackingFixture(double maxFPS = 24, HandLandmarkSequence sequence = pointingFromStart())
        : detector(std::make_shared<ScriptedHandPoseDetector>(std::move(sequence))) {
        service = std::make_unique<HandTrackingService>(sharedHandPoseDetectorFactory(detector), maxFPS,
                                                        [clock = now] { return clock->load(); });
        // This runs on whatever thread the service delivers on, and the flag records that thread
        // before the vector is touched.
        service->setOnObservation([this](const HandObservation& o) {
            deliveredOffGuiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            observations.push_back(o);
        });
    }

    // Submits a frame and, when it is taken, waits for its observation.
    void submitAndAwait(double seconds) {
        // A new element after this count proves this frame's observation came; a refused frame
        // adds none, so the wait would fail after 5 s.
        const std::size_t before = observations.size();
        service->submit(trackedFrame(seconds), seconds);
        ASSERT_TRUE(test::processEventsUntil([&] { return observations.size() > before; }, 5s));
    }
    // A predicate that never holds makes this spin the event loop for the full 100 ms, giving any
    // queued delivery time to show up.
    void settle() { test::processEventsUntil([] { return false; }, 100ms); }
};

struct CapCase {
    std::string_view name;
    double maxFPS;
    double interval;
    std::string startLine;
};

class HandTrackingCapTest : public testing::TestWithParam<CapCase> {};

TEST_P(HandTrackingCapTest, CapGivesTheMinimumIntervalAndTheStartLine) {
    const CapCase& c = GetParam();
    test::LogCapture log("hand");
    // The null detector's factory is enough here, because only the interval and the start line are
    // checked and no frame is submitted.
    HandTrackingService service(NullHandPoseDetector::factory(), c.maxFPS);
    EXPECT_DOUBLE_EQ(service.minimumInterval(), c.interval);
    service.start();
    EXPECT_EQ(log.lines(), QStringList{QString::fromStdString("default: " + c.startLine)});
}

// Caps below 5 are expected to rise to 5 fps: both 2 and 3 give a 0.2 s interval and a ≤5 fps
// line, while 24 gives 1/24 ≈ 0.0417 s.
const std::vector<CapCase> kCapCases{
    {"Two", 2, 0.2, "Hand tracking started (≤5 fps analysis)"},
    {"TwentyFour", 24, 1.0 / 24.0, "Hand tracking started (≤24 fps analysis)"},
    {"Three", 3, 0.2, "Hand tracking started (≤5 fps analysis)"},
};

INSTANTIATE_TEST_SUITE_P(Caps, HandTrackingCapTest, testing::ValuesIn(kCapCases),
                         [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

TEST(HandTrackingServiceTest, FrameBeforeStartIsNeitherAnalysedNorCounted) {
    TrackingFixture f;
    // Before start, a submit is expected to leave no trace: no detection runs, and neither counter
    // moves.
    f.service->submit(trackedFrame(1.0), 1.0);
    f.settle();
    EXPECT_TRUE(f.observations.empty());
    EXPECT_EQ(f.detector->detectionCount(), 0);
    EXPECT_EQ(f.service->stats().analysedFrames, 0);
    EXPECT_EQ(f.service->stats().droppedFrames, 0);
}

TEST(HandTrackingServiceTest, FrameTooSoonIsRefusedUncountedAndOneAfterTheIntervalTaken) {
    TrackingFixture f;
    f.service->start();
    f.submitAndAwait(1.0);
    // This frame comes 0.02 s after the last one taken, which is under the 0.0417 s interval, so
    // it is refused, and refusals are not counted as drops. The wall clock never moves in this
    // test, so the gap is measured on the media timestamps.
    f.service->submit(trackedFrame(1.02), 1.02);
    f.settle();
    EXPECT_EQ(f.observations.size(), 1u);
    EXPECT_EQ(f.service->stats().droppedFrames, 0);
    // At 1.05 the frame is 0.05 s after 1.0, past the interval, so it is analysed.
    f.submitAndAwait(1.05);
    EXPECT_EQ(f.service->stats().analysedFrames, 2);
    EXPECT_EQ(f.observations.back().timestamp, 1.05);
    EXPECT_FALSE(f.deliveredOffGuiThread);
}

TEST(HandTrackingServiceTest, FrameDuringAnAnalysisIsDroppedAndCounted) {
    TrackingFixture f;
    // A 400 ms analysis keeps the detector busy when the second frame arrives.
    f.detector->setAnalysisDelay(400ms);
    f.service->start();
    f.service->submit(trackedFrame(1.0), 1.0);
    f.service->submit(trackedFrame(1.5), 1.5);
    // The drop is counted inside submit itself, before any event is processed. At 1.5 the frame is
    // far past the interval, so it is dropped for arriving mid-analysis, not for being too soon.
    EXPECT_EQ(f.service->stats().droppedFrames, 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.observations.empty(); }, 5s));
    f.settle();
    EXPECT_EQ(f.observations.size(), 1u);
    EXPECT_EQ(f.service->stats().analysedFrames, 1);
}

TEST(HandTrackingServiceTest, FirstAnalysedFrameOnlyOpensTheRateWindow) {
    TrackingFixture f;
    f.service->start();
    // The first analysed frame, at wall time 100, only opens the window; the expected fps is still
    // 0 at 100.5 and at 100.99, under a second in.
    f.submitAndAwait(1.0);
    *f.now = 100.5;
    f.submitAndAwait(1.1);
    *f.now = 100.99;
    f.submitAndAwait(1.2);
    EXPECT_EQ(f.service->stats().analysisFPS, 0);
    *f.now = 101.5;
    f.submitAndAwait(1.3);
    // At 101.5 the window is 1.5 s old and holds the three frames after the first: 3 / 1.5 = 2
    // fps.
    EXPECT_DOUBLE_EQ(f.service->stats().analysisFPS, 3 / 1.5);
}

TEST(HandTrackingServiceTest, ObservationsFollowTheDetector) {
    HandLandmarkSequence sequence = pointingFromStart();
    sequence.entries.push_back(test::handEntry(2.0));  // no hand from 2 s on
    TrackingFixture f(24, sequence);
    f.service->start();
    f.submitAndAwait(1.0);
    ASSERT_TRUE(f.observations.back().indexTip);
    EXPECT_TRUE(f.observations.back().isIndexExtended);
    f.submitAndAwait(2.5);
    // The frame at 2.5 falls under the handless entry and gives the empty observation stamped with
    // the frame's own time.
    EXPECT_EQ(f.observations.back(), HandObservation::empty(2.5));
    f.detector->failNextDetections(1);
    f.submitAndAwait(3.0);
    // A failed detection also yields an empty observation rather than none, and the frame still
    // counts as analysed, hence 3.
    EXPECT_EQ(f.observations.back(), HandObservation::empty(3.0));
    EXPECT_EQ(f.service->stats().analysedFrames, 3);
}

TEST(HandTrackingServiceTest, StopLogsItsLineOnceWithAFullStopInAnyLocale) {
    const QLocale previous;
    // German settings in both Qt and C would write a decimal comma. If that C locale is not
    // installed, setlocale returns null and the test runs in the current one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string previousNumeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
    {
        TrackingFixture f;
        f.service->start();
        f.submitAndAwait(1.0);
        *f.now = 101.5;
        f.submitAndAwait(1.1);
        *f.now = 103.0;
        // Wall times 100, 101.5 and 103 give two frames after the first over 3 s, which is 0.667
        // and is logged as fps=0.7. Latency is 0.0ms because the clock never moves during an
        // analysis.
        f.submitAndAwait(1.2);  // one frame per 1.5 s
        test::LogCapture log("hand");
        f.service->stop();
        // The second stop must add no line.
        f.service->stop();
        EXPECT_EQ(log.lines(),
                  QStringList{"default: Hand tracking stopped: analysed=3 dropped=0 fps=0.7 latency=0.0ms"});
    }
    // Restored only after the fixture's scope ends, so its destruction also runs under the German
    // settings.
    std::setlocale(LC_NUMERIC, previousNumeric.c_str());
    QLocale::setDefault(previous);
}

TEST(HandTrackingServiceTest, StopOfAServiceNeverStartedLogsNothing) {
    test::LogCapture log("hand");
    HandTrackingService service(NullHandPoseDetector::factory(), 24);
    service.stop();
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(HandTrackingServiceTest, WarmUpRunsTheDetectorOnceAndLogsItsTime) {
    TrackingFixture f;
    test::LogCapture log("hand");
    std::atomic<bool> done = false;
    std::optional<double> milliseconds;
    f.service->warmUp([&](std::optional<double> ms) {
        milliseconds = ms;
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
    // The wall clock is not moved during the warm-up, so the measured time is exactly 0.
    EXPECT_EQ(milliseconds, 0.0);  // the wall clock stood still
    EXPECT_EQ(f.detector->detectionCount(), 1);
    EXPECT_EQ(log.lines(), QStringList{"default: Hand pose model warmed up in 0 ms"});
    // The warm-up detection is not a frame, so analysedFrames stays 0 while detectionCount is 1.
    EXPECT_EQ(f.service->stats().analysedFrames, 0);
}

TEST(HandTrackingServiceTest, ServiceDestroyedWithAnalysisQueuedDeliversNothing) {
    test::LogCapture log("hand");
    TrackingFixture f;
    f.detector->setAnalysisDelay(200ms);
    f.service->start();
    f.service->submit(trackedFrame(1.0), 1.0);
    // Called with no callback; resetting the service next must stop both this warm-up and the
    // delayed analysis from delivering.
    f.service->warmUp();  // queued behind the analysis
    f.service.reset();
    f.settle();
    EXPECT_TRUE(f.observations.empty());
    EXPECT_EQ(log.count("warmed up"), 0);
    // The analysis may already have reached the detector before the reset, so one detection is
    // allowed; the warm-up's is not.
    EXPECT_LE(f.detector->detectionCount(), 1);
}

}  // namespace
