#include "capture/SystemAudioCaptureService.h"

#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"
#include "DecodedAudio.h"
#include "platform/PulseTestServer.h"

#include "capture/RecordingClock.h"
#include "model/RendivoError.h"
#include "platform/FakeAudioSource.h"
#include "platform/FakeMovieWriter.h"
#include "platform/PulseAudioSource.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

using namespace rendivo;
using namespace rendivo::test;

namespace {

constexpr HostTimeNs kSystemAudioStart = 5'000 * kSecondNs;

FakeAudioSource::Options manualOptions() {
    FakeAudioSource::Options o;
    o.pacing = FakeAudioSource::Pacing::Manual;
    return o;
}

AudioBlock blockAt(HostTimeNs time) {
    return FakeAudioSource::tone(SampleFormat::Float32, 48000, 2, 480, 440.0, 0.5f, 0, time);
}

// A service on a generated source and a scripted movie writer, with a clock
// whose host time the test sets.
class SystemAudioServiceTest : public ::testing::Test {
protected:
    TempDir dir;
    HostTimeNs now = kSystemAudioStart;
    RecordingClock clock{[this] { return now; }};
    std::shared_ptr<FakeMovieWriter::Record> record = std::make_shared<FakeMovieWriter::Record>();
    std::shared_ptr<FakeAudioSource> source;
    std::unique_ptr<SystemAudioCaptureService> service;
    std::atomic<int> streamFailures{0};
    std::atomic<int> writeFailures{0};

    QString path() const { return dir.filePath(QStringLiteral("systemAudio.mov")); }

    void make(FakeAudioSource::Options options = manualOptions(), FakeMovieWriter::Script script = {}) {
        source = std::make_shared<FakeAudioSource>(std::move(options));
        service = std::make_unique<SystemAudioCaptureService>(source, path(), clock,
                                                              FakeMovieWriter::factory(script, record));
        service->setOnStreamFailure([this](const ErrorInfo&) { ++streamFailures; });
        service->setOnWriteFailure([this] { ++writeFailures; });
    }
};

TEST_F(SystemAudioServiceTest, NoBlockInsideTheRecordedTimeLeavesNoFile) {
    make();
    service->startBlocking();
    // The clock never starts: every block falls before the take.
    for (int i = 0; i < 5; ++i)
        source->emitBlock(blockAt(kSystemAudioStart + i * 10 * kMillisecond));
    EXPECT_FALSE(service->stopBlocking());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(record->appendedTimes().empty());
}

TEST_F(SystemAudioServiceTest, BlocksBeforeTheStartAndInsidePausesAreNotWritten) {
    make();
    service->startBlocking();
    source->emitBlock(blockAt(kSystemAudioStart - 20 * kMillisecond));  // countdown: before the start
    clock.lock().start();
    source->emitBlock(blockAt(kSystemAudioStart));
    source->emitBlock(blockAt(kSystemAudioStart + 10 * kMillisecond));
    clock.lock().beginPause(kSystemAudioStart + 15 * kMillisecond);
    source->emitBlock(blockAt(kSystemAudioStart + 20 * kMillisecond));
    clock.lock().endPause(kSystemAudioStart + 30 * kMillisecond);
    source->emitBlock(blockAt(kSystemAudioStart + 40 * kMillisecond));

    EXPECT_TRUE(service->stopBlocking());
    EXPECT_TRUE(QFileInfo::exists(path()));
    const std::vector<HostTimeNs> expected{0, 10 * kMillisecond, 25 * kMillisecond};
    EXPECT_EQ(record->appendedTimes(), expected);
}

// Listening starts the stream through the countdown; the start then keeps
// that stream, and only blocks of the take are written. A loss while only
// listening is not a failure of the take: the start begins a new stream.
TEST_F(SystemAudioServiceTest, ListeningAheadKeepsTheStreamAndWritesOnlyTheTake) {
    make();
    service->listen();
    ASSERT_TRUE(waitUntil([&] { return source->isRunning(); }));
    source->emitBlock(blockAt(kSystemAudioStart - 30 * kMillisecond));
    source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("suspended")});
    ASSERT_TRUE(waitUntil([&] { return !source->isRunning(); }));
    EXPECT_EQ(streamFailures.load(), 0);

    service->listen();
    ASSERT_TRUE(waitUntil([&] { return source->isRunning(); }));
    const HostTimeNs listenedSince = source->startHostTimeNs();
    source->emitBlock(blockAt(kSystemAudioStart - 20 * kMillisecond));  // the countdown
    service->startBlocking();
    EXPECT_EQ(source->startHostTimeNs(), listenedSince) << "the listened stream goes on";
    source->emitBlock(blockAt(kSystemAudioStart - 10 * kMillisecond));
    clock.lock().start();
    source->emitBlock(blockAt(kSystemAudioStart));
    source->emitBlock(blockAt(kSystemAudioStart + 10 * kMillisecond));

    EXPECT_TRUE(service->stopBlocking());
    EXPECT_EQ(record->appendedTimes(), (std::vector<HostTimeNs>{0, 10 * kMillisecond}));
    EXPECT_FALSE(source->isRunning());
    EXPECT_EQ(streamFailures.load(), 0);
}

TEST_F(SystemAudioServiceTest, AFailedListenLeavesTheStartToTryAndReport) {
    FakeAudioSource::Options options = manualOptions();
    options.startError = Error(QStringLiteral("PulseAudio"), 6, QStringLiteral("Connection refused"));
    make(options);
    service->listen();
    EXPECT_THROW(service->startBlocking(), RendivoError);
    EXPECT_FALSE(source->isRunning());
    EXPECT_FALSE(service->stopBlocking());
}

// The coordinator cancels and drops the service at once: the stop that
// cancel leaves on the queue and the one of the destructor never run on two
// threads at the same time (a generated source joins its thread in stop).
TEST_F(SystemAudioServiceTest, CancelledAndDroppedAtOnceStopsTheSourceSafely) {
    for (int round = 0; round < 20; ++round) {
        FakeAudioSource::Options options;
        options.pacing = FakeAudioSource::Pacing::RealTime;
        make(options);
        service->startBlocking();
        service->cancel();
        service.reset();
        // Stopped on the state queue after the destructor returned.
        ASSERT_TRUE(waitUntil([&] { return !source->isRunning(); })) << "round " << round;
    }
}

TEST_F(SystemAudioServiceTest, AWriterFailureIsReportedOnceAndTheFileKeepsWhatWasWritten) {
    FakeMovieWriter::Script script;
    script.failAfterAppends = 2;
    make(manualOptions(), script);
    service->startBlocking();
    clock.lock().start();
    for (int i = 0; i < 20; ++i)
        source->emitBlock(blockAt(kSystemAudioStart + i * 10 * kMillisecond));
    EXPECT_TRUE(waitUntil([&] { return writeFailures.load() > 0; }));
    EXPECT_TRUE(service->stopBlocking());  // two samples made it: the partial file stays
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(writeFailures.load(), 1);
    EXPECT_EQ(streamFailures.load(), 0);
}

TEST_F(SystemAudioServiceTest, AStreamThatStopsByItselfIsReportedOnce) {
    make();
    service->startBlocking();
    clock.lock().start();
    source->emitBlock(blockAt(kSystemAudioStart));
    source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("disconnected")});
    source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("disconnected")});
    // The audio written before the loss stays.
    EXPECT_TRUE(service->stopBlocking());
    EXPECT_EQ(streamFailures.load(), 1);
    EXPECT_FALSE(source->isRunning());
}

TEST_F(SystemAudioServiceTest, CancelStopsCaptureAndRemovesNothing) {
    make();
    service->startBlocking();
    clock.lock().start();
    source->emitBlock(blockAt(kSystemAudioStart));
    ASSERT_TRUE(waitUntil([&] { return record->appendedTimes().size() == 1; }));
    service->cancel();
    source->emitBlock(blockAt(kSystemAudioStart + 10 * kMillisecond));
    source->loseDevice({QStringLiteral("PulseAudio"), 1, QStringLiteral("late")});
    EXPECT_TRUE(waitUntil([&] { return !source->isRunning(); }));
    service.reset();
    EXPECT_EQ(streamFailures.load(), 0);
    // A cancelled writer takes nothing more, and the file stays for the coordinator to remove.
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(record->mutex);
        return record->cancelCount == 1;
    }));
    EXPECT_EQ(record->appendedTimes().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(path()));
}

struct SystemAudioStartFailureCase {
    std::string_view name;
    std::function<void(FakeAudioSource::Options&, FakeMovieWriter::Script&)> arrange;
    RendivoError::Case expected;
};

const SystemAudioStartFailureCase kStartFailures[] = {
    {"NoSoundServer",
     [](FakeAudioSource::Options& o, FakeMovieWriter::Script&) {
         o.openError = Error(QStringLiteral("PulseAudio"), 6, QStringLiteral("Could not connect to the sound server: Connection refused"));
     },
     RendivoError::Case::captureStartFailed},
    {"NoOutputToRecord", [](FakeAudioSource::Options& o, FakeMovieWriter::Script&) { o.deviceAvailable = false; },
     RendivoError::Case::captureStartFailed},
    {"StreamRefusesToStart",
     [](FakeAudioSource::Options& o, FakeMovieWriter::Script&) {
         o.startError = Error(QStringLiteral("PulseAudio"), 3, QStringLiteral("Could not start recording"));
     },
     RendivoError::Case::captureStartFailed},
    {"TrackFileCannotBeCreated",
     [](FakeAudioSource::Options&, FakeMovieWriter::Script& s) { s.failAtCreation = true; },
     RendivoError::Case::writerFailed},
};

class SystemAudioStartFailure : public SystemAudioServiceTest,
                                public ::testing::WithParamInterface<SystemAudioStartFailureCase> {};

TEST_P(SystemAudioStartFailure, ThrowsTheMappedErrorAndStopLeavesNoFile) {
    FakeAudioSource::Options options = manualOptions();
    FakeMovieWriter::Script script;
    GetParam().arrange(options, script);
    make(options, script);
    // A file left from an earlier attempt.
    dir.write(QStringLiteral("systemAudio.mov"), "stale");
    // The coroutine form, as the coordinator awaits it.
    const std::optional<RendivoError> error = QCoro::waitFor(failureOf<RendivoError>(service->start()));
    ASSERT_TRUE(error.has_value()) << "start succeeded";
    EXPECT_EQ(error->errorCase(), GetParam().expected) << error->what();
    if (error->errorCase() == RendivoError::Case::captureStartFailed) {
        EXPECT_TRUE(error->underlying().has_value());
    }
    EXPECT_FALSE(source->isRunning());
    EXPECT_FALSE(QCoro::waitFor(service->stop()));
    EXPECT_FALSE(QFileInfo::exists(path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemAudioStartFailure, ::testing::ValuesIn(kStartFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// When the first sound in `block` (its first channel at 0.05 or more) was
// captured, on the host clock; none in a silent block or one not in floats.
std::optional<HostTimeNs> firstSoundIn(const AudioBlock& block) {
    if (block.format != SampleFormat::Float32)
        return std::nullopt;
    const auto* samples = reinterpret_cast<const float*>(block.data);
    for (int i = 0; i < block.frameCount; ++i)
        if (std::fabs(samples[std::size_t(i) * block.channels]) >= 0.05f)
            return block.presentationTimeNs + HostTimeNs(i) * kSecondNs / block.sampleRate;
    return std::nullopt;
}

// With the test command's private sound server: a tone played into the
// default output during a three-second take is in the track, at its place.
TEST(SystemAudioOnPulseAudio, ATonePlayedDuringTheTakeIsInTheTrackAtItsMediaTime) {
    if (!pulseServerConfigured())
        GTEST_SKIP() << "no private sound server answers (PULSE_SERVER)";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("systemAudio.mov"));
    SoundServerLock exclusive;

    // A null output idles with a long latency and sends its first block only
    // when that has run out; a listener that is already receiving keeps it short.
    PulseAudioSource warmUp(PulseAudioSource::Target::SystemOutput);
    ASSERT_TRUE(warmUp.open());
    // The warm-up stream also tells, on the host clock, when the tone really
    // reached the output: pacat may take its time to start on a busy machine.
    std::atomic<int> warmBlocks{0};
    std::atomic<HostTimeNs> heardAt{0};
    warmUp.start({[&](AudioBlock block) {
                      ++warmBlocks;
                      if (heardAt.load() == 0)
                          heardAt = firstSoundIn(block).value_or(0);
                  },
                  {}});
    ASSERT_TRUE(waitUntil([&] { return warmBlocks.load() >= 3; }));

    RecordingClock clock;
    SystemAudioCaptureService service(std::make_shared<PulseAudioSource>(PulseAudioSource::Target::SystemOutput),
                                      path, clock);
    std::atomic<int> failures{0};
    service.setOnStreamFailure([&](const ErrorInfo&) { ++failures; });
    service.setOnWriteFailure([&] { ++failures; });
    service.startBlocking();

    clock.lock().start();
    const HostTimeNs clockStart = clock.now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const HostTimeNs toneStart = clock.now();
    TonePlayer tone(1000.0, 1.5, 0.5f);
    ASSERT_TRUE(tone.started()) << "pacat could not be started";
    ASSERT_TRUE(tone.waitUntilPlayed(10000));
    while (clock.now() - clockStart < 3 * kSecondNs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(service.stopBlocking());
    warmUp.stop();
    EXPECT_EQ(failures.load(), 0);

    const DecodedAudio audio = DecodedAudio::read(path);
    EXPECT_EQ(audio.codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio.sampleRate, 48000);
    EXPECT_EQ(audio.channels, 2);
    const auto onset = audio.onsetSeconds();
    ASSERT_TRUE(onset.has_value()) << "the tone is not in the track";
    const double expectedOnset = double(toneStart - clockStart) / 1e9;
    // pacat needs a moment to start and fill its buffer: the tone may come late, never early.
    EXPECT_GT(*onset, expectedOnset - 0.05);
    // It is in the track where the other stream heard it, at its media time.
    // Both streams are stamped from their own callbacks, and on a loaded
    // two-core machine each can run a scheduling slice late (62 ms was seen),
    // so allow what a viewer still takes as in sync.
    ASSERT_NE(heardAt.load(), 0) << "the warm-up stream never heard the tone";
    EXPECT_NEAR(*onset, double(heardAt.load() - clockStart) / 1e9, 0.12);

    const std::size_t from = static_cast<std::size_t>((*onset - audio.startSeconds + 0.2) * audio.sampleRate);
    ASSERT_LT(from + 24000, audio.firstChannel.size());
    const std::vector<float> middle(audio.firstChannel.begin() + from, audio.firstChannel.begin() + from + 24000);
    EXPECT_NEAR(toneFrequency(middle, audio.sampleRate), 1000.0, 2.0);
}

// As a take runs it: listened to from the preparation, started at the
// countdown's last step, the clock started a moment later. An idle output
// would otherwise hand the stream its first sound more than a second into
// the take and keep the take's last second when it stops.
TEST(SystemAudioOnPulseAudio, ListenedThroughTheCountdownTheTrackCoversTheWholeTake) {
    if (!pulseServerConfigured())
        GTEST_SKIP() << "no private sound server answers (PULSE_SERVER)";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("systemAudio.mov"));
    SoundServerLock exclusive;
    // Long enough for the output to fall back to its idle latency after
    // the streams of earlier tests.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    RecordingClock clock;
    SystemAudioCaptureService service(std::make_shared<PulseAudioSource>(PulseAudioSource::Target::SystemOutput),
                                      path, clock);
    service.listen();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the countdown's 3 and 2
    service.startBlocking();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clock.lock().start();
    const HostTimeNs clockStart = clock.now();
    while (clock.now() - clockStart < 3 * kSecondNs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(service.stopBlocking());

    const DecodedAudio audio = DecodedAudio::read(path);
    const double end = audio.startSeconds + double(audio.firstChannel.size()) / audio.sampleRate;
    std::printf("system audio track: %.3f s to %.3f s of a 3 s take\n", audio.startSeconds, end);
    EXPECT_LT(audio.startSeconds, 0.1) << "the track starts with the take";
    EXPECT_GT(end, 2.85) << "and ends with it";
}

// A second output on the private sound server for the life of the object;
// the default output is put back and the output removed at the end.
class SecondOutput {
public:
    SecondOutput() {
        m_previousDefault = pactl({QStringLiteral("get-default-sink")}).value_or(QString());
        m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                          QStringLiteral("sink_name=rendivo_second"),
                          QStringLiteral("sink_properties=device.description=RendivoSecond")});
    }
    ~SecondOutput() {
        if (!m_previousDefault.isEmpty())
            pactl({QStringLiteral("set-default-sink"), m_previousDefault});
        unload();
    }
    bool loaded() const { return m_module.has_value(); }
    const QString& firstName() const { return m_previousDefault; }
    static QString name() { return QStringLiteral("rendivo_second"); }
    void unload() {
        if (m_module)
            pactl({QStringLiteral("unload-module"), *m_module});
        m_module.reset();
    }

private:
    QString m_previousDefault;
    std::optional<QString> m_module;
};

// The frequency of the tone that starts in `audio` at or after `fromSeconds`
// (measured over 0.3 s, 0.2 s into it), and where it starts.
std::optional<std::pair<double, double>> toneAfter(const DecodedAudio& audio, double fromSeconds) {
    const auto first = static_cast<std::size_t>(std::max(0.0, (fromSeconds - audio.startSeconds) * audio.sampleRate));
    for (std::size_t i = first; i < audio.firstChannel.size(); ++i) {
        if (std::fabs(audio.firstChannel[i]) < 0.05f)
            continue;
        const std::size_t from = i + std::size_t(0.2 * audio.sampleRate);
        const std::size_t to = from + std::size_t(0.3 * audio.sampleRate);
        if (to > audio.firstChannel.size())
            return std::nullopt;
        const std::vector<float> part(audio.firstChannel.begin() + from, audio.firstChannel.begin() + to);
        return std::make_pair(toneFrequency(part, audio.sampleRate), audio.startSeconds + double(i) / audio.sampleRate);
    }
    return std::nullopt;
}

struct FollowCase {
    const char* name;
    bool removeTheRecordedOutput;  // else the default output is switched
};

class SystemAudioFollowsTheOutput : public ::testing::TestWithParam<FollowCase> {};

// Two outputs: the take starts on one, then the default moves to the other
// (or the recorded one is removed, and the server falls back to the other).
// One track holds the tone played on each, each at its time.
TEST_P(SystemAudioFollowsTheOutput, OneTrackHoldsTheToneOfEachOutputAtItsTime) {
    if (!pulseServerConfigured())
        GTEST_SKIP() << "no private sound server answers (PULSE_SERVER)";
    SoundServerLock exclusive;
    SecondOutput second;
    ASSERT_TRUE(second.loaded()) << "a second null output could not be loaded";
    const bool removing = GetParam().removeTheRecordedOutput;
    // Removing: the take records the second output, which then goes.
    const QString recorded = removing ? SecondOutput::name() : second.firstName();
    const QString next = removing ? second.firstName() : SecondOutput::name();
    ASSERT_TRUE(pactl({QStringLiteral("set-default-sink"), recorded}));

    // Listeners already receiving keep both null outputs' latency short. The
    // second one also tells, on the host clock, when the second tone really
    // reached its output: pacat may take its time to start on a busy machine.
    PulseAudioSource warmFirst(PulseAudioSource::Target::Input, recorded + QStringLiteral(".monitor"));
    PulseAudioSource warmNext(PulseAudioSource::Target::Input, next + QStringLiteral(".monitor"));
    ASSERT_TRUE(warmFirst.open() && warmNext.open());
    warmFirst.start({[](AudioBlock) {}, {}});
    std::atomic<bool> listening{false};
    std::atomic<HostTimeNs> heardAt{0};
    warmNext.start({[&](AudioBlock block) {
                        if (listening.load() && heardAt.load() == 0)
                            heardAt = firstSoundIn(block).value_or(0);
                    },
                    {}});

    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("systemAudio.mov"));
    RecordingClock clock;
    SystemAudioCaptureService service(std::make_shared<PulseAudioSource>(PulseAudioSource::Target::SystemOutput),
                                      path, clock);
    std::atomic<int> failures{0};
    service.setOnStreamFailure([&](const ErrorInfo&) { ++failures; });
    service.startBlocking();
    clock.lock().start();
    const HostTimeNs clockStart = clock.now();
    const auto seconds = [&](HostTimeNs t) { return double(t - clockStart) / 1e9; };

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double firstPlayed = seconds(clock.now());
    {
        TonePlayer tone(440.0, 1.0, 0.5f, recorded);
        ASSERT_TRUE(tone.started() && tone.waitUntilPlayed(10000));
    }
    warmFirst.stop();
    test::LogCapture captureLog("capture");
    if (removing)
        second.unload();
    else
        ASSERT_TRUE(pactl({QStringLiteral("set-default-sink"), next}));
    // The second tone is played once the recording has moved to the new
    // output (which takes longer on a loaded machine), and its stream has had
    // time to begin.
    ASSERT_TRUE(waitUntil([&] { return captureLog.count(QStringLiteral("System audio follows the default output")) > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double secondPlayed = seconds(clock.now());
    listening = true;
    {
        TonePlayer tone(1000.0, 1.0, 0.5f, next);
        ASSERT_TRUE(tone.started() && tone.waitUntilPlayed(10000));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(service.stopBlocking());
    warmNext.stop();
    EXPECT_EQ(failures.load(), 0) << "following the output is no loss";

    const DecodedAudio audio = DecodedAudio::read(path);
    const auto firstTone = toneAfter(audio, firstPlayed - 0.05);
    ASSERT_TRUE(firstTone.has_value()) << "the first output's tone is not in the track";
    EXPECT_NEAR(firstTone->first, 440.0, 2.0);
    const auto secondTone = toneAfter(audio, std::max(secondPlayed - 0.3, firstTone->second + 1.1));
    ASSERT_TRUE(secondTone.has_value()) << "the second output's tone is not in the track";
    EXPECT_NEAR(secondTone->first, 1000.0, 2.0);
    // Each where it was played: never before pacat was started, and within
    // a second of when the other listener heard it (pacat may start late;
    // the new output's first blocks are stamped from their callbacks, which a
    // loaded machine may run a scheduling slice late, as for any stream).
    EXPECT_GT(secondTone->second, secondPlayed - 0.15);
    ASSERT_NE(heardAt.load(), 0) << "the second output's listener never heard the tone";
    EXPECT_LT(secondTone->second, seconds(heardAt.load()) + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemAudioFollowsTheOutput,
                         ::testing::Values(FollowCase{"DefaultSwitched", false},
                                           FollowCase{"RecordedOutputRemoved", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(SystemAudioOnPulseAudio, WithoutASoundServerStartFailsWithAClearError) {
    ScopedEnvironment server("PULSE_SERVER", "unix:/nonexistent/rendivo-test/native");
    TempDir dir;
    RecordingClock clock;
    SystemAudioCaptureService service(std::make_shared<PulseAudioSource>(PulseAudioSource::Target::SystemOutput),
                                      dir.filePath(QStringLiteral("systemAudio.mov")), clock);
    try {
        service.startBlocking();
        FAIL() << "start succeeded without a sound server";
    } catch (const RendivoError& e) {
        EXPECT_EQ(e.errorCase(), RendivoError::Case::captureStartFailed);
        ASSERT_TRUE(e.underlying().has_value());
        EXPECT_TRUE(e.underlying()->description.contains(QStringLiteral("sound server")))
            << e.underlying()->description.toStdString();
    }
    EXPECT_FALSE(service.stopBlocking());
}

}  // namespace
