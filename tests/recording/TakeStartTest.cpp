// Starting a take: the first project record, the objects preparation makes
// and the devices that fail there, the countdown's states and durations,
// the streams started at 1, the abandoned starts, the first checkpoint and
// the release of a running take with its coordinator.

#include "TakeHarness.h"

#include "capture/CaptureSources.h"
#include "capture/EventCaptureService.h"
#include "capture/SystemAudioCaptureService.h"
#include "platform/WorkPools.h"
#include "storage/EncoderCostCache.h"
#include "recording/CameraPreviewFeed.h"
#include "recording/TakePreparation.h"
#include "platform/FakeAudioSource.h"

#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"
#include "support/GuiTurns.h"
#include "support/HeldPool.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>
#include <thread>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::TakeHarness;
using rendivo::test::GuiTurnCount;
using rendivo::test::GuiTurns;

namespace {

using rendivo::test::kSecondNs;

// A permission check that waits until the test lets it answer.
class WaitingGate : public PermissionGate {
public:
    QCoro::Task<> ensureAccess(const RecordingConfiguration&) override {
        const Completion<bool> answer = m_answer;
        co_await answer;
    }
    PermissionStatus status(PermissionKind) const override { return PermissionStatus::granted; }
    void answer() { m_answer.set(true); }
    bool isWaiting() const { return !m_answer.isSet(); }

private:
    Completion<bool> m_answer;
};

// Devices that take long to open, as a camera waking up or a sound server
// that is slow to answer; they count the opens begun, the most under way at
// once and the starts. With `guiTurns`, an open also lasts until the GUI
// thread has turned meanwhile, and notes when it never did: the window was
// held while the device opened.
struct SlowDeviceLog {
    // Opens begun in total, over the whole take.
    std::atomic<int> opening{0};
    // Opens under way right now; the peak of this counter feeds mostOpenAtOnce.
    std::atomic<int> openNow{0};
    std::atomic<int> mostOpenAtOnce{0};
    std::atomic<int> started{0};
    // Set only when the test tracks GUI turns. When null, an open lasts just its delay.
    std::shared_ptr<const GuiTurnCount> guiTurns;
    std::atomic<bool> heldTheWindow{false};

    // Raises mostOpenAtOnce to the current count without a lock. A failed compare_exchange_weak
    // reloads `most`, so the loop ends once the stored peak is at least `now` or the store
    // succeeds. With camera and microphone overlapping, `now` reaches 2.
    void open(int delayMs) {
        ++opening;
        const int now = ++openNow;
        int most = mostOpenAtOnce.load();
        while (now > most && !mostOpenAtOnce.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // After the delay, waits for the GUI thread to have turned. A false result means the event
        // loop stayed blocked during the whole open.
        if (guiTurns && !guiTurns->waitForTurns())
            heldTheWindow = true;
        --openNow;
    }
};

// Wraps any camera: configure() is the slow open that is logged, and start() counts starts.
// Everything else passes through to the wrapped camera.
class SlowCamera : public CameraSource {
public:
    SlowCamera(std::shared_ptr<CameraSource> inner, int delayMs, std::shared_ptr<SlowDeviceLog> log)
        : m_inner(std::move(inner)), m_delayMs(delayMs), m_log(std::move(log)) {}
    void setRequestedSize(QSize size) override { m_inner->setRequestedSize(size); }
    bool configure() override {
        m_log->open(m_delayMs);
        return m_inner->configure();
    }
    QString deviceName() const override { return m_inner->deviceName(); }
    QString deviceID() const override { return m_inner->deviceID(); }
    QSize dimensions() const override { return m_inner->dimensions(); }
    void start(CameraSourceHandlers handlers) override {
        ++m_log->started;
        m_inner->start(std::move(handlers));
    }
    void stop() override { m_inner->stop(); }

private:
    std::shared_ptr<CameraSource> m_inner;
    int m_delayMs;
    std::shared_ptr<SlowDeviceLog> m_log;
};

// The slow open and the counting happen in open(); the wrapped source is a manually paced fake
// that delivers nothing unless told.
class SlowMicrophone : public AudioSource {
public:
    SlowMicrophone(int delayMs, std::shared_ptr<SlowDeviceLog> log) : m_delayMs(delayMs), m_log(std::move(log)) {
        FakeAudioSource::Options options;
        options.pacing = FakeAudioSource::Pacing::Manual;
        m_inner = std::make_shared<FakeAudioSource>(options);
    }
    bool open() override {
        m_log->open(m_delayMs);
        return m_inner->open();
    }
    QString deviceName() const override { return m_inner->deviceName(); }
    QString deviceID() const override { return m_inner->deviceID(); }
    void start(AudioSourceHandlers handlers) override {
        ++m_log->started;
        m_inner->start(std::move(handlers));
    }
    void stop() override { m_inner->stop(); }

private:
    std::shared_ptr<FakeAudioSource> m_inner;
    int m_delayMs;
    std::shared_ptr<SlowDeviceLog> m_log;
};

// Camera and microphone that take `delayMs` each to open.
void addSlowDevices(TakeHarness& take, int delayMs, const std::shared_ptr<SlowDeviceLog>& log) {
    take.addCamera();
    // The fake factory is copied out first. The new lambda replaces parts.cameraSource, and
    // calling the field from inside would call itself. The inner factory still sets take.camera.
    const RecordingPlatform::CameraSourceFactory camera = take.parts.cameraSource;
    take.parts.cameraSource = [camera, delayMs, log](const std::optional<QString>& id) {
        return std::make_shared<SlowCamera>(camera(id), delayMs, log);
    };
    take.parts.microphoneSource = [delayMs, log](const std::optional<QString>&) {
        return std::make_shared<SlowMicrophone>(delayMs, log);
    };
}

// The harness's screen-only configuration with both devices switched on.
RecordingConfiguration withCameraAndMicrophone() {
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    configuration.microphoneEnabled = true;
    return configuration;
}

}  // namespace

// The camera and the microphone open at once, each on its own queue.
TEST(TakeStart, SlowDevicesOpenTogetherWhileTheWindowGoesOn) {
    TakeHarness take;
    const auto log = std::make_shared<SlowDeviceLog>();
    // The GUI turn counter lives as long as this object, and the device log keeps a shared pointer
    // to its count.
    const GuiTurns guiTurns;
    log->guiTurns = guiTurns.count();
    addSlowDevices(take, 300, log);
    // start() handles events until the preparation ends, so both 300 ms opens have run before the
    // checks.
    take.start(withCameraAndMicrophone());

    // Two opens with a peak of 2 means they overlapped, and heldTheWindow stays false because the
    // GUI thread turned during each.
    EXPECT_EQ(log->opening.load(), 2);
    EXPECT_EQ(log->mostOpenAtOnce.load(), 2);
    EXPECT_FALSE(log->heldTheWindow.load());
    // No manual time has passed, so the countdown still shows 3 after both opens.
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    EXPECT_NE(take.coordinator->cameraService(), nullptr);
    EXPECT_NE(take.coordinator->microphoneService(), nullptr);
    ASSERT_TRUE(take.coordinator->project()->camera);
    EXPECT_EQ(take.coordinator->project()->camera->pixelWidth, 64);
    // The screen's codec rule counts the camera at the size it opened with.
    const ScreenCodecRule::OtherWork& other = take.coordinator->segments().front().service->options().otherWork;
    EXPECT_EQ(other.cameraWidth, 64);
    EXPECT_EQ(other.cameraHeight, 48);
    EXPECT_TRUE(take.coordinator->warnings().isEmpty());

    // Returns the coordinator to idle before the harness is destroyed.
    take.coordinator->cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
}

// A cancel during the countdown while the take is still being prepared,
// from the user (the shortcut) or from a quit: the countdown closes at
// once, the preparation stops at its next check (once a device it waits for
// has answered), no opened device is started and nothing is left.
struct PreparingCancelCase {
    std::string_view name;
    // True blocks the preparation at the permission check, before any device opens; false lets the
    // devices start their 200 ms opens.
    bool holdGate;  // else the camera and the microphone are slow to open
    // Plain function pointer, so each row's capture-free lambda converts to it.
    void (*cancel)(RecordingCoordinator&);
};

class CancelWhilePreparing : public ::testing::TestWithParam<PreparingCancelCase> {};

TEST_P(CancelWhilePreparing, ClosesTheCountdownAndLeavesNothing) {
    const PreparingCancelCase& c = GetParam();
    TakeHarness take;
    LogCapture recordingLog("recording");
    const auto log = std::make_shared<SlowDeviceLog>();
    addSlowDevices(take, 200, log);
    if (c.holdGate)
        take.parts.permissions.hold();
    // Made directly, not through start(), which would wait for a preparation that is being held.
    take.running.emplace(take.coordinator->startRecording(withCameraAndMicrophone()));
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    ASSERT_NE(take.coordinator->countdown(), nullptr);
    if (!c.holdGate) {
        // Cancels only once both opens are under way, so the cancel lands while the devices are
        // still opening.
        ASSERT_TRUE(take.pumpUntil([&] { return log->opening.load() == 2; }));
    }
    c.cancel(*take.coordinator);
    // The countdown window is gone right after the cancel, before the preparation has noticed it.
    EXPECT_EQ(take.coordinator->countdown(), nullptr);
    if (c.holdGate) {
        EXPECT_TRUE(take.parts.permissions.isAsking());
        // The preparation checks for cancellation only after the permission answers, so the answer
        // must be given.
        take.parts.permissions.answer();
    }
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    // Lets the start task finish; the result is not asserted because idle has already been
    // reached.
    take.pumpUntil([&] { return take.running->isReady(); });

    // With the gate held, no open begins; otherwise both opens ran but neither device was started
    // afterwards.
    EXPECT_EQ(log->opening.load(), c.holdGate ? 0 : 2);
    EXPECT_EQ(log->started.load(), 0);
    EXPECT_EQ(recordingLog.count(QStringLiteral("Recording start cancelled during preparation")), 1);
    EXPECT_EQ(take.projectFolderCount(), 0);
    EXPECT_FALSE(take.parts.store().activeRecordingProjectID());
    EXPECT_EQ(take.coordinator->cameraService(), nullptr);
    EXPECT_EQ(take.coordinator->microphoneService(), nullptr);
    EXPECT_TRUE(take.coordinator->segments().empty());
    EXPECT_EQ(take.parts.screen.streamsMade(), 0);
    EXPECT_FALSE(take.coordinator->presentedError());
}

// cancelCountdown stands for the user's shortcut and cancelStart for a quit.
const PreparingCancelCase kPreparingCancelCases[] = {
    {"ByTheUserWhileThePermissionIsAsked", true, [](RecordingCoordinator& c) { c.cancelCountdown(); }},
    {"ByAQuitWhileThePermissionIsAsked", true, [](RecordingCoordinator& c) { c.cancelStart(); }},
    {"ByTheUserWhileTheDevicesOpen", false, [](RecordingCoordinator& c) { c.cancelCountdown(); }},
};

INSTANTIATE_TEST_SUITE_P(TakeStart, CancelWhilePreparing, ::testing::ValuesIn(kPreparingCancelCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Null when no countdown is shown or when it is not the headless double.
const HeadlessCountdown* shownCountdown(const TakeHarness& take) {
    return dynamic_cast<const HeadlessCountdown*>(take.coordinator->countdown());
}

}  // namespace

// The countdown shows "3" as soon as the start is accepted and goes on while
// the take is still prepared (here a permission prompt that stays open).
TEST(TakeStart, TheCountdownRunsWhileThePreparationWaits) {
    TakeHarness take;
    // Holding the permission keeps the preparation waiting, while the countdown still advances on
    // manual time.
    take.parts.permissions.hold();
    take.running.emplace(take.coordinator->startRecording(TakeHarness::configuration()));
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    const HeadlessCountdown* window = shownCountdown(take);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->numbers(), std::vector<int>{3});
    // No package exists yet because the preparation has not written anything.
    EXPECT_FALSE(take.coordinator->package());

    take.advance(kSecondNs);
    EXPECT_EQ(take.coordinator->state(), RecordingState::countdown(2));
    EXPECT_EQ(window->numbers(), (std::vector<int>{3, 2}));
    EXPECT_TRUE(take.parts.permissions.isAsking());

    take.parts.permissions.answer();
    // The preparation has ended once event capture exists. The countdown still shows 2 because no
    // further manual time passed.
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->eventService() != nullptr; }));
    EXPECT_EQ(take.coordinator->state(), RecordingState::countdown(2));
    // The answered preparation has made one project folder, and the cancel at 744 removes it
    // again.
    EXPECT_EQ(take.projectFolderCount(), 1);
    take.coordinator->cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    EXPECT_EQ(take.projectFolderCount(), 0);
}

// A preparation that outlasts the countdown holds "1": no stream starts and
// no settle begins until it has ended, however long that takes; then the
// take starts as any other, the settle after the preparation's end.
TEST(TakeStart, APreparationThatOutlastsTheCountdownHoldsOneUntilItEnds) {
    TakeHarness take;
    LogCapture log("recording");
    take.parts.permissions.hold();
    std::vector<std::pair<RecordingState, std::int64_t>> steps;
    // Logs each state with the manual time source's reading, to measure the durations below.
    QObject::connect(take.coordinator.get(), &CoordinatorProperties::stateChanged, [&] {
        steps.emplace_back(take.coordinator->state(), take.parts.time.nowNs());
    });
    take.running.emplace(take.coordinator->startRecording(TakeHarness::configuration()));
    take.advance(kSecondNs);
    take.advance(kSecondNs);
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(1));
    // Five seconds more still leave "1": the countdown does not go past it while the preparation
    // waits.
    take.advance(5 * kSecondNs);
    // The condition never holds, so this just handles events for 50 ms, giving any started work a
    // chance to show.
    test::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(take.coordinator->state(), RecordingState::countdown(1));
    EXPECT_EQ(take.parts.screen.streamsMade(), 0);
    // No pending timer on the time source means the settle delay has not begun.
    EXPECT_EQ(take.parts.time.pendingTimers(), 0);
    EXPECT_EQ(log.count(QStringLiteral("The countdown waits for the take's preparation")), 1);

    take.parts.permissions.answer();
    // After the answer, the stream starts and the settle timer is pending, with the countdown
    // still at 1.
    ASSERT_TRUE(take.waitForSettle());
    EXPECT_EQ(take.parts.screen.streamsStarted(), 1);
    EXPECT_EQ(take.coordinator->state(), RecordingState::countdown(1));
    take.advance(650'000'000);
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::recording); }));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().first, RecordingState::recording());
    // From preparing at time 0: 1 s + 1 s + 5 s of countdown, then the 0.65 s settle that began
    // after the answer, giving 7.65 s.
    EXPECT_EQ(steps.back().second - steps.front().second, 7 * kSecondNs + 650'000'000);
    EXPECT_NE(take.coordinator->hud(), nullptr);
}

// A preparation that fails while the countdown shows (a permission refused
// once asked, the project's first write failing on a full disk) ends the
// countdown at once and presents the same error as before a countdown, and
// leaves nothing behind.
struct PreparationFailureCase {
    std::string_view name;
    // Runs after "2" shows and before the held permission is answered, so the preparation meets
    // the failure when it resumes.
    std::function<void(TakeHarness&)> fail;  // while "2" shows, before the permission is answered
    RendivoError::Case presented;
};

class PreparationFailsDuringTheCountdown : public ::testing::TestWithParam<PreparationFailureCase> {};

TEST_P(PreparationFailsDuringTheCountdown, EndsItPresentsTheErrorAndLeavesNothing) {
    const PreparationFailureCase& c = GetParam();
    TakeHarness take;
    LogCapture log("recording");
    take.parts.permissions.hold();
    QStringList states;
    QObject::connect(take.coordinator.get(), &CoordinatorProperties::stateChanged,
                     [&] { states << take.coordinator->state().description(); });
    QSignalSpy presented(take.coordinator.get(), &CoordinatorProperties::presentedErrorChanged);
    take.running.emplace(take.coordinator->startRecording(TakeHarness::configuration()));
    take.advance(kSecondNs);
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(2));
    // The failure is installed while the preparation is still blocked, then the answer at 808 lets
    // it run into it.
    c.fail(take);
    take.parts.permissions.answer();
    ASSERT_TRUE(take.pumpUntil([&] { return take.running->isReady(); }));

    EXPECT_EQ(take.coordinator->state(), RecordingState::idle());
    // Descriptions of each state change: no countdown(1) and no recording follow the failure.
    EXPECT_EQ(states, QStringList({QStringLiteral("preparing"), QStringLiteral("countdown(3)"),
                                   QStringLiteral("countdown(2)"), QStringLiteral("idle")}));
    EXPECT_EQ(take.coordinator->countdown(), nullptr);
    EXPECT_FALSE(take.coordinator->countdownTask());
    ASSERT_TRUE(take.coordinator->presentedError());
    EXPECT_EQ(take.coordinator->presentedError()->errorCase(), c.presented);
    // The error is presented exactly once.
    EXPECT_EQ(presented.count(), 1);
    EXPECT_EQ(log.count(QStringLiteral("Recording preparation failed: ")), 1);
    EXPECT_EQ(take.projectFolderCount(), 0);
    EXPECT_FALSE(take.parts.store().activeRecordingProjectID());
    EXPECT_FALSE(take.coordinator->package());
    EXPECT_EQ(take.parts.screen.streamsMade(), 0);
    // Time going on changes nothing more.
    take.advance(kSecondNs);
    take.advance(kSecondNs);
    EXPECT_EQ(take.coordinator->state(), RecordingState::idle());
}

const PreparationFailureCase kPreparationFailureCases[] = {
    {"PermissionRefused",
     [](TakeHarness& take) {
         // Denied after the gate was held, so the answer given later finds the permission refused.
         take.parts.permissions.set(PermissionKind::screenRecording, PermissionStatus::denied);
     },
     RendivoError::Case::screenRecordingPermissionDenied},
    {"DiskFull",
     [](TakeHarness& take) {
         // Every store write throws, so the project's first write fails and is presented as
         // projectDirectoryUnavailable.
         take.parts.storeWriter = [](const QString&, const QByteArray&) {
             throw FileError(28, QStringLiteral("No space left on device"));
         };
     },
     RendivoError::Case::projectDirectoryUnavailable},
};

INSTANTIATE_TEST_SUITE_P(TakeStart, PreparationFailsDuringTheCountdown, ::testing::ValuesIn(kPreparationFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeStart, PreparationWritesTheFirstRecordAndMarksTheProjectAsRecorded) {
    TakeHarness take;
    take.start();
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    const QJsonObject project = TakeHarness::readProject(take.projectFolder());
    EXPECT_EQ(project.value(QStringLiteral("schemaVersion")).toInt(), 1);
    EXPECT_EQ(project.value(QStringLiteral("status")).toString(), QStringLiteral("recording"));
    // The default name is "Recording " plus a date and a time with dots, checked only by shape.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Recording \\d{4}-\\d{2}-\\d{2} at \\d{2}\\.\\d{2}\\.\\d{2}$"))
                    .match(project.value(QStringLiteral("name")).toString())
                    .hasMatch())
        << project.value(QStringLiteral("name")).toString().toStdString();
    EXPECT_EQ(project.value(QStringLiteral("duration")).toDouble(-1), 0);
    EXPECT_EQ(project.value(QStringLiteral("handControlMode")).toString(), QStringLiteral("off"));
    // Passes when "camera" is missing or null, since no camera is enabled.
    EXPECT_FALSE(project.contains(QStringLiteral("camera")) &&
                 !project.value(QStringLiteral("camera")).isNull());
    ASSERT_TRUE(take.coordinator->project());
    // The store marks this project as the one being recorded, and the file's id matches the
    // in-memory project.
    EXPECT_EQ(take.parts.store().activeRecordingProjectID(), take.coordinator->project()->id);
    EXPECT_EQ(QUuid(project.value(QStringLiteral("id")).toString()), take.coordinator->project()->id);

    // The take's objects: a hidden board recorded at 2048 × 1280, no prompter.
    const auto* recorder = dynamic_cast<HeadlessBoardRecorder*>(take.coordinator->whiteboardRecorder());
    ASSERT_NE(recorder, nullptr);
    // The board recorder's settings from preparation: 2048 × 1280 at 30 frames per second, kept
    // alive 0.5 s.
    EXPECT_EQ(recorder->settings().pixelSize, QSize(2048, 1280));
    EXPECT_EQ(recorder->settings().frameRate, 30);
    EXPECT_EQ(recorder->settings().keepAliveSeconds, 0.5);
    EXPECT_FALSE(take.coordinator->whiteboard()->isVisible());
    EXPECT_EQ(take.coordinator->segments().size(), 1u);
    EXPECT_EQ(take.coordinator->pendingSources().size(), 1u);
    // The annotation session is bound to the first segment's source id.
    EXPECT_EQ(take.coordinator->annotationSession()->currentSourceID(), take.coordinator->segments()[0].change.id);
    // The overlay covers the harness's single 320 × 240 display.
    EXPECT_EQ(take.coordinator->annotationOverlay()->screenFrame(), QRectF(0, 0, 320, 240));

    take.coordinator->cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
}

TEST(TakeStart, FailingDevicesOnlyWarnAndTheCountdownFollows) {
    TakeHarness take;
    // Devices reporting unavailable make the camera's and the microphone's start fail during
    // preparation.
    take.addCamera(QStringLiteral("generated-camera"), false);
    take.addMicrophone(false);
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    configuration.microphoneEnabled = true;
    // Pointer hand controls are asked for, yet no hand tracker is made without a camera; the mode
    // itself is kept.
    configuration.handControls = HandControlMode::pointer;
    configuration.script = TeleprompterScript{};
    // A script of only spaces, tabs and newlines counts as no script.
    configuration.script->text = QStringLiteral("  \n\t \n");
    take.start(configuration);

    EXPECT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    const QStringList warnings = take.coordinator->warnings();
    // Exactly two warnings, camera first and microphone second.
    ASSERT_EQ(warnings.size(), 2) << warnings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(warnings[0].startsWith(
        QStringLiteral("The camera could not be started, so this recording has no webcam. ")));
    // The prefix is 66 characters, so more than 70 means an explanation follows it.
    EXPECT_GT(warnings[0].size(), 70);
    EXPECT_TRUE(warnings[1].startsWith(
        QStringLiteral("The microphone could not be started, so this recording has no narration. ")));
    EXPECT_FALSE(take.coordinator->cameraEnabled());
    EXPECT_FALSE(take.coordinator->cameraAvailable());
    EXPECT_EQ(take.coordinator->cameraService(), nullptr);
    EXPECT_EQ(take.coordinator->cameraPreview(), nullptr);
    EXPECT_EQ(take.coordinator->microphoneService(), nullptr);
    EXPECT_EQ(take.coordinator->handTracker(), nullptr);
    EXPECT_EQ(take.coordinator->handControls(), HandControlMode::pointer);
    // The screen's codec rule counts no camera beside it.
    const ScreenCodecRule::OtherWork& other = take.coordinator->segments().front().service->options().otherWork;
    EXPECT_EQ(other.cameraWidth, 0);
    EXPECT_EQ(other.cameraHeight, 0);
    // A script of white space only.
    EXPECT_EQ(take.coordinator->teleprompter(), nullptr);
    EXPECT_FALSE(take.coordinator->hasScript());
    EXPECT_FALSE(take.coordinator->project()->teleprompter);

    take.coordinator->cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
}

namespace {

// Holds the record's lock while scanning, and is true when any track is video with this codec and
// size.
bool wroteVideoTrack(const FakeMovieWriter::Record& record, VideoCodec codec, int width, int height) {
    std::lock_guard lock(record.mutex);
    return std::any_of(record.tracks.begin(), record.tracks.end(), [&](const MovieWriter::TrackSettings& track) {
        const auto* video = std::get_if<MovieWriter::VideoTrack>(&track);
        return video && video->codec == codec && video->width == width && video->height == height;
    });
}

}  // namespace

// Costs asked for ahead of a take and not begun when it starts wait, so
// that no calibration runs beside its encoders, and are measured once the
// recorder is idle again, without being asked for again.
TEST(TakeStart, ATakeHoldsTheCalibrationsWaitingUntilItHasEnded) {
    TakeHarness take;
    // Costs are stored under the harness's folder, and the coordinator is remade so that it uses
    // this cache.
    take.parts.encoderCosts = std::make_shared<EncoderCostCache>(
        take.parts.dir().filePath(QStringLiteral("costs.conf")), QSettings::IniFormat, QStringLiteral("m"));
    take.coordinator = take.parts.makeCoordinator();
    QThreadPool& calibrations = workPool(WorkPool::encoderCalibration);
    const CaptureSources::Content content = CaptureSources::enumerate(take.parts.content, take.parts.access);
    {
        // Holds the calibration pool, so the calibration asked for ahead cannot begin before the
        // take starts.
        test::HeldPool held(calibrations);
        take.coordinator->calibrateAhead(TakeHarness::configuration(), content);
        take.start();
        ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::countdown));
        // Released with the take counting down; waitForDone ends any pool work that ran meanwhile.
        held.release();
        calibrations.waitForDone();
    }
    // The take's own track is HEVC at the display's size (its defaults say
    // so); a calibration would have opened an H.264 one.
    EXPECT_FALSE(wroteVideoTrack(*take.parts.writers, VideoCodec::H264, 320, 240));

    take.coordinator->cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    // Once idle, the held calibration runs without a new request and writes its H.264 track.
    EXPECT_TRUE(test::waitUntil(
        [&] { return wroteVideoTrack(*take.parts.writers, VideoCodec::H264, 320, 240); }, 20'000));
    // Waits for the pool again so that no calibration still runs when the harness is destroyed.
    calibrations.waitForDone();
}

TEST(TakeStart, ACameraThatStartsGetsItsPreviewAndItsRecord) {
    TakeHarness take;
    take.addCamera();
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    configuration.script = TeleprompterScript{};
    configuration.script->text = QStringLiteral("Hello [CHAPTER: Intro]");
    take.start(configuration);

    ASSERT_NE(take.coordinator->cameraService(), nullptr);
    ASSERT_NE(take.coordinator->cameraPreview(), nullptr);
    EXPECT_TRUE(take.coordinator->cameraEnabled());
    EXPECT_TRUE(take.coordinator->cameraAvailable());
    ASSERT_TRUE(take.coordinator->project()->camera);
    EXPECT_EQ(take.coordinator->project()->camera->deviceName, QStringLiteral("Generated Camera"));
    EXPECT_EQ(take.coordinator->project()->camera->pixelWidth, 64);
    // The screen's codec rule counts the camera at the size it opened with.
    const ScreenCodecRule::OtherWork& other = take.coordinator->segments().front().service->options().otherWork;
    EXPECT_EQ(other.cameraWidth, 64);
    EXPECT_EQ(other.cameraHeight, 48);
    EXPECT_TRUE(take.coordinator->hasScript());
    EXPECT_NE(take.coordinator->teleprompter(), nullptr);
    EXPECT_TRUE(take.coordinator->project()->teleprompter);
    // The record on disk was written before the camera started.
    EXPECT_TRUE(TakeHarness::readProject(take.projectFolder()).value(QStringLiteral("camera")).isUndefined());

    // Frames reach the preview before recording begins.
    take.pumpUntil([&] { return take.camera && take.camera->isRunning(); });
    QSignalSpy available(take.coordinator->cameraPreview(), &CameraPreviewFeed::frameAvailable);
    CameraPreviewFeed* preview = take.coordinator->cameraPreview();
    // Frames are sent one at a time, each after the previous one has arrived, because queued
    // frames would be dropped.
    ASSERT_TRUE(take.emitCameraFrames(3, [&] { return preview->receivedFrames(); }));
    EXPECT_EQ(preview->receivedFrames(), 3);
    ASSERT_TRUE(take.pumpUntil([&] { return available.count() >= 1; }));
    // Gives the last delivered frame; its width is the camera's 64.
    const std::optional<VideoFrame> latest = take.coordinator->cameraPreview()->takeLatest();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->width, 64);

    take.coordinator->cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    // Cancelling the countdown removes the preview.
    EXPECT_EQ(take.coordinator->cameraPreview(), nullptr);
}

// The output is listened to through the countdown, so that its sound
// reaches the track from the take's first moment; a cancelled countdown
// stops it again.
TEST(TakeStart, SystemAudioIsListenedToThroughTheCountdown) {
    TakeHarness take;
    std::shared_ptr<FakeAudioSource> made;
    // The factory keeps a reference to `made`, so the test sees the source the coordinator
    // created.
    take.parts.systemAudioSource = [&made] {
        FakeAudioSource::Options options;
        options.pacing = FakeAudioSource::Pacing::Manual;
        made = std::make_shared<FakeAudioSource>(options);
        return made;
    };
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.systemAudioEnabled = true;
    take.start(configuration);
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    ASSERT_TRUE(made);
    // The source runs during the countdown, before recording begins.
    EXPECT_TRUE(take.pumpUntil([&] { return made->isRunning(); }));

    take.coordinator->cancelCountdown();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    // After the cancel, the source stops again.
    EXPECT_TRUE(take.pumpUntil([&] { return !made->isRunning(); }));
}

TEST(TakeStart, TheCountdownStepsOneSecondApartAndRecordingBeginsAfterTheSettle) {
    TakeHarness take;
    take.addCamera();
    take.addMicrophone();
    take.addSystemAudio();
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    configuration.microphoneEnabled = true;
    configuration.systemAudioEnabled = true;

    // A state and the manual time at which the coordinator changed to it.
    struct Step {
        RecordingState state;
        std::int64_t atNs;
    };
    std::vector<Step> steps;
    QObject::connect(take.coordinator.get(), &CoordinatorProperties::stateChanged, [&] {
        steps.push_back({take.coordinator->state(), take.parts.time.nowNs()});
    });
    // What the first checkpoint sees when it writes.
    LogCapture log("recording");
    std::optional<RecordingState> stateAtFirstWrite;
    int startedLinesAtFirstWrite = -1;
    QByteArray firstCheckpoint;
    // Notes the state, the count of "started" log lines and the bytes at the first project write.
    // It still forwards every write to the default writer, so the file exists on disk.
    take.parts.projectFileWriter = [&](const QString& path, const QByteArray& data) {
        if (!stateAtFirstWrite) {
            stateAtFirstWrite = take.coordinator->state();
            startedLinesAtFirstWrite = log.count(QStringLiteral("Recording started →"));
            firstCheckpoint = data;
        }
        defaultProjectFileWriter()(path, data);
    };

    ASSERT_TRUE(take.startRecording(configuration));
    const std::int64_t start = steps.front().atNs;
    const std::vector<RecordingState> expected{RecordingState::preparing(), RecordingState::countdown(3),
                                               RecordingState::countdown(2), RecordingState::countdown(1),
                                               RecordingState::recording()};
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(steps[i].state, expected[i]) << i;
    // Both countdown steps lie exactly one manual second apart.
    EXPECT_EQ(steps[2].atNs - steps[1].atNs, kSecondNs);
    EXPECT_EQ(steps[3].atNs - steps[2].atNs, kSecondNs);
    // The streams' starts took no manual time: recording follows 0.65 s later.
    EXPECT_EQ(steps[4].atNs - steps[3].atNs, 650'000'000);
    EXPECT_EQ(steps[1].atNs, start);

    // The first checkpoint is written in the recording state, before the "Recording started" line
    // is logged.
    ASSERT_EQ(stateAtFirstWrite, RecordingState::recording());
    EXPECT_EQ(startedLinesAtFirstWrite, 0);
    EXPECT_EQ(log.count(QStringLiteral("Recording started → ") + QDir::toNativeSeparators(take.projectFolder())), 1);
    const QJsonObject media = QJsonDocument::fromJson(firstCheckpoint).object().value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
    EXPECT_EQ(media.value(QStringLiteral("camera")).toString(), QStringLiteral("camera.mov"));
    EXPECT_EQ(media.value(QStringLiteral("microphone")).toString(), QStringLiteral("microphone.mov"));
    EXPECT_EQ(media.value(QStringLiteral("systemAudio")).toString(), QStringLiteral("systemAudio.mov"));
    // The first checkpoint names each medium's file and lists one source.
    EXPECT_EQ(QJsonDocument::fromJson(firstCheckpoint).object().value(QStringLiteral("sources")).toArray().size(), 1);

    // Recording: the clock runs, the bar shows, windows are hidden, the
    // countdown window is gone, and the take ends with its coordinator.
    EXPECT_TRUE(take.coordinator->clock().lock().isStarted());
    EXPECT_NE(take.coordinator->hud(), nullptr);
    EXPECT_EQ(take.coordinator->countdown(), nullptr);
    EXPECT_NE(take.coordinator->ticker(), nullptr);
    EXPECT_TRUE(take.coordinator->eventService()->isRunning());
    EXPECT_EQ(take.coordinator->currentSourceLabel(), QStringLiteral("Main"));
    // Releasing the coordinator while recording ends the take; nothing remains for the harness's
    // destructor.
    take.coordinator.reset();
}

namespace {

// True once any video track is configured, which shows that the screen's writer exists.
bool hasVideoTrack(const FakeMovieWriter::Record& record) {
    std::lock_guard lock(record.mutex);
    return std::any_of(record.tracks.begin(), record.tracks.end(), [](const MovieWriter::TrackSettings& track) {
        return std::holds_alternative<MovieWriter::VideoTrack>(track);
    });
}

// Read under the record's lock; the number of writers made so far.
int writersCreated(const FakeMovieWriter::Record& record) {
    std::lock_guard lock(record.mutex);
    return record.created;
}

}  // namespace

// The screen's writer (its encoder) and stream and the whiteboard's writer
// are made while "3" shows, before any time passes, and the start at 1
// makes no other: what is left for 1 is the stream's own start.
TEST(TakeStart, TheWritersAndTheStreamAreMadeDuringTheCountdownAndOneOnlyStartsThem) {
    TakeHarness take;
    take.start();
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    // Both are polled because they are made while "3" shows, with no manual time passing.
    EXPECT_TRUE(take.pumpUntil([&] { return hasVideoTrack(*take.parts.writers); }));
    EXPECT_TRUE(take.pumpUntil([&] { return take.parts.screen.streamsMade() == 1; }));
    EXPECT_EQ(take.parts.screen.streamsStarted(), 0);
    const auto* board = dynamic_cast<HeadlessBoardRecorder*>(take.coordinator->whiteboardRecorder());
    ASSERT_NE(board, nullptr);
    // The board's writer is prepared during the countdown, but the board itself only runs once
    // recording starts.
    EXPECT_TRUE(board->isPrepared());
    EXPECT_FALSE(board->isRunning());
    EXPECT_EQ(take.coordinator->state(), RecordingState::countdown(3));

    take.advance(kSecondNs);
    take.advance(kSecondNs);
    ASSERT_TRUE(take.waitForSettle());
    take.advance(650'000'000);
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::recording); }));
    // Still one writer and one stream after recording starts: the start at 1 only started what
    // already existed.
    EXPECT_EQ(writersCreated(*take.parts.writers), 1);
    EXPECT_EQ(take.parts.screen.streamsMade(), 1);
    EXPECT_EQ(take.parts.screen.streamsStarted(), 1);
    EXPECT_TRUE(board->isRunning());
}

// An encoder that is still opening when 1 shows (a very busy machine): the
// start at 1 waits for it, and the take still begins, or, cancelled
// meanwhile, ends idle once the encoder has answered.
TEST(TakeStart, AWriterStillOpeningAtOneDelaysTheTakeWithoutLosingIt) {
    // Each pass uses a fresh harness: one reaches recording, the other cancels while the writer is
    // opening.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        TakeHarness take;
        const auto hold = std::make_shared<FakeMovieWriter::Hold>();
        // Holds the writer's creation until released, standing in for a slow encoder open.
        take.parts.writerScript.createHold = hold;
        take.start();
        // Waits until the creation has begun and is blocked, so the open is under way when "1"
        // shows.
        ASSERT_TRUE(take.pumpUntil([&] {
            std::lock_guard lock(take.parts.writers->mutex);
            return take.parts.writers->createsEntered == 1;
        }));
        take.advance(kSecondNs);
        take.advance(kSecondNs);
        ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(1));
        // The start waits behind the open: no stream, no settle yet.
        test::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(take.parts.screen.streamsMade(), 0);
        EXPECT_EQ(take.parts.time.pendingTimers(), 0);
        if (cancel)
            take.coordinator->cancelCountdown();
        // Released after any cancel, so the start sees the cancel only once the encoder has
        // answered.
        hold->release();
        if (cancel) {
            ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
            take.pumpUntil([&] { return take.running->isReady(); });
            EXPECT_EQ(take.projectFolderCount(), 0);
            EXPECT_FALSE(take.coordinator->presentedError());
            // The cancelled pass stops here, idle with no folder and no error.
            continue;
        }
        ASSERT_TRUE(take.waitForSettle());
        take.advance(650'000'000);
        ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::recording); }));
        EXPECT_EQ(writersCreated(*take.parts.writers), 1);
        EXPECT_EQ(take.parts.screen.streamsMade(), 1);
    }
}

struct AbandonCase {
    std::string_view name;
    // Run before the configuration is built; installed factories decide which devices the
    // configuration enables.
    std::function<void(TakeHarness&)> arrange;
    // Empty means the case checks the state that start() alone reached.
    std::function<void(TakeHarness&)> act;  // from the state the start reached
    // An empty string skips the log check, which tests only its first character.
    const char* logLine;                    // in "recording"; empty: none checked
    std::optional<RendivoError::Case> presented;
    // True when the screen stream had already started before the take was abandoned.
    bool screenStarted;
};

const AbandonCase kAbandonCases[] = {
    {"CancelWhileThreeShows", {}, [](TakeHarness& take) { take.coordinator->cancelCountdown(); }, "", std::nullopt,
     false},
    {"CancelDuringTheSettle",
     [](TakeHarness& take) { take.addSystemAudio(); },
     [](TakeHarness& take) {
         take.advance(kSecondNs);
         take.advance(kSecondNs);
         // Reaches the settle at "1", then cancels 0.3 s into its 0.65 s.
         ASSERT_TRUE(take.waitForSettle());
         take.advance(300'000'000);
         take.coordinator->cancelCountdown();
     },
     "", std::nullopt, true},
    {"StartCancelledWhilePreparing",
     [](TakeHarness& take) {
         // System audio is made after the last cancellation check.
         take.parts.systemAudioSource = [&take]() -> std::shared_ptr<AudioSource> {
             // Sets the cancel flag from inside the system audio factory, after the last
             // cancellation check, and returns no source.
             take.coordinator->setStartCancelled(true);
             return nullptr;
         };
     },
     {}, "Recording start cancelled after preparation", std::nullopt, false},
    {"ScreenStartFails",
     [](TakeHarness& take) {
         // The screen stream's start fails at "1", which is presented as captureStartFailed.
         take.parts.screen.setStartFailure(Error(QStringLiteral("XcbScreenStream"), 3, QStringLiteral("no shm")));
     },
     [](TakeHarness& take) {
         take.advance(kSecondNs);
         take.advance(kSecondNs);
     },
     "", RendivoError::Case::captureStartFailed, false},
    {"GateRefuses",
     [](TakeHarness& take) {
         // Refused before start(), so the permission check itself fails the preparation.
         take.parts.permissions.set(PermissionKind::screenRecording, PermissionStatus::denied);
     },
     {}, "Recording preparation failed: ", RendivoError::Case::screenRecordingPermissionDenied, false},
};

class AbandonedStart : public ::testing::TestWithParam<AbandonCase> {};

TEST_P(AbandonedStart, EndsIdleWithNothingLeftBehind) {
    const AbandonCase& c = GetParam();
    TakeHarness take;
    LogCapture log("recording");
    if (c.arrange)
        c.arrange(take);
    RecordingConfiguration configuration = TakeHarness::configuration();
    // A device is enabled only when its case installed a factory, so only the settle and the
    // preparing cases enable system audio.
    configuration.systemAudioEnabled = static_cast<bool>(take.parts.systemAudioSource);
    configuration.cameraEnabled = static_cast<bool>(take.parts.cameraSource);
    int idleCalls = 0;
    // The idle callback must fire exactly once however the start was abandoned.
    take.coordinator->setOnIdle([&] { ++idleCalls; });
    QSignalSpy presented(take.coordinator.get(), &CoordinatorProperties::presentedErrorChanged);

    take.start(configuration);
    if (c.act)
        c.act(take);
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    take.pumpUntil([&] { return take.running->isReady(); });

    EXPECT_EQ(take.projectFolderCount(), 0);
    EXPECT_FALSE(take.parts.store().activeRecordingProjectID());
    EXPECT_FALSE(take.coordinator->project());
    EXPECT_FALSE(take.coordinator->package());
    EXPECT_TRUE(take.coordinator->segments().empty());
    EXPECT_EQ(take.coordinator->countdown(), nullptr);
    EXPECT_EQ(take.coordinator->systemAudioService(), nullptr);
    EXPECT_FALSE(take.coordinator->clock().lock().isStarted());
    EXPECT_EQ(idleCalls, 1);
    if (c.presented) {
        ASSERT_TRUE(take.coordinator->presentedError());
        EXPECT_EQ(take.coordinator->presentedError()->errorCase(), *c.presented);
        EXPECT_EQ(presented.count(), 1);
    } else {
        EXPECT_FALSE(take.coordinator->presentedError());
        EXPECT_EQ(presented.count(), 0);
    }
    // Checks the log only when the case names a line.
    if (*c.logLine) {
        EXPECT_EQ(log.count(QString::fromUtf8(c.logLine)), 1) << log.lines().join('\n').toStdString();
    }
    // No abandoned start may log the recording as started.
    EXPECT_EQ(log.count(QStringLiteral("Recording started")), 0);
    if (c.screenStarted) {
        // The segment's stream ran; the stop has released it before idle.
        EXPECT_EQ(take.parts.screen.streamsStarted(), 1);
    } else if (!c.presented) {
        EXPECT_EQ(take.parts.screen.streamsStarted(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AbandonedStart, ::testing::ValuesIn(kAbandonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeStart, SystemAudioThatCannotStartWarnsOnceWithTheSoundServersWords) {
    TakeHarness take;
    // The source's start error carries the sound server's message, which the warning must repeat.
    take.addSystemAudio(Error(QStringLiteral("PulseAudio"), 1, QStringLiteral("could not connect to the sound server")));
    // The board recorder fails at start as well, which is only logged and produces no warning.
    take.parts.presentation.setBoardRecorderFailsAtStart(true);
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.systemAudioEnabled = true;
    QByteArray lastCheckpoint;
    // Keeps only the last checkpoint, to check the media list after recording began.
    take.parts.projectFileWriter = [&](const QString& path, const QByteArray& data) {
        lastCheckpoint = data;
        defaultProjectFileWriter()(path, data);
    };
    LogCapture log("recording");
    ASSERT_TRUE(take.startRecording(configuration));

    // One warning: a fixed sentence followed by the error's own message.
    EXPECT_EQ(take.coordinator->warnings(),
              QStringList{QStringLiteral("System audio could not be captured. could not connect to the sound server")});
    EXPECT_EQ(take.coordinator->systemAudioService(), nullptr);
    EXPECT_EQ(take.coordinator->whiteboardRecorder(), nullptr);
    EXPECT_EQ(log.count(QStringLiteral("System audio unavailable: ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Whiteboard recorder unavailable: ")), 1);
    const QJsonObject media = QJsonDocument::fromJson(lastCheckpoint).object().value(QStringLiteral("media")).toObject();
    // Neither failed medium is listed, while the screen's file is.
    EXPECT_FALSE(media.contains(QStringLiteral("systemAudio")));
    EXPECT_FALSE(media.contains(QStringLiteral("whiteboard")));
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
}

TEST(TakeStart, ASecondStartDuringATakeChangesNothing) {
    TakeHarness take;
    take.parts.permissions.hold();
    take.running.emplace(take.coordinator->startRecording(TakeHarness::configuration()));
    // Runs a second start to completion and checks that state, warnings and the count of accepted
    // starts are unchanged; generation 1 means only the first start counted.
    const auto refusedStart = [&] {
        const RecordingState state = take.coordinator->state();
        const QStringList warnings = take.coordinator->warnings();
        QCoro::waitFor(take.coordinator->startRecording(TakeHarness::configuration()));
        EXPECT_EQ(take.coordinator->state(), state);
        EXPECT_EQ(take.coordinator->warnings(), warnings);
        EXPECT_EQ(take.coordinator->takeGeneration(), 1);
    };
    // The first check runs while the countdown waits for the held permission.
    refusedStart();  // counting down while preparing
    take.parts.permissions.answer();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->eventService() != nullptr; }));
    refusedStart();  // counting down, prepared
    take.advance(kSecondNs);
    take.advance(kSecondNs);
    ASSERT_TRUE(take.waitForSettle());
    take.advance(650'000'000);
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::recording); }));
    refusedStart();  // recording
    // One stream after all three refused starts.
    EXPECT_EQ(take.parts.screen.streamsMade(), 1);
}

TEST(TakeStart, AnErrorNobodyTookDoesNotAbandonTheNextTake) {
    TakeHarness take;
    take.parts.permissions.set(PermissionKind::screenRecording, PermissionStatus::denied);
    // Refused at the permission check, which leaves a presented error that nothing clears.
    take.start();
    ASSERT_TRUE(take.pumpUntil([&] { return take.running->isReady(); }));
    ASSERT_TRUE(take.coordinator->presentedError());

    take.parts.permissions.grantAll();
    ASSERT_TRUE(take.startRecording());
    // The next take records although the earlier error is still presented.
    ASSERT_TRUE(take.coordinator->presentedError());
    EXPECT_EQ(take.coordinator->presentedError()->errorCase(), RendivoError::Case::screenRecordingPermissionDenied);
    EXPECT_EQ(take.coordinator->takeGeneration(), 2);

    // A third accepted start (ignored while recording) leaves the count; a
    // new coordinator counts every accepted start, whatever became of it.
    TakeHarness other;
    other.parts.permissions.set(PermissionKind::screenRecording, PermissionStatus::denied);
    // Each start is refused, yet all three are counted, giving a generation of 3.
    for (int i = 0; i < 3; ++i) {
        other.start();
        ASSERT_TRUE(other.pumpUntil([&] { return other.running->isReady(); }));
    }
    EXPECT_EQ(other.coordinator->takeGeneration(), 3);
}
