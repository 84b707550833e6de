#include "platform/FfmpegMovieWriter.h"

#include "platform/FfmpegTrackTimingReader.h"

#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "support/AsyncTestSupport.h"
#include "support/HeldOwnThread.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

using namespace rendivo;
using rendivo::test::probeMovie;

namespace {

using rendivo::test::kSecondNs;

// Appends `sample` as soon as the writer has room (the test is the only
// producer, so waiting here cannot starve anything).
void appendWhenReady(MovieWriter& writer, const MediaSample& sample) {
    while (!writer.isReadyForMoreInput())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(writer.append(sample));
}

struct VideoCase {
    std::string_view name;
    VideoCodec codec;
    PixelFormat input;
    int frameRate;
    const char* codecName;
    int profile;
};

class MovieWriterVideo : public ::testing::TestWithParam<VideoCase> {};

// A track that starts 1.25 s into the take keeps that offset; every frame is
// stored in presentation order, decodes, and the encoder ran with the settings
// asked for (and nothing it was given before the take's frames is in the
// file); key frames come every two seconds from the first frame, and
// fragments hold half a second (the first) or at most a second of frames,
// each key frame opening one.
TEST_P(MovieWriterVideo, WritesFragmentedTrackOnTheMediaTimeline) {
    const VideoCase& c = GetParam();
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("track.mov"));
    const int width = 320, height = 240, frames = c.frameRate * 5;
    const HostTimeNs start = kSecondNs * 5 / 4;
    {
        FfmpegMovieWriter writer(path, {});
        ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{width, height, c.frameRate, c.codec, 1'500'000,
                                                            2 * c.frameRate}));
        ASSERT_TRUE(writer.startWriting());
        for (int i = 0; i < frames; ++i) {
            const HostTimeNs pts = start + i * kSecondNs / c.frameRate;
            const VideoFrame frame = c.input == PixelFormat::BGRA ? test::screenFrame(width, height, i, pts)
                                                                  : test::cameraFrame(width, height, i, pts);
            appendWhenReady(writer, frame);
        }
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(writer.status(), MovieWriter::Status::Completed);
    }

    const auto movie = probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_TRUE(movie.formatName.contains(QStringLiteral("mov")));
    EXPECT_EQ(movie.streamCount, 1);
    EXPECT_EQ(movie.codecName, QString::fromLatin1(c.codecName));
    EXPECT_EQ(movie.width, width);
    EXPECT_EQ(movie.height, height);
    if (c.profile != FF_PROFILE_UNKNOWN) {
        EXPECT_EQ(movie.profile, c.profile);
    }
    EXPECT_TRUE(movie.readToEnd);
    ASSERT_EQ(static_cast<int>(movie.packets.size()), frames);
    EXPECT_EQ(movie.decodedFrames, frames);
    EXPECT_EQ(movie.decodeErrors, 0);
    ASSERT_TRUE(movie.firstPts());
    EXPECT_NEAR(*movie.firstPts(), 1.25, 1e-3);

    std::vector<double> keys;
    for (std::size_t i = 0; i < movie.packets.size(); ++i) {
        const auto& p = movie.packets[i];
        EXPECT_DOUBLE_EQ(p.ptsSeconds, p.dtsSeconds) << "frame " << i << " was reordered";
        if (i > 0) {
            EXPECT_GT(p.ptsSeconds, movie.packets[i - 1].ptsSeconds);
        }
        if (p.key)
            keys.push_back(p.ptsSeconds);
    }
    ASSERT_GE(keys.size(), 3u);
    EXPECT_NEAR(keys.front(), 1.25, 1e-3);
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_NEAR(keys[i] - keys[i - 1], 2.0, 1.5 / c.frameRate) << "key frame " << i;

    EXPECT_EQ(movie.setting("bitrate"), 1500);
    EXPECT_EQ(movie.setting("bframes"), 0);

    // The first fragment is cut half a second in; each later one holds at
    // most a second, and every key frame opens one.
    const auto fragments = test::fragmentStartTimes(path, movie);
    ASSERT_GE(fragments.size(), 6u);
    EXPECT_NEAR(fragments.front(), 1.25, 1e-3);
    // The first ends with its first frame past half a second.
    EXPECT_GT(fragments[1] - fragments[0], 0.5 + 1.0 / c.frameRate - 1e-3);
    EXPECT_LT(fragments[1] - fragments[0], 0.5 + 2.0 / c.frameRate + 1e-3);
    for (std::size_t i = 2; i < fragments.size(); ++i)
        EXPECT_LE(fragments[i] - fragments[i - 1], 1.0 + 1.5 / c.frameRate) << "fragment " << i;
    for (double key : keys)
        EXPECT_TRUE(std::any_of(fragments.begin(), fragments.end(), [&](double f) { return std::abs(f - key) < 1e-6; }))
            << "key frame at " << key << " s";
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieWriterVideo,
                         ::testing::Values(VideoCase{"hevcFromBgra", VideoCodec::HEVC, PixelFormat::BGRA, 30, "hevc",
                                                     FF_PROFILE_UNKNOWN},
                                           VideoCase{"h264HighFromNv12", VideoCodec::H264, PixelFormat::NV12, 30,
                                                     "h264", FF_PROFILE_H264_HIGH},
                                           VideoCase{"h264HighFromBgraAt60", VideoCodec::H264, PixelFormat::BGRA, 60,
                                                     "h264", FF_PROFILE_H264_HIGH}),
                         [](const auto& info) { return std::string(info.param.name); });

// The encoders' threads (the writer's own and each library's workers) run at
// the priority of the thread that made the writer: below other processes'
// they would lose the take's frames to any load on the machine. (libx265's
// pool workers would each lower their own priority by 10 when they start,
// which no unprivileged process can undo: a track at the frame rate is
// encoded without them.)
TEST(MovieWriterPriority, EncoderThreadsKeepTheCallersPriority) {
    const auto threads = [] {
        QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ids.sort();
        return ids;
    };
    errno = 0;
    const int callerNice = getpriority(PRIO_PROCESS, id_t(gettid()));
    ASSERT_EQ(errno, 0);
    for (const VideoCodec codec : {VideoCodec::HEVC, VideoCodec::H264}) {
        test::TempDir dir;
        const QStringList before = threads();
        FfmpegMovieWriter writer(dir.filePath(QStringLiteral("nice.mov")), MovieWriter::Options{});
        ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{320, 240, 30, codec, 1'000'000, 60}));
        ASSERT_TRUE(writer.startWriting());
        for (int i = 0; i < 10; ++i)
            appendWhenReady(writer, test::screenFrame(320, 240, i, i * kSecondNs / 30));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the workers have all started
        int atCallersPriority = 0;
        for (const QString& id : threads()) {
            if (before.contains(id))
                continue;
            errno = 0;
            const int nice = getpriority(PRIO_PROCESS, id_t(id.toInt()));
            if (errno != 0)
                continue;  // ended meanwhile
            if (nice == callerNice)
                ++atCallersPriority;
            else
                ADD_FAILURE() << "thread " << id.toStdString() << " at nice " << nice << ", codec " << int(codec);
        }
        // The writer's own thread and the encoder's frame threads at least.
        EXPECT_GE(atCallersPriority, 2) << int(codec);
        ASSERT_TRUE(writer.finish());
    }
}

// "Not ready" means the queue is full: a burst of 1080p frames far faster
// than any encoder is refused without blocking once the queue holds its
// capacity, and every frame that was taken ends up in the file.
TEST(MovieWriter, FullQueueRefusesWithoutBlockingAndKeepsEveryAcceptedFrame) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("burst.mov"));
    MovieWriter::Options options;
    options.queueCapacity = 2;
    FfmpegMovieWriter writer(path, options);
    ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{1920, 1080, 60, VideoCodec::HEVC, 10'000'000, 120}));
    ASSERT_TRUE(writer.startWriting());
    const VideoFrame base = test::screenFrame(1920, 1080, 0, 0);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 40; ++i) {
        VideoFrame frame = base;  // shares the pixels
        frame.presentationTimeNs = i * kSecondNs / 60;
        if (writer.append(frame))
            ++accepted;
        else
            ++refused;
    }
    EXPECT_GT(refused, 0);
    ASSERT_TRUE(writer.finish());
    const auto movie = probeMovie(path, false);
    EXPECT_EQ(static_cast<int>(movie.packets.size()), accepted);
}

struct OnDiskCase {
    std::string_view name;
    std::optional<VideoCodec> video;  // none: an audio track
    double appendedSeconds;  // media time handed to the writer, which is then left open
    double onDiskAtLeast;    // what a copy of the file taken then must hold
};

class MovieWriterOnDisk : public ::testing::TestWithParam<OnDiskCase> {};

// What a killed process leaves is the file as it is while the writer still
// runs: every track, audio as well as video, has its first fragment there half
// a second after its first sample, and later ones at least every second,
// without waiting for the next key frame. The encoder may hold back a few
// frames (one per frame thread) but no more: with 0.8 s given, the first
// half second is on disk.
TEST_P(MovieWriterOnDisk, FragmentsReachTheDiskWhileWriting) {
    const OnDiskCase& c = GetParam();
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("track.mov"));
    const QString copy = dir.filePath(QStringLiteral("killed.mov"));
    const HostTimeNs start = kSecondNs / 4;
    FfmpegMovieWriter writer(path, {});
    if (c.video)
        ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{320, 240, 30, *c.video, 1'000'000, 60}));
    else
        ASSERT_TRUE(writer.addTrack(MovieWriter::AudioTrack{48000, 2, 160000}));
    ASSERT_TRUE(writer.startWriting());
    if (c.video) {
        for (int i = 0; i < static_cast<int>(c.appendedSeconds * 30); ++i)
            appendWhenReady(writer, *c.video == VideoCodec::HEVC
                                        ? test::screenFrame(320, 240, i, start + i * kSecondNs / 30)
                                        : test::cameraFrame(320, 240, i, start + i * kSecondNs / 30));
    } else {
        for (int i = 0; i < static_cast<int>(c.appendedSeconds * 100); ++i)
            appendWhenReady(writer, test::tone(SampleFormat::Float32, 48000, 2, 480, std::int64_t(i) * 480,
                                               start + i * kSecondNs / 100));
    }
    // The encoder works on its own thread: wait for it, but never for more
    // than it needs to write what it was given.
    // A copy made while the writer writes can end inside a fragment, as a
    // kill can: such a copy counts for nothing, and the next one is made once
    // the write is done. A file that is really damaged never gives a clean
    // copy, and fails below.
    double held = 0;
    int lastDecodeErrors = 0;
    for (int attempt = 0; attempt < 200 && held < c.onDiskAtLeast; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        const auto movie = probeMovie(copy);
        lastDecodeErrors = movie.decodeErrors;
        if (movie.openError.isEmpty() && !movie.packets.empty() && movie.decodeErrors == 0)
            held = movie.packets.back().ptsSeconds - 0.25;
    }
    EXPECT_GE(held, c.onDiskAtLeast) << "the file on disk ends " << held << " s into the track; the last copy had "
                                     << lastDecodeErrors << " decode errors";
    writer.cancel();
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieWriterOnDisk,
                         ::testing::Values(OnDiskCase{"hevcFirstFragment", VideoCodec::HEVC, 0.8, 0.45},
                                           OnDiskCase{"h264FirstFragment", VideoCodec::H264, 0.8, 0.45},
                                           OnDiskCase{"audioFirstFragment", std::nullopt, 0.8, 0.45},
                                           OnDiskCase{"hevcSecondFragment", VideoCodec::HEVC, 1.8, 1.45},
                                           OnDiskCase{"h264SecondFragment", VideoCodec::H264, 1.8, 1.45},
                                           OnDiskCase{"audioSecondFragment", std::nullopt, 1.8, 1.45},
                                           OnDiskCase{"hevcLaterFragment", VideoCodec::HEVC, 3.8, 2.75},
                                           OnDiskCase{"audioLaterFragment", std::nullopt, 3.8, 2.75}),
                         [](const auto& info) { return std::string(info.param.name); });

class MovieWriterFirstFragment : public ::testing::TestWithParam<VideoCodec> {};

// A busy machine that starts a take delivers its first frames far apart. The
// first fragment still reaches more than half a second past the track's
// first frame as a reader of the file on disk times it (recovery calls a
// take with less screen failed), without waiting for frames after it
// beyond those the encoder holds.
TEST_P(MovieWriterFirstFragment, HoldsHalfASecondWhenFramesComeFarApart) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    const QString copy = dir.filePath(QStringLiteral("killed.mov"));
    FfmpegMovieWriter writer(path, {});
    ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{320, 240, 30, GetParam(), 1'000'000, 60}));
    ASSERT_TRUE(writer.startWriting());
    const HostTimeNs start = kSecondNs / 4;
    std::vector<HostTimeNs> times;
    for (const double seconds : {0.0, 0.1, 0.3, 0.45, 0.9})
        times.push_back(start + static_cast<HostTimeNs>(seconds * kSecondNs));
    // As many frames after as the encoder may hold (one per frame thread),
    // and the one that gives the last of the first fragment its length.
    for (int i = 1; i <= 8; ++i)
        times.push_back(times.back() + kSecondNs / 30);
    for (std::size_t i = 0; i < times.size(); ++i)
        appendWhenReady(writer, test::screenFrame(320, 240, static_cast<int>(i), times[i]));

    std::optional<double> end;
    for (int attempt = 0; attempt < 200 && !(end && *end > 0.75); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        end = FfmpegTrackTimingReader().trackEndTime(copy, TrackTimingReader::MediaType::video);
    }
    ASSERT_TRUE(end) << "no whole fragment on disk";
    EXPECT_GT(*end, 0.75);
    writer.cancel();
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieWriterFirstFragment, ::testing::Values(VideoCodec::HEVC, VideoCodec::H264),
                         [](const auto& info) { return info.param == VideoCodec::HEVC ? "hevc" : "h264"; });

struct BehindCase {
    std::string_view name;
    bool capture;     // the writer is told its frames come from a capture
    bool inRealTime;  // frames given at the frame rate, as a capture gives them
    std::vector<int> written;
};

const std::vector<int> kEveryFrame{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

class MovieWriterBehindTheClock : public ::testing::TestWithParam<BehindCase> {};

// An encoder that has fallen behind the clock by the time the first frame
// more than half a second in comes (its thread held while 0.87 s of frames
// come) does not encode the frames still waiting before that one, so that
// the first fragment (the first frame, lasting until that one) reaches the
// disk at once instead of after all of them; every frame from there on is
// kept. Frames given faster than real time, and those of a producer that is
// not a capture (one that waits for the encoder, as the measurement of its
// cost does), are all kept, the first fragment ending where that frame
// begins all the same.
TEST_P(MovieWriterBehindTheClock, SkipsWhatIsQueuedBeforeTheFirstCut) {
    const BehindCase& c = GetParam();
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    MovieWriter::Options options;
    options.queueCapacity = 64;
    options.realTime = c.capture;
    FfmpegMovieWriter writer(path, options);
    ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{320, 240, 30, VideoCodec::HEVC, 1'000'000, 60}));
    const auto others = test::threadsNamed("rendivo.encode");
    ASSERT_TRUE(writer.startWriting());
    test::HeldOwnThread encoder;
    ASSERT_TRUE(encoder.holdNew("rendivo.encode", others));

    const HostTimeNs start = kSecondNs / 4;
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i <= 25; ++i) {
        if (c.inRealTime)
            std::this_thread::sleep_until(wallStart + std::chrono::nanoseconds(i * kSecondNs / 30));
        ASSERT_TRUE(writer.append(test::screenFrame(320, 240, i, start + i * kSecondNs / 30))) << i;
    }
    encoder.release();

    // On disk while the writer still writes: the first fragment, up to the
    // first frame past half a second (which it does not wait to encode). A
    // copy made while the fragment is being written counts for nothing.
    const QString copy = dir.filePath(QStringLiteral("killed.mov"));
    std::optional<double> end;
    for (int attempt = 0; attempt < 400 && !(end && *end > 0.75); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        const auto written = probeMovie(copy);
        if (written.openError.isEmpty() && written.readToEnd && written.decodeErrors == 0 && !written.packets.empty())
            end = FfmpegTrackTimingReader().trackEndTime(copy, TrackTimingReader::MediaType::video);
    }
    ASSERT_TRUE(end) << "no whole fragment on disk";
    EXPECT_NEAR(*end, 0.25 + 16.0 / 30, 1e-3);

    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.samplesLeftOut(), 26 - static_cast<int>(c.written.size()));

    const auto movie = probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_EQ(movie.decodeErrors, 0);
    std::vector<int> written;
    for (const auto& packet : movie.packets)
        written.push_back(static_cast<int>(std::lround((packet.ptsSeconds - 0.25) * 30)));
    EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieWriterBehindTheClock,
    ::testing::Values(BehindCase{"captureInRealTime", true, true, {0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
                      BehindCase{"captureFasterThanRealTime", true, false, kEveryFrame},
                      BehindCase{"notACapture", false, true, kEveryFrame}),
    [](const auto& info) { return std::string(info.param.name); });

struct SparseCase {
    std::string_view name;
    VideoCodec codec;
};

class MovieWriterSparse : public ::testing::TestWithParam<SparseCase> {};

// A track written only when its picture changes (drawn for a moment, then a
// frame a second while it stays still) never waits for later frames: once a
// frame comes, the file on disk, decodable, reaches up to that frame's time
// (the picture before it lasts until then), as recovery would read it; the
// first frame too, as soon as the second comes.
TEST_P(MovieWriterSparse, FramesSecondsApartReachTheDiskWithoutWaitingForMore) {
    const SparseCase& c = GetParam();
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("whiteboard.mov"));
    const QString copy = dir.filePath(QStringLiteral("killed.mov"));
    const int width = 640, height = 400;
    MovieWriter::VideoTrack track{width, height, 30, c.codec, 1'000'000, 60};
    track.longestFrameGapSeconds = 1.0;
    FfmpegMovieWriter writer(path, {});
    ASSERT_TRUE(writer.addTrack(track));
    ASSERT_TRUE(writer.startWriting());
    // What a process killed now would leave: waits until a copy of the file
    // opens and reaches `seconds` of media time (the encoder runs on its own
    // thread).
    const auto onDiskReaches = [&](double seconds) {
        std::optional<double> end;
        test::ProbedMovie movie;
        for (int attempt = 0; attempt < 500; ++attempt) {
            QFile::remove(copy);
            if (!QFile::copy(path, copy))
                return testing::AssertionFailure() << "no copy";
            movie = probeMovie(copy);
            end = FfmpegTrackTimingReader().trackEndTime(copy, TrackTimingReader::MediaType::video);
            if (movie.openError.isEmpty() && end && *end >= seconds - 1e-3)
                return movie.decodeErrors == 0 ? testing::AssertionSuccess()
                                               : testing::AssertionFailure() << movie.decodeErrors << " decode errors";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!movie.openError.isEmpty())
            return testing::AssertionFailure() << "the file on disk does not open: " << movie.openError.toStdString();
        return testing::AssertionFailure() << "the file on disk ends at " << end.value_or(-1) << " s, not "
                                           << seconds << " s";
    };

    HostTimeNs pts = kSecondNs / 4;
    appendWhenReady(writer, test::screenFrame(width, height, 0, pts));
    // The first frame is kept as soon as the next one gives its length,
    // without waiting for frames half a second later.
    pts += kSecondNs / 30;
    appendWhenReady(writer, test::screenFrame(width, height, 1, pts));
    ASSERT_TRUE(onDiskReaches(double(pts) / kSecondNs)) << "the first frame waits for later ones";
    int appended = 2;
    for (; appended < 45; ++appended) {  // a stroke drawn for 1.5 s
        pts += kSecondNs / 30;
        appendWhenReady(writer, test::screenFrame(width, height, appended, pts));
    }
    for (int still = 0; still < 4; ++still, ++appended) {  // then a frame a second
        pts += kSecondNs + kSecondNs / 30;
        appendWhenReady(writer, test::screenFrame(width, height, 45, pts));
        ASSERT_TRUE(onDiskReaches(double(pts) / kSecondNs)) << "still frame " << still;
    }
    ASSERT_TRUE(writer.finish());
    const auto movie = probeMovie(path);
    EXPECT_EQ(static_cast<int>(movie.packets.size()), appended);
    EXPECT_EQ(movie.decodedFrames, appended);
    // A fragment ends at its first frame half a second past its start, key
    // frame or not: a killed writer loses no more than that and a gap. Key
    // frames, which cost a busy CPU many times another frame of a large
    // still picture, come only every interval.
    const auto fragments = test::fragmentStartTimes(path, movie);
    ASSERT_GE(fragments.size(), 2u);
    for (std::size_t i = 1; i < fragments.size(); ++i)
        EXPECT_LE(fragments[i] - fragments[i - 1], 0.5 + 1.0 + 1.0 / 30 + 1e-6) << "fragment " << i;
    std::optional<double> lastKey;
    for (const auto& packet : movie.packets) {
        if (!packet.key)
            continue;
        if (lastKey) {
            EXPECT_GE(packet.ptsSeconds - *lastKey, 2.0 - 1e-6) << "key frame at " << packet.ptsSeconds;
        }
        lastKey = packet.ptsSeconds;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieWriterSparse,
                         ::testing::Values(SparseCase{"h264", VideoCodec::H264}, SparseCase{"hevc", VideoCodec::HEVC}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cancelled writer stops at once and leaves its file, readable up to the
// last complete fragment.
TEST(MovieWriter, CancelKeepsCompleteFragmentsReadable) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("cancelled.mov"));
    FfmpegMovieWriter writer(path, {});
    ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{320, 240, 30, VideoCodec::H264, 1'000'000, 60}));
    ASSERT_TRUE(writer.startWriting());
    for (int i = 0; i < 100; ++i)
        appendWhenReady(writer, test::screenFrame(320, 240, i, i * kSecondNs / 30));
    // Let the encoder complete the first three fragments (half a second, a
    // second, then up to the key frame 2 s after the first cut) before
    // cancelling.
    for (int waited = 0; waited < 5000 && test::topLevelBoxes(path).size() < 8; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writer.cancel();
    EXPECT_EQ(writer.status(), MovieWriter::Status::Cancelled);
    EXPECT_FALSE(writer.append(test::screenFrame(320, 240, 0, 10 * kSecondNs)));
    ASSERT_TRUE(QFileInfo::exists(path));
    const auto movie = probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_GE(movie.decodedFrames, 60);
    EXPECT_EQ(movie.decodeErrors, 0);
}

// Audio blocks dropped upstream leave holes in the media times: a short hole
// is filled with silence so the track stays continuous, a very long one is
// jumped over; either way every packet decodes.
TEST(MovieWriter, AudioHolesAreFilledOrJumped) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("systemAudio.mov"));
    FfmpegMovieWriter writer(path, {});
    ASSERT_TRUE(writer.addTrack(MovieWriter::AudioTrack{48000, 2, 160000}));
    ASSERT_TRUE(writer.startWriting());
    auto second = [&](int startSecond) {
        for (int i = 0; i < 100; ++i) {
            const std::int64_t first = std::int64_t(startSecond) * 48000 + i * 480;
            appendWhenReady(writer, test::tone(SampleFormat::Float32, 48000, 2, 480, first,
                                               startSecond * kSecondNs + i * kSecondNs / 100));
        }
    };
    second(1);
    second(3);   // a 1 s hole: silence
    second(45);  // a 41 s hole: a jump
    ASSERT_TRUE(writer.finish());

    const auto movie = probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_EQ(movie.decodeErrors, 0);
    EXPECT_EQ(movie.decodedFrames, static_cast<int>(movie.packets.size()));
    int jumps = 0;
    for (std::size_t i = 1; i < movie.packets.size(); ++i) {
        const double step = movie.packets[i].ptsSeconds - movie.packets[i - 1].ptsSeconds;
        if (step > 1024.0 / 48000 + 1e-6) {
            ++jumps;
            EXPECT_GT(movie.packets[i].ptsSeconds, 44.9);
        }
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_NEAR(movie.packets.back().ptsSeconds, 46.0, 0.05);
}

// A failure on the encoder thread (here a block the resampler cannot take)
// ends writing, but what was encoded before it stays: the encoder is drained
// and the last, incomplete fragment written out, not only the complete ones.
TEST(MovieWriter, AFailurePartWayKeepsEverythingEncodedBeforeIt) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("microphone.mov"));
    FfmpegMovieWriter writer(path, {});
    ASSERT_TRUE(writer.addTrack(MovieWriter::AudioTrack{48000, 2, 160000}));
    ASSERT_TRUE(writer.startWriting());
    for (int i = 0; i < 350; ++i)  // 3.5 s: one complete 2 s fragment and 1.5 s of the next
        appendWhenReady(writer, test::tone(SampleFormat::Float32, 48000, 2, 480, std::int64_t(i) * 480,
                                           i * kSecondNs / 100));
    AudioBlock unmixable = AudioBlock::allocate(SampleFormat::Float32, 48000, 64, 480, 350 * kSecondNs / 100);
    appendWhenReady(writer, unmixable);
    for (int waited = 0; waited < 10000 && writer.status() != MovieWriter::Status::Failed; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(writer.status(), MovieWriter::Status::Failed);
    ASSERT_TRUE(writer.error().has_value());
    EXPECT_FALSE(writer.finish());

    const auto movie = probeMovie(path);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_EQ(movie.decodeErrors, 0);
    ASSERT_FALSE(movie.packets.empty());
    EXPECT_GT(movie.packets.back().ptsSeconds, 3.4) << "the audio after the last complete fragment was lost";
}

TEST(MovieWriter, RefusesWhatDoesNotFit) {
    test::TempDir dir;
    // A folder that does not exist: creation throws an FFmpeg error.
    try {
        FfmpegMovieWriter writer(dir.filePath(QStringLiteral("missing/track.mov")), {});
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const Error& error) {
        EXPECT_EQ(error.errorDomain(), QStringLiteral("FFmpeg"));
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("avio_open: ")));
    }

    FfmpegMovieWriter noTrack(dir.filePath(QStringLiteral("a.mov")), {});
    EXPECT_FALSE(noTrack.startWriting());
    EXPECT_EQ(noTrack.status(), MovieWriter::Status::Failed);
    EXPECT_TRUE(noTrack.error().has_value());

    FfmpegMovieWriter writer(dir.filePath(QStringLiteral("b.mov")), {});
    EXPECT_FALSE(writer.addTrack(MovieWriter::VideoTrack{0, 240, 30, VideoCodec::H264, 1'000'000, 60}));
    ASSERT_TRUE(writer.addTrack(MovieWriter::AudioTrack{48000, 2, 160000}));
    EXPECT_FALSE(writer.addTrack(MovieWriter::AudioTrack{48000, 2, 160000}));
    ASSERT_TRUE(writer.startWriting());
    EXPECT_FALSE(writer.append(test::screenFrame(64, 64, 0, 0)));  // a picture for a sound track
    EXPECT_FALSE(writer.append(AudioBlock{}));                      // a block without format
    EXPECT_TRUE(writer.append(test::tone(SampleFormat::Float32, 48000, 2, 480, 0, 0)));
    EXPECT_TRUE(writer.finish());
}

}  // namespace
