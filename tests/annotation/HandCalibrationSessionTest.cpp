/*
 * Runs HandCalibrationSession over a fake camera and a scripted detector to check where and in
 * what order the camera is driven, how start failures are reported, and how frames reach the
 * tracker and the preview feed. CalibrationCameraFixture gives the session its Services: a lookup
 * that records the requested id, a makeCamera that builds one LoggedCalibrationCamera and keeps
 * it, and detectors that wrap EdgeKeepingDetector. The logged camera records each call with the
 * name of its thread, under a mutex it shares with the fixture. It can also block configure until
 * it is released, so a stop can be issued while start is still opening the camera.
 */
#include "annotation/hand/HandCalibrationSession.h"
#include "annotation/hand/HandTrackingService.h"
#include "model/RendivoError.h"
#include "platform/FakeCameraSource.h"
#include "platform/ScriptedHandPoseDetector.h"
#include "recording/CameraPreviewFeed.h"
#include "support/AsyncTestSupport.h"
#include "support/HandPoseGenerator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>

using namespace rendivo;
using namespace std::chrono_literals;

namespace {

// The 16-byte buffer holds a thread name of at most 15 characters plus the terminator; it is
// zero-filled so it always ends in a terminator.
QString calibrationThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return QString::fromUtf8(name);
}

// A generated camera whose calls are logged with the thread they ran on, and
// whose configure can be held until the test lets it go.
class LoggedCalibrationCamera final : public CameraSource {
public:
    LoggedCalibrationCamera(FakeCameraSource::Options options, QStringList& log, std::mutex& lock)
        : m_camera(std::move(options)), m_log(log), m_lock(lock) {}

    // Call this before start; configure then waits on m_wake until releaseConfigure clears the
    // flag.
    void holdConfigure() { m_held = true; }
    void releaseConfigure() {
        std::lock_guard hold(m_lock);
        m_held = false;
        m_wake.notify_all();
    }
    FakeCameraSource& fake() { return m_camera; }

    void setRequestedSize(QSize size) override {
        write(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
        m_camera.setRequestedSize(size);
    }
    // The call is logged first, so it shows up in the log while it is still blocked. The lock is
    // dropped before the real configure so that other logged calls are not held up behind it.
    bool configure() override {
        write(QStringLiteral("configure"));
        std::unique_lock hold(m_lock);
        m_wake.wait(hold, [this] { return !m_held; });
        hold.unlock();
        return m_camera.configure();
    }
    QString deviceName() const override { return m_camera.deviceName(); }
    QString deviceID() const override { return m_camera.deviceID(); }
    QSize dimensions() const override { return m_camera.dimensions(); }
    void start(CameraSourceHandlers handlers) override {
        write(QStringLiteral("start"));
        m_camera.start(std::move(handlers));
    }
    void stop() override {
        write(QStringLiteral("stop"));
        m_camera.stop();
    }

private:
    void write(const QString& call) {
        std::lock_guard hold(m_lock);
        // Each entry is the call followed by " on " and the name of the thread it ran on.
        m_log << call + QStringLiteral(" on ") + calibrationThreadName();
    }

    FakeCameraSource m_camera;
    QStringList& m_log;
    std::mutex& m_lock;
    std::condition_variable m_wake;
    bool m_held = false;
};

// Passes detections to a scripted detector and keeps, of every frame it was
// given, the blue bytes of the first row's pixels 0 and 10.
class EdgeKeepingDetector final : public HandPoseDetector {
public:
    explicit EdgeKeepingDetector(std::shared_ptr<ScriptedHandPoseDetector> scripted)
        : m_scripted(std::move(scripted)) {}
    HandPoseAvailability availability() const override { return {true, {}}; }
    // Bytes 0 and 40 of the first row are pixels 0 and 10 at four bytes per pixel; they are read
    // before the scripted detector sees the frame.
    HandJoints detect(const VideoFrame& frame) override {
        {
            std::lock_guard hold(m_lock);
            m_edges.emplace_back(frame.planes[0].data[0], frame.planes[0].data[40]);
        }
        return m_scripted->detect(frame);
    }
    std::vector<std::pair<int, int>> edges() const {
        std::lock_guard hold(m_lock);
        return m_edges;
    }

private:
    std::shared_ptr<ScriptedHandPoseDetector> m_scripted;
    mutable std::mutex m_lock;
    std::vector<std::pair<int, int>> m_edges;
};

struct CalibrationCameraFixture {
    QStringList log;
    std::mutex lock;
    FakeCameraSource::Options options;
    bool cameraPresent = true;
    std::shared_ptr<LoggedCalibrationCamera> camera;
    // The script has a single pointing-hand entry at time 0, and the frames test expects an index
    // tip on every frame it analyses.
    std::shared_ptr<ScriptedHandPoseDetector> scripted = std::make_shared<ScriptedHandPoseDetector>(
        HandLandmarkSequence{{test::handEntry(0, test::handJoints(test::GeneratedHandPose::pointing, {}))}});
    std::shared_ptr<EdgeKeepingDetector> detector = std::make_shared<EdgeKeepingDetector>(scripted);
    std::optional<QString> lookedUp;

    // Manual pacing: a frame appears only when the test calls emitFrame.
    CalibrationCameraFixture() { options.pacing = FakeCameraSource::Pacing::Manual; }

    HandCalibrationSession::Services services() {
        return HandCalibrationSession::Services{
            .lookup = [this](const std::optional<QString>& id) -> std::optional<CaptureDevice> {
                lookedUp = id;
                if (!cameraPresent)
                    return std::nullopt;
                return CaptureDevice{options.id, options.name};
            },
            .makeCamera = [this](const std::optional<QString>&) -> std::shared_ptr<CameraSource> {
                // Builds the camera once and returns the same one on later calls, or returns
                // whichever camera the test put in `camera` beforehand.
                if (!camera)
                    camera = std::make_shared<LoggedCalibrationCamera>(options, log, lock);
                return camera;
            },
            .detectors = sharedHandPoseDetectorFactory(detector),
        };
    }
    QStringList calls() {
        std::lock_guard hold(lock);
        return log;
    }
};

// Lets a test start a task without awaiting it and still see when it ends: the flag is set once
// the task completes while events are processed.
QCoro::Task<> markWhenDone(QCoro::Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// Names read through the 16-byte buffer keep at most 15 characters, so the expected suffix uses
// the last 15 characters of the queue label.
const QString kOnCalibrationQueue = QStringLiteral(" on ") + QStringLiteral("com.rendivo.hand.calibration").right(15);

TEST(HandCalibrationSessionCamera, OpensAndStopsOnItsQueueAndAStopDuringTheStartRunsAfterIt) {
    CalibrationCameraFixture f;
    f.options.id = QStringLiteral("cam-7");
    HandCalibrationSession session(f.services());
    session.feed();  // made with the session
    // The camera is replaced after the session is built and before start, so the camera that start
    // gets from makeCamera is this one, with configure held.
    f.camera = std::make_shared<LoggedCalibrationCamera>(f.options, f.log, f.lock);
    f.camera->holdConfigure();

    bool started = false;
    bool stopped = false;
    // Start and stop are both begun before either can finish, and stop is issued while configure
    // is still blocked.
    QCoro::Task<> starting = markWhenDone(session.start(QStringLiteral("cam-7")), &started);
    QCoro::Task<> stopping = markWhenDone(session.stop(), &stopped);
    // Two logged calls (size and configure) mean configure is now blocked on the hold.
    ASSERT_TRUE(test::waitUntil([&] { return f.calls().size() == 2; }));
    f.camera->releaseConfigure();
    ASSERT_TRUE(test::processEventsUntil([&] { return started && stopped; }, 5s));
    EXPECT_EQ(f.lookedUp, QStringLiteral("cam-7"));
    // All four calls ran on the calibration queue and stop came after start, so the stop issued
    // during the start waited for it.
    EXPECT_EQ(f.calls(), (QStringList{QStringLiteral("size 640x480") + kOnCalibrationQueue,
                                      QStringLiteral("configure") + kOnCalibrationQueue,
                                      QStringLiteral("start") + kOnCalibrationQueue,
                                      QStringLiteral("stop") + kOnCalibrationQueue}));
    EXPECT_FALSE(f.camera->fake().isRunning());
}

struct CalibrationStartCase {
    std::string_view name;
    bool cameraPresent;
    bool deviceAvailable;
    std::optional<Error> configureError;
    std::optional<Error> startError;
    QString expected;
};

// With no device, or with one that is unavailable when it is opened, the message names a generic
// "Camera". A refused configure passes its own message on, and a refused start names the device,
// "Side Camera", taken from the options.
const CalibrationStartCase kCalibrationStartCases[] = {
    {"NoCameraAtAll", false, true, {}, {}, RendivoError::captureSourceUnavailable("Camera").errorDescription()},
    {"CameraAbsentOnOpening", true, false, {}, {}, RendivoError::captureSourceUnavailable("Camera").errorDescription()},
    {"OpeningRefused", true, true, Error("V4L2", 13, "Could not open the camera"), {}, "Could not open the camera"},
    {"CannotStream", true, true, {}, Error("V4L2", 16, "busy"),
     RendivoError::captureSourceUnavailable("Side Camera").errorDescription()},
};

class HandCalibrationSessionStart : public testing::TestWithParam<CalibrationStartCase> {};

TEST_P(HandCalibrationSessionStart, ReportsACameraThatCannotRun) {
    const CalibrationStartCase& c = GetParam();
    CalibrationCameraFixture f;
    f.cameraPresent = c.cameraPresent;
    f.options.name = QStringLiteral("Side Camera");
    f.options.deviceAvailable = c.deviceAvailable;
    f.options.configureError = c.configureError;
    f.options.startError = c.startError;
    HandCalibrationSession session(f.services());
    // failureOf turns the start task into the Error it fails with, or into nothing if it succeeds.
    const auto failure = QCoro::waitFor(test::failureOf<Error>(session.start(std::nullopt)));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->errorDescription(), c.expected);
    // Either no camera was made, or the one that was made is not left running.
    EXPECT_TRUE(!f.camera || !f.camera->fake().isRunning());
    // Stop is still awaited after a failed start and has to finish.
    QCoro::waitFor(session.stop());
}

INSTANTIATE_TEST_SUITE_P(Failures, HandCalibrationSessionStart, testing::ValuesIn(kCalibrationStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandCalibrationSessionFrames, ReachTheTrackerUnmirroredAndThePreviewNewestFirst) {
    CalibrationCameraFixture f;
    test::LogCapture handLog("hand");
    {
        HandCalibrationSession session(f.services());
        std::vector<HandObservation> observations;
        session.tracker().setOnObservation([&](const HandObservation& o) { observations.push_back(o); });
        QCoro::waitFor(session.start(std::nullopt));
        ASSERT_TRUE(f.camera->fake().isRunning());
        // 640 × 480 is the size the session asked for, as the first test's "size 640x480" entry
        // shows.
        EXPECT_EQ(f.camera->fake().dimensions(), QSize(640, 480));

        // Frames 0.1 s apart, each awaited: every one is analysed as the
        // camera gave it (the pattern brightens to the right).
        for (int i = 0; i < 4; ++i) {
            // Frame i is emitted at i × 100 ms and arrives as an observation timestamped i × 0.1
            // s.
            f.camera->fake().emitFrame(HostTimeNs(i) * 100'000'000);
            ASSERT_TRUE(test::processEventsUntil([&] { return observations.size() == std::size_t(i + 1); }, 5s));
            EXPECT_DOUBLE_EQ(observations.back().timestamp, i * 0.1);
            EXPECT_TRUE(observations.back().indexTip.has_value());
        }
        const std::vector<std::pair<int, int>> edges = f.detector->edges();
        ASSERT_EQ(edges.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(edges[i], std::make_pair(i * 4, 10 + i * 4)) << "frame " << i;

        // Frames faster than the screen reads them: the newest waits, the rest are dropped.
        QSignalSpy available(&session.feed(), &CameraPreviewFeed::frameAvailable);
        // Taking the pending frame first means the burst below starts from an empty slot.
        ASSERT_TRUE(session.feed().takeLatest().has_value());
        // Six frames at 10–15 ms arrive faster than the events are processed.
        for (int i = 0; i < 6; ++i)
            f.camera->fake().emitFrame(HostTimeNs(10 + i) * 1'000'000);
        // Two passes of the event loop let the queued deliveries run, and only one frameAvailable
        // is expected for the six frames.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(available.count(), 1);
        // The 4 analysed frames plus the 6 of the burst are all counted, though only one is kept.
        EXPECT_EQ(session.feed().receivedFrames(), 10);
        const std::optional<VideoFrame> newest = session.feed().takeLatest();
        ASSERT_TRUE(newest.has_value());
        // The kept frame is the last one, at 15 ms.
        EXPECT_EQ(newest->presentationTimeNs, 15 * 1'000'000);

        QCoro::waitFor(session.stop());
        EXPECT_FALSE(f.camera->fake().isRunning());
    }
    // Stopping the session and then destroying it logs the tracker's stop only once.
    EXPECT_EQ(handLog.lines().filter(QStringLiteral("Hand tracking stopped")).size(), 1);
}

}  // namespace
