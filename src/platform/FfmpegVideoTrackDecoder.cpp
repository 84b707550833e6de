#include "platform/FfmpegVideoTrackDecoder.h"

#include "platform/FfmpegUtil.h"
#include "platform/VideoFrameReader.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <limits>
#include <new>

namespace rendivo {

namespace {

using namespace rendivo::ffmpeg;

// A forward read decodes on when the target is at most this far ahead, even
// past a key frame: seeking and decoding a group again costs more than that.
constexpr double kForwardDecodeSeconds = 1.0;

}  // namespace

struct FfmpegVideoTrackDecoder::Impl {
    QString path;
    Options options;
    InputFormatContextPtr input;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    CodecContextPtr codec;
    PacketPtr packet;
    Statistics statistics;

    // The last frame handed out or passed over (largest time at or before
    // the last target) and the first frame after it, already decoded.
    FramePtr current;
    bool hasCurrent = false;
    FramePtr lookahead;
    bool hasLookahead = false;
    bool demuxEnded = false;
    bool decoderEnded = false;

    // One conversion from the decoded frames to BGRA pictures of one size;
    // made again when the frames' size or format or the wanted size changes.
    struct Scaler {
        SwsContextPtr context;
        int width = 0;
        int height = 0;
        int format = AV_PIX_FMT_NONE;
        int colorspace = AVCOL_SPC_UNSPECIFIED;
        QSize bounds;
        QSize outputSize;
        // For a 4:2:0 picture that shrinks: the shrink in its own format,
        // before `context` converts it at the same size.
        SwsContextPtr shrink;
    };

    // The converted picture of `current`, reused while it stays current and
    // the same size is asked for.
    VideoFrame output;
    std::int64_t outputPts = AV_NOPTS_VALUE;
    QSize outputBounds;
    // Plain reads and fitted reads alternate (a zoom starting and ending):
    // each keeps its own conversion.
    Scaler plainScaler;
    Scaler fittedScaler;
    Yuv420Frame shrunk;  // the last shrink's picture, before its conversion
    // The 4:2:0 picture of `current` for an export that composes in it.
    Scaler planarScaler;
    Yuv420Frame planarOutput;
    bool planarOwned = false;  // our memory, not a reference to a decoded picture
    std::int64_t planarPts = AV_NOPTS_VALUE;
    QSize planarBounds;

    static std::int64_t ptsOf(const AVFrame* frame) {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    }
    std::int64_t currentPts() const { return ptsOf(current.get()); }
    double seconds(std::int64_t pts) const { return double(pts) * av_q2d(stream->time_base); }

    // The largest stream tick at or before `time`.
    std::int64_t ticksAtOrBefore(MediaTime time) const {
        const __int128 numerator = static_cast<__int128>(time.value) * stream->time_base.den;
        const __int128 denominator = static_cast<__int128>(time.timescale) * stream->time_base.num;
        __int128 q = numerator / denominator;
        if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0))
            --q;
        return static_cast<std::int64_t>(q);
    }

    bool decodeNext(AVFrame* frame);
    bool fetchNext();
    void seek(std::int64_t target);
    bool needsSeek(std::int64_t target) const;
    void advance(std::int64_t target, MediaTime time, double tolerance);
    QSize fittedSize(const AVFrame* frame, QSize bounds) const;
    // The conversion of `frame` to BGRA at the size fitted to `bounds`; a
    // picture shrunk in two steps (the scaler has `shrink`) is shrunk here,
    // into `shrunk`, which its `context` then converts.
    Scaler& scalerFor(const AVFrame* frame, QSize bounds);
    VideoFrame convertCurrent(QSize bounds);
    std::optional<Yuv420Frame> convertCurrentPlanar(QSize bounds);
    void seekAndAdvance(MediaTime time, double tolerance);
    VideoFrame read(MediaTime time, double tolerance, QSize bounds = {});
};

bool FfmpegVideoTrackDecoder::Impl::decodeNext(AVFrame* frame) {
    for (;;) {
        const int received = avcodec_receive_frame(codec.get(), frame);
        if (received == 0) {
            ++statistics.decodedFrames;
            return true;
        }
        if (received == AVERROR_EOF) {
            decoderEnded = true;
            return false;
        }
        if (received != AVERROR(EAGAIN))
            check(received, "avcodec_receive_frame");
        if (demuxEnded)
            return false;  // the drain was sent and the codec holds nothing more
        const int read = av_read_frame(input.get(), packet.get());
        if (read < 0) {
            // The end, or a file cut off mid-write: what was read counts.
            demuxEnded = true;
            check(avcodec_send_packet(codec.get(), nullptr), "avcodec_send_packet");
            continue;
        }
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            // A damaged packet is passed over; the next key frame recovers.
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                check(sent, "avcodec_send_packet");
        } else {
            av_packet_unref(packet.get());
        }
    }
}

bool FfmpegVideoTrackDecoder::Impl::fetchNext() {
    if (hasLookahead)
        return true;
    if (decoderEnded)
        return false;
    av_frame_unref(lookahead.get());
    hasLookahead = decodeNext(lookahead.get());
    return hasLookahead;
}

void FfmpegVideoTrackDecoder::Impl::seek(std::int64_t target) {
    ++statistics.seeks;
    if (av_seek_frame(input.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0) {
        // A time before the first key frame: start from the beginning.
        check(avformat_seek_file(input.get(), streamIndex, std::numeric_limits<std::int64_t>::min(), target,
                                 std::numeric_limits<std::int64_t>::max(), 0),
              "avformat_seek_file");
    }
    avcodec_flush_buffers(codec.get());
    av_frame_unref(current.get());
    av_frame_unref(lookahead.get());
    hasCurrent = false;
    hasLookahead = false;
    demuxEnded = false;
    decoderEnded = false;
}

bool FfmpegVideoTrackDecoder::Impl::needsSeek(std::int64_t target) const {
    if (!hasCurrent || target < currentPts())
        return true;
    if (seconds(target) - seconds(currentPts()) <= kForwardDecodeSeconds)
        return false;
    // Far ahead: seek only when a key frame lies between here and there.
    const int index = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
    if (index < 0)
        return false;
    const AVIndexEntry* entry = avformat_index_get_entry(stream, index);
    return entry && entry->timestamp > currentPts();
}

void FfmpegVideoTrackDecoder::Impl::advance(std::int64_t target, MediaTime time, double tolerance) {
    const bool tolerant = tolerance > 0;
    const auto near = [&](std::int64_t pts) { return std::fabs(seconds(pts) - time.seconds()) <= tolerance; };
    for (;;) {
        if (tolerant && hasCurrent && near(currentPts()))
            return;
        if (!fetchNext())
            break;  // the end: the current frame is the last one
        if (ptsOf(lookahead.get()) <= target || !hasCurrent || (tolerant && near(ptsOf(lookahead.get())))) {
            const bool later = ptsOf(lookahead.get()) > target;
            std::swap(current, lookahead);
            av_frame_unref(lookahead.get());
            hasCurrent = true;
            hasLookahead = false;
            if (later)
                return;  // a time before the first frame, or a near frame just after the time
            continue;
        }
        return;  // the next frame is later than the time
    }
    if (!hasCurrent)
        throw makeError(AVERROR_INVALIDDATA, QStringLiteral("no frame decodes in %1").arg(QFileInfo(path).fileName()));
}

QSize FfmpegVideoTrackDecoder::Impl::fittedSize(const AVFrame* frame, QSize bounds) const {
    QSize size = fittedWithin(QSize(frame->width, frame->height), options.maxOutputSize);
    return bounds.isEmpty() ? size : fittedWithin(size, bounds);
}

FfmpegVideoTrackDecoder::Impl::Scaler& FfmpegVideoTrackDecoder::Impl::scalerFor(const AVFrame* frame, QSize bounds) {
    Scaler& scaler = bounds.isEmpty() ? plainScaler : fittedScaler;
    if (!scaler.context || scaler.width != frame->width || scaler.height != frame->height ||
        scaler.format != frame->format || scaler.colorspace != frame->colorspace || scaler.bounds != bounds) {
        const QSize natural(frame->width, frame->height);
        const QSize size = fittedSize(frame, bounds);
        // A shrink averages every source pixel it covers, as a smooth shrink
        // of the full picture would; same-size conversions keep the filter
        // they always had. The scaler's shrinking path to BGRA rounds its
        // chroma unevenly (a grey comes out two steps green and darker)
        // unless it interpolates chroma at full width, which is its slowest
        // path: a 4:2:0 picture is shrunk in its own format first and then
        // converted at the same size.
        const bool twoSteps = frame->format == AV_PIX_FMT_YUV420P && size != natural;
        const QSize from = twoSteps ? size : natural;
        const auto fromFormat = static_cast<AVPixelFormat>(frame->format);
        const int flags = size == from ? SWS_BILINEAR : SWS_AREA | SWS_FULL_CHR_H_INT;
        scaler.context = makeSwsContext(from.width(), from.height(), fromFormat, size.width(), size.height(),
                                        AV_PIX_FMT_BGRA, flags);
        // Our takes are written in BT.709; the scaler would read every
        // picture with BT.601's matrix unless told, shifting the hues.
        if (frame->colorspace == AVCOL_SPC_BT709) {
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(scaler.context.get(), bt709, frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                     bt709, 1, 0, 1 << 16, 1 << 16);
        }
        scaler.shrink = twoSteps ? makeSwsContext(frame->width, frame->height, fromFormat, size.width(),
                                                  size.height(), fromFormat, SWS_AREA)
                                 : nullptr;
        scaler.width = frame->width;
        scaler.height = frame->height;
        scaler.format = frame->format;
        scaler.colorspace = frame->colorspace;
        scaler.bounds = bounds;
        scaler.outputSize = size;
    }
    if (scaler.shrink) {
        // The shrunk picture is ours and only read by the conversion that follows.
        const QSize size = scaler.outputSize;
        if (shrunk.width != size.width() || shrunk.height != size.height())
            shrunk = Yuv420Frame::allocate(size.width(), size.height());
        std::uint8_t* planes[4] = {shrunk.planes.y, shrunk.planes.u, shrunk.planes.v, nullptr};
        int strides[4] = {shrunk.planes.yStride, shrunk.planes.uStride, shrunk.planes.vStride, 0};
        check(sws_scale(scaler.shrink.get(), frame->data, frame->linesize, 0, frame->height, planes, strides),
              "sws_scale");
    }
    return scaler;
}

VideoFrame FfmpegVideoTrackDecoder::Impl::convertCurrent(QSize bounds) {
    const AVFrame* frame = current.get();
    const std::int64_t pts = currentPts();
    if (outputPts == pts && outputBounds == bounds && output.isValid())
        return output;
    const Scaler& scaler = scalerFor(frame, bounds);
    const QSize outputSize = scaler.outputSize;
    const std::int64_t ns = av_rescale_q(pts, stream->time_base, AVRational{1, MediaTime::kNanoseconds});
    // The last picture's memory is written over when nobody holds it any
    // more: a fresh zeroed picture per frame costs more than its conversion.
    VideoFrame picture;
    if (output.isValid() && output.storage.use_count() == 1 && output.width == outputSize.width() &&
        output.height == outputSize.height()) {
        picture = output;
        picture.presentationTimeNs = ns;
    } else {
        picture = VideoFrame::allocate(PixelFormat::BGRA, outputSize.width(), outputSize.height(), ns);
    }
    output = {};
    outputPts = AV_NOPTS_VALUE;
    std::uint8_t* planes[4] = {picture.planes[0].data, nullptr, nullptr, nullptr};
    int strides[4] = {picture.planes[0].stride, 0, 0, 0};
    if (scaler.shrink) {
        const std::uint8_t* from[4] = {shrunk.planes.y, shrunk.planes.u, shrunk.planes.v, nullptr};
        const int fromStrides[4] = {shrunk.planes.yStride, shrunk.planes.uStride, shrunk.planes.vStride, 0};
        check(sws_scale(scaler.context.get(), from, fromStrides, 0, shrunk.height, planes, strides), "sws_scale");
    } else {
        check(sws_scale(scaler.context.get(), frame->data, frame->linesize, 0, frame->height, planes, strides),
              "sws_scale");
    }
    output = picture;
    outputPts = pts;
    outputBounds = bounds;
    return output;
}

std::optional<Yuv420Frame> FfmpegVideoTrackDecoder::Impl::convertCurrentPlanar(QSize bounds) {
    const AVFrame* frame = current.get();
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // Only pictures already in the output's colour space pass without a
    // matrix: anything else goes the BGRA way, which converts it.
    if (frame->colorspace != AVCOL_SPC_BT709 || frame->color_range == AVCOL_RANGE_JPEG ||
        !sws_isSupportedInput(format))
        return std::nullopt;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_RGB) || descriptor->nb_components < 3)
        return std::nullopt;
    const std::int64_t pts = currentPts();
    if (planarPts == pts && planarBounds == bounds && planarOutput.isValid())
        return planarOutput;
    const QSize natural(frame->width, frame->height);
    const QSize size = fittedSize(frame, bounds);
    planarPts = AV_NOPTS_VALUE;
    if (format == AV_PIX_FMT_YUV420P && size == natural) {
        // Already the output's format and size: the decoded picture itself,
        // kept alive by a reference of its own.
        AVFrame* reference = av_frame_clone(frame);
        if (!reference)
            throw std::bad_alloc();
        Yuv420Frame picture;
        picture.width = frame->width;
        picture.height = frame->height;
        picture.planes = PlanarPicture{reference->data[0],     reference->data[1],     reference->data[2],
                                       reference->linesize[0], reference->linesize[1], reference->linesize[2]};
        picture.storage = std::shared_ptr<void>(reference, [](void* p) {
            auto* f = static_cast<AVFrame*>(p);
            av_frame_free(&f);
        });
        planarOutput = picture;
        planarOwned = false;
    } else {
        Scaler& scaler = planarScaler;
        if (!scaler.context || scaler.width != frame->width || scaler.height != frame->height ||
            scaler.format != frame->format || scaler.bounds != bounds) {
            scaler.context = makeSwsContext(frame->width, frame->height, format, size.width(), size.height(),
                                            AV_PIX_FMT_YUV420P, size == natural ? SWS_BILINEAR : SWS_AREA);
            scaler.width = frame->width;
            scaler.height = frame->height;
            scaler.format = frame->format;
            scaler.bounds = bounds;
            scaler.outputSize = size;
        }
        // Written over when nobody holds the last one any more.
        Yuv420Frame picture = planarOutput.isValid() && planarOutput.storage.use_count() == 1 &&
                                      planarOutput.width == size.width() && planarOutput.height == size.height() &&
                                      planarOwned
                                  ? planarOutput
                                  : Yuv420Frame::allocate(size.width(), size.height());
        planarOutput = {};
        std::uint8_t* planes[4] = {picture.planes.y, picture.planes.u, picture.planes.v, nullptr};
        int strides[4] = {picture.planes.yStride, picture.planes.uStride, picture.planes.vStride, 0};
        check(sws_scale(scaler.context.get(), frame->data, frame->linesize, 0, frame->height, planes, strides),
              "sws_scale");
        planarOutput = picture;
        planarOwned = true;
    }
    planarPts = pts;
    planarBounds = bounds;
    return planarOutput;
}

void FfmpegVideoTrackDecoder::Impl::seekAndAdvance(MediaTime time, double tolerance) {
    const std::int64_t target = ticksAtOrBefore(time);
    if (needsSeek(target))
        seek(target);
    advance(target, time, tolerance);
}

VideoFrame FfmpegVideoTrackDecoder::Impl::read(MediaTime time, double tolerance, QSize bounds) {
    seekAndAdvance(time, tolerance);
    return convertCurrent(bounds);
}

FfmpegVideoTrackDecoder::FfmpegVideoTrackDecoder(const QString& path, const Options& options)
    : d(std::make_unique<Impl>()) {
    d->path = path;
    d->options = options;
    if (!QFileInfo(path).isFile())
        throw FileError(ENOENT, QStringLiteral("%1 is not a readable movie file").arg(QFileInfo(path).fileName()));
    AVFormatContext* raw = nullptr;
    // avformat_open_input frees the context itself on failure.
    check(avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr), "avformat_open_input");
    d->input.reset(raw);
    const AVCodec* decoder = nullptr;
    d->streamIndex = check(av_find_best_stream(d->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0),
                           "av_find_best_stream");
    d->stream = d->input->streams[d->streamIndex];
    for (unsigned i = 0; i < d->input->nb_streams; ++i)
        d->input->streams[i]->discard = static_cast<int>(i) == d->streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    d->codec = makeCodecContext(decoder);
    check(avcodec_parameters_to_context(d->codec.get(), d->stream->codecpar), "avcodec_parameters_to_context");
    d->codec->pkt_timebase = d->stream->time_base;
    d->codec->thread_count = 0;  // as many as the CPUs allow
    check(avcodec_open2(d->codec.get(), decoder, nullptr), "avcodec_open2");
    d->packet = makePacket();
    d->current = makeFrame();
    d->lookahead = makeFrame();
}

FfmpegVideoTrackDecoder::~FfmpegVideoTrackDecoder() = default;

VideoTrackDecoderFactory FfmpegVideoTrackDecoder::factory(const Options& options) {
    return [options](const QString& path) -> std::unique_ptr<VideoTrackDecoder> {
        return std::make_unique<FfmpegVideoTrackDecoder>(path, options);
    };
}

VideoFrame FfmpegVideoTrackDecoder::frameAt(MediaTime fileTime) { return d->read(fileTime, 0); }

VideoFrame FfmpegVideoTrackDecoder::fittedFrameAt(MediaTime fileTime, QSize bounds) {
    return d->read(fileTime, 0, bounds.isEmpty() ? QSize() : bounds);
}

VideoFrame FfmpegVideoTrackDecoder::frameNear(MediaTime fileTime, double toleranceSeconds) {
    return d->read(fileTime, std::isnan(toleranceSeconds) ? 0.0 : std::max(toleranceSeconds, 0.0));
}

std::optional<Yuv420Frame> FfmpegVideoTrackDecoder::fittedPlanarFrameAt(MediaTime fileTime, QSize bounds) {
    d->seekAndAdvance(fileTime, 0);
    return d->convertCurrentPlanar(bounds.isEmpty() ? QSize() : bounds);
}

QSize FfmpegVideoTrackDecoder::naturalSize() const {
    return QSize(d->stream->codecpar->width, d->stream->codecpar->height);
}

VideoTrackDecoder::Statistics FfmpegVideoTrackDecoder::statistics() const { return d->statistics; }

}  // namespace rendivo
