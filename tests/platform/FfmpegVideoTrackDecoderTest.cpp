/*
 * Tests FfmpegVideoTrackDecoder on movies from the fixture's writeMovie, whose frames carry their
 * own number that frameNumberOf reads back, so every read checks which frame came back and not
 * just that one did. Parameterized over HEVC and H.264, the tests cover exact reads (frameAt) in
 * random and forward order against the decoder's seek and decode counts, reuse of picture memory
 * once the caller lets go, and tolerant reads (frameNear). They also compare fitted BGRA and 4:2:0
 * planar reads with a scaled or converted plain read. Other tests cover a variable-rate stream,
 * grey preservation, and inputs that must make the constructor throw Error without blocking.
 */
#include "platform/FfmpegVideoTrackDecoder.h"
#include "platform/Bt709Conversion.h"
#include "platform/FfmpegMovieWriter.h"
#include "projectfixture/ProjectFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <thread>

namespace rendivo::test {
namespace {

// Every generated movie runs at this rate, and times are written as MediaTime{frame, kRate}.
constexpr int kRate = 30;

// A 4 s movie at 30 fps from 0 in the codec; frame k at k / 30 carries k.
QString writeNumberedMovie(const TempDir& dir, VideoCodec codec) {
    // 4 s at 30 fps is 120 frames, numbered 0 to 119, at 320x180.
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(path, MovieLayout{QSize(320, 180), kRate, 0, 4, codec, PixelFormat::BGRA});
    return path;
}

// The frame at or before `ns`: floor(ns × 30 / 1e9), exactly.
int frameAtOrBefore(std::int64_t ns) { return static_cast<int>(ns * kRate / 1'000'000'000); }

// A BGRA frame copied into an image of its own.
QImage copiedDecodedPicture(const VideoFrame& frame) {
    // The QImage first wraps the decoder's plane without owning it. copy() gives it its own
    // pixels, so it stays valid when the decoder reuses that memory. Reading it as premultiplied
    // is exact only because the frames are opaque.
    return QImage(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride,
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

class DecoderByCodec : public ::testing::TestWithParam<VideoCodec> {};

TEST_P(DecoderByCodec, ExactReadsInRandomOrderGiveTheFrameAtOrBefore) {
    TempDir dir;
    FfmpegVideoTrackDecoder decoder(writeNumberedMovie(dir, GetParam()));
    EXPECT_EQ(decoder.naturalSize(), QSize(320, 180));
    // Fixed seeds make the random times the same on every run.
    std::mt19937 random(30);
    std::uniform_int_distribution<std::int64_t> times(0, 4'000'000'000 - 1);
    for (int i = 0; i < 40; ++i) {
        const std::int64_t ns = times(random);
        const VideoFrame frame = decoder.frameAt(MediaTime::fromNanoseconds(ns));
        ASSERT_EQ(frame.format, PixelFormat::BGRA);
        // The stride must hold whole 4-byte pixels so rows can be wrapped as an image.
        ASSERT_EQ(frame.planes[0].stride % 4, 0);
        // data[3] is the alpha byte of the first BGRA pixel.
        EXPECT_EQ(frame.planes[0].data[3], 255) << "opaque, so it wraps as premultiplied ARGB as it is";
        EXPECT_EQ(frameNumberOf(frame), frameAtOrBefore(ns)) << "at " << ns << " ns";
        // Compared in whole microseconds: frame 2 is expected at 2 × 1,000,000 / 30 = 66,666 µs,
        // and 66,666,666 ns / 1000 truncates to the same.
        EXPECT_EQ(frame.presentationTimeNs / 1000, std::int64_t(frameAtOrBefore(ns)) * 1'000'000 / kRate)
            << "at " << ns << " ns";
    }
    // Before the first frame: the first; after the last: the last.
    EXPECT_EQ(frameNumberOf(decoder.frameAt(MediaTime{-1, 1})), 0);
    EXPECT_EQ(frameNumberOf(decoder.frameAt(MediaTime{60, 1})), 119);
}

TEST_P(DecoderByCodec, ForwardReadsAfterOneSeekDoNotSeekAgain) {
    TempDir dir;
    FfmpegVideoTrackDecoder decoder(writeNumberedMovie(dir, GetParam()));
    // From frame 16 (the writer places key frames every 2 s from the first
    // frame) to 3.5 s frame by frame, across the key frame of frame 60.
    for (int frame = 16; frame <= 105; ++frame)
        ASSERT_EQ(frameNumberOf(decoder.frameAt(MediaTime{frame, kRate})), frame);
    // A single seek serves the whole run: the first read seeks to the key frame at frame 0, and
    // every later read, including across the key frame at frame 60, decodes forward.
    EXPECT_EQ(decoder.statistics().seeks, 1);
    EXPECT_EQ(decoder.statistics().decodedFrames, 107) << "frames 0 to 106: from the key frame, one ahead";
    // The same time again decodes nothing; going back seeks.
    const int decoded = decoder.statistics().decodedFrames;
    EXPECT_EQ(frameNumberOf(decoder.frameAt(MediaTime{105, kRate})), 105);
    // Asking again for the frame already returned must not decode anything.
    EXPECT_EQ(decoder.statistics().decodedFrames, decoded);
    // Frame 10 lies behind the decoder's position, so it has to seek a second time.
    EXPECT_EQ(frameNumberOf(decoder.frameAt(MediaTime{10, kRate})), 10);
    EXPECT_EQ(decoder.statistics().seeks, 2);
}

// The decoder writes its next picture into the last one's memory only when
// nobody holds that picture any more.
TEST_P(DecoderByCodec, APictureStillHeldIsNeverWrittenOver) {
    TempDir dir;
    FfmpegVideoTrackDecoder decoder(writeNumberedMovie(dir, GetParam()));
    // Frame 10 stays held through the loop, so none of frames 11 to 14 may be decoded into its
    // memory.
    const VideoFrame held = decoder.frameAt(MediaTime{10, kRate});
    const std::uint8_t* heldMemory = held.planes[0].data;
    for (int frame = 11; frame <= 14; ++frame) {
        const VideoFrame next = decoder.frameAt(MediaTime{frame, kRate});
        EXPECT_NE(next.planes[0].data, heldMemory);
        EXPECT_EQ(frameNumberOf(next), frame);
    }
    EXPECT_EQ(frameNumberOf(held), 10);
    EXPECT_EQ(held.presentationTimeNs, std::int64_t(10) * 1'000'000'000 / kRate);

    // Let go of every picture: the next one reuses the memory and is whole.
    const std::uint8_t* lastMemory = nullptr;
    {
        const VideoFrame last = decoder.frameAt(MediaTime{15, kRate});
        lastMemory = last.planes[0].data;
    }
    const VideoFrame reused = decoder.frameAt(MediaTime{16, kRate});
    EXPECT_EQ(reused.planes[0].data, lastMemory);
    EXPECT_EQ(frameNumberOf(reused), 16);
    EXPECT_EQ(reused.presentationTimeNs, std::int64_t(16) * 1'000'000'000 / kRate);
}

// Each read must return a frame whose own time lies within the tolerance of the asked time. The
// frame's number must also match that time (lround(time × 30)), so picture and timestamp agree.
TEST_P(DecoderByCodec, TolerantReadsStayWithinTheirTolerance) {
    TempDir dir;
    FfmpegVideoTrackDecoder decoder(writeNumberedMovie(dir, GetParam()));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> times(0, 4);
    for (const double tolerance : {0.02, 0.1, 0.5}) {
        for (int i = 0; i < 15; ++i) {
            const double time = times(random);
            const VideoFrame frame = decoder.frameNear(MediaTime::fromSeconds(time), tolerance);
            const double frameTime = double(frame.presentationTimeNs) / 1e9;
            EXPECT_LE(std::fabs(frameTime - time), tolerance + 1e-9) << "at " << time << " s";
            EXPECT_EQ(frameNumberOf(frame), std::lround(frameTime * kRate));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FfmpegVideoTrackDecoder, DecoderByCodec,
                         ::testing::Values(VideoCodec::HEVC, VideoCodec::H264),
                         [](const auto& info) { return info.param == VideoCodec::HEVC ? "Hevc" : "H264"; });

// A take whose capture dropped frames 10 to 19 and then ran at 15 fps: the
// frame times come from the stream, not from a nominal rate.
TEST(FfmpegVideoTrackDecoder, DroppedFramesAndVariableRateReadByTheirTimes) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    {
        FfmpegMovieWriter writer(path, MovieWriter::Options{});
        MovieWriter::VideoTrack track;
        track.width = 160;
        track.height = 90;
        track.codec = VideoCodec::HEVC;
        // Only these track fields are set; the rest keep their defaults.
        track.bitrateBps = 200'000;
        ASSERT_TRUE(writer.addTrack(track));
        ASSERT_TRUE(writer.startWriting());
        std::vector<int> numbers;
        // Frames 0 to 9 at 30 fps, then none for frames 10 to 19, then every second frame from 20
        // to 58 (15 fps). Each frame is timestamped k / 30 s, so the stream's times carry the
        // gaps.
        for (int k = 0; k < 10; ++k)
            numbers.push_back(k);
        for (int k = 20; k < 60; k += 2)
            numbers.push_back(k);
        for (const int k : numbers) {
            const VideoFrame frame = numberedFrame(PixelFormat::BGRA, QSize(160, 90), k, std::int64_t(k) * 1'000'000'000 / 30);
            // Here append itself reports when the writer is busy, so it is retried every
            // millisecond until it accepts the frame.
            while (!writer.append(frame))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(writer.finish());
    }
    FfmpegVideoTrackDecoder decoder(path);
    struct Case {
        int timeInFrames;
        int expected;
    };
    // 15 and 19 fall in the gap and give 9; 21 gives 20 and 35 gives 34 because only even frames
    // exist there; 70 is past the end and gives 58. 12 comes last, after 58, so it is a backward
    // read into the gap.
    for (const Case c : {Case{5, 5}, Case{9, 9}, Case{15, 9}, Case{19, 9}, Case{20, 20}, Case{21, 20}, Case{35, 34},
                         Case{58, 58}, Case{70, 58}, Case{12, 9}}) {
        EXPECT_EQ(frameNumberOf(decoder.frameAt(MediaTime{c.timeInFrames, 30})), c.expected)
            << "at frame time " << c.timeInFrames;
    }
}

TEST(FfmpegVideoTrackDecoder, ScalesDownWithinTheAskedSize) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(path, MovieLayout{QSize(320, 180), kRate, 0, 0.5, VideoCodec::H264, PixelFormat::BGRA});
    struct Case {
        QSize bounds;
        QSize expected;
    };
    // Fitting keeps the 16:9 shape without enlarging. (160,160) is limited by width to 160x90.
    // (100,30) is limited by height: 320 × 30 / 180 ≈ 53.3, giving 53x30. Empty bounds and
    // (640,640) keep 320x180.
    for (const Case c : {Case{QSize(), QSize(320, 180)}, Case{QSize(160, 160), QSize(160, 90)},
                         Case{QSize(640, 640), QSize(320, 180)}, Case{QSize(100, 30), QSize(53, 30)}}) {
        FfmpegVideoTrackDecoder decoder(path, FfmpegVideoTrackDecoder::Options{c.bounds});
        const VideoFrame frame = decoder.frameAt(MediaTime{5, kRate});
        EXPECT_EQ(QSize(frame.width, frame.height), c.expected);
        // The frame number is checked only for the three outputs at least 100 pixels wide.
        if (c.expected.width() >= 100) {
            EXPECT_EQ(frameNumberOf(frame), 5);
        }
    }
}

// A whole screen drawn at the output size is shrunk in the decoder's own
// conversion: the fitted picture must be the whole frame averaged as a
// smooth shrink would, and plain reads of the same frame must stay whole.
TEST(FfmpegVideoTrackDecoder, FittedReadsShrinkTheWholePictureAndPlainReadsStayWhole) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(path, MovieLayout{QSize(640, 360), kRate, 0, 1, VideoCodec::HEVC, PixelFormat::BGRA});
    FfmpegVideoTrackDecoder decoder(path);
    struct Case {
        int frame;
        QSize bounds;
        QSize expected;
    };
    // Sizes round to the nearest pixel: (300,180) gives 640 × 300 / 360... as width-limited, 360 ×
    // 300 / 640 = 168.75, so 169 tall. A zero width is treated like no bounds, and (1280,720) does
    // not enlarge past 640x360.
    for (const Case c : {Case{3, QSize(320, 180), QSize(320, 180)}, Case{4, QSize(480, 480), QSize(480, 270)},
                         Case{4, QSize(300, 180), QSize(300, 169)}, Case{9, QSize(1280, 720), QSize(640, 360)},
                         Case{10, QSize(), QSize(640, 360)}, Case{11, QSize(0, 180), QSize(640, 360)},
                         Case{12, QSize(320, 180), QSize(320, 180)}}) {
        SCOPED_TRACE(c.frame);
        const VideoFrame fitted = decoder.fittedFrameAt(MediaTime{c.frame, kRate}, c.bounds);
        ASSERT_EQ(QSize(fitted.width, fitted.height), c.expected);
        EXPECT_EQ(frameNumberOf(fitted), c.frame);
        // The fitted frame's time must lie within 1 µs of frame / 30 s.
        EXPECT_NEAR(double(fitted.presentationTimeNs), double(c.frame) * 1e9 / kRate, 1000);
        const QImage shrunkByFitting = copiedDecodedPicture(fitted);

        // The plain read comes from the same decoder right after the fitted one, so it also checks
        // that the fitted read left the plain path at full size.
        const VideoFrame plain = decoder.frameAt(MediaTime{c.frame, kRate});
        ASSERT_EQ(QSize(plain.width, plain.height), QSize(640, 360));
        EXPECT_EQ(frameNumberOf(plain), c.frame);
        // The reference is the plain read shrunk by Qt's smooth scaling to the same size.
        const QImage shrunkAfter =
            copiedDecodedPicture(plain).scaled(c.expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        long long total = 0;
        for (int y = 0; y < c.expected.height(); ++y)
            for (int x = 0; x < c.expected.width(); ++x) {
                const QRgb a = shrunkByFitting.pixel(x, y);
                const QRgb b = shrunkAfter.pixel(x, y);
                // Every fitted pixel must stay opaque.
                ASSERT_EQ(qAlpha(a), 255) << x << "," << y;
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        // The mean absolute difference per channel must be under 3 of 255 across the whole
        // picture.
        EXPECT_LT(double(total) / (c.expected.width() * c.expected.height() * 3), 3.0);
    }
}

// An export composing in 4:2:0 reads the screen that way: the same frame,
// at the same fitted size, as the BGRA read converted; a picture still held
// keeps its pixels while later frames are read (the decoded picture itself
// is lent out when no shrink is needed).
TEST_P(DecoderByCodec, PlanarReadsMatchTheBgraReadConverted) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(path, MovieLayout{QSize(640, 360), kRate, 0, 1, GetParam(), PixelFormat::BGRA});
    FfmpegVideoTrackDecoder decoder(path);
    struct Case {
        int frame;
        QSize bounds;
        QSize expected;
    };
    for (const Case c : {Case{3, QSize(640, 360), QSize(640, 360)}, Case{4, QSize(320, 180), QSize(320, 180)},
                         Case{5, QSize(1280, 720), QSize(640, 360)}, Case{6, QSize(300, 180), QSize(300, 169)}}) {
        SCOPED_TRACE(c.frame);
        // The planar read returns an optional; an empty result fails the case.
        const std::optional<Yuv420Frame> planar = decoder.fittedPlanarFrameAt(MediaTime{c.frame, kRate}, c.bounds);
        ASSERT_TRUE(planar.has_value());
        ASSERT_EQ(QSize(planar->width, planar->height), c.expected);
        // Copies the Y plane row by row, stride padding included, so it can be compared after
        // later reads.
        const std::vector<std::uint8_t> held(planar->planes.y,
                                             planar->planes.y + std::ptrdiff_t(planar->planes.yStride) * planar->height);

        const VideoFrame bgra = decoder.fittedFrameAt(MediaTime{c.frame, kRate}, c.bounds);
        ASSERT_EQ(QSize(bgra.width, bgra.height), c.expected);
        Yuv420Frame converted = Yuv420Frame::allocate(bgra.width, bgra.height);
        // The fitted BGRA read is converted with bgraToBt709Planar to give the expected planes.
        bgraToBt709Planar(bgra.planes[0].data, bgra.planes[0].stride, bgra.width, bgra.height, converted.planes);
        long long total = 0;
        for (int y = 0; y < planar->height; ++y)
            for (int x = 0; x < planar->width; ++x)
                total += std::abs(planar->planes.y[y * planar->planes.yStride + x] -
                                  converted.planes.y[y * converted.planes.yStride + x]);
        // Only luma is compared; its mean absolute difference must be under 1.5 of 255.
        EXPECT_LT(double(total) / (planar->width * planar->height), 1.5);

        // Three later frames are read and discarded while planar is still alive.
        for (int later = c.frame + 1; later < c.frame + 4; ++later)
            decoder.fittedPlanarFrameAt(MediaTime{later, kRate}, c.bounds);
        // The held planar picture's luma must be byte for byte what was copied before those reads.
        EXPECT_TRUE(std::equal(held.begin(), held.end(), planar->planes.y));
    }
}

// The take's pictures are grey: a shrunk read must keep them grey, as the
// read at the natural size does, not tint them.
TEST(FfmpegVideoTrackDecoder, ShrunkReadsKeepGreysGrey) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(path, MovieLayout{QSize(640, 360), kRate, 0, 0.5, VideoCodec::HEVC, PixelFormat::BGRA});
    FfmpegVideoTrackDecoder decoder(path);
    // Checks the natural size, an exact half, and a fit to 500x300 whose shape differs from the
    // source.
    for (const QSize bounds : {QSize(), QSize(320, 180), QSize(500, 300)}) {
        SCOPED_TRACE(bounds.width());
        const QImage picture = copiedDecodedPicture(decoder.fittedFrameAt(MediaTime{3, kRate}, bounds));
        int worst = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                // A grey pixel has equal channels, so the worst red-green or blue-green gap over
                // the whole picture must stay within 1.
                worst = std::max({worst, std::abs(qRed(p) - qGreen(p)), std::abs(qBlue(p) - qGreen(p))});
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(FfmpegVideoTrackDecoder, FilesWithoutDecodableVideoFailToOpen) {
    TempDir dir;
    const QString tone = dir.filePath(QStringLiteral("microphone.mov"));
    writeTone(tone, ToneLayout{}, 0, 0.5);
    const QString fifo = dir.filePath(QStringLiteral("fifo.mov"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.mov"))));
    // Six inputs: an audio-only movie, non-container bytes, an empty file, a missing path, a
    // folder and a FIFO.
    const QString paths[] = {tone, dir.write(QStringLiteral("noise.mov"), QByteArray(5000, 'q')),
                             dir.write(QStringLiteral("empty.mov"), QByteArray()), dir.filePath(QStringLiteral("missing.mov")),
                             dir.filePath(QStringLiteral("folder.mov")), fifo};
    for (const QString& path : paths) {
        // The constructor runs on its own thread, so a blocking open of the FIFO shows up as a 10
        // s timeout instead of a hang.
        auto opening = std::async(std::launch::async, [&] { FfmpegVideoTrackDecoder decoder(path); });
        ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready) << qPrintable(path);
        // get() rethrows whatever the constructor threw, and each input must produce Error.
        EXPECT_THROW(opening.get(), Error) << qPrintable(path);
    }
}

}  // namespace
}  // namespace rendivo::test
