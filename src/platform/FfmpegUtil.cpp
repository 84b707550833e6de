/*
 * Wraps FFmpeg allocation and error codes so that callers either get a working object or catch an
 * Error of domain "FFmpeg". Each factory hands back a unique_ptr whose deleter matches the call
 * that allocated it, and `check` is the shared gate that turns negative return codes into throws.
 * Objects built in several steps are owned by their pointer before the later steps run, so a throw
 * partway through still frees them.
 */
#include "platform/FfmpegUtil.h"

namespace rendivo::ffmpeg {

void OutputFormatContextDeleter::operator()(AVFormatContext* context) const {
    if (!context)
        return;
    // The I/O handle is closed only for muxers that write to a file; formats with AVFMT_NOFILE
    // have no handle of their own to close.
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

QString errorText(int errorCode) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    // When av_strerror knows no text for the code, the message falls back to the bare number, for
    // example "unknown error -5".
    if (av_strerror(errorCode, buffer, sizeof buffer) < 0)
        return QStringLiteral("unknown error %1").arg(errorCode);
    return QString::fromUtf8(buffer);
}

Error makeError(int errorCode, const QString& operation) {
    return Error(QStringLiteral("FFmpeg"), errorCode, operation + QStringLiteral(": ") + errorText(errorCode));
}

// Non-negative results are passed through unchanged, so a caller can use a returned stream index
// or byte count directly.
int check(int result, const char* operation) {
    if (result < 0)
        throw makeError(result, QString::fromUtf8(operation));
    return result;
}

FramePtr makeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("av_frame_alloc"));
    return frame;
}

PacketPtr makePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("av_packet_alloc"));
    return packet;
}

CodecContextPtr makeCodecContext(const AVCodec* codec) {
    // A failed codec lookup arrives here as null and is reported as encoder-not-found before
    // anything is allocated.
    if (!codec)
        throw makeError(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("avcodec_alloc_context3"));
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("avcodec_alloc_context3"));
    return context;
}

InputFormatContextPtr openInput(const QString& path) {
    AVFormatContext* raw = nullptr;
    const QByteArray file = path.toUtf8();
    // avformat_open_input frees the context itself on failure.
    check(avformat_open_input(&raw, file.constData(), nullptr, nullptr), "avformat_open_input");
    // The input is owned before stream probing, so a throw from avformat_find_stream_info still
    // closes it.
    InputFormatContextPtr context(raw);
    check(avformat_find_stream_info(context.get(), nullptr), "avformat_find_stream_info");
    return context;
}

OutputFormatContextPtr makeOutputContext(const char* formatName, const QString& path) {
    AVFormatContext* raw = nullptr;
    const QByteArray file = path.toUtf8();
    check(avformat_alloc_output_context2(&raw, nullptr, formatName, file.constData()), "avformat_alloc_output_context2");
    // A null context with a non-negative return is still treated as a failure.
    if (!raw)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("avformat_alloc_output_context2"));
    return OutputFormatContextPtr(raw);
}

SwsContextPtr makeSwsContext(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight,
                             AVPixelFormat dstFormat, int flags) {
    SwsContextPtr context(
        sws_getContext(srcWidth, srcHeight, srcFormat, dstWidth, dstHeight, dstFormat, flags, nullptr, nullptr, nullptr));
    // sws_getContext returns no error code, so an unsupported size or format is reported as
    // EINVAL.
    if (!context)
        throw makeError(AVERROR(EINVAL), QStringLiteral("sws_getContext"));
    return context;
}

SwrContextPtr makeSwrContext(const AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate,
                             const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                             const double* matrix) {
    SwrContext* raw = nullptr;
    // The 5.x signature takes non-const layouts but only reads them.
    check(swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&outLayout), outFormat, outRate,
                              const_cast<AVChannelLayout*>(&inLayout), inFormat, inRate, 0, nullptr),
          "swr_alloc_set_opts2");
    // The context is owned before the matrix and init steps, so a failure in either still frees
    // it.
    SwrContextPtr context(raw);
    if (!context)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("swr_alloc_set_opts2"));
    // The matrix is set before swr_init, and its row stride is the input channel count, so a
    // stereo-to-mono mix reads two weights for its single output row.
    if (matrix)
        check(swr_set_matrix(context.get(), matrix, inLayout.nb_channels), "swr_set_matrix");
    check(swr_init(context.get()), "swr_init");
    return context;
}

}  // namespace rendivo::ffmpeg
