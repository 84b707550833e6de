#include "capture/CameraCaptureService.h"

#include "support/AsyncTestSupport.h"

#include "capture/RecordingClock.h"
#include "model/RendivoError.h"
#include "platform/FakeCameraSource.h"
#include "platform/FakeMovieWriter.h"
#include "platform/FfmpegUtil.h"
#include "platform/V4l2CameraSource.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace rendivo;
using namespace rendivo::test;

namespace {

constexpr HostTimeNs kCameraStart = 11'000 * kSecondNs;

HostTimeNs cameraHostTime(double seconds) { return kCameraStart + static_cast<HostTimeNs>(std::llround(seconds * 1e9)); }

FakeCameraSource::Options manualCamera(int width = 320, int height = 240) {
    FakeCameraSource::Options o;
    o.width = width;
    o.height = height;
    o.pacing = FakeCameraSource::Pacing::Manual;
    o.name = QStringLiteral("Desk Camera");
    return o;
}

// A service on a generated camera and a scripted movie writer. Every frame
// reaches the analysis tap first, so the tap's count tells when the queue
// has handled a frame.
class CameraServiceTest : public ::testing::Test {
protected:
    TempDir dir;
    HostTimeNs now = kCameraStart;
    RecordingClock clock{[this] { return now; }};
    std::shared_ptr<FakeMovieWriter::Record> record = std::make_shared<FakeMovieWriter::Record>();
    std::shared_ptr<FakeCameraSource> camera;
    std::unique_ptr<CameraCaptureService> service;
    std::atomic<int> tapped{0};
    std::atomic<int> losses{0};
    std::atomic<int> writeFailures{0};
    QString lastLossReason;

    QString path() const { return dir.filePath(QStringLiteral("camera.mov")); }

    void make(FakeCameraSource::Options options = manualCamera(), FakeMovieWriter::Script script = {}) {
        camera = std::make_shared<FakeCameraSource>(std::move(options));
        service = std::make_unique<CameraCaptureService>(camera, path(), clock, FakeMovieWriter::factory(script, record));
        service->setOnDeviceLost([this](const QString& reason) {
            lastLossReason = reason;
            ++losses;
        });
        service->setOnWriteFailure([this] { ++writeFailures; });
        service->setAnalysisTap([this](const VideoFrame&, double) { ++tapped; });
    }

    void makeRunning(FakeCameraSource::Options options = manualCamera(), FakeMovieWriter::Script script = {}) {
        make(std::move(options), script);
        service->configure();
        service->start();
        ASSERT_TRUE(waitUntil([&] { return camera->isRunning(); }));
    }

    // Delivers one frame and waits until the queue has handled it.
    void frameAt(double seconds) {
        const int before = tapped.load();
        camera->emitFrame(cameraHostTime(seconds));
        ASSERT_TRUE(waitUntil([&] { return tapped.load() > before; }));
    }

    std::size_t written() const { return record->appendedTimes().size(); }
};

struct SizeCase {
    std::string_view name;
    int width;
    int height;
    std::int64_t bitrate;
};

const SizeCase kSizes[] = {
    {"Hd720", 1280, 720, 3'686'400},
    {"Vga", 640, 480, 3'000'000},
    {"Hd1080", 1920, 1080, 8'294'400},
};

class CameraTrackSettings : public CameraServiceTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CameraTrackSettings, AreH264At30FramesWithTheSizesBitrate) {
    EXPECT_EQ(CameraCaptureService::bitrateFor(GetParam().width, GetParam().height), GetParam().bitrate);
    makeRunning(manualCamera(GetParam().width, GetParam().height));
    EXPECT_EQ(service->dimensions(), QSize(GetParam().width, GetParam().height));
    clock.lock().start();
    frameAt(0.1);
    EXPECT_TRUE(service->stopBlocking());
    std::lock_guard lock(record->mutex);
    ASSERT_EQ(record->tracks.size(), 1u);
    const auto* video = std::get_if<MovieWriter::VideoTrack>(&record->tracks[0]);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, GetParam().width);
    EXPECT_EQ(video->height, GetParam().height);
    EXPECT_EQ(video->frameRate, 30);
    EXPECT_EQ(video->codec, VideoCodec::H264);
    EXPECT_EQ(video->bitrateBps, GetParam().bitrate);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraTrackSettings, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraServiceTest, TheTapSeesEveryFrameButOnlyEnabledRecordedFramesAreWritten) {
    makeRunning();
    frameAt(-0.2);  // before the take: tapped, not written, no file yet
    EXPECT_FALSE(QFileInfo::exists(path()));
    clock.lock().start();
    service->setEnabled(false);
    frameAt(0.1);
    frameAt(0.2);
    EXPECT_EQ(written(), 0u);
    EXPECT_FALSE(QFileInfo::exists(path())) << "a disabled camera creates no file";
    service->setEnabled(true);
    frameAt(0.3);
    clock.lock().beginPause(cameraHostTime(0.35));
    frameAt(0.4);  // paused
    clock.lock().endPause(cameraHostTime(0.45));
    frameAt(0.5);

    EXPECT_TRUE(service->stopBlocking());
    EXPECT_EQ(tapped.load(), 6);
    const std::vector<HostTimeNs> expected{300 * kMillisecond, 400 * kMillisecond};
    EXPECT_EQ(record->appendedTimes(), expected);
}

TEST_F(CameraServiceTest, ADisabledTakeLeavesNoFile) {
    makeRunning();
    clock.lock().start();
    service->setEnabled(false);
    frameAt(0.1);
    EXPECT_FALSE(service->stopBlocking());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(tapped.load(), 1);
}

TEST_F(CameraServiceTest, TwoDisconnectsGiveOneLossReport) {
    makeRunning();
    camera->disconnect();
    camera->disconnect();
    ASSERT_TRUE(waitUntil([&] { return losses.load() > 0; }));
    service->stopBlocking();
    EXPECT_EQ(losses.load(), 1);
    EXPECT_EQ(lastLossReason, QStringLiteral("disconnected"));
}

TEST_F(CameraServiceTest, AWriterThatCannotBeCreatedRecordsNothingAndIsReportedOnce) {
    FakeMovieWriter::Script script;
    script.failAtCreation = true;
    makeRunning(manualCamera(), script);
    clock.lock().start();
    frameAt(0.1);
    frameAt(0.2);
    EXPECT_FALSE(service->stopBlocking());
    EXPECT_EQ(writeFailures.load(), 1);
    EXPECT_FALSE(QFileInfo::exists(path()));
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->created, 0);
}

TEST_F(CameraServiceTest, AWriteFailureIsReportedOnce) {
    FakeMovieWriter::Script script;
    script.failAfterAppends = 1;
    makeRunning(manualCamera(), script);
    clock.lock().start();
    for (int i = 1; i <= 5; ++i)
        frameAt(i * 0.1);
    ASSERT_TRUE(waitUntil([&] { return writeFailures.load() > 0; }));
    EXPECT_TRUE(service->stopBlocking());  // one frame made it
    EXPECT_EQ(writeFailures.load(), 1);
}

TEST_F(CameraServiceTest, CancelStopsTheCameraAndRemovesNothing) {
    makeRunning();
    clock.lock().start();
    frameAt(0.1);
    // The frame reaches the writer on its own queue; a loaded machine may
    // take a moment. What the cancel must leave is what was written.
    ASSERT_TRUE(waitUntil([&] { return written() == 1u; }));
    service->cancel();
    ASSERT_TRUE(waitUntil([&] { return !camera->isRunning(); }));
    service.reset();
    EXPECT_EQ(written(), 1u);
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(record->mutex);
        return record->cancelCount == 1;
    }));
}

// A service dropped right after start, without stop or cancel: the start
// still waiting on its queue must not leave the camera running with handlers
// into the freed service.
TEST_F(CameraServiceTest, DestroyedRightAfterStartLeavesTheCameraStopped) {
    for (int round = 0; round < 20; ++round) {
        make();
        service->configure();
        service->start();
        service.reset();
        // Stopped on the state queue after the destructor returned.
        ASSERT_TRUE(waitUntil([&] { return !camera->isRunning(); })) << "round " << round;
    }
}

// The coordinator cancels and drops the service at once: the stop that
// cancel leaves on the queue and the one of the destructor never run on two
// threads at the same time (a camera joins its thread in stop).
TEST_F(CameraServiceTest, CancelledAndDroppedAtOnceStopsTheCameraSafely) {
    for (int round = 0; round < 20; ++round) {
        FakeCameraSource::Options options = manualCamera(64, 48);
        options.pacing = FakeCameraSource::Pacing::RealTime;
        makeRunning(options);
        service->cancel();
        service.reset();
        // Stopped on the state queue after the destructor returned.
        ASSERT_TRUE(waitUntil([&] { return !camera->isRunning(); })) << "round " << round;
    }
}

struct CameraConfigureFailureCase {
    std::string_view name;
    std::function<void(FakeCameraSource::Options&)> arrange;
    QString expectedDomain;
};

const CameraConfigureFailureCase kCameraConfigureFailures[] = {
    {"NoCameraAtAll", [](FakeCameraSource::Options& o) { o.deviceAvailable = false; }, RendivoError::domain()},
    {"CameraCannotBeOpened",
     [](FakeCameraSource::Options& o) { o.configureError = Error(QStringLiteral("V4L2"), 16, QStringLiteral("busy")); },
     QStringLiteral("V4L2")},
};

class CameraConfigureFailure : public CameraServiceTest,
                               public ::testing::WithParamInterface<CameraConfigureFailureCase> {};

TEST_P(CameraConfigureFailure, ThrowsAndStopLeavesNoFile) {
    FakeCameraSource::Options options = manualCamera();
    GetParam().arrange(options);
    make(options);
    try {
        service->configure();
        FAIL() << "configure succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.errorDomain(), GetParam().expectedDomain) << e.what();
        if (const auto* r = dynamic_cast<const RendivoError*>(&e)) {
            EXPECT_EQ(r->errorCase(), RendivoError::Case::captureSourceUnavailable);
            EXPECT_EQ(r->payloadText(), QStringLiteral("Camera"));
        }
    }
    EXPECT_EQ(service->deviceName(), QStringLiteral("Camera"));
    EXPECT_FALSE(service->stopBlocking());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraConfigureFailure, ::testing::ValuesIn(kCameraConfigureFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraServiceTest, AStreamThatCannotStartIsReportedAsLost) {
    FakeCameraSource::Options options = manualCamera();
    options.startError = Error(QStringLiteral("V4L2"), 5, QStringLiteral("VIDIOC_STREAMON failed"));
    make(options);
    service->configure();
    service->start();
    ASSERT_TRUE(waitUntil([&] { return losses.load() > 0; }));
    EXPECT_EQ(lastLossReason, QStringLiteral("VIDIOC_STREAMON failed"));
    EXPECT_FALSE(service->stopBlocking());
}

// A tap slower than the camera makes frames drop, never pile up: while the
// tap holds the queue, at most one frame waits there and every later one is
// dropped, so stop returns as soon as the tap does. The frames are delivered
// by hand while the tap is held, so no timing decides the count.
TEST(CameraCaptureLateFrames, ASlowTapDropsFramesInsteadOfBuildingABacklog) {
    TempDir dir;
    RecordingClock clock;
    auto camera = std::make_shared<FakeCameraSource>(manualCamera(64, 48));
    auto record = std::make_shared<FakeMovieWriter::Record>();
    CameraCaptureService service(camera, dir.filePath(QStringLiteral("camera.mov")), clock,
                                 FakeMovieWriter::factory({}, record));
    std::atomic<int> tapped{0};
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    service.setAnalysisTap([&](const VideoFrame&, double) {
        ++tapped;
        std::unique_lock lock(gateMutex);
        gateChanged.wait(lock, [&] { return gateOpen; });
    });
    service.configure();
    service.start();
    ASSERT_TRUE(waitUntil([&] { return camera->isRunning(); }));
    camera->emitFrames(1);
    ASSERT_TRUE(waitUntil([&] { return tapped.load() == 1; }));
    camera->emitFrames(30);  // a second of frames while the tap is held
    {
        std::lock_guard lock(gateMutex);
        gateOpen = true;
    }
    gateChanged.notify_all();
    service.stopBlocking();
    // The held frame and the one that waited; the other 29 were dropped.
    EXPECT_EQ(tapped.load(), 2);
}

// The real pieces together: generated frames at 30 a second through the
// FFmpeg writer give an H.264 track of the camera's size.
TEST(CameraCaptureOnFfmpeg, AShortTakeWritesAnH264TrackOfTheCameraSize) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("camera.mov"));
    RecordingClock clock;
    FakeCameraSource::Options options;
    options.width = 640;
    options.height = 480;
    auto camera = std::make_shared<FakeCameraSource>(options);
    CameraCaptureService service(camera, path, clock);
    service.configure();
    service.start();
    clock.lock().start();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(service.stopBlocking());

    auto input = ffmpeg::openInput(path);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(index, 0);
    const AVCodecParameters* par = input->streams[index]->codecpar;
    EXPECT_EQ(par->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(par->width, 640);
    EXPECT_EQ(par->height, 480);
}

// The real camera code with no camera attached: a device folder without
// video nodes, or whose "video0" is no device at all.
TEST(CameraCaptureOnV4l2, WithoutACameraConfigureFailsWithAClearError) {
    for (const bool withBogusNode : {false, true}) {
        TempDir devices;
        if (withBogusNode)
            devices.write(QStringLiteral("video0"), "not a camera");
        TempDir dir;
        RecordingClock clock;
        CameraCaptureService service(std::make_shared<V4l2CameraSource>(std::nullopt, devices.path()),
                                     dir.filePath(QStringLiteral("camera.mov")), clock);
        try {
            service.configure();
            FAIL() << "configure succeeded without a camera";
        } catch (const RendivoError& e) {
            EXPECT_EQ(e.errorCase(), RendivoError::Case::captureSourceUnavailable);
            EXPECT_EQ(e.payloadText(), QStringLiteral("Camera"));
        }
        EXPECT_FALSE(service.stopBlocking());
    }
}

}  // namespace
