// Start, stop, cancel and destruction of the four capture services arriving
// while another is under way: each interleaving is forced by a movie-writer
// double that holds its creation, finish or cancel until the test releases
// it. Every call the GUI thread makes must return without waiting for the
// held step (cancel and destruction always; start and stop only when they
// are not the held step), the result must be defined, and the sanitizers
// must find nothing.
#include "capture/CameraCaptureService.h"
#include "capture/MicrophoneCaptureService.h"
#include "capture/RecordingClock.h"
#include "capture/ScreenCaptureService.h"
#include "capture/SystemAudioCaptureService.h"
#include "model/RendivoError.h"
#include "platform/FakeAudioSource.h"
#include "platform/FakeCameraSource.h"
#include "platform/FakeMovieWriter.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeScreenSource.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <future>
#include <string_view>

using namespace rendivo;
using namespace rendivo::test;

namespace {

using Hold = FakeMovieWriter::Hold;

// Runs `call` on its own thread; true when it returned within a generous
// time (a call that waits for a held step never does).
template <class Call>
bool returnsWithoutWaiting(Call call) {
    // std::launch::async forces a new thread, so the caller's thread is never the one that might
    // wait on a held step.
    auto running = std::async(std::launch::async, std::move(call));
    // A ready status within ten seconds means the call came back, either by returning or by
    // throwing; a call still stuck on a held writer step leaves the status at timeout.
    return running.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// One capture service behind the operations the interleavings use.
class Subject {
public:
    // Virtual so that the std::unique_ptr<Subject> from makeSubject destroys the concrete subject,
    // whose service is then released along with its clock and source.
    virtual ~Subject() = default;
    // Starts capture; may wait for a held writer creation.
    virtual void start() = 0;
    // Delivers one sample inside the take and waits until it is written.
    virtual void writeOneSample() = 0;
    // The stop's answer: the track file stays.
    virtual bool stop() = 0;
    virtual void cancel() = 0;
    // Drops only the service: the subject and its doubles stay alive, so isCapturing,
    // reportStreamFailure, failures and record can still be used afterwards.
    virtual void destroy() = 0;
    // The device or stream still delivers.
    virtual bool isCapturing() const = 0;
    // A failure the stream or device reports now, on its thread.
    virtual void reportStreamFailure() = 0;

    // Shared with the writer factory, so the counters and appended times stay readable after the
    // service and its writer are gone; being a base member, it exists before any derived
    // constructor hands it to FakeMovieWriter::factory.
    std::shared_ptr<FakeMovieWriter::Record> record = std::make_shared<FakeMovieWriter::Record>();
    // Bumped by each subject's failure or loss callback; CaptureServiceAfterDestruction expects it
    // to stay at zero once the service is destroyed.
    std::atomic<int> failures{0};

    // How many samples reached the writer double; a stop's answer is compared against this.
    int appended() const { return static_cast<int>(record->appendedTimes().size()); }
};

// Members are declared with service last, so it is built after the clock, screen and access it
// uses and destroyed before them.
class ScreenSubject : public Subject {
public:
    ScreenSubject(const TempDir& dir, const FakeMovieWriter::Script& script) {
        ScreenCaptureService::Options options;
        options.filter = ScreenCaptureFilter::display(1);
        options.pixelWidth = 64;
        options.pixelHeight = 64;
        options.frameRate = 60;
        options.outputPath = dir.filePath(QStringLiteral("screen.mov"));
        service = std::make_unique<ScreenCaptureService>(options, clock, screen, access,
                                                         FakeMovieWriter::factory(script, record));
        service->setOnStreamFailure([this](const RendivoError&) { ++failures; });
        // Starting the clock's take up front makes every later sample count as recorded, so the
        // first one reaches the writer.
        clock.lock().start();
    }
    void start() override { service->startBlocking(); }
    // Nothing is pushed here: the screen double is expected to deliver frames itself, so this only
    // waits until one has been appended.
    void writeOneSample() override { ASSERT_TRUE(waitUntil([&] { return appended() > 0; })); }
    // The screen's stopBlocking answers with a result; only its written flag is the boolean every
    // other subject returns.
    bool stop() override { return service->stopBlocking().written; }
    void cancel() override { service->cancel(); }
    void destroy() override { service.reset(); }
    // The screen double can run several streams; any running one counts as still capturing.
    bool isCapturing() const override { return screen.runningStreams() > 0; }
    void reportStreamFailure() override {
        screen.stopActiveStreamsWithError(Error(QStringLiteral("X11"), 1, QStringLiteral("gone")));
    }

    RecordingClock clock;
    FakeScreenSource screen;
    FakeScreenCaptureAccess access;
    std::unique_ptr<ScreenCaptureService> service;
};

// Manual pacing means the audio double delivers only when emitBlocks is called, so a test decides
// exactly when a sample appears.
FakeAudioSource::Options manualAudio() {
    FakeAudioSource::Options o;
    o.pacing = FakeAudioSource::Pacing::Manual;
    return o;
}

class SystemAudioSubject : public Subject {
public:
    SystemAudioSubject(const TempDir& dir, const FakeMovieWriter::Script& script)
        : source(std::make_shared<FakeAudioSource>(manualAudio())) {
        service = std::make_unique<SystemAudioCaptureService>(source, dir.filePath(QStringLiteral("systemAudio.mov")),
                                                              clock, FakeMovieWriter::factory(script, record));
        service->setOnStreamFailure([this](const ErrorInfo&) { ++failures; });
        clock.lock().start();
    }
    void start() override { service->startBlocking(); }
    void writeOneSample() override {
        // One block, then a wait until the writer double has appended it, so the take holds
        // exactly the sample the test asked for.
        source->emitBlocks(1);
        ASSERT_TRUE(waitUntil([&] { return appended() > 0; }));
    }
    bool stop() override { return service->stopBlocking(); }
    void cancel() override { service->cancel(); }
    void destroy() override { service.reset(); }
    bool isCapturing() const override { return source->isRunning(); }
    void reportStreamFailure() override { source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("gone")}); }

    RecordingClock clock;
    std::shared_ptr<FakeAudioSource> source;
    std::unique_ptr<SystemAudioCaptureService> service;
};

class MicrophoneSubject : public Subject {
public:
    MicrophoneSubject(const TempDir& dir, const FakeMovieWriter::Script& script)
        : source(std::make_shared<FakeAudioSource>(manualAudio())) {
        service = std::make_unique<MicrophoneCaptureService>(source, dir.filePath(QStringLiteral("microphone.mov")),
                                                             clock, false, FakeMovieWriter::factory(script, record));
        service->setOnDeviceLost([this](const QString&) { ++failures; });
        clock.lock().start();
    }
    // The writer is made by configure.
    void start() override {
        service->configure();
        service->start();
        // Waits for the source to run so that a block emitted right after this is captured.
        ASSERT_TRUE(waitUntil([&] { return source->isRunning(); }));
    }
    void writeOneSample() override {
        source->emitBlocks(1);
        ASSERT_TRUE(waitUntil([&] { return appended() > 0; }));
    }
    bool stop() override { return service->stopBlocking(); }
    void cancel() override { service->cancel(); }
    void destroy() override { service.reset(); }
    bool isCapturing() const override { return source->isRunning(); }
    void reportStreamFailure() override { source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("gone")}); }

    RecordingClock clock;
    std::shared_ptr<FakeAudioSource> source;
    std::unique_ptr<MicrophoneCaptureService> service;
};

class CameraSubject : public Subject {
public:
    CameraSubject(const TempDir& dir, const FakeMovieWriter::Script& script) {
        FakeCameraSource::Options options;
        options.width = 64;
        options.height = 48;
        options.pacing = FakeCameraSource::Pacing::Manual;
        camera = std::make_shared<FakeCameraSource>(options);
        service = std::make_unique<CameraCaptureService>(camera, dir.filePath(QStringLiteral("camera.mov")), clock,
                                                         FakeMovieWriter::factory(script, record));
        service->setOnDeviceLost([this](const QString&) { ++failures; });
        clock.lock().start();
    }
    // The writer is made from the first recorded frame, on the capture queue.
    void start() override {
        service->configure();
        service->start();
        ASSERT_TRUE(waitUntil([&] { return camera->isRunning(); }));
        // Emitted after the camera runs, so the frame is not lost before the service is streaming.
        camera->emitFrames(1);
    }
    void writeOneSample() override { ASSERT_TRUE(waitUntil([&] { return appended() > 0; })); }
    bool stop() override { return service->stopBlocking(); }
    void cancel() override { service->cancel(); }
    void destroy() override { service.reset(); }
    bool isCapturing() const override { return camera->isRunning(); }
    void reportStreamFailure() override { camera->disconnect(); }

    RecordingClock clock;
    std::shared_ptr<FakeCameraSource> camera;
    std::unique_ptr<CameraCaptureService> service;
};

enum class ServiceKind { screen, systemAudio, microphone, camera };

// Each subject gets the same script, so the chosen hold applies to whichever kind is built.
std::unique_ptr<Subject> makeSubject(ServiceKind kind, const TempDir& dir, const FakeMovieWriter::Script& script) {
    switch (kind) {
    case ServiceKind::screen: return std::make_unique<ScreenSubject>(dir, script);
    case ServiceKind::systemAudio: return std::make_unique<SystemAudioSubject>(dir, script);
    case ServiceKind::microphone: return std::make_unique<MicrophoneSubject>(dir, script);
    case ServiceKind::camera: return std::make_unique<CameraSubject>(dir, script);
    }
    // Reached only for a value outside the four kinds.
    return nullptr;
}

// Each interleaving holds one writer step and issues a second call while that step is entered.
enum class Interleaving {
    cancelWhileTheWriterStops,   // the platform writer's cancel is held
    cancelDuringStop,            // the finish is held
    stopDuringStart,             // the writer's creation is held
    destructionDuringStop,       // the finish is held
    destructionDuringStart,      // the writer's creation is held
};

struct InterleavingCase {
    std::string_view name;
    ServiceKind kind;
    Interleaving interleaving;
};

// The counter is chosen by pointer to member, e.g. entered(*record,
// &FakeMovieWriter::Record::finishesEntered), and read under the record's mutex because writer
// threads update it.
int entered(const FakeMovieWriter::Record& record, int FakeMovieWriter::Record::*counter) {
    std::lock_guard lock(record.mutex);
    return record.*counter;
}

class CaptureServiceInterleaving : public ::testing::TestWithParam<InterleavingCase> {};

TEST_P(CaptureServiceInterleaving, ReturnsAtOnceAndEndsDefined) {
    const InterleavingCase& c = GetParam();
    TempDir dir;
    auto hold = std::make_shared<Hold>();
    FakeMovieWriter::Script script;
    // Exactly one writer step is held per case: cancel, finish or creation.
    switch (c.interleaving) {
    case Interleaving::cancelWhileTheWriterStops: script.cancelHold = hold; break;
    case Interleaving::cancelDuringStop:
    case Interleaving::destructionDuringStop: script.finishHold = hold; break;
    case Interleaving::stopDuringStart:
    case Interleaving::destructionDuringStart: script.createHold = hold; break;
    }
    std::unique_ptr<Subject> subject = makeSubject(c.kind, dir, script);
    // A local handle on the record, so the counters can be read without going through the subject.
    std::shared_ptr<FakeMovieWriter::Record> record = subject->record;

    switch (c.interleaving) {
    case Interleaving::cancelWhileTheWriterStops: {
        subject->start();
        subject->writeOneSample();
        // Cancel must hand the platform cancel to another thread and return, even though that
        // cancel is held.
        EXPECT_TRUE(returnsWithoutWaiting([&] { subject->cancel(); }));
        // cancelsEntered reaching one proves the held cancel has begun before the destruction is
        // tried.
        ASSERT_TRUE(waitUntil([&] { return entered(*record, &FakeMovieWriter::Record::cancelsEntered) == 1; }));
        EXPECT_TRUE(returnsWithoutWaiting([&] { subject->destroy(); }));
        // cancelCount only rises when the held cancel completes, so zero here shows destruction
        // did not wait for it.
        EXPECT_EQ(entered(*record, &FakeMovieWriter::Record::cancelCount), 0) << "the cancel is still held";
        hold->release();
        EXPECT_TRUE(waitUntil([&] { return entered(*record, &FakeMovieWriter::Record::cancelCount) == 1; }));
        break;
    }
    case Interleaving::cancelDuringStop: {
        subject->start();
        subject->writeOneSample();
        // Stop runs on its own thread because it is the call that waits for the held finish.
        auto stopping = std::async(std::launch::async, [&] { return subject->stop(); });
        ASSERT_TRUE(waitUntil([&] { return entered(*record, &FakeMovieWriter::Record::finishesEntered) == 1; }));
        // Cancel arrives while the finish is held and must not wait for it.
        EXPECT_TRUE(returnsWithoutWaiting([&] { subject->cancel(); }));
        hold->release();
        // The sample written before the stop keeps the file even though a cancel came in
        // meanwhile.
        EXPECT_TRUE(stopping.get()) << "the stop finished first: its sample keeps the file";
        EXPECT_TRUE(returnsWithoutWaiting([&] { subject->destroy(); }));
        break;
    }
    case Interleaving::stopDuringStart: {
        // Start runs on its own thread because, for the screen and system audio, it waits for the
        // held creation.
        auto starting = std::async(std::launch::async, [&] { subject->start(); });
        ASSERT_TRUE(waitUntil([&] { return entered(*record, &FakeMovieWriter::Record::createsEntered) == 1; }));
        auto stopping = std::async(std::launch::async, [&] { return subject->stop(); });
        // Released only after the stop was launched, so the stop races the creation; which one
        // wins is left open.
        hold->release();
        starting.get();
        // The file stays exactly when a sample was written before the stop.
        const bool written = stopping.get();
        // Either order is allowed as long as the answer matches: true with at least one appended
        // sample, false with none.
        EXPECT_EQ(written, subject->appended() > 0);
        EXPECT_FALSE(subject->isCapturing());
        EXPECT_TRUE(returnsWithoutWaiting([&] { subject->destroy(); }));
        break;
    }
    case Interleaving::destructionDuringStop: {
        subject->start();
        subject->writeOneSample();
        auto stopping = std::async(std::launch::async, [&] { return subject->stop(); });
        ASSERT_TRUE(waitUntil([&] { return entered(*record, &FakeMovieWriter::Record::finishesEntered) == 1; }));
        EXPECT_TRUE(returnsWithoutWaiting([&] { subject->destroy(); }));
        hold->release();
        EXPECT_TRUE(stopping.get());
        break;
    }
    case Interleaving::destructionDuringStart: {
        // The helper that starts only waits for its job's future once the
        // held creation was entered, so the service may go meanwhile.
        auto starting = std::async(std::launch::async, [&] {
            try {
                subject->start();
            } catch (const RendivoError&) {
                // A start that the destruction overtook may be refused.
            }
        });
        ASSERT_TRUE(waitUntil([&] { return entered(*record, &FakeMovieWriter::Record::createsEntered) == 1; }));
        EXPECT_TRUE(returnsWithoutWaiting([&] { subject->destroy(); }));
        // Releasing after destruction lets the held creation finish against a service that is
        // already gone.
        hold->release();
        starting.get();
        break;
    }
    }
    // Whatever the order, the device ends stopped.
    EXPECT_TRUE(waitUntil([&] { return !subject->isCapturing(); }));
}

// Eighteen cases: five each for the screen, system audio and camera, three for the microphone,
// which has no start-time cases here.
constexpr InterleavingCase kInterleavingCases[] = {
    {"ScreenCancelWhileTheWriterStops", ServiceKind::screen, Interleaving::cancelWhileTheWriterStops},
    {"ScreenCancelDuringStop", ServiceKind::screen, Interleaving::cancelDuringStop},
    {"ScreenStopDuringStart", ServiceKind::screen, Interleaving::stopDuringStart},
    {"ScreenDestructionDuringStop", ServiceKind::screen, Interleaving::destructionDuringStop},
    {"ScreenDestructionDuringStart", ServiceKind::screen, Interleaving::destructionDuringStart},
    {"SystemAudioCancelWhileTheWriterStops", ServiceKind::systemAudio, Interleaving::cancelWhileTheWriterStops},
    {"SystemAudioCancelDuringStop", ServiceKind::systemAudio, Interleaving::cancelDuringStop},
    {"SystemAudioStopDuringStart", ServiceKind::systemAudio, Interleaving::stopDuringStart},
    {"SystemAudioDestructionDuringStop", ServiceKind::systemAudio, Interleaving::destructionDuringStop},
    {"SystemAudioDestructionDuringStart", ServiceKind::systemAudio, Interleaving::destructionDuringStart},
    {"MicrophoneCancelWhileTheWriterStops", ServiceKind::microphone, Interleaving::cancelWhileTheWriterStops},
    {"MicrophoneCancelDuringStop", ServiceKind::microphone, Interleaving::cancelDuringStop},
    {"MicrophoneDestructionDuringStop", ServiceKind::microphone, Interleaving::destructionDuringStop},
    {"CameraCancelWhileTheWriterStops", ServiceKind::camera, Interleaving::cancelWhileTheWriterStops},
    {"CameraCancelDuringStop", ServiceKind::camera, Interleaving::cancelDuringStop},
    {"CameraStopWhileTheFirstFrameMakesTheWriter", ServiceKind::camera, Interleaving::stopDuringStart},
    {"CameraDestructionDuringStop", ServiceKind::camera, Interleaving::destructionDuringStop},
    {"CameraDestructionWhileTheFirstFrameMakesTheWriter", ServiceKind::camera, Interleaving::destructionDuringStart},
};

// The name function turns each case's name into the test name shown in results.
INSTANTIATE_TEST_SUITE_P(Cases, CaptureServiceInterleaving, ::testing::ValuesIn(kInterleavingCases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr ServiceKind kKinds[] = {ServiceKind::screen, ServiceKind::systemAudio, ServiceKind::microphone,
                                  ServiceKind::camera};

class CaptureServiceAfterDestruction : public ::testing::TestWithParam<ServiceKind> {};

// The stream or device reports a failure right after the service was
// destroyed, before the state queue has stopped it: nothing is called.
TEST_P(CaptureServiceAfterDestruction, AFailureReportedLaterCallsNothing) {
    // Ten rounds, because whether the failure lands before or after the state queue stops the
    // device varies from run to run.
    for (int round = 0; round < 10; ++round) {
        TempDir dir;
        std::unique_ptr<Subject> subject = makeSubject(GetParam(), dir, {});
        subject->start();
        subject->writeOneSample();
        subject->destroy();
        // The failure is reported after destroy returned; no callback into the freed service may
        // count it.
        subject->reportStreamFailure();
        // Twenty milliseconds give a late callback time to bump failures before the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(subject->failures.load(), 0) << "round " << round;
        // Whatever the race, the device must still end stopped.
        EXPECT_TRUE(waitUntil([&] { return !subject->isCapturing(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CaptureServiceAfterDestruction, ::testing::ValuesIn(kKinds),
                         [](const auto& info) {
                             // Names the instantiated tests after the service kind.
                             switch (info.param) {
                             case ServiceKind::screen: return std::string("Screen");
                             case ServiceKind::systemAudio: return std::string("SystemAudio");
                             case ServiceKind::microphone: return std::string("Microphone");
                             case ServiceKind::camera: return std::string("Camera");
                             }
                             return std::string();
                         });

}  // namespace
