/*
 * Drives MicrophoneCaptureService against a scripted FakeAudioSource and FakeMovieWriter, and
 * against a real PulseAudio input when a private sound server answers. The fixture builds each
 * service over one RecordingClock that reads the fixture's `now`. Its callbacks count hot-input
 * warnings and write failures and collect device-loss reasons from whatever thread fires them.
 * Tests push 10 ms blocks of one constant level, stamped in host time, then stop, cancel or drop
 * the service and check what reached the fake writer's Record, which outlives the service. The
 * order the tests keep is make, configure, start, wait until the source runs, then start the
 * clock.
 */
#include "capture/MicrophoneCaptureService.h"

#include "support/AsyncTestSupport.h"
#include "DecodedAudio.h"
#include "platform/PulseTestServer.h"

#include "capture/RecordingClock.h"
#include "model/RendivoError.h"
#include "platform/FakeAudioSource.h"
#include "platform/FakeMovieWriter.h"
#include "platform/PulseAudioSource.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Host instant that becomes media time 0 once a test starts the clock: `now` stays at this value,
// so clock.lock().start() anchors every take here.
constexpr HostTimeNs kMicrophoneStart = 9'000 * kSecondNs;

// Rounds instead of truncating the product, so 2.1 s lands on a whole number of nanoseconds and
// the 1'100 ms expectation compares exactly. Negative seconds give instants before the start,
// which have no media time.
HostTimeNs microphoneHostTime(double seconds) { return kMicrophoneStart + static_cast<HostTimeNs>(std::llround(seconds * 1e9)); }

// A block of 10 ms whose every sample is `level`: its peak and RMS are both `level`.
AudioBlock levelBlock(float level, HostTimeNs time, SampleFormat format = SampleFormat::Float32) {
    // 480 mono frames at 48 kHz make 10 ms of audio, and the block begins at `time` in host
    // nanoseconds.
    AudioBlock block = AudioBlock::allocate(format, 48000, 1, 480, time);
    for (int i = 0; i < 480; ++i) {
        // For Int16 the level is scaled to full scale, so 1.0 becomes 32767, the value the limiter
        // test expects to find untouched.
        if (format == SampleFormat::Float32)
            reinterpret_cast<float*>(block.data)[i] = level;
        else
            reinterpret_cast<std::int16_t*>(block.data)[i] = static_cast<std::int16_t>(level * 32767);
    }
    return block;
}

// Manual pacing makes the source emit only the blocks a test hands to emitBlock. The name is what
// deviceName() must report.
FakeAudioSource::Options namedManualOptions() {
    FakeAudioSource::Options o;
    o.pacing = FakeAudioSource::Pacing::Manual;
    o.name = QStringLiteral("Desk Microphone");
    return o;
}

class MicrophoneServiceTest : public ::testing::Test {
protected:
    TempDir dir;
    HostTimeNs now = kMicrophoneStart;
    RecordingClock clock{[this] { return now; }};
    // Shared with the writer factory, so appended times can still be read after the service is
    // stopped or destroyed.
    std::shared_ptr<FakeMovieWriter::Record> record = std::make_shared<FakeMovieWriter::Record>();
    std::shared_ptr<FakeAudioSource> source;
    std::unique_ptr<MicrophoneCaptureService> service;
    // Atomic because the service's callbacks may fire on its own threads while the test thread
    // reads the counts.
    std::atomic<int> hotInputs{0};
    std::atomic<int> writeFailures{0};
    // Guards `losses`, which the device-loss callback fills and lossReasons() copies out.
    std::mutex lossMutex;
    std::vector<QString> losses;

    QString path() const { return dir.filePath(QStringLiteral("microphone.mov")); }

    // Replaces any previous source and service, so a test may call it once per loop round. The
    // callbacks capture `this` and write into the fixture's counters.
    void make(bool limiterEnabled = true, FakeAudioSource::Options options = namedManualOptions(),
              FakeMovieWriter::Script script = {}) {
        source = std::make_shared<FakeAudioSource>(std::move(options));
        service = std::make_unique<MicrophoneCaptureService>(source, path(), clock, limiterEnabled,
                                                             FakeMovieWriter::factory(script, record));
        service->setOnHotInput([this] { ++hotInputs; });
        service->setOnWriteFailure([this] { ++writeFailures; });
        service->setOnDeviceLost([this](const QString& reason) {
            std::lock_guard lock(lossMutex);
            losses.push_back(reason);
        });
    }

    // Configured, started, and the clock running from kMicrophoneStart.
    void makeRunning(bool limiterEnabled = true) {
        make(limiterEnabled);
        service->configure();
        service->start();
        // start() returns before the source runs, so the clock is started only afterwards. A block
        // stamped before the start has no media time and is neither measured nor written.
        ASSERT_TRUE(waitUntil([&] { return source->isRunning(); }));
        clock.lock().start();
    }

    std::vector<QString> lossReasons() {
        std::lock_guard lock(lossMutex);
        return losses;
    }
};

// One hot-input scenario: blocks given as media seconds and level, whether the limiter is on, and
// how many warnings the service must raise.
struct HotCase {
    std::string_view name;
    std::vector<std::pair<double, float>> blocks;  // media seconds, level
    bool limiterEnabled;
    int expectedWarnings;
};

// Gives `count` blocks from `from`, one every `step` seconds. hotRun(1.0, 6, 0.3) yields 1.0, 1.3,
// 1.6, 1.9, 2.2 and 2.5: six blocks across 1.5 s.
std::vector<std::pair<double, float>> hotRun(double from, int count, double step, float level = 0.96f) {
    std::vector<std::pair<double, float>> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(from + i * step, level);
    return out;
}

// Concatenates runs, so one case can describe several bursts in time order.
std::vector<std::pair<double, float>> operator+(std::vector<std::pair<double, float>> a,
                                                const std::vector<std::pair<double, float>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cases pin the rule down. A level of 0.95 is not hot while 0.96 is. Five hot blocks never
// warn, and six at 0.5 s steps (1.0 to 3.5) do not warn either. A seventh block at 3.5 after the
// first warning stays silent, and the later burst from 7.0 to 9.0 brings a second warning.
const HotCase kHotCases[] = {
    {"SixHotBlocksWithinASecondAndAHalf", hotRun(1.0, 6, 0.3), true, 1},
    {"FiveHotBlocksAreNotEnough", hotRun(1.0, 5, 0.3), true, 0},
    {"ExactlyPointNineFiveIsNotHot", hotRun(1.0, 10, 0.1, 0.95f), true, 0},
    {"HotBlocksSpreadOverMoreThanTwoSeconds", hotRun(1.0, 6, 0.5), true, 0},
    {"ASeventhBlockOneSecondLaterDoesNotWarnAgain", hotRun(1.0, 6, 0.3) + hotRun(3.5, 1, 0), true, 1},
    {"WarnsAgainAfterSixSecondsWithFiveMoreHotBlocks",
     hotRun(1.0, 6, 0.3) + hotRun(3.5, 1, 0) + hotRun(7.0, 5, 0.3) + hotRun(9.0, 1, 0), true, 2},
    {"StillWarnsWithTheLimiterOff", hotRun(1.0, 6, 0.3), false, 1},
};

class MicrophoneHotInput : public MicrophoneServiceTest, public ::testing::WithParamInterface<HotCase> {};

TEST_P(MicrophoneHotInput, WarnsWhenTheInputIsTooHot) {
    // The limiter setting must not change the count: the processor measures levels before
    // limiting.
    makeRunning(GetParam().limiterEnabled);
    for (const auto& [seconds, level] : GetParam().blocks)
        source->emitBlock(levelBlock(level, microphoneHostTime(seconds)));
    // True here because blocks were written. The counter is read only after the stop.
    EXPECT_TRUE(service->stopBlocking());
    EXPECT_EQ(hotInputs.load(), GetParam().expectedWarnings);
}

INSTANTIATE_TEST_SUITE_P(Cases, MicrophoneHotInput, ::testing::ValuesIn(kHotCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MicrophoneServiceTest, OnlyBlocksInsideTheRecordedTimeAreMeasuredAndWritten) {
    make();
    service->configure();
    service->start();
    ASSERT_TRUE(waitUntil([&] { return source->isRunning(); }));
    // Speech during the countdown is neither measured nor written.
    source->emitBlock(levelBlock(0.2f, microphoneHostTime(-0.5)));
    // From here on, media time 0 is kMicrophoneStart.
    clock.lock().start();
    for (int i = 0; i < 10; ++i)
        source->emitBlock(levelBlock(0.001f, microphoneHostTime(i * 0.1)));  // silence from 0 to 1 s
    source->emitBlock(levelBlock(0.2f, microphoneHostTime(1.0)));             // speech: a boundary at 1.0
    // The pause runs from host 1.05 s to 2.05 s, so blocks after it are shifted back by 1 s of
    // media time.
    clock.lock().beginPause(microphoneHostTime(1.05));
    source->emitBlock(levelBlock(0.001f, microphoneHostTime(1.1)));           // paused: ignored
    source->emitBlock(levelBlock(0.001f, microphoneHostTime(2.0)));
    clock.lock().endPause(microphoneHostTime(2.05));
    source->emitBlock(levelBlock(0.2f, microphoneHostTime(2.1)));  // media 1.1: speech goes on, no boundary

    EXPECT_TRUE(service->stopBlocking());
    ASSERT_EQ(service->speechBoundaries().size(), 1u);
    EXPECT_NEAR(service->speechBoundaries()[0], 1.0, 1e-9);
    // Ten silent blocks, the speech at 1.0 and the speech at media 1.1 make 12. The countdown
    // block and the two paused ones are missing.
    EXPECT_EQ(record->appendedTimes().size(), 12u);
    // Host 2.1 s less the 1 s pause gives media 1.1 s.
    EXPECT_EQ(record->appendedTimes().back(), 1'100 * kMillisecond);
    EXPECT_EQ(service->deviceName(), QStringLiteral("Desk Microphone"));
}

TEST_F(MicrophoneServiceTest, TheLimiterRewritesTheBlockInPlaceOnlyWhenEnabled) {
    // Runs twice in one fixture. make replaces the source and the service, and the clock is reset
    // at the end of each round so the second makeRunning can start it again.
    for (const bool enabled : {true, false}) {
        makeRunning(enabled);
        AudioBlock loud = levelBlock(1.0f, microphoneHostTime(0.5));
        AudioBlock asInt = levelBlock(1.0f, microphoneHostTime(0.6), SampleFormat::Int16);
        source->emitBlock(loud);
        source->emitBlock(asInt);
        EXPECT_TRUE(service->stopBlocking());
        // Reads `loud`'s own buffer after the stop, so the check sees the service's in-place
        // rewrite.
        const float first = reinterpret_cast<const float*>(loud.data)[0];
        // A full-scale float sample is pulled to the limiter's ceiling, 0.8912509, when enabled,
        // and left at 1.0 otherwise.
        EXPECT_EQ(first, enabled ? 0.8912509f : 1.0f) << "limiter " << enabled;
        // Integer audio is written as it came, and not measured.
        EXPECT_EQ(reinterpret_cast<const std::int16_t*>(asInt.data)[0], 32767);
        clock.lock().reset();
    }
}

TEST_F(MicrophoneServiceTest, ALostDeviceIsReportedOnceAndNotAfterStop) {
    makeRunning();
    source->emitBlock(levelBlock(0.1f, microphoneHostTime(0.1)));
    // Lost twice with the same reason, yet only one report may reach the callback.
    source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("disconnected")});
    source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("disconnected")});
    // The loss is reported asynchronously, so the test waits for it before stopping.
    EXPECT_TRUE(waitUntil([&] { return !lossReasons().empty(); }));
    EXPECT_TRUE(service->stopBlocking());
    EXPECT_EQ(lossReasons(), std::vector<QString>{QStringLiteral("disconnected")});
}

// A service dropped right after start, without stop or cancel: the start
// still waiting on its queue must not leave the source running with handlers
// into the freed service.
TEST_F(MicrophoneServiceTest, DestroyedRightAfterStartLeavesTheSourceStopped) {
    // Twenty rounds give the race between the destructor and the queued start many chances to
    // show.
    for (int round = 0; round < 20; ++round) {
        make();
        service->configure();
        service->start();
        // Destroys the service while its start may still be pending on the queue.
        service.reset();
        // Stopped on the state queue after the destructor returned.
        ASSERT_TRUE(waitUntil([&] { return !source->isRunning(); })) << "round " << round;
    }
}

// The coordinator cancels and drops the service at once: the stop that
// cancel leaves on the queue and the one of the destructor never run on two
// threads at the same time (a generated source joins its thread in stop).
TEST_F(MicrophoneServiceTest, CancelledAndDroppedAtOnceStopsTheSourceSafely) {
    for (int round = 0; round < 20; ++round) {
        FakeAudioSource::Options options;
        // RealTime pacing instead of Manual, so the source generates blocks by itself while cancel
        // and destruction run.
        options.pacing = FakeAudioSource::Pacing::RealTime;
        make(true, options);
        service->configure();
        service->start();
        ASSERT_TRUE(waitUntil([&] { return source->isRunning(); }));
        // cancel() followed at once by destruction leaves two stops queued for the same source.
        service->cancel();
        service.reset();
        // Stopped on the state queue after the destructor returned.
        ASSERT_TRUE(waitUntil([&] { return !source->isRunning(); })) << "round " << round;
    }
}

TEST_F(MicrophoneServiceTest, NothingRecordedLeavesNoFile) {
    makeRunning();
    // Nothing was emitted, so stopBlocking reports false and no file is left.
    EXPECT_FALSE(service->stopBlocking());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(MicrophoneServiceTest, CancelRemovesNothingAndTakesNoMoreBlocks) {
    makeRunning();
    source->emitBlock(levelBlock(0.1f, microphoneHostTime(0.1)));
    // Waits until the first block is written, so cancel comes after a file holding one sample
    // exists.
    ASSERT_TRUE(waitUntil([&] { return record->appendedTimes().size() == 1; }));
    service->cancel();
    // Emitted after cancel, so it must not reach the writer.
    source->emitBlock(levelBlock(0.1f, microphoneHostTime(0.2)));
    // Destroying the service after cancel neither writes the late block nor removes the partial
    // file.
    service.reset();
    EXPECT_EQ(record->appendedTimes().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(path()));
}

struct ConfigureFailureCase {
    // One configure failure: how the source or writer is broken, the expected error domain, and
    // for a RendivoError the exact case. std::nullopt means the platform error passes through in
    // its own domain.
    std::string_view name;
    std::function<void(FakeAudioSource::Options&, FakeMovieWriter::Script&)> arrange;
    QString expectedDomain;
    std::optional<RendivoError::Case> expectedCase;
};

const ConfigureFailureCase kConfigureFailures[] = {
    {"NoMicrophoneAtAll", [](FakeAudioSource::Options& o, FakeMovieWriter::Script&) { o.deviceAvailable = false; },
     RendivoError::domain(), RendivoError::Case::captureSourceUnavailable},
    {"DeviceCannotBeOpened",
     [](FakeAudioSource::Options& o, FakeMovieWriter::Script&) {
         // The source's own error, so configure is expected to surface it with domain PulseAudio
         // instead of wrapping it.
         o.openError = Error(QStringLiteral("PulseAudio"), 6, QStringLiteral("Could not connect to the sound server"));
     },
     QStringLiteral("PulseAudio"), std::nullopt},
    {"TrackFileCannotBeCreated", [](FakeAudioSource::Options&, FakeMovieWriter::Script& s) { s.failAtCreation = true; },
     RendivoError::domain(), RendivoError::Case::writerFailed},
};

class MicrophoneConfigureFailure : public MicrophoneServiceTest,
                                   public ::testing::WithParamInterface<ConfigureFailureCase> {};

TEST_P(MicrophoneConfigureFailure, ThrowsAndLeavesNothingBehind) {
    FakeAudioSource::Options options = namedManualOptions();
    FakeMovieWriter::Script script;
    // Each case edits only the options or the script. Everything else stays as in a normal manual
    // run.
    GetParam().arrange(options, script);
    make(true, options, script);
    try {
        service->configure();
        FAIL() << "configure succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.errorDomain(), GetParam().expectedDomain) << e.what();
        if (GetParam().expectedCase) {
            // The case is read from the RendivoError subclass. A plain Error makes the cast null
            // and fails here.
            const auto* rendivo = dynamic_cast<const RendivoError*>(&e);
            ASSERT_NE(rendivo, nullptr);
            EXPECT_EQ(rendivo->errorCase(), *GetParam().expectedCase);
            if (rendivo->errorCase() == RendivoError::Case::captureSourceUnavailable) {
                // An unavailable source names which capture was missing.
                EXPECT_EQ(rendivo->payloadText(), QStringLiteral("Microphone"));
            }
        }
    }
    // The awaitable form, which the GUI thread uses, fails the same way.
    const std::optional<Error> awaited = QCoro::waitFor(test::failureOf<Error>(service->configureAsync()));
    ASSERT_TRUE(awaited.has_value());
    EXPECT_EQ(awaited->errorDomain(), GetParam().expectedDomain);
    // After a failed configure there is nothing to stop: the result is false and no file exists.
    EXPECT_FALSE(service->stopBlocking());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, MicrophoneConfigureFailure, ::testing::ValuesIn(kConfigureFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// With the test command's private sound server, whose default input is the
// null output's monitor: a microphone take writes "microphone.mov".
TEST(MicrophoneOnPulseAudio, ATakeFromTheDefaultInputWritesTheTrack) {
    // Needs the private server named by PULSE_SERVER. Without it the test is skipped, not failed.
    if (!pulseServerConfigured())
        GTEST_SKIP() << "no private sound server answers (PULSE_SERVER)";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("microphone.mov"));
    SoundServerLock exclusive;
    RecordingClock clock;
    // Built without a writer factory, so a real file is written and decoded below.
    MicrophoneCaptureService service(std::make_shared<PulseAudioSource>(PulseAudioSource::Target::Input), path, clock,
                                     true);
    std::atomic<int> failures{0};
    service.setOnDeviceLost([&](const QString&) { ++failures; });
    service.setOnWriteFailure([&] { ++failures; });
    // configure opens the default input, and only after that is a device name expected.
    service.configure();
    EXPECT_FALSE(service.deviceName().isEmpty());
    service.start();
    clock.lock().start();
    TonePlayer tone(700.0, 1.5, 0.5f);
    ASSERT_TRUE(tone.started()) << "pacat could not be started";
    // The null output may hold its first block for up to its idle latency.
    ASSERT_TRUE(tone.waitUntilPlayed(10000));
    // Keeps capturing a while after the tone has played, so its tail is recorded before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(service.stopBlocking());
    EXPECT_EQ(failures.load(), 0);

    const DecodedAudio audio = DecodedAudio::read(path);
    EXPECT_EQ(audio.codecName, QStringLiteral("aac"));
    // More than sampleRate / 2 samples in the first channel means more than half a second of audio
    // was kept.
    EXPECT_GT(audio.firstChannel.size(), std::size_t(audio.sampleRate / 2));
}

TEST(MicrophoneOnPulseAudio, WithoutASoundServerConfigureFailsWithAClearError) {
    // Points PULSE_SERVER, for this scope only, at a socket path that does not exist, so
    // connecting must fail.
    ScopedEnvironment server("PULSE_SERVER", "unix:/nonexistent/rendivo-test/native");
    TempDir dir;
    RecordingClock clock;
    MicrophoneCaptureService service(std::make_shared<PulseAudioSource>(PulseAudioSource::Target::Input),
                                     dir.filePath(QStringLiteral("microphone.mov")), clock, true);
    try {
        service.configure();
        FAIL() << "configure succeeded without a sound server";
    } catch (const Error& e) {
        // The description must name the missing sound server, not just carry a code.
        EXPECT_TRUE(e.errorDescription().contains(QStringLiteral("sound server"))) << e.what();
    }
    EXPECT_FALSE(service.stopBlocking());
}

}  // namespace
