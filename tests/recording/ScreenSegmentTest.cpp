// Screen segments made by the coordinator: file names, frame rates, the
// source record, the capture service they drive, and a stream failure that
// arrives when the coordinator has gone.

#include "CoordinatorFixture.h"

#include "capture/CameraCaptureService.h"
#include "model/Error.h"

#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <string_view>
#include <thread>

using namespace rendivo;
using rendivo::test::CoordinatorParts;

namespace {

// A display source for display 1 at 320×240. The filter is built with this process's id. The
// change record carries the same size, which the segment's options must copy.
ResolvedSource displaySource() {
    CaptureSourceChange change;
    change.displayID = 1;
    change.windowTitle = QStringLiteral("Main");
    change.pixelWidth = 320;
    change.pixelHeight = 240;
    return ResolvedSource{ScreenCaptureFilter::display(1, {QCoreApplication::applicationPid()}),
                          CaptureSpace::display(QRectF(0, 0, 320, 240)), change, QStringLiteral("Main")};
}

// With no rate, no configuration is set at all, which the table uses to show the fallback rate of
// 30.
std::optional<RecordingConfiguration> configurationAt(std::optional<CaptureFrameRate> rate) {
    if (!rate)
        return std::nullopt;
    RecordingConfiguration configuration;
    configuration.frameRate = *rate;
    return configuration;
}

struct SegmentCase {
    std::string_view name;
    int index;
    std::optional<CaptureFrameRate> frameRate;  // none: no configuration
    // The file name expected in the segment's change record and at the end of its output path.
    const char* fileName;
    int expectedFrameRate;
};

// Indexes 0 and 1 both name screen.mov; 2 becomes screen-02.mov; 123 keeps all three digits.
// Without a configuration the rate is 30.
const SegmentCase kSegmentCases[] = {
    {"FirstAt60", 1, CaptureFrameRate::fps60, "screen.mov", 60},
    {"BelowTwoIsTheFirstFile", 0, CaptureFrameRate::fps30, "screen.mov", 30},
    {"SecondAt30", 2, CaptureFrameRate::fps30, "screen-02.mov", 30},
    {"ThirdWithoutConfiguration", 3, std::nullopt, "screen-03.mov", 30},
    {"ThreeDigits", 123, CaptureFrameRate::fps60, "screen-123.mov", 60},
};

}  // namespace

class MakeSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(MakeSegment, NamesTheFileAndSetsTheRateAndTheRecord) {
    const SegmentCase& c = GetParam();
    CoordinatorParts parts;
    auto coordinator = parts.makeCoordinator();
    coordinator->setConfiguration(configurationAt(c.frameRate));
    const ResolvedSource resolved = displaySource();

    // Making a segment builds its service and change record but starts no stream, as the last
    // check confirms.
    const ScreenSegment segment = coordinator->makeSegment(resolved, c.index, parts.dir().path());
    EXPECT_EQ(segment.index, c.index);
    EXPECT_FALSE(segment.stopped);
    EXPECT_EQ(segment.change.file, QString::fromLatin1(c.fileName));
    // A new segment's change record starts at t = 0 and keeps the resolved source's id.
    EXPECT_EQ(segment.change.t, 0);
    EXPECT_EQ(segment.change.id, resolved.change.id);
    ASSERT_NE(segment.service, nullptr);
    const ScreenCaptureService::Options& options = segment.service->options();
    EXPECT_EQ(options.frameRate, c.expectedFrameRate);
    // The output path is the take's directory joined with the same file name the change record
    // carries.
    EXPECT_EQ(options.outputPath, QDir(parts.dir().path()).filePath(QString::fromLatin1(c.fileName)));
    EXPECT_EQ(options.filter, resolved.filter);
    EXPECT_EQ(options.pixelWidth, 320);
    EXPECT_EQ(options.pixelHeight, 240);
    EXPECT_EQ(parts.screen.streamsMade(), 0);  // not started
}

INSTANTIATE_TEST_SUITE_P(Table, MakeSegment, ::testing::ValuesIn(kSegmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The camera the codec rule counts beside the screen, and the costs it
// looks up for that: the camera's own size where the take knows it, the
// stand-in size where it does not.
struct CameraWorkCase {
    std::string_view name;
    std::optional<bool> cameraEnabled;  // none: no configuration
    std::optional<QSize> cameraSize;
    // An empty expected size means no camera is counted: width, height and frame rate all read 0.
    QSize expected;  // empty: no camera counted
};

// With no configuration or the camera off, nothing is counted. With a known size, 640×480 is used.
// With no size or an empty QSize, the fixed fallback size is used.
const CameraWorkCase kCameraWorkCases[] = {
    {"NoConfiguration", std::nullopt, QSize(640, 480), QSize()},
    {"CameraOff", false, QSize(640, 480), QSize()},
    {"KnownSize", true, QSize(640, 480), QSize(640, 480)},
    {"SizeUnknown", true, std::nullopt, ScreenSegment::kFallbackCameraSize},
    {"EmptySize", true, QSize(), ScreenSegment::kFallbackCameraSize},
};

}  // namespace

class SegmentCameraWork : public ::testing::TestWithParam<CameraWorkCase> {};

TEST_P(SegmentCameraWork, CountsTheCameraAtItsOwnSize) {
    const CameraWorkCase& c = GetParam();
    CoordinatorParts parts;
    auto coordinator = parts.makeCoordinator();
    std::optional<RecordingConfiguration> configuration;
    // A configuration always enables the microphone and leaves system audio off, so audio tracks
    // are 1 with a configuration and 0 without.
    if (c.cameraEnabled) {
        configuration.emplace();
        configuration->cameraEnabled = *c.cameraEnabled;
        configuration->microphoneEnabled = true;
        configuration->systemAudioEnabled = false;
    }
    // The last field is the camera size the take knows. The other fields give the clock, screen,
    // access and two defaulted parts.
    const ScreenSegment::Environment environment{coordinator->clock(), parts.screen, parts.access, {}, {},
                                                 c.cameraSize};
    const ScreenSegment segment =
        ScreenSegment::make(displaySource(), 1, parts.dir().path(), configuration, environment, {});

    const ScreenCaptureService::Options& options = segment.service->options();
    const ScreenCodecRule::OtherWork& other = options.otherWork;
    // An empty expected size is mapped to 0×0, the value options report when no camera is counted.
    EXPECT_EQ(QSize(other.cameraWidth, other.cameraHeight), c.expected.isEmpty() ? QSize(0, 0) : c.expected);
    EXPECT_EQ(other.cameraFrameRate, c.expected.isEmpty() ? 0 : CameraCaptureService::kFrameRate);
    EXPECT_EQ(other.audioTracks, configuration ? 1 : 0);
    // Measuring ahead asks for exactly what this segment's decision reads.
    EXPECT_EQ(ScreenSegment::encoderCostNeeds(displaySource(), configuration, c.cameraSize),
              ScreenCaptureService::encoderCostNeeds(options));
    // Without a camera, two measurements are needed; counting a camera adds a third.
    EXPECT_EQ(ScreenCaptureService::encoderCostNeeds(options).size(), c.expected.isEmpty() ? 2u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Table, SegmentCameraWork, ::testing::ValuesIn(kCameraWorkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Any index up to 1, even a negative one, names the first file. Higher indexes are padded to two
// digits, so 9 gives screen-09.mov.
TEST(ScreenSegment, FileNamesFollowTheIndex) {
    EXPECT_EQ(ScreenSegment::fileName(-4), QStringLiteral("screen.mov"));
    EXPECT_EQ(ScreenSegment::fileName(1), QStringLiteral("screen.mov"));
    EXPECT_EQ(ScreenSegment::fileName(9), QStringLiteral("screen-09.mov"));
    EXPECT_EQ(ScreenSegment::fileName(10), QStringLiteral("screen-10.mov"));
}

namespace {

// Starts the service and notes the thread it resumed on.
QCoro::Task<> startAndNote(ScreenCaptureService& service, QThread*& resumedOn) {
    // The service and result slot are held as pointers in the frame, so writing after the
    // suspension needs no reference parameter.
    ScreenCaptureService* running = &service;
    QThread** note = &resumedOn;
    auto starting = running->start();
    co_await starting;
    *note = QThread::currentThread();
}

}  // namespace

TEST(ScreenSegment, AwaitingTheStartResumesOnTheGuiThread) {
    CoordinatorParts parts;
    auto coordinator = parts.makeCoordinator();
    ScreenSegment segment = coordinator->makeSegment(displaySource(), 1, parts.dir().path());
    // Delays the first frame by 5 ms, so the start suspends instead of finishing at once.
    parts.screen.setFirstFrameDelayMs(5);

    QThread* resumedOn = nullptr;
    QCoro::waitFor(startAndNote(*segment.service, resumedOn));
    // The continuation after co_await runs on the application's thread, not on the stream's thread
    // that delivered the frame.
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(parts.screen.streamsMade(), 1);
    // The stream is stopped before the test returns, so the service does not outlive its parts.
    QCoro::waitFor(segment.service->stop());
}

TEST(ScreenSegment, AStreamFailureAfterTheCoordinatorIsGoneDoesNothing) {
    CoordinatorParts parts;
    auto coordinator = parts.makeCoordinator();
    std::vector<ScreenSegment> segments;
    // Index 2, so this segment writes screen-02.mov. The coordinator then owns it through its
    // segment list.
    segments.push_back(coordinator->makeSegment(displaySource(), 2, parts.dir().path()));
    coordinator->setSegments(std::move(segments));
    QCoro::waitFor(coordinator->segments().front().service->start());
    // Waits for real frames, so a live stream exists for the injected error to stop.
    ASSERT_TRUE(test::waitUntil([&] { return parts.screen.framesDelivered() > 0; }));

    // The report leaves the stream's thread for this one, where no event is
    // handled until the coordinator (and with it the segment) is gone.
    parts.screen.stopActiveStreamsWithError(Error(QStringLiteral("X11"), 3, QStringLiteral("window went away")));
    // Gives the stream's thread time to post its failure report before the coordinator is
    // destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    coordinator.reset();
    // About 100 ms of event handling lets the queued report arrive with no coordinator left. The
    // test passes if nothing crashes or asserts.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}
