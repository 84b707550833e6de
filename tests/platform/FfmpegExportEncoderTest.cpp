/*
 * Tests that the export encoder writes an MP4 whose moov box comes before mdat. Each movie holds
 * one video stream and AAC stereo sound, checked for codec, tag, size, BT.709 colour, frame count,
 * duration and rate. The main test runs once per entry in kCodecCases and is skipped when that
 * codec has no encoder. Other tests check that composed 4:2:0 pictures decode back to the values
 * written, that a picture of the wrong size is refused, and that opening in a missing folder
 * throws.
 */
#include "platform/FfmpegExportEncoder.h"
#include "platform/FfmpegVideoTrackDecoder.h"

#include "MovieProbe.h"
#include "support/TempDir.h"
#include "platform/FfmpegUtil.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

namespace rendivo {
namespace {

// `name` serves both the skip message and the generated test name; `tag` is four characters packed
// with MKTAG to compare against the stream's codec_tag.
struct CodecCase {
    const char* name;
    ExportCodec codec;
    AVCodecID id;
    const char* tag;
};

class FfmpegExportEncoderTest : public testing::TestWithParam<CodecCase> {};

// Gives the position of the first box of `type`, or -1; a missing mdat then makes the
// moov-before-mdat check fail, since no index is below -1.
int indexOfBox(const std::vector<test::Box>& boxes, const char* type) {
    const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const test::Box& b) { return b.type == type; });
    return found == boxes.end() ? -1 : static_cast<int>(found - boxes.begin());
}

TEST_P(FfmpegExportEncoderTest, WritesFastStartMovieWithAacSound) {
    const CodecCase& c = GetParam();
    if (!FfmpegExportEncoder::hasEncoder(c.codec))
        GTEST_SKIP() << "no encoder for " << c.name;
    test::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/out.mp4");
    FfmpegExportEncoder encoder;
    encoder.open(path, ExportEncoderSettings{c.codec, 320, 180, 30, true});
    // Frames drawn at another size are scaled to the movie's.
    QImage frame(640, 360, QImage::Format_ARGB32_Premultiplied);
    // 48000 Hz / 30 = 1600 sample frames, two floats each, so 3200 values.
    const std::vector<float> sound(2 * 1600, 0.25f);  // 1/30 s of stereo
    // 60 frames at 30 fps give the 2 s duration and the 60 video frames checked below.
    for (int i = 0; i < 60; ++i) {
        // Hue steps of 6 degrees make each of the 60 frames a different picture.
        frame.fill(QColor::fromHsv((i * 6) % 360, 200, 200));
        encoder.writeVideo(frame, i);
        encoder.writeAudio(sound.data(), 1600);
    }
    encoder.finish();

    const std::vector<test::Box> boxes = test::topLevelBoxes(path);
    ASSERT_GE(indexOfBox(boxes, "moov"), 0);
    EXPECT_LT(indexOfBox(boxes, "moov"), indexOfBox(boxes, "mdat"));

    const ffmpeg::InputFormatContextPtr input = ffmpeg::openInput(path);
    // Stream 0 is taken as video and stream 1 as audio.
    ASSERT_EQ(input->nb_streams, 2u);
    const AVCodecParameters* video = input->streams[0]->codecpar;
    const AVCodecParameters* audio = input->streams[1]->codecpar;
    EXPECT_EQ(video->codec_id, c.id);
    EXPECT_EQ(video->codec_tag, MKTAG(c.tag[0], c.tag[1], c.tag[2], c.tag[3]));
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 180);
    EXPECT_EQ(video->color_primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(audio->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->sample_rate, 48000);
    EXPECT_EQ(audio->ch_layout.nb_channels, 2);
    EXPECT_EQ(input->streams[0]->nb_frames, 60);
    EXPECT_NEAR(static_cast<double>(input->duration) / AV_TIME_BASE, 2.0, 0.1);
    EXPECT_EQ(av_q2d(input->streams[0]->avg_frame_rate), 30.0);
}

const CodecCase kCodecCases[] = {
    {"h264", ExportCodec::h264, AV_CODEC_ID_H264, "avc1"},
    {"hevc", ExportCodec::hevc, AV_CODEC_ID_HEVC, "hvc1"},
};

INSTANTIATE_TEST_SUITE_P(Codecs, FfmpegExportEncoderTest, testing::ValuesIn(kCodecCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A composed 4:2:0 picture goes to the encoder as it is, each frame its own
// (the picture is released at once after the call, as an export does); a
// picture of another size than the movie's is refused.
TEST(FfmpegExportEncoderPlanarTest, PlanarPicturesAreEncodedAsGiven) {
    test::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/planar.mp4");
    FfmpegExportEncoder encoder;
    encoder.open(path, ExportEncoderSettings{ExportCodec::h264, 320, 180, 30, false});
    ASSERT_TRUE(encoder.takesPlanarFrames());
    // Luma cycles every 12 frames, e.g. frame 23 gives 40 + 15 * 11 = 205, so decoded frames can
    // be told apart.
    const auto lumaOf = [](int index) { return 40 + 15 * (index % 12); };
    for (int i = 0; i < 24; ++i) {
        Yuv420Frame picture = Yuv420Frame::allocate(320, 180);
        fillBt709Planar(picture.planes, 0, 0, 320, 180, Bt709Value{std::uint8_t(lumaOf(i)), 100, 150});
        encoder.writePlanarVideo(picture, i);
    }
    // Width 322 differs from the movie's 320; pts 24 follows the last accepted frame.
    EXPECT_THROW(encoder.writePlanarVideo(Yuv420Frame::allocate(322, 180), 24), std::exception);
    encoder.finish();

    FfmpegVideoTrackDecoder decoder(path);
    for (int i : {0, 5, 11, 23}) {
        SCOPED_TRACE(i);
        const std::optional<Yuv420Frame> decoded = decoder.fittedPlanarFrameAt(MediaTime{i, 30}, QSize(320, 180));
        ASSERT_TRUE(decoded.has_value());
        // Samples the picture's centre: luma row 90, column 160; chroma planes are half size, so
        // row 45, column 80. A tolerance of 2 allows for lossy coding.
        EXPECT_NEAR(decoded->planes.y[90 * decoded->planes.yStride + 160], lumaOf(i), 2);
        EXPECT_NEAR(decoded->planes.u[45 * decoded->planes.uStride + 80], 100, 2);
        EXPECT_NEAR(decoded->planes.v[45 * decoded->planes.vStride + 80], 150, 2);
    }
}

TEST(FfmpegExportEncoderFailureTest, UnwritableFolderThrows) {
    FfmpegExportEncoder encoder;
    // Default settings suffice, since opening fails at the missing parent folder.
    EXPECT_ANY_THROW(encoder.open(QStringLiteral("/nonexistent-folder/x/out.mp4"), ExportEncoderSettings{}));
}

}  // namespace
}  // namespace rendivo
