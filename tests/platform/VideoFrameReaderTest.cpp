#include "platform/FakeVideoFrameReader.h"
#include "platform/FfmpegVideoFrameReader.h"
#include "projectfixture/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rendivo::test {
namespace {

// The thumbnail's use: a 1280 × 720 screen read near 1 s, fitted within
// 640 × 640. Any frame from the key frame before the time up to the time will
// do; here the key frames sit every 2 s, so frames 0 to 30.
TEST(FfmpegVideoFrameReader, ReadsAFrameNearTheTimeFittedWithinTheSize) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(path, MovieLayout{QSize(1280, 720), 30, 0, 1.5, VideoCodec::HEVC, PixelFormat::BGRA});
    const FfmpegVideoFrameReader reader;
    const VideoFrame frame = reader.readFrame(path, 1.0, QSize(640, 640));
    EXPECT_EQ(frame.format, PixelFormat::BGRA);
    EXPECT_EQ(QSize(frame.width, frame.height), QSize(640, 360));
    const int number = frameNumberOf(frame);
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 30);
    EXPECT_EQ(number, std::lround(double(frame.presentationTimeNs) * 30 / 1e9));
    // Times out of range still give a picture; a file without video fails.
    EXPECT_EQ(reader.readFrame(path, -3, QSize(640, 640)).width, 640);
    EXPECT_EQ(reader.readFrame(path, 99, QSize(640, 640)).width, 640);
    EXPECT_THROW(reader.readFrame(dir.write(QStringLiteral("x.mov"), "nothing"), 0, QSize(640, 640)), Error);
}

TEST(FakeVideoFrameReader, AnswersFittedGreyFramesOrItsFailure) {
    FakeVideoFrameReader reader(QSize(1280, 720));
    const VideoFrame frame = reader.readFrame(QStringLiteral("/p/screen.mov"), 0.6, QSize(640, 640));
    EXPECT_EQ(QSize(frame.width, frame.height), QSize(640, 360));
    EXPECT_EQ(frame.planes[0].data[3], 255);
    reader.setFailure(Error(QStringLiteral("FFmpeg"), -1, QStringLiteral("broken")));
    EXPECT_THROW(reader.readFrame(QStringLiteral("/p/screen.mov"), 1, QSize(640, 640)), Error);
    const auto requests = reader.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].timeSeconds, 0.6);
    EXPECT_EQ(requests[1].maxSize, QSize(640, 640));
}

TEST(VideoFrameReader, FittedWithinScalesDownOnly) {
    struct Case {
        QSize size;
        QSize bounds;
        QSize expected;
    };
    const Case cases[] = {
        {QSize(1280, 720), QSize(640, 640), QSize(640, 360)},
        {QSize(720, 1280), QSize(640, 640), QSize(360, 640)},
        {QSize(320, 180), QSize(640, 640), QSize(320, 180)},
        {QSize(4000, 10), QSize(640, 640), QSize(640, 2)},
        {QSize(10000, 1), QSize(640, 640), QSize(640, 1)},
        {QSize(1280, 720), QSize(), QSize(1280, 720)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedWithin(c.size, c.bounds), c.expected) << c.size.width() << "x" << c.size.height();
}

}  // namespace
}  // namespace rendivo::test
