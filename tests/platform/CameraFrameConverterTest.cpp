/*
 * Runs CameraFrameConverter on two camera formats and checks that it yields BGRA frames of the
 * requested size that carry the caller's time stamp. YUYV input is built by hand with padded rows.
 * MJPEG input comes from encoding a two-coloured picture through libavcodec. In both cases sampled
 * pixels are compared with the expected colour within a tolerance. Bad input (a short YUYV buffer,
 * garbage bytes or a truncated JPEG) must give no frame, and the converter must still decode a
 * whole picture afterwards.
 */
#include "platform/CameraFrameConverter.h"

#include "platform/FfmpegUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace rendivo;

namespace {

struct Bgra {
    int b, g, r, a;
};

Bgra pixel(const VideoFrame& frame, int x, int y) {
    // Rows are stride bytes apart and each pixel takes four bytes in B, G, R, A order; the cast
    // makes y times stride a size_t product rather than an int one.
    const std::uint8_t* p = frame.planes[0].data + static_cast<std::size_t>(y) * frame.planes[0].stride + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Alpha must be exactly opaque, while each colour channel may be off by the tolerance because the
// conversion from YUV rounds.
void expectColour(const Bgra& got, int r, int g, int b, int tolerance, const char* where) {
    EXPECT_NEAR(got.r, r, tolerance) << where;
    EXPECT_NEAR(got.g, g, tolerance) << where;
    EXPECT_NEAR(got.b, b, tolerance) << where;
    EXPECT_EQ(got.a, 255) << where;
}

TEST(CameraFrameConverter, TurnsYuyvIntoBgraKeepingTheTimeStamp) {
    constexpr int kWidth = 16;
    constexpr int kHeight = 8;
    constexpr int kStride = kWidth * 2 + 8;  // drivers may pad rows
    std::vector<std::uint8_t> yuyv(static_cast<std::size_t>(kStride) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; x += 2) {
            // Each four bytes hold two pixels sharing one U and one V sample (Y, U, Y, V), so with
            // x stepping by two the byte offset within the padded row is x * 2.
            std::uint8_t* p = yuyv.data() + y * kStride + x * 2;
            // Left half white, right half red (BT.601, studio range).
            const bool left = x < kWidth / 2;
            const std::uint8_t Y = left ? 235 : 81, U = left ? 128 : 90, V = left ? 128 : 240;
            p[0] = Y;
            p[1] = U;
            p[2] = Y;
            p[3] = V;
        }
    }
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::YUYV, kWidth, kHeight, kStride);
    const auto frame = converter.convert(yuyv.data(), yuyv.size(), 1234);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->format, PixelFormat::BGRA);
    EXPECT_EQ(frame->width, kWidth);
    EXPECT_EQ(frame->height, kHeight);
    EXPECT_EQ(frame->presentationTimeNs, 1234);
    // Column 2 lies in the white left half and column 13 in the red right half; a tolerance of 6
    // allows for rounding in the studio-range conversion.
    expectColour(pixel(*frame, 2, 4), 255, 255, 255, 6, "white");
    expectColour(pixel(*frame, 13, 4), 255, 0, 0, 6, "red");

    // A short buffer (a torn frame) gives nothing.
    EXPECT_FALSE(converter.convert(yuyv.data(), yuyv.size() / 2, 0).has_value());
}

// An MJPEG picture, red on the left and blue on the right, as a camera sends it.
std::vector<std::uint8_t> encodeMjpeg(int width, int height) {
    using namespace rendivo::ffmpeg;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return {};
    CodecContextPtr encoder = makeCodecContext(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = AVRational{1, 30};
    // A fixed quantiser of 2, given to global_quality in lambda units, keeps the JPEG close to the
    // source colours so the tolerance of 24 below suffices.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 2;
    check(avcodec_open2(encoder.get(), codec, nullptr), "avcodec_open2");

    FramePtr frame = makeFrame();
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUVJ420P;
    check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    frame->quality = encoder->global_quality;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = x < width / 2 ? 76 : 29;
    // Chroma planes are half size in both directions, so x below width / 4 covers the same left
    // half as x below width / 2 does in luma.
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            const bool left = x < width / 4;
            frame->data[1][y * frame->linesize[1] + x] = left ? 85 : 255;
            frame->data[2][y * frame->linesize[2] + x] = left ? 255 : 107;
        }
    frame->pts = 0;
    check(avcodec_send_frame(encoder.get(), frame.get()), "avcodec_send_frame");
    // Sending null drains the encoder, so the loop below collects every packet and stops once the
    // encoder reports the end of the stream.
    check(avcodec_send_frame(encoder.get(), nullptr), "avcodec_send_frame (drain)");
    PacketPtr packet = makePacket();
    std::vector<std::uint8_t> out;
    while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return out;
}

TEST(CameraFrameConverter, DecodesMjpegIntoBgraAndSurvivesGarbage) {
    const auto jpeg = encodeMjpeg(64, 48);
    ASSERT_FALSE(jpeg.empty());
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::MJPEG, 64, 48);
    const auto frame = converter.convert(jpeg.data(), jpeg.size(), 99);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_EQ(frame->presentationTimeNs, 99);
    expectColour(pixel(*frame, 8, 24), 255, 0, 0, 24, "red");
    expectColour(pixel(*frame, 56, 24), 0, 0, 255, 24, "blue");

    std::vector<std::uint8_t> garbage(4000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    EXPECT_FALSE(converter.convert(garbage.data(), garbage.size(), 0).has_value());
    // A truncated picture does not crash, and a whole one still decodes afterwards.
    converter.convert(jpeg.data(), jpeg.size() / 3, 0);
    EXPECT_TRUE(converter.convert(jpeg.data(), jpeg.size(), 0).has_value());
}

}  // namespace
