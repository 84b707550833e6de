// The fixture library itself: what the other tests rely on it to write.
#include "projectfixture/ProjectFixture.h"

#include "platform/FfmpegVideoTrackDecoder.h"
#include "storage/ProjectPackage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace rendivo::test {
namespace {

// The fixture writes a one-second take with two screen segments, a camera and a microphone tone.
// Loading the folder back through ProjectPackage must give the same media names, sources and
// duration.
TEST(ProjectFixture, WritesAFolderThatLoadsBack) {
    TempDir dir;
    TakeLayout layout;
    layout.duration = 1;
    // The second segment starts 0.5 s into the take, so the loaded project must hold it as
    // sources[1] with t 0.5 and its own file name.
    layout.segments = {segmentAt(QStringLiteral("screen.mov"), 0), segmentAt(QStringLiteral("screen-02.mov"), 0.5)};
    layout.camera = true;
    // A default ToneLayout is enough to get a microphone file; no system audio was requested, so
    // the loaded project must leave it empty.
    layout.microphone = ToneLayout{};
    const RecordingProject written = writeProject(dir.path(), layout);

    const RecordingProject loaded = ProjectPackage(dir.path()).loadProject();
    EXPECT_EQ(loaded.media.screen, QStringLiteral("screen.mov"));
    EXPECT_EQ(loaded.media.camera, QStringLiteral("camera.mov"));
    EXPECT_EQ(loaded.media.microphone, QStringLiteral("microphone.mov"));
    EXPECT_FALSE(loaded.media.systemAudio.has_value());
    ASSERT_EQ(loaded.sources.size(), 2u);
    EXPECT_EQ(loaded.sources[1].t, 0.5);
    EXPECT_EQ(loaded.sources[1].file, QStringLiteral("screen-02.mov"));
    EXPECT_EQ(loaded.duration, 1.0);
    // Each media file and events.json must exist in the folder as a regular file, not only be
    // named in the project.
    for (const char* name : {"screen.mov", "screen-02.mov", "camera.mov", "microphone.mov", "events.json"})
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(name))).isFile()) << name;
}

// Every frame number survives the encoder, in both codecs, and a scaled-down
// picture still reads.
TEST(ProjectFixture, FrameNumbersSurviveCompression) {
    // Each codec gets its own temporary folder, so the two movies never share a path.
    for (const VideoCodec codec : {VideoCodec::HEVC, VideoCodec::H264}) {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("movie.mov"));
        writeMovie(path, MovieLayout{QSize(320, 180), 30, 0.5, 1.5, codec, PixelFormat::BGRA});
        FfmpegVideoTrackDecoder decoder(path);
        // Frames 15 to 44 at a timescale of 30 cover 0.5 s up to just under 1.5 s. The number read
        // back from each decoded picture must equal the frame that was asked for.
        for (int frame = 15; frame < 45; ++frame) {
            const VideoFrame picture = decoder.frameAt(MediaTime{frame, 30});
            EXPECT_EQ(frameNumberOf(picture), frame) << "codec " << int(codec);
        }
        // A second decoder scales to 100×100. The picture must come out 100 wide, and its frame
        // number must still be readable at that size.
        FfmpegVideoTrackDecoder small(path, FfmpegVideoTrackDecoder::Options{QSize(100, 100)});
        const VideoFrame picture = small.frameAt(MediaTime{40, 30});
        EXPECT_EQ(picture.width, 100);
        EXPECT_EQ(frameNumberOf(picture), 40);
    }
}

}  // namespace
}  // namespace rendivo::test
