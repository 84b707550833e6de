/*
 * Tests FfmpegTrackTimingReader, which measures a track's start and end by scanning packets. The
 * fragmented movies come from two producers: the ffmpeg command-line tool (makeMovie) and the
 * app's FfmpegMovieWriter (makeWithOurWriter). End times are checked against ffprobe's reading and
 * against the known lengths of whole, offset and truncated movies. Unreadable files, a folder and
 * a FIFO must give no value and must not block. Tests that need the ffmpeg or ffprobe tools skip
 * when they are missing.
 */
#include "platform/FfmpegTrackTimingReader.h"

#include "platform/FfmpegMovieWriter.h"
#include "platform/MovieProbe.h"
#include "platform/SyntheticMedia.h"
#include "support/TempDir.h"

#include "MediaTypeName.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace rendivo;
using rendivo::test::MediaType;

namespace {

// Makes a fragmented QuickTime movie (2 s fragments, as the track writer
// writes them) of `seconds` of test video and a tone, starting at `offset`
// (the header is written after the first fragment so that it can hold the
// edit list of the empty stretch before the first sample).
bool makeMovie(const QString& path, double seconds, double offset = 0) {
    // Returns false when ffmpeg is not on the PATH; most callers treat that as a reason to skip.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        return false;
    QProcess ffmpeg;
    // Test-pattern video and a sine tone of equal length. x264 with a key frame every 30 frames
    // (one per second at 30 fps) and no B-frames, so packets come in presentation order.
    // -output_ts_offset shifts every timestamp by offset. The movflags fragment at key frames and
    // delay the header, and -frag_duration is in microseconds, so 2000000 means 2 s fragments.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString("testsrc=size=160x120:rate=30:duration=%1").arg(seconds),
                            "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds),
                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-bf", "0", "-c:a", "aac",
                            "-output_ts_offset", QString::number(offset),
                            "-movflags", "frag_keyframe+delay_moov+default_base_moof", "-frag_duration", "2000000", path});
    // Allows the encode up to 60 s; a timeout or nonzero exit counts as failure.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Chooses who writes the track and, for the app's writer, which video codec or the audio track.
enum class Maker { ffmpegTool, ourWriterHevc, ourWriterH264, ourWriterAudio };

// A 2.5 s track written the way a take writes it, starting 0.4 s in.
bool makeWithOurWriter(const QString& path, Maker maker) {
    MovieWriter::Options options;
    FfmpegMovieWriter writer(path, options);
    // 400 ms in nanoseconds: the first sample sits 0.4 s in.
    const HostTimeNs start = 400 * 1'000'000LL;
    if (maker == Maker::ourWriterAudio) {
        if (!writer.addTrack(MovieWriter::AudioTrack{48000, 2, 160000}) || !writer.startWriting())
            return false;
        // 250 blocks of 480 frames is 120000 frames, or 2.5 s at 48 kHz. Block i starts at sample
        // i × 480 and at host time start + i × 10 ms, so samples and clock agree.
        for (int i = 0; i < 250; ++i) {
            // Polls every millisecond until the writer takes input, so no block is appended while
            // it is busy.
            while (!writer.isReadyForMoreInput())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            writer.append(test::tone(SampleFormat::Float32, 48000, 2, 480, i * 480LL, start + i * 10 * 1'000'000LL));
        }
    } else {
        const VideoCodec codec = maker == Maker::ourWriterHevc ? VideoCodec::HEVC : VideoCodec::H264;
        if (!writer.addTrack(MovieWriter::VideoTrack{128, 96, 30, codec, 1'000'000, 60}) || !writer.startWriting())
            return false;
        // 75 frames at 30 fps is 2.5 s. Each time is i × 1e9 / 30 computed from i directly, so
        // rounding never accumulates from frame to frame.
        for (int i = 0; i < 75; ++i) {
            while (!writer.isReadyForMoreInput())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            writer.append(test::screenFrame(128, 96, i, start + i * 1'000'000'000LL / 30));
        }
    }
    // The writer's finish result decides whether the movie counts as made.
    return writer.finish();
}

}  // namespace

struct EndCase {
    const char* name;
    Maker maker;
    MediaType type;
};

class FfmpegTrackTimingReaderEnd : public ::testing::TestWithParam<EndCase> {};

// The end counts the last sample whole: a recovered take is not one frame
// or one audio block short.
TEST_P(FfmpegTrackTimingReaderEnd, IsTheLastPacketsStartPlusItsDurationAsFfprobeReadsIt) {
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        GTEST_SKIP() << "the ffprobe tool is not available";
    test::TempDir dir;
    const QString path = dir.filePath("track.mov");
    const EndCase& c = GetParam();
    // Tool-made cases use a 3 s movie starting at 0; writer-made cases use the 2.5 s tracks from
    // makeWithOurWriter.
    ASSERT_TRUE(c.maker == Maker::ffmpegTool ? makeMovie(path, 3.0) : makeWithOurWriter(path, c.maker));
    const std::optional<double> expected = test::ffprobeTrackEnd(path, c.type == MediaType::video);
    ASSERT_TRUE(expected.has_value());
    const std::optional<double> end = FfmpegTrackTimingReader().trackEndTime(path, c.type);
    ASSERT_TRUE(end.has_value());
    EXPECT_NEAR(*end, *expected, 1e-3);
}

const EndCase kEndCases[] = {
    {"FfmpegToolVideo", Maker::ffmpegTool, MediaType::video},
    {"FfmpegToolAudio", Maker::ffmpegTool, MediaType::audio},
    {"OurHevcVideo", Maker::ourWriterHevc, MediaType::video},
    {"OurH264Video", Maker::ourWriterH264, MediaType::video},
    {"OurAudio", Maker::ourWriterAudio, MediaType::audio},
};

INSTANTIATE_TEST_SUITE_P(Cases, FfmpegTrackTimingReaderEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A complete 6 s movie: the video end is held within 50 ms of 6 s, its start within 1 ms of 0, and
// the audio end within 100 ms.
TEST(FfmpegTrackTimingReader, MeasuresCompleteFragmentedMovie) {
    test::TempDir dir;
    const QString path = dir.filePath("screen.mov");
    if (!makeMovie(path, 6.0))
        GTEST_SKIP() << "the ffmpeg tool is not available";
    FfmpegTrackTimingReader reader;
    ASSERT_TRUE(reader.trackEndTime(path, MediaType::video));
    EXPECT_NEAR(*reader.trackEndTime(path, MediaType::video), 6.0, 0.05);
    EXPECT_NEAR(*reader.trackStartTime(path, MediaType::video), 0.0, 0.001);
    EXPECT_NEAR(*reader.trackEndTime(path, MediaType::audio), 6.0, 0.1);
}

// With a 1.25 s offset and 3 s of media, the start is 1.25 s and the end 1.25 + 3 = 4.25 s. The
// 0.04 s margin is just over one 1/30 s frame.
TEST(FfmpegTrackTimingReader, LaterSegmentStartsAfterItsEmptyStretch) {
    test::TempDir dir;
    const QString path = dir.filePath("screen-02.mov");
    if (!makeMovie(path, 3.0, 1.25))
        GTEST_SKIP() << "the ffmpeg tool is not available";
    FfmpegTrackTimingReader reader;
    ASSERT_TRUE(reader.trackStartTime(path, MediaType::video));
    EXPECT_NEAR(*reader.trackStartTime(path, MediaType::video), 1.25, 0.04);
    EXPECT_NEAR(*reader.trackEndTime(path, MediaType::video), 4.25, 0.05);
}

TEST(FfmpegTrackTimingReader, MovieCutOffMidWriteIsMeasuredUpToItsLastFragment) {
    test::TempDir dir;
    const QString path = dir.filePath("screen.mov");
    if (!makeMovie(path, 9.0))
        GTEST_SKIP() << "the ffmpeg tool is not available";
    QFile file(path);
    // Keeps the first 60% of the bytes, so the file ends partway into a later fragment.
    ASSERT_TRUE(file.resize(file.size() * 6 / 10));  // cut inside a later fragment
    FfmpegTrackTimingReader reader;
    const auto end = reader.trackEndTime(path, MediaType::video);
    ASSERT_TRUE(end);
    // Everything up to the cut is kept: at most one 2 s fragment is lost.
    EXPECT_GT(*end, 9.0 * 0.6 - 2.0 - 0.5);
    EXPECT_LE(*end, 9.0 + 0.05);
}

// Missing, non-container and empty files must each give no value, for start as well as end and for
// both media types.
TEST(FfmpegTrackTimingReader, UnreadableFilesGiveNothing) {
    test::TempDir dir;
    FfmpegTrackTimingReader reader;
    EXPECT_FALSE(reader.trackEndTime(dir.filePath("missing.mov"), MediaType::video));
    const QString garbage = dir.write("camera.mov", QByteArray(4096, 'x'));
    EXPECT_FALSE(reader.trackEndTime(garbage, MediaType::video));
    EXPECT_FALSE(reader.trackStartTime(garbage, MediaType::audio));
    const QString empty = dir.write("microphone.mov", QByteArray());
    EXPECT_FALSE(reader.trackEndTime(empty, MediaType::audio));
}

// The folder is checked on the test thread because it cannot block. The FIFO read runs on another
// thread because a reading open with no writer would block.
TEST(FfmpegTrackTimingReader, FifoOrFolderGivesNothingWithoutWaiting) {
    test::TempDir dir;
    const QString fifo = dir.filePath("screen.mov");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("camera.mov")));
    FfmpegTrackTimingReader reader;
    EXPECT_FALSE(reader.trackEndTime(dir.filePath("camera.mov"), MediaType::video));
    auto measured = std::async(std::launch::async, [&] { return reader.trackEndTime(fifo, MediaType::video); });
    // The lambda captures reader and fifo by reference, so the future must be allowed to finish
    // before the test leaves this scope.
    if (measured.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked reader go (it sees an empty stream) before failing.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
        measured.wait();
        FAIL() << "opening a FIFO waited for a writer";
    }
    EXPECT_FALSE(measured.get());
}
