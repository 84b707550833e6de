#include "capture/ScreenCaptureService.h"

#include "capture/RecordingClock.h"
#include "capture/ScreenCodecRule.h"
#include "platform/CpuCount.h"
#include "model/RendivoError.h"
#include "platform/FakeMovieWriter.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeScreenSource.h"
#include "platform/WorkPools.h"
#include "storage/EncoderCostCache.h"
#include "support/TempDir.h"

#include "support/AsyncTestSupport.h"
#include "CaptureLogLines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace rendivo;
using rendivo::test::CaptureLogLines;
using rendivo::test::waitUntil;

namespace {

// Runs a coroutine to its end on this thread's event loop.
template <typename T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// The error a start throws, or none. (A nested event loop cannot carry an
// exception out of the coroutine, so it is caught inside.)
QCoro::Task<std::optional<RendivoError>> startCatching(ScreenCaptureService& service) {
    try {
        co_await service.start();
    } catch (const RendivoError& e) {
        co_return e;
    }
    co_return std::nullopt;
}

struct BitrateCase {
    const char* name;
    int width, height, frameRate;
    int64_t expected;
};

class CaptureBitrate : public ::testing::TestWithParam<BitrateCase> {};

TEST_P(CaptureBitrate, IsHeldBetweenTheBounds) {
    const BitrateCase& c = GetParam();
    EXPECT_EQ(ScreenCaptureService::captureBitrate(c.width, c.height, c.frameRate), c.expected);
}

const BitrateCase kBitrates[] = {
    {"Hd720At30IsRaisedToTheFloor", 1280, 720, 30, 6'000'000},
    {"Hd1080At30IsRaisedToTheFloor", 1920, 1080, 30, 6'000'000},
    {"Hd1080At60AsComputed", 1920, 1080, 60, 9'953'280},
    {"Uhd2160At60AsComputed", 3840, 2160, 60, 39'813'120},
    {"FiveKAt60IsCapped", 5120, 2880, 60, 60'000'000},
    {"ZeroSizeIsTheFloor", 0, 0, 60, 6'000'000},
};

INSTANTIATE_TEST_SUITE_P(Cases, CaptureBitrate, ::testing::ValuesIn(kBitrates),
                         [](const auto& info) { return std::string(info.param.name); });

class ScreenCaptureServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<ScreenCaptureService> makeService(MovieWriterFactory factory = {}, int frameRate = 60,
                                                      std::shared_ptr<EncoderCostCache> costs = {},
                                                      ScreenCodecRule::OtherWork otherWork = {}) {
        ScreenCaptureService::Options options;
        options.encoderCosts = std::move(costs);
        options.otherWork = otherWork;
        options.filter = ScreenCaptureFilter::display(1, {4242});
        // HEVC needs at least one 64 × 64 coding tree unit.
        options.pixelWidth = 192;
        options.pixelHeight = 128;
        options.frameRate = frameRate;
        options.outputPath = dir.filePath("screen.mov");
        auto service = std::make_unique<ScreenCaptureService>(options, clock, screen, access, std::move(factory));
        service->setOnStreamFailure([this](const RendivoError& e) {
            std::lock_guard lock(failureMutex);
            failures.push_back(e);
        });
        return service;
    }
    std::vector<RendivoError> failureList() {
        std::lock_guard lock(failureMutex);
        return failures;
    }

    test::TempDir dir;
    RecordingClock clock;
    FakeScreenSource screen;
    FakeScreenCaptureAccess access;
    std::mutex failureMutex;
    std::vector<RendivoError> failures;
};

TEST_F(ScreenCaptureServiceTest, FramesBeforeTheClockStartsAreSkippedThenWritten) {
    CaptureLogLines log;
    auto service = makeService();
    service->startBlocking();
    // The stream is configured as asked.
    ASSERT_TRUE(screen.lastConfiguration().has_value());
    EXPECT_EQ(screen.lastConfiguration()->width, 192);
    EXPECT_EQ(screen.lastConfiguration()->frameRate, 60);
    EXPECT_EQ(screen.lastConfiguration()->queueDepth, 6);
    EXPECT_TRUE(screen.lastConfiguration()->showsCursor);
    EXPECT_EQ(screen.lastFilter(), ScreenCaptureFilter::display(1, {4242}));
    EXPECT_EQ(log.find("Screen capture started"), QString::fromUtf8("Screen capture started 192x128@60 → screen.mov"));

    ASSERT_TRUE(waitUntil([&] { return service->skippedFrames() >= 3; }));
    EXPECT_FALSE(service->waitForFirstFrameBlocking(0).has_value());
    clock.lock().start();
    const std::optional<double> first = service->waitForFirstFrameBlocking(5000);
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, 0.0);
    EXPECT_LT(*first, 1.0);
    // Later calls answer the same time at once.
    EXPECT_EQ(service->waitForFirstFrameBlocking(0), first);
    ASSERT_TRUE(waitUntil([&] { return screen.framesDelivered() >= 12; }));

    const int64_t skippedBeforeStop = service->skippedFrames();
    const ScreenCaptureService::Result result = service->stopBlocking();
    EXPECT_TRUE(result.written);
    EXPECT_GT(result.summary.sampleCount, 0);
    EXPECT_EQ(result.summary.firstTime, first);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("screen.mov")));
    EXPECT_EQ(service->skippedFrames(), skippedBeforeStop);
    EXPECT_EQ(log.find("Screen capture stopped"), QStringLiteral("Screen capture stopped: frames=%1 skipped=%2")
                                                      .arg(result.summary.sampleCount)
                                                      .arg(skippedBeforeStop));
}

TEST_F(ScreenCaptureServiceTest, IncompleteFramesAreNeitherWrittenNorCounted) {
    screen.setIdleEvery(2);
    auto record = std::make_shared<FakeMovieWriter::Record>();
    auto service = makeService(FakeMovieWriter::factory({}, record));
    service->startBlocking();
    ASSERT_TRUE(waitUntil([&] { return screen.framesDelivered() >= 10; }));
    const ScreenCaptureService::Result result = service->stopBlocking();
    const int delivered = screen.framesDelivered();
    // Every second tick was idle: only the complete ones count as skipped.
    EXPECT_GT(service->skippedFrames(), 0);
    EXPECT_LE(service->skippedFrames(), (delivered + 1) / 2);
    EXPECT_FALSE(result.written) << "no frame had a media time";
    EXPECT_EQ(result.summary.sampleCount, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("screen.mov")));
}

// On an unchanged screen the stream sends idle ticks. The last picture,
// read before the clock started, opens the segment at the first idle tick of
// the take, and closes it at the stop, so that the track lasts as long as
// the take; idle ticks are neither frames nor skipped.
TEST_F(ScreenCaptureServiceTest, AStillScreenIsWrittenFromTheTakesStartToItsStop) {
    CaptureLogLines log;
    auto record = std::make_shared<FakeMovieWriter::Record>();
    auto service = makeService(FakeMovieWriter::factory({}, record), 30);
    service->startBlocking();
    ASSERT_TRUE(waitUntil([&] { return service->skippedFrames() >= 1; }));
    screen.setStill(true);
    // Frames queued before the screen went still are handled by now.
    const int stillFrom = screen.framesDelivered();
    ASSERT_TRUE(waitUntil([&] { return screen.framesDelivered() >= stillFrom + 3; }));
    const int64_t skipped = service->skippedFrames();
    clock.lock().start();
    const std::optional<double> first = service->waitForFirstFrameBlocking(5000);
    ASSERT_TRUE(first.has_value()) << "the held picture opens the segment";
    EXPECT_LT(*first, 1.0);
    const int delivered = screen.framesDelivered();
    ASSERT_TRUE(waitUntil([&] { return screen.framesDelivered() >= delivered + 20; }));
    const double stoppedNear = clock.lock().elapsed(hostTimeNowNs());
    const ScreenCaptureService::Result result = service->stopBlocking();
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.summary.sampleCount, 2) << "the opening and the closing picture";
    ASSERT_TRUE(result.summary.lastTime.has_value());
    EXPECT_GE(*result.summary.lastTime, stoppedNear);
    EXPECT_EQ(service->skippedFrames(), skipped);
    EXPECT_EQ(log.find("Screen capture stopped"),
              QStringLiteral("Screen capture stopped: frames=2 skipped=%1").arg(skipped));
}

// A take stopped before a frame of its own arrived (stopped at once, or on a
// machine too busy to deliver one) keeps the picture the screen showed before
// the start: it opens the segment at the take's start, so the take does not
// end without a screen. (The stop comes within one frame period, so that
// picture is the whole segment.)
TEST_F(ScreenCaptureServiceTest, AStopBeforeTheFirstFrameOfTheTakeKeepsTheHeldPicture) {
    auto record = std::make_shared<FakeMovieWriter::Record>();
    // One frame a second: none arrives between the start and the stop.
    auto service = makeService(FakeMovieWriter::factory({}, record), 1);
    service->startBlocking();
    ASSERT_TRUE(waitUntil([&] { return service->skippedFrames() >= 1; }));
    clock.lock().start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const ScreenCaptureService::Result result = service->stopBlocking();
    EXPECT_TRUE(result.written);
    const std::vector<HostTimeNs> appended = record->appendedTimes();
    ASSERT_EQ(appended.size(), 1u) << "the held picture";
    EXPECT_EQ(appended.front(), 0) << "the segment begins when the take does";
    ASSERT_TRUE(result.summary.lastTime.has_value());
    EXPECT_EQ(*result.summary.lastTime, 0.0);
}

TEST_F(ScreenCaptureServiceTest, WaitForFirstFrameResumesWithTheFrameOrTheTimeout) {
    screen.setFirstFrameDelayMs(300);
    auto service = makeService();
    // The clock runs before the stream, so the first frame lies at least the
    // delay after it however the threads are scheduled.
    clock.lock().start();
    service->startBlocking();
    // Before the first frame: the waiter is resumed by it.
    const std::optional<double> first = await(service->waitForFirstFrame(10'000));
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, 0.25);
    // After it: at once, the same time.
    EXPECT_EQ(await(service->waitForFirstFrame(0)), first);
    const ScreenCaptureService::Result result = await(service->stop());
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.summary.firstTime, first);

    // A segment whose frames never get a media time: none after the timeout.
    clock.lock().reset();
    auto idle = makeService();
    idle->startBlocking();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(await(idle->waitForFirstFrame(200)).has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));
    idle->stopBlocking();
}

struct StartFailureCase {
    const char* name;
    bool accessGranted;
    RendivoError::Case expected;
};

class ScreenCaptureServiceStartFailure : public ScreenCaptureServiceTest,
                                         public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(ScreenCaptureServiceStartFailure, CancelsTheWriterAndMapsTheError) {
    CaptureLogLines log;
    access.setGranted(GetParam().accessGranted);
    screen.setStartFailure(Error(QStringLiteral("X11"), 3, QStringLiteral("Display 7 is not connected.")));
    auto record = std::make_shared<FakeMovieWriter::Record>();
    auto service = makeService(FakeMovieWriter::factory({}, record));
    const std::optional<RendivoError> error = await(startCatching(*service));
    ASSERT_TRUE(error.has_value()) << "start should throw";
    EXPECT_EQ(error->errorCase(), GetParam().expected);
    if (error->errorCase() == RendivoError::Case::captureStartFailed) {
        ASSERT_TRUE(error->underlying().has_value());
        EXPECT_EQ(error->underlying()->description, "Display 7 is not connected.");
    }
    EXPECT_EQ(log.find("SCStream start failed"), QStringLiteral("SCStream start failed: Display 7 is not connected."));
    EXPECT_EQ(screen.streamsMade(), 1);
    // Harmless after a failed start; the closed writer takes nothing and stop
    // reports nothing written.
    service->cancel();
    const ScreenCaptureService::Result result = service->stopBlocking();
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.summary.sampleCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenCaptureServiceStartFailure,
    ::testing::Values(StartFailureCase{"AccessGranted", true, RendivoError::Case::captureStartFailed},
                      StartFailureCase{"AccessWithdrawn", false, RendivoError::Case::screenRecordingPermissionDenied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenCaptureServiceTest, AWriterThatCannotBeCreatedFailsTheStartBeforeAnyStream) {
    FakeMovieWriter::Script script;
    script.failAtCreation = true;
    auto service = makeService(FakeMovieWriter::factory(script, std::make_shared<FakeMovieWriter::Record>()));
    try {
        service->startBlocking();
        FAIL() << "start should throw";
    } catch (const RendivoError& e) {
        EXPECT_EQ(e.errorCase(), RendivoError::Case::writerFailed);
        EXPECT_EQ(e.payloadText(), "screen.mov");
    }
    EXPECT_EQ(screen.streamsMade(), 0);
}

TEST_F(ScreenCaptureServiceTest, AStreamThatStopsByItselfIsReportedOnceAndTheFileStays) {
    CaptureLogLines log;
    auto record = std::make_shared<FakeMovieWriter::Record>();
    auto service = makeService(FakeMovieWriter::factory({}, record));
    clock.lock().start();
    service->startBlocking();
    ASSERT_TRUE(service->waitForFirstFrameBlocking(5000).has_value());
    access.setGranted(true);
    screen.stopActiveStreamsWithError(Error(QStringLiteral("X11"), 0, QStringLiteral("The captured window was closed.")));
    ASSERT_TRUE(waitUntil([&] { return !failureList().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<RendivoError> reported = failureList();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front().errorCase(), RendivoError::Case::captureStartFailed);
    EXPECT_EQ(log.find("SCStream stopped with error"),
              QStringLiteral("SCStream stopped with error: The captured window was closed."));
    const ScreenCaptureService::Result result = service->stopBlocking();
    EXPECT_TRUE(result.written);
    EXPECT_GT(result.summary.sampleCount, 0);
}

TEST_F(ScreenCaptureServiceTest, AFailingWriterIsReportedOnceWithTheFileName) {
    FakeMovieWriter::Script script;
    script.failAfterAppends = 3;
    auto record = std::make_shared<FakeMovieWriter::Record>();
    auto service = makeService(FakeMovieWriter::factory(script, record));
    clock.lock().start();
    service->startBlocking();
    ASSERT_TRUE(waitUntil([&] { return !failureList().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return screen.framesDelivered() >= 12; }));
    const ScreenCaptureService::Result result = service->stopBlocking();
    const std::vector<RendivoError> reported = failureList();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front().errorCase(), RendivoError::Case::writerFailed);
    EXPECT_EQ(reported.front().payloadText(), "screen.mov");
    EXPECT_EQ(result.summary.sampleCount, 3);
    EXPECT_TRUE(result.written) << "a partial file with samples stays";
}

TEST_F(ScreenCaptureServiceTest, CancelReturnsAtOnceAndRemovesNoFile) {
    auto record = std::make_shared<FakeMovieWriter::Record>();
    auto service = makeService(FakeMovieWriter::factory({}, record));
    clock.lock().start();
    service->startBlocking();
    ASSERT_TRUE(service->waitForFirstFrameBlocking(5000).has_value());
    service->cancel();
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(record->mutex);
        return record->cancelCount == 1;
    }));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("screen.mov")));
    service.reset();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("screen.mov")));
}

// The segment's track is written in the codec the rule picks for this
// machine, at the segment's size, rate and bit rate.
TEST_F(ScreenCaptureServiceTest, TheTrackUsesTheCodecOfTheRule) {
    auto record = std::make_shared<FakeMovieWriter::Record>();
    auto service = makeService(FakeMovieWriter::factory({}, record));
    service->startBlocking();
    service->stopBlocking();
    std::lock_guard lock(record->mutex);
    ASSERT_EQ(record->tracks.size(), 1u) << "the track is set up when the writer is made";
    const auto* track = std::get_if<MovieWriter::VideoTrack>(&record->tracks.front());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->codec, ScreenCodecRule::choose(192, 128, 60, usableCpuCount()).codec);
    EXPECT_EQ(track->width, 192);
    EXPECT_EQ(track->frameRate, 60);
    EXPECT_EQ(track->bitrateBps, ScreenCaptureService::captureBitrate(192, 128, 60));
}

// The rule takes this machine's measured costs, and counts the camera's
// encoder at its own measured cost.
TEST_F(ScreenCaptureServiceTest, TheRuleUsesTheMeasuredCostsAndTheCamera) {
    struct Case {
        std::string_view name;
        double hevcNsPerPixel;
        ScreenCodecRule::OtherWork other;
        VideoCodec expected;
    };
    // A 4K camera whose encoder costs 1000 ns per pixel here: more than any machine has.
    const ScreenCodecRule::OtherWork dearCamera{3840, 2160, 30, ScreenCodecRule::kH264CpuSecondsPerPixel, 0};
    const Case cases[] = {
        {"CheapHevcAlone", 0.01, {}, VideoCodec::HEVC},
        {"CheapHevcBesideADearCamera", 0.01, dearCamera, VideoCodec::H264},
    };
    for (const Case& c : cases) {
        auto costs = std::make_shared<EncoderCostCache>(dir.filePath(QStringLiteral("%1.conf").arg(c.name.data())),
                                                        QSettings::IniFormat, QStringLiteral("m"));
        ASSERT_TRUE(costs->store(VideoCodec::HEVC, 192, 128, c.hevcNsPerPixel * 1e-9));
        ASSERT_TRUE(costs->store(VideoCodec::H264, 192, 128, 0.01e-9));
        ASSERT_TRUE(costs->store(VideoCodec::H264, 3840, 2160, 1000e-9));
        auto record = std::make_shared<FakeMovieWriter::Record>();
        auto service = makeService(FakeMovieWriter::factory({}, record), 60, costs, c.other);
        service->startBlocking();
        service->stopBlocking();
        std::lock_guard lock(record->mutex);
        ASSERT_EQ(record->tracks.size(), 1u) << c.name;
        EXPECT_EQ(std::get<MovieWriter::VideoTrack>(record->tracks.front()).codec, c.expected) << c.name;
    }
}

// Costs not measured yet leave the start to the defaults and are measured
// once the segment has stopped, for the next take.
TEST_F(ScreenCaptureServiceTest, CostsNotYetMeasuredAreMeasuredAfterTheSegment) {
    auto costs = std::make_shared<EncoderCostCache>(dir.filePath(QStringLiteral("costs.conf")), QSettings::IniFormat,
                                                    QStringLiteral("m"));
    auto service = makeService({}, 60, costs);
    service->startBlocking();
    EXPECT_FALSE(costs->cpuSecondsPerPixel(VideoCodec::HEVC, 192, 128)) << "nothing measured during the take";
    service->stopBlocking();
    waitForWorkPools();
    EXPECT_TRUE(costs->cpuSecondsPerPixel(VideoCodec::HEVC, 192, 128));
    EXPECT_TRUE(costs->cpuSecondsPerPixel(VideoCodec::H264, 192, 128));
}

TEST(ScreenCaptureServiceErrors, MapCaptureErrorFollowsTheAccessCheck) {
    const Error platform(QStringLiteral("X11"), 2, QStringLiteral("broken"));
    FakeScreenCaptureAccess granted(true), denied(false);
    const RendivoError a = ScreenCaptureService::mapCaptureError(platform, granted);
    EXPECT_EQ(a.errorCase(), RendivoError::Case::captureStartFailed);
    EXPECT_EQ(a.underlying(), platform.info());
    EXPECT_EQ(ScreenCaptureService::mapCaptureError(platform, denied).errorCase(),
              RendivoError::Case::screenRecordingPermissionDenied);
}

}  // namespace
