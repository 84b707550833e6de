/*
 * Converts one camera picture at a time to a BGRA frame. convert dispatches on the format fixed at
 * construction: convertYuyv hands the packed rows straight to libswscale, and convertMjpeg copies
 * the bytes into a packet, decodes one frame and scales that. Both share one cached scaler, which
 * is rebuilt only when the size or source format changes. The decoder, packet and frame exist only
 * for MJPEG. A short buffer, or any exception from the ffmpeg calls, becomes an empty result, with
 * a warning every hundredth time.
 */
#include "platform/CameraFrameConverter.h"

#include "platform/FfmpegUtil.h"

#include "model/LogCategories.h"

#include <cstring>

namespace rendivo {

struct CameraFrameConverter::Impl {
    InputFormat format;
    int width;
    int height;
    int bytesPerLine;

    ffmpeg::CodecContextPtr decoder;  // MJPEG only
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr decoded;
    ffmpeg::SwsContextPtr scaler;
    // What `scaler` was made for; a decoded MJPEG frame may change it.
    int scalerWidth = 0;
    int scalerHeight = 0;
    AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
    // Shared by both failure paths in convert; it is tested before being incremented, so the 1st,
    // 101st, 201st… failures are logged.
    int failures = 0;

    // Input and output sizes are equal, so the scaler only changes the pixel format.
    SwsContext* scalerFor(int w, int h, AVPixelFormat from) {
        if (!scaler || w != scalerWidth || h != scalerHeight || from != scalerFormat) {
            scaler = ffmpeg::makeSwsContext(w, h, from, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR);
            scalerWidth = w;
            scalerHeight = h;
            scalerFormat = from;
        }
        return scaler.get();
    }

    // MJPEG decodes to full-range ("J") formats; swscale wants the plain ones
    // with the range stated separately.
    static AVPixelFormat withoutFullRange(AVPixelFormat f, bool& fullRange) {
        // Set first, then cleared in the default case, so the flag always describes the returned
        // format.
        fullRange = true;
        switch (f) {
        case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
        default: fullRange = false; return f;
        }
    }

    std::optional<VideoFrame> convertYuyv(const std::uint8_t* data, std::size_t size, HostTimeNs time) {
        // YUYV packs two pixels into four bytes; for example, 640 wide gives 1280 bytes per row.
        const int stride = bytesPerLine > 0 ? bytesPerLine : 2 * width;
        // The whole picture must be present: 1280 × 480 = 614400 bytes for 640 × 480.
        if (size < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height))
            return std::nullopt;
        VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, width, height, time);
        const std::uint8_t* src[4] = {data, nullptr, nullptr, nullptr};
        const int srcStride[4] = {stride, 0, 0, 0};
        std::uint8_t* dst[4] = {frame.planes[0].data, nullptr, nullptr, nullptr};
        const int dstStride[4] = {frame.planes[0].stride, 0, 0, 0};
        ffmpeg::check(sws_scale(scalerFor(width, height, AV_PIX_FMT_YUYV422), src, srcStride, 0, height, dst, dstStride),
                      "sws_scale");
        return frame;
    }

    std::optional<VideoFrame> convertMjpeg(const std::uint8_t* data, std::size_t size, HostTimeNs time) {
        // Keeps size plus the padding that av_new_packet adds within an int.
        if (size == 0 || size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
            return std::nullopt;
        // The packet and frame are reused between calls, so the previous picture's data is
        // released before each use.
        av_packet_unref(packet.get());
        ffmpeg::check(av_new_packet(packet.get(), static_cast<int>(size)), "av_new_packet");
        std::memcpy(packet->data, data, size);
        // One packet in, one frame out; each call's result goes through check, and any exception
        // raised is caught in convert.
        ffmpeg::check(avcodec_send_packet(decoder.get(), packet.get()), "avcodec_send_packet");
        av_frame_unref(decoded.get());
        ffmpeg::check(avcodec_receive_frame(decoder.get(), decoded.get()), "avcodec_receive_frame");
        // The size comes from the decoded frame, not from the constructor.
        const int w = decoded->width;
        const int h = decoded->height;
        if (w <= 0 || h <= 0)
            return std::nullopt;
        bool fullRange = false;
        const AVPixelFormat from = withoutFullRange(static_cast<AVPixelFormat>(decoded->format), fullRange);
        SwsContext* sws = scalerFor(w, h, from);
        // For a J format, only the source range is switched to full (1), and the scaler's other
        // colourspace details are written back unchanged.
        if (fullRange) {
            int* inv = nullptr;
            int* table = nullptr;
            int srcRange = 0;
            int dstRange = 0;
            int brightness = 0;
            int contrast = 0;
            int saturation = 0;
            if (sws_getColorspaceDetails(sws, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                         &saturation) >= 0)
                sws_setColorspaceDetails(sws, inv, 1, table, dstRange, brightness, contrast, saturation);
        }
        VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, w, h, time);
        std::uint8_t* dst[4] = {frame.planes[0].data, nullptr, nullptr, nullptr};
        const int dstStride[4] = {frame.planes[0].stride, 0, 0, 0};
        ffmpeg::check(sws_scale(sws, decoded->data, decoded->linesize, 0, h, dst, dstStride), "sws_scale");
        return frame;
    }
};

CameraFrameConverter::CameraFrameConverter(InputFormat format, int width, int height, int bytesPerLine)
    : d(std::make_unique<Impl>(Impl{format, width, height, bytesPerLine, {}, {}, {}, {}})) {
    if (format == InputFormat::MJPEG) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec)
            throw ffmpeg::makeError(AVERROR_DECODER_NOT_FOUND, QStringLiteral("Finding the MJPEG decoder"));
        d->decoder = ffmpeg::makeCodecContext(codec);
        ffmpeg::check(avcodec_open2(d->decoder.get(), codec, nullptr), "avcodec_open2 (MJPEG)");
        d->packet = ffmpeg::makePacket();
        d->decoded = ffmpeg::makeFrame();
    }
}

CameraFrameConverter::~CameraFrameConverter() = default;

std::optional<VideoFrame> CameraFrameConverter::convert(const std::uint8_t* data, std::size_t size,
                                                        HostTimeNs presentationTimeNs) {
    // Null data gives no frame and is not counted as a failure.
    if (!data)
        return std::nullopt;
    try {
        auto frame = d->format == InputFormat::YUYV ? d->convertYuyv(data, size, presentationTimeNs)
                                                    : d->convertMjpeg(data, size, presentationTimeNs);
        if (!frame && d->failures++ % 100 == 0)
            qCWarning(log::camera, "A camera picture could not be decoded (%d so far)", d->failures);
        return frame;
    } catch (const std::exception& e) {
        if (d->failures++ % 100 == 0)
            qCWarning(log::camera, "A camera picture could not be converted: %s", e.what());
        return std::nullopt;
    }
}

}  // namespace rendivo
