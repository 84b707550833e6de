#pragma once

// Ownership and error helpers for the FFmpeg libraries. This header includes
// the FFmpeg C headers, so only .cpp files of src/platform (and tests that
// inspect files with libavformat) may include it; public headers never do.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "model/Error.h"

#include <QString>

#include <memory>

namespace rendivo::ffmpeg {

// An input context opened with avformat_open_input.
struct InputFormatContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// An output context from avformat_alloc_output_context2: its I/O is closed
// (when the format has a file) before the context is freed.
struct OutputFormatContextDeleter {
    void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using InputFormatContextPtr = std::unique_ptr<AVFormatContext, InputFormatContextDeleter>;
using OutputFormatContextPtr = std::unique_ptr<AVFormatContext, OutputFormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

// The av_strerror text of an FFmpeg error code.
QString errorText(int errorCode);

// An error of domain "FFmpeg" whose code is the FFmpeg error code and whose
// description names the operation: "<operation>: <av_strerror text>".
Error makeError(int errorCode, const QString& operation);

// Throws makeError(result, operation) when result is negative; else returns it.
int check(int result, const char* operation);

// Factories: each throws an "FFmpeg" Error (ENOMEM or the call's own code)
// instead of returning null.
FramePtr makeFrame();
PacketPtr makePacket();
CodecContextPtr makeCodecContext(const AVCodec* codec);
// Opens `path` for reading and reads its stream information.
InputFormatContextPtr openInput(const QString& path);
// An output context of the named muxer ("mov") for `path`; the file itself is
// not opened yet (avio_open is the caller's step, so that options can be set first).
OutputFormatContextPtr makeOutputContext(const char* formatName, const QString& path);
SwsContextPtr makeSwsContext(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight,
                             AVPixelFormat dstFormat, int flags);
// A resampler from one interleaved/planar layout and rate to another, initialised.
// `matrix`, when given, replaces the default channel mix: one row of input
// channel weights per output channel.
SwrContextPtr makeSwrContext(const AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate,
                             const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                             const double* matrix = nullptr);

}  // namespace rendivo::ffmpeg
