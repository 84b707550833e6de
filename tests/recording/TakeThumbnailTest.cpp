// The thumbnail of a take: its frame time, the picture's bound and file,
// and the failures that leave no thumbnail.

#include "recording/TakeThumbnail.h"

#include "platform/FakeVideoFrameReader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <string_view>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::TempDir;

namespace {

// One row of the frame-time table: the take's duration in seconds, the time frameTime must return
// for it, and a name that becomes the generated test's suffix.
struct TimeCase {
    std::string_view name;
    double duration;
    double expected;
};

class ThumbnailTime : public ::testing::TestWithParam<TimeCase> {};

}  // namespace

TEST_P(ThumbnailTime, HalfTheTakeAtMostOneSecondIn) {
    EXPECT_DOUBLE_EQ(TakeThumbnail::frameTime(GetParam().duration), GetParam().expected);
}

// Half of 3.0 is 1.5, which is capped to 1.0. Half of 1.2 is 0.6, which is under the cap and kept.
// A zero duration gives 0, and a negative duration is clamped to the start at 0.
const TimeCase kTimes[] = {
    {"ThreeSeconds", 3.0, 1.0},
    {"OnePointTwoSeconds", 1.2, 0.6},
    {"Empty", 0.0, 0.0},
    {"NegativeIsTheStart", -2.0, 0.0},
};

// The lambda turns each row's name into its test name, so the names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(TakeThumbnail, ThumbnailTime, ::testing::ValuesIn(kTimes),
                         [](const auto& info) { return std::string(info.param.name); });

// The thumbnail.jpg already in the folder holds bytes that are not an image. The read-back check
// expects jpeg, so it only passes if the earlier file is overwritten. The screen file is empty
// because the fake reader supplies the 1920x1080 frame itself.
TEST(TakeThumbnail, WritesAFittedJpegReplacingAnEarlierOne) {
    TempDir folder;
    QFile old(folder.filePath(QStringLiteral("thumbnail.jpg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
    old.close();
    QFile screen(folder.filePath(QStringLiteral("screen.mov")));
    ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
    screen.close();
    FakeVideoFrameReader reader(QSize(1920, 1080));
    EXPECT_EQ(TakeThumbnail::generateBlocking(reader, folder.path(), QStringLiteral("screen.mov"), 0.6),
              QStringLiteral("thumbnail.jpg"));
    // Exactly one frame is asked for. Its path is the folder joined with the screen name, and the
    // 0.6 time is passed through unchanged.
    ASSERT_EQ(reader.requests().size(), 1u);
    EXPECT_EQ(reader.requests()[0].path, QDir(folder.path()).filePath(QStringLiteral("screen.mov")));
    EXPECT_EQ(reader.requests()[0].timeSeconds, 0.6);
    QImageReader image(folder.filePath(QStringLiteral("thumbnail.jpg")));
    EXPECT_EQ(image.format(), QByteArray("jpeg"));
    // Fitting 1920x1080 into the bound gives 640x360: both sides are divided by 3, so the 16:9
    // shape is kept.
    EXPECT_EQ(image.size(), QSize(640, 360));
}

struct ThumbnailFailureCase {
    std::string_view name;
    QString screenName;
    bool readerFails;
};

class ThumbnailFailure : public ::testing::TestWithParam<ThumbnailFailureCase> {};

// Every failure must return a false result, leave no thumbnail.jpg behind and add exactly one line
// to the "projects" log.
TEST_P(ThumbnailFailure, NoThumbnailAndOneLogLine) {
    TempDir folder;
    QFile screen(folder.filePath(QStringLiteral("screen.mov")));
    ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
    screen.close();
    FakeVideoFrameReader reader;
    if (GetParam().readerFails)
        reader.setFailure(Error(QStringLiteral("Test"), 1, QStringLiteral("cannot open")));
    LogCapture log("projects");
    EXPECT_FALSE(TakeThumbnail::generateBlocking(reader, folder.path(), GetParam().screenName, 1.0));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("thumbnail.jpg"))));
    EXPECT_EQ(log.count(QStringLiteral("Thumbnail generation failed:")), 1);
    // An unsafe name is never opened.
    EXPECT_EQ(reader.requests().size(), GetParam().readerFails ? 1u : 0u);
}

// UnreadableFile reaches the reader, which then fails, so it makes one request. NameWithSlash is
// refused before the reader is asked, so it makes none.
const ThumbnailFailureCase kFailures[] = {
    {"UnreadableFile", QStringLiteral("screen.mov"), true},
    {"NameWithSlash", QStringLiteral("../screen.mov"), false},
};

INSTANTIATE_TEST_SUITE_P(TakeThumbnail, ThumbnailFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });
