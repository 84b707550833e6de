#pragma once

// One webcam picture as a camera sends it: a single MJPEG frame in the 4:2:2
// form most webcams use, encoded from a pattern the benchmark chooses.

#include "platform/FfmpegUtil.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace rendivo::bench {

// `sample(plane, x, y)` gives each byte of the Y (0), Cb (1) and Cr (2) planes;
// the chroma planes are half as wide.
inline std::vector<std::uint8_t> mjpegPicture(int width, int height,
                                              const std::function<std::uint8_t(int, int, int)>& sample) {
    using namespace rendivo::ffmpeg;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    CodecContextPtr encoder = makeCodecContext(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ422P;
    encoder->time_base = AVRational{1, 30};
    check(avcodec_open2(encoder.get(), codec, nullptr), "avcodec_open2");
    FramePtr frame = makeFrame();
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUVJ422P;
    check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < frame->linesize[p]; ++x)
                frame->data[p][y * frame->linesize[p] + x] = sample(p, x, y);
    frame->pts = 0;
    check(avcodec_send_frame(encoder.get(), frame.get()), "avcodec_send_frame");
    check(avcodec_send_frame(encoder.get(), nullptr), "avcodec_send_frame");
    PacketPtr packet = makePacket();
    std::vector<std::uint8_t> out;
    while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return out;
}

}  // namespace rendivo::bench
