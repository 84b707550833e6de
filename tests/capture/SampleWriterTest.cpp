#include "capture/SampleWriter.h"

#include "model/RendivoError.h"
#include "platform/FakeMovieWriter.h"
#include "platform/FfmpegMovieWriter.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "platform/MovieProbe.h"
#include "platform/SyntheticMedia.h"
#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"
#include "support/MovieFragments.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThreadPool>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace rendivo;
using rendivo::test::waitUntil;

namespace {

using rendivo::test::kSecondNs;

MediaTime seconds(double s) { return MediaTime::fromSeconds(s); }

// Collects the lines of the "capture" log category while a test runs.
struct CaptureLog : test::LogCapture {
    CaptureLog() : test::LogCapture("capture") {}
};

// One writer over the scripted platform writer, in a temporary folder.
struct FakeWriterFixture {
    test::TempDir dir;
    QString path = dir.filePath(QStringLiteral("track.mov"));
    std::shared_ptr<FakeMovieWriter::Record> record = std::make_shared<FakeMovieWriter::Record>();
    CaptureLog log;

    std::unique_ptr<SampleWriter> make(FakeMovieWriter::Script script,
                                       SampleWriter::Kind kind = SampleWriter::Kind::video(320, 240, 30,
                                                                                          VideoCodec::H264, 3'000'000)) {
        return std::make_unique<SampleWriter>(path, kind, QStringLiteral("camera"), 2.0,
                                              FakeMovieWriter::factory(script, record));
    }
};

VideoFrame smallFrame(HostTimeNs hostTime) { return VideoFrame::allocate(PixelFormat::NV12, 320, 240, hostTime); }

// Counts failure reports and remembers the thread they came on.
struct FailureProbe {
    std::mutex mutex;
    int calls = 0;
    std::thread::id thread;
    std::optional<ErrorInfo> error;

    SampleWriter::FailureCallback callback() {
        return [this](std::optional<ErrorInfo> e) {
            std::lock_guard lock(mutex);
            ++calls;
            thread = std::this_thread::get_id();
            error = std::move(e);
        };
    }
    int settledCalls() {
        QThreadPool::globalInstance()->waitForDone();
        std::lock_guard lock(mutex);
        return calls;
    }
};

// The normal path: the file's timeline starts at 0 and the first sample keeps
// its media time; samples are retimed from host to media time; a repeated or
// older time is refused and counted; a closed writer refuses without counting.
TEST(SampleWriter, RetimesInOrderAndRefusesRepeatedTimes) {
    FakeWriterFixture f;
    auto writer = f.make({});
    EXPECT_TRUE(writer->append(smallFrame(99 * kSecondNs), seconds(1.25)));
    EXPECT_FALSE(writer->append(smallFrame(100 * kSecondNs), seconds(1.25)));  // same media time
    EXPECT_FALSE(writer->append(smallFrame(100 * kSecondNs), seconds(1.0)));   // older
    EXPECT_TRUE(writer->append(smallFrame(101 * kSecondNs), seconds(1.3)));
    EXPECT_EQ(writer->summary(), (SampleWriter::Summary{2, 1.25, 1.3, 2}));
    EXPECT_EQ(f.record->appendedTimes(), (std::vector<HostTimeNs>{1'250'000'000, 1'300'000'000}));

    ASSERT_EQ(f.record->tracks.size(), 1u);
    const auto& track = std::get<MovieWriter::VideoTrack>(f.record->tracks[0]);
    EXPECT_EQ(track.codec, VideoCodec::H264);
    EXPECT_EQ(track.maxKeyFrameInterval, 60);
    EXPECT_EQ(track.bitrateBps, 3'000'000);

    EXPECT_TRUE(writer->finish());
    EXPECT_FALSE(writer->append(smallFrame(102 * kSecondNs), seconds(2.0)));
    EXPECT_EQ(writer->summary().droppedCount, 2);
    EXPECT_TRUE(QFileInfo::exists(f.path));
    EXPECT_EQ(f.log.count(QStringLiteral("default: [camera] writer started → track.mov")), 1);
    EXPECT_EQ(f.log.count(QStringLiteral("default: [camera] finished: 2 samples, 2 dropped, last=1.300000s")), 1);
}

struct FinishCase {
    std::string_view name;
    FakeMovieWriter::Script script;
    int samples;            // offered, at 0.1 s steps
    int expectedWritten;    // sampleCount afterwards
    bool expectedKept;      // finish's answer, and whether the file is still there
    bool expectedReport;    // onFailure ran (exactly once)
    const char* expectedLine;
};

class SampleWriterFinish : public ::testing::TestWithParam<FinishCase> {};

// Whether the file stays is decided by whether it holds samples, whatever
// failed; a failure is reported once, never for a writer that simply got nothing.
TEST_P(SampleWriterFinish, KeepsFilesWithSamplesAndRemovesEmptyOnes) {
    const FinishCase& c = GetParam();
    FakeWriterFixture f;
    FailureProbe failures;
    auto writer = f.make(c.script);
    writer->setOnFailure(failures.callback());
    for (int i = 0; i < c.samples; ++i)
        writer->append(smallFrame(i), seconds(0.1 * (i + 1)));

    EXPECT_EQ(writer->summary().sampleCount, c.expectedWritten);
    EXPECT_EQ(writer->finish(), c.expectedKept);
    EXPECT_EQ(QFileInfo::exists(f.path), c.expectedKept);
    EXPECT_EQ(failures.settledCalls(), c.expectedReport ? 1 : 0);
    EXPECT_EQ(f.log.count(QString::fromUtf8(c.expectedLine)), 1) << f.log.lines().join('\n').toStdString();
}

FakeMovieWriter::Script script(void (*edit)(FakeMovieWriter::Script&)) {
    FakeMovieWriter::Script s;
    edit(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleWriterFinish,
    ::testing::Values(
        FinishCase{"neverReceivedASample", {}, 0, 0, false, false,
                   "default: [camera] nothing written; removed track.mov"},
        FinishCase{"startFails", script([](auto& s) { s.failAtStart = true; }), 5, 0, false, true,
                   "error: [camera] startWriting failed: injected start failure"},
        FinishCase{"trackRefused", script([](auto& s) { s.refuseTrack = true; }), 3, 0, false, false,
                   "default: [camera] nothing written; removed track.mov"},
        // Started, but every sample was refused as not ready: a file with a
        // header and no frame is not a recording.
        FinishCase{"startedButNothingAppended", script([](auto& s) { s.notReadyTimes = 1000; }), 4, 0, false, false,
                   "default: [camera] nothing written; removed track.mov"},
        FinishCase{"failsAfterThreeAppends", script([](auto& s) { s.failAfterAppends = 3; }), 10, 3, true, true,
                   "error: [camera] writer had failed; keeping the partial file track.mov"},
        FinishCase{"failsAfterFiveHundredAppends", script([](auto& s) { s.failAfterAppends = 500; }), 520, 500, true,
                   true, "error: [camera] writer had failed; keeping the partial file track.mov"},
        // Appends that fail while the platform writer keeps writing are
        // dropped; later samples are still tried.
        FinishCase{"appendFailsWithoutFailing",
                   script([](auto& s) {
                       s.failAfterAppends = 2;
                       s.appendFailureFailsWriter = false;
                   }),
                   6, 2, true, false, "default: [camera] finished: 2 samples, 4 dropped, last=0.200000s"},
        // The encoder thread fails: the writer is never ready again, which
        // is reported as the failure it is instead of dropping forever.
        FinishCase{"encoderFailsInBackground", script([](auto& s) { s.failInBackgroundAfterAppends = 4; }), 10, 4,
                   true, true, "error: [camera] writer had failed; keeping the partial file track.mov"},
        FinishCase{"finishFailsWithSamples", script([](auto& s) { s.failAtFinish = true; }), 4, 4, true, false,
                   "error: [camera] keeping the partial file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleWriter, FailureIsReportedOnceOffTheCallersThread) {
    FakeWriterFixture f;
    FailureProbe failures;
    FakeMovieWriter::Script s;
    s.failAfterAppends = 1;
    auto writer = f.make(s);
    writer->setOnFailure([&, inner = failures.callback()](std::optional<ErrorInfo> e) {
        // Runs without the writer's lock held: reading the writer is safe.
        (void)writer->summary();
        inner(std::move(e));
    });
    for (int i = 0; i < 5; ++i)
        writer->append(smallFrame(i), seconds(i + 1));
    EXPECT_EQ(failures.settledCalls(), 1);
    EXPECT_NE(failures.thread, std::this_thread::get_id());
    ASSERT_TRUE(failures.error.has_value());
    EXPECT_EQ(failures.error->description, QStringLiteral("injected append failure"));
    EXPECT_EQ(f.log.count(QStringLiteral("error: [camera] append failed: injected append failure")), 1);
    // Finishing an already failed writer does not wait for the platform writer.
    EXPECT_TRUE(writer->finish());
    EXPECT_EQ(f.record->finishCount, 0);
}

TEST(SampleWriter, NotReadyDropsAreCountedAndLoggedOncePer120) {
    FakeWriterFixture f;
    FakeMovieWriter::Script s;
    s.notReadyTimes = 250;
    auto writer = f.make(s);
    for (int i = 0; i < 251; ++i)
        writer->append(smallFrame(i), seconds(0.01 * (i + 1)));
    EXPECT_EQ(writer->notReadyCount(), 250);
    EXPECT_EQ(writer->summary(), (SampleWriter::Summary{1, 2.51, 2.51, 250}));
    const QString prefix = QStringLiteral("error: [camera] input not ready, dropping (");
    EXPECT_EQ(f.log.count(prefix), 3);
    EXPECT_EQ(f.log.count(prefix + QStringLiteral("1 so far)")), 1);
    EXPECT_EQ(f.log.count(prefix + QStringLiteral("121 so far)")), 1);
    EXPECT_EQ(f.log.count(prefix + QStringLiteral("241 so far)")), 1);
}

TEST(SampleWriter, CreationFailureThrowsWriterFailedAfterRemovingTheOldFile) {
    FakeWriterFixture f;
    f.dir.write(QStringLiteral("track.mov"), "a previous take");
    FakeMovieWriter::Script s;
    s.failAtCreation = true;
    try {
        f.make(s);
        ADD_FAILURE() << "no error";
    } catch (const RendivoError& error) {
        EXPECT_EQ(error.errorCase(), RendivoError::Case::writerFailed);
        EXPECT_EQ(error.payloadText(), QStringLiteral("track.mov"));
        ASSERT_TRUE(error.underlying().has_value());
        EXPECT_TRUE(error.underlying()->description.startsWith(QStringLiteral("cannot create")));
    }
    EXPECT_FALSE(QFileInfo::exists(f.path));
}

TEST(SampleWriter, CancelClosesWithoutRemovingAndLaterSamplesAreIgnored) {
    FakeWriterFixture f;
    auto writer = f.make({});
    ASSERT_TRUE(writer->append(smallFrame(1), seconds(0.5)));
    writer->cancel();
    writer->cancel();  // a second cancel does nothing
    // The platform writer is stopped on a pool thread.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(f.record->mutex);
        return f.record->cancelCount > 0;
    }));
    {
        std::lock_guard lock(f.record->mutex);
        EXPECT_EQ(f.record->statusAtCancel, MovieWriter::Status::Writing);
    }
    EXPECT_FALSE(writer->append(smallFrame(2), seconds(0.6)));
    EXPECT_EQ(writer->summary(), (SampleWriter::Summary{1, 0.5, 0.5, 0}));
    EXPECT_TRUE(QFileInfo::exists(f.path));
    // The owner may still finish: the file holds a sample, so it stays.
    EXPECT_TRUE(writer->finish());
    EXPECT_TRUE(QFileInfo::exists(f.path));
    std::lock_guard lock(f.record->mutex);
    EXPECT_EQ(f.record->cancelCount, 1);
}

struct AudioRuleCase {
    std::string_view name;
    int sourceRate;
    int sourceChannels;
    int rate;
    int channels;
    int bitrate;
};

class SampleWriterAudioRule : public ::testing::TestWithParam<AudioRuleCase> {};

// The AAC track follows the first block's format.
TEST_P(SampleWriterAudioRule, DerivesTheTrackFromTheFirstBlock) {
    const auto& c = GetParam();
    FakeWriterFixture f;
    auto writer = f.make({}, SampleWriter::Kind::audio());
    ASSERT_TRUE(writer->append(test::tone(SampleFormat::Float32, c.sourceRate, c.sourceChannels, 64, 0, 0), seconds(0)));
    ASSERT_EQ(f.record->tracks.size(), 1u);
    const auto& track = std::get<MovieWriter::AudioTrack>(f.record->tracks[0]);
    EXPECT_EQ(track.sampleRate, c.rate);
    EXPECT_EQ(track.channels, c.channels);
    EXPECT_EQ(track.bitrateBps, c.bitrate);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleWriterAudioRule,
                         ::testing::Values(AudioRuleCase{"mono44100", 44100, 1, 44100, 1, 96000},
                                           AudioRuleCase{"sixChannels96k", 96000, 6, 48000, 2, 160000},
                                           AudioRuleCase{"stereo48k", 48000, 2, 48000, 2, 160000},
                                           AudioRuleCase{"lowestKeptRate", 8000, 1, 8000, 1, 96000},
                                           AudioRuleCase{"rate11025", 11025, 2, 11025, 2, 160000},
                                           AudioRuleCase{"rate32000", 32000, 2, 32000, 2, 160000},
                                           AudioRuleCase{"oddRateBecomes48k", 44101, 1, 48000, 1, 96000},
                                           AudioRuleCase{"rate88200Becomes48k", 88200, 2, 48000, 2, 160000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleWriter, AudioWithoutFormatIsDroppedAndTheNextBlockTriesAgain) {
    FakeWriterFixture f;
    auto writer = f.make({}, SampleWriter::Kind::audio());
    EXPECT_FALSE(writer->append(AudioBlock{}, seconds(0.1)));
    EXPECT_EQ(f.log.count(QStringLiteral("error: [camera] audio buffer without format description")), 1);
    EXPECT_TRUE(writer->append(test::tone(SampleFormat::Int16, 48000, 2, 480, 0, 0), seconds(0.2)));
    EXPECT_EQ(writer->summary(), (SampleWriter::Summary{1, 0.2, 0.2, 1}));
}

struct EndCase {
    std::string_view name;
    bool audio;                  // 10 ms blocks of 48 kHz stereo, else pictures
    std::vector<double> times;   // offered in order, media seconds
    std::vector<double> ends;    // given in order once the first sample is written
    // What reached the platform writer: start and duration, milliseconds.
    std::vector<std::pair<double, double>> written;
};

class SampleWriterEnd : public ::testing::TestWithParam<EndCase> {};

// A track ended at a media time holds nothing after it: what begins there or
// later is not written, a block running past it is cut to the whole sample
// frames before it; neither counts as dropped, and an earlier end stays.
TEST_P(SampleWriterEnd, HoldsNothingAfterTheEnd) {
    const EndCase& c = GetParam();
    FakeWriterFixture f;
    auto writer = f.make({}, c.audio ? SampleWriter::Kind::audio()
                                     : SampleWriter::Kind::video(320, 240, 30, VideoCodec::H264, 3'000'000));
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        if (c.audio)
            writer->append(test::tone(SampleFormat::Float32, 48000, 2, 480, 0, 0), seconds(c.times[i]));
        else
            writer->append(smallFrame(0), seconds(c.times[i]));
        if (i == 0)
            for (double end : c.ends)
                writer->endAt(seconds(end));
    }
    std::vector<std::pair<double, double>> written;
    for (const FakeMovieWriter::Appended& sample : f.record->appendedTo(QStringLiteral("track.mov")))
        written.emplace_back(sample.timeNs / 1e6, sample.durationNs / 1e6);
    ASSERT_EQ(written.size(), c.written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_NEAR(written[i].first, c.written[i].first, 1e-6) << i;
        EXPECT_NEAR(written[i].second, c.written[i].second, 1e-3) << i;  // 1 µs: sample frames are whole
    }
    EXPECT_EQ(writer->summary().droppedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleWriterEnd,
    ::testing::Values(
        EndCase{"picturesFromTheEndOnAreNotWritten", false, {0.9, 0.99, 1.0, 1.1}, {1.0}, {{900, 0}, {990, 0}}},
        EndCase{"aBlockAcrossTheEndIsCutAtIt", true, {0.985, 0.995, 1.005}, {1.0}, {{985, 10}, {995, 5}}},
        EndCase{"aBlockEndingAtTheEndStaysWhole", true, {0.98, 0.99, 1.0}, {1.0}, {{980, 10}, {990, 10}}},
        // 10 ns is less than one sample frame (20.8 µs): nothing of it is before the end.
        EndCase{"lessThanASampleFrameBeforeTheEndIsNotWritten", true, {0.98, 0.99999999}, {1.0}, {{980, 10}}},
        EndCase{"aCutKeepsWholeSampleFramesOnly", true, {0.98, 0.99}, {0.99 + 100.5 / 48000},
                {{980, 10}, {990, 100 * 1000.0 / 48000}}},
        EndCase{"anEarlierEndStays", false, {0.5, 1.5, 2.5}, {1.0, 2.0}, {{500, 0}}},
        EndCase{"aLaterEndChangesNothingBeforeIt", true, {0.99, 1.0, 1.01}, {5.0}, {{990, 10}, {1000, 10}, {1010, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The real FFmpeg writer underneath ----

struct RealAudioCase {
    std::string_view name;
    SampleFormat format;
    int sourceRate;
    int sourceChannels;
    int rate;
    int channels;
    int bitrate;
};

class SampleWriterRealAudio : public ::testing::TestWithParam<RealAudioCase> {};

TEST_P(SampleWriterRealAudio, WritesTheAacTrackTheRuleAsksFor) {
    const auto& c = GetParam();
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("microphone.mov"));
    SampleWriter writer(path, SampleWriter::Kind::audio(), QStringLiteral("microphone"), 2.0);
    const int block = c.sourceRate / 100;  // 10 ms blocks, 4 s
    for (int i = 0; i < 400; ++i) {
        const auto tone = test::tone(c.format, c.sourceRate, c.sourceChannels, block, std::int64_t(i) * block, 0);
        while (!writer.append(tone, seconds(0.5 + i * 0.01)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(writer.finish());
    const auto movie = test::probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_EQ(movie.codecName, QStringLiteral("aac"));
    EXPECT_EQ(movie.sampleRate, c.rate);
    EXPECT_EQ(movie.channels, c.channels);
    // The stream's rate is measured from the data: the encoder's target within 5 %.
    EXPECT_NEAR(static_cast<double>(movie.bitRate), c.bitrate, 0.05 * c.bitrate);
    EXPECT_EQ(movie.decodeErrors, 0);
    // Starts at 0.5 s (less the encoder's priming frame) and lasts 4 s.
    ASSERT_TRUE(movie.firstPts());
    EXPECT_NEAR(*movie.firstPts(), 0.5 - 1024.0 / c.rate, 2e-3);
    const double end = movie.packets.back().ptsSeconds + 1024.0 / c.rate;
    EXPECT_NEAR(end, 4.5, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleWriterRealAudio,
    ::testing::Values(RealAudioCase{"mono44100Float", SampleFormat::Float32, 44100, 1, 44100, 1, 96000},
                      RealAudioCase{"sixChannels96kInt16", SampleFormat::Int16, 96000, 6, 48000, 2, 160000}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen track through the real writer: the first frame at media 1.25 s is
// the file's first picture at 1.25 s, and a repeated time is dropped.
TEST(SampleWriterReal, ScreenTrackStartsAtItsMediaTime) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    SampleWriter writer(path, SampleWriter::Kind::video(320, 240, 30, VideoCodec::HEVC, 6'000'000),
                        QStringLiteral("screen"), 2.0);
    int written = 0;
    for (int i = 0; i < 90; ++i) {
        const auto frame = test::screenFrame(320, 240, i, 5000 * kSecondNs + i);
        while (!writer.append(frame, seconds(1.25 + i / 30.0))) {
            ASSERT_EQ(writer.summary().droppedCount, writer.notReadyCount()) << "dropped for another reason";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ++written;
    }
    const int droppedBefore = writer.summary().droppedCount;
    EXPECT_FALSE(writer.append(test::screenFrame(320, 240, 0, 0), seconds(1.25 + 89 / 30.0)));
    EXPECT_EQ(writer.summary().droppedCount, droppedBefore + 1);
    ASSERT_TRUE(writer.finish());

    const auto movie = test::probeMovie(path);
    EXPECT_EQ(movie.codecName, QStringLiteral("hevc"));
    EXPECT_EQ(static_cast<int>(movie.packets.size()), written);
    EXPECT_EQ(movie.decodedFrames, written);
    ASSERT_TRUE(movie.firstPts());
    EXPECT_NEAR(*movie.firstPts(), 1.25, 1e-3);
    EXPECT_EQ(movie.setting("bitrate"), 6000);
}

// A real writer that never started leaves no file; neither does one that
// started for a first sample holding no picture and then took no frame.
TEST(SampleWriterReal, EmptyFilesAreRemoved) {
    test::TempDir dir;
    CaptureLog log;
    const QString path = dir.filePath(QStringLiteral("camera.mov"));
    {
        SampleWriter writer(path, SampleWriter::Kind::video(320, 240, 30, VideoCodec::H264, 3'000'000),
                            QStringLiteral("camera"), 2.0);
        EXPECT_FALSE(writer.finish());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    {
        SampleWriter writer(path, SampleWriter::Kind::video(320, 240, 30, VideoCodec::H264, 3'000'000),
                            QStringLiteral("camera"), 2.0);
        EXPECT_FALSE(writer.append(VideoFrame{}, seconds(1)));  // starts the writer, frame has no picture
        EXPECT_FALSE(writer.finish());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_EQ(log.count(QStringLiteral("default: [camera] nothing written; removed camera.mov")), 2);
}

// The disk fills up part-way (a file size limit makes writes fail with
// EFBIG): the failure is reported, the file stays and reads back up to its
// last complete fragment.
TEST(SampleWriterReal, PartialFileAfterAWriteFailureStaysReadable) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    FailureProbe failures;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 700 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    bool kept = false;
    int appended = 0;
    {
        SampleWriter writer(path, SampleWriter::Kind::video(320, 240, 30, VideoCodec::H264, 1'500'000),
                            QStringLiteral("screen"), 2.0);
        writer.setOnFailure(failures.callback());
        for (int i = 0; i < 30 * 30 && failures.settledCalls() == 0; ++i) {
            // Noise keeps the encoder at its bit rate, so the limit is reached within seconds.
            auto frame = test::screenFrame(320, 240, i, 0);
            for (int p = 0; p < 320 * 240 * 4; p += 7)
                frame.planes[0].data[p] = static_cast<std::uint8_t>((p * 2654435761u + i * 40503u) >> 13);
            while (!writer.append(frame, seconds(i / 30.0)) && failures.settledCalls() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        appended = writer.summary().sampleCount;
        kept = writer.finish();
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failures.settledCalls(), 1);
    ASSERT_TRUE(failures.error.has_value());
    EXPECT_EQ(failures.error->domain, QStringLiteral("FFmpeg"));
    EXPECT_TRUE(kept);
    ASSERT_TRUE(QFileInfo::exists(path));
    const auto movie = test::probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_GE(movie.decodedFrames, 60);  // at least the first 2 s fragment
    EXPECT_LT(movie.decodedFrames, appended);
}

// Runs a 30 fps screen take in real time in a child process until it is
// killed `killAfterNs` of media time after its first sample (and, with
// `afterFirstFragment`, not before a fragment has reached the disk: a loaded
// machine encodes behind the clock); gives the media time of the last frame
// the writer accepted, or none when the child ended by itself or made no
// progress.
std::optional<double> killWhileWriting(const QString& path, VideoCodec codec, HostTimeNs killAfterNs,
                                       bool afterFirstFragment = false) {
    auto* lastAccepted = static_cast<std::atomic<std::int64_t>*>(
        mmap(nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (lastAccepted == MAP_FAILED)
        return std::nullopt;
    new (lastAccepted) std::atomic<std::int64_t>(-1);
    const pid_t child = fork();
    if (child == 0) {
        // Never returns into the test framework.
        try {
            SampleWriter writer(path, SampleWriter::Kind::video(320, 240, 30, codec, 1'000'000),
                                QStringLiteral("screen"), 2.0);
            const HostTimeNs begin = hostTimeNowNs();
            for (int i = 0; i < 30 * 120; ++i) {
                const HostTimeNs due = begin + i * kSecondNs / 30;
                while (hostTimeNowNs() < due)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (writer.append(test::screenFrame(320, 240, i, due), MediaTime::fromNanoseconds(due - begin)))
                    lastAccepted->store(due - begin);
            }
        } catch (...) {
        }
        _exit(1);
    }
    std::optional<double> last;
    if (child > 0) {
        const HostTimeNs deadline = hostTimeNowNs() + 90 * kSecondNs;
        bool progressed = true;
        while (lastAccepted->load() < killAfterNs || (afterFirstFragment && !test::holdsWholeFragment(path))) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child || hostTimeNowNs() > deadline) {
                progressed = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (progressed && WIFSIGNALED(status))
            last = static_cast<double>(lastAccepted->load()) / 1e9;
    }
    munmap(lastAccepted, sizeof(std::atomic<std::int64_t>));
    return last;
}

// A take killed soon after its first sample still leaves video on disk: the
// first fragment is cut half a second in, not at 2 s. The kill waits for that
// fragment to reach the disk, since how far the encoder lags behind the clock
// depends on the machine's load; what is checked is that the fragment read
// back is the early one.
TEST(SampleWriterReal, ATakeKilledEarlyKeepsItsFirstFragment) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    const auto last = killWhileWriting(path, VideoCodec::HEVC, 800 * kSecondNs / 1000, true);
    ASSERT_TRUE(last.has_value()) << "the writing child ended by itself or made no progress";
    const auto movie = test::probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    ASSERT_FALSE(movie.packets.empty());
    EXPECT_EQ(movie.decodeErrors, 0);
    EXPECT_GE(movie.packets.back().ptsSeconds + 1.0 / 30 - *movie.firstPts(), 0.3);
    EXPECT_LT(movie.packets.back().ptsSeconds - *movie.firstPts(), 1.5) << "not the early fragment";
}

// A process killed while writing (no finish, no trailer) leaves a file that
// reads back up to its last complete fragment: at most the last 2 s of what
// the encoder had taken, plus the encoder's own few frames of delay.
TEST(SampleWriterReal, KilledProcessLeavesAReadableFile) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    // Killed mid-fragment, 5.5 s into the take.
    const std::optional<double> last = killWhileWriting(path, VideoCodec::H264, 5 * kSecondNs + kSecondNs / 2);
    ASSERT_TRUE(last.has_value()) << "the writing child ended by itself or made no progress";
    const double lastSeconds = *last;

    const auto movie = test::probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_EQ(movie.decodeErrors, 0);
    ASSERT_FALSE(movie.packets.empty());
    EXPECT_NEAR(*movie.firstPts(), 0.0, 1e-3);
    const double lastPicture = movie.packets.back().ptsSeconds;
    // What the encoder had not yet turned into packets (its queue of 15
    // frames and up to about 20 frames inside x264's threads and look-ahead)
    // was never written; of what was written, at most one 2 s fragment is lost.
    const double pipeline = (15.0 + 20.0) / 30.0;
    EXPECT_GE(lastPicture, lastSeconds - 2.0 - pipeline) << "lost more than a fragment";

    // Recovery measures the cut-off file the same way: its end is the last
    // picture's end, one frame later, or later where the file says that
    // picture stayed longer (a loaded machine captures unevenly).
    FfmpegTrackTimingReader timing;
    const auto end = timing.trackEndTime(path, TrackTimingReader::MediaType::video);
    ASSERT_TRUE(end.has_value());
    EXPECT_GE(*end, lastPicture);
    EXPECT_LE(*end, lastPicture + std::max(1.0 / 30, movie.packets.back().durationSeconds) + 1e-3);
}

}  // namespace

// Every track file is written from a capture as it comes: the platform
// writer is told so (it may then leave out frames its encoder fell behind
// on), with the owner's fragment interval.
TEST(SampleWriter, TellsThePlatformWriterItsSamplesComeInRealTime) {
    test::TempDir dir;
    std::optional<MovieWriter::Options> given;
    const MovieWriterFactory fake = FakeMovieWriter::factory({}, std::make_shared<FakeMovieWriter::Record>());
    SampleWriter writer(dir.filePath(QStringLiteral("screen.mov")),
                        SampleWriter::Kind::video(320, 240, 30, VideoCodec::HEVC, 1'000'000), QStringLiteral("screen"),
                        2.0, [&](const QString& path, const MovieWriter::Options& options) {
                            given = options;
                            return fake(path, options);
                        });
    ASSERT_TRUE(given);
    EXPECT_TRUE(given->realTime);
    EXPECT_DOUBLE_EQ(given->fragmentInterval.seconds(), 2.0);
}

// Frames the platform writer took but left out of the file (its encoder
// behind the clock) are counted as dropped, not as written: the summary's
// count is the file's.
TEST(SampleWriter, FramesThePlatformWriterLeftOutCountAsDropped) {
    FakeWriterFixture fixture;
    FakeMovieWriter::Script script;
    script.samplesLeftOut = 2;
    const auto writer = fixture.make(script);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writer->append(MediaSample(smallFrame(i * kSecondNs / 30)), seconds(i / 30.0)));
    const SampleWriter::Summary summary = writer->summary();
    EXPECT_EQ(summary.sampleCount, 3);
    EXPECT_EQ(summary.droppedCount, 2);
}
