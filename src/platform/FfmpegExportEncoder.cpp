/*
 * Writes an MP4 export file: `open` sets up the video encoder (libx265 when the codec is HEVC,
 * libx264 otherwise) and, if asked, AAC audio, then writes the header. Pictures come in two ways.
 * BGRA `QImage`s are converted, or scaled, into one reused yuv420p frame. Borrowed 4:2:0 planes
 * are handed to the encoder by reference. Interleaved stereo floats wait in a FIFO until a whole
 * encoder frame is ready. Every frame goes through `encode`, which writes each ready packet and
 * stops on an I/O error. `finish` drains both encoders, writes the trailer and closes the file;
 * `open` must come first.
 */
#include "platform/FfmpegExportEncoder.h"

#include "platform/Bt709Conversion.h"
#include "platform/EncoderThreads.h"
#include "platform/FfmpegUtil.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

#include <algorithm>

namespace rendivo {

using namespace ffmpeg;

namespace {

// Lets a `unique_ptr` free the FIFO with its own FFmpeg free function.
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// Any codec other than HEVC selects the H.264 encoder name.
const char* encoderName(ExportCodec codec) {
    return codec == ExportCodec::hevc ? ExportQuality::kHevcEncoder : ExportQuality::kH264Encoder;
}

}  // namespace

// Holds all FFmpeg state for one export. `videoFrame` owns a buffer that is refilled for each
// picture, while `planarFrame` only borrows the caller's memory.
struct FfmpegExportEncoder::Impl {
    ExportEncoderSettings settings;
    OutputFormatContextPtr format;
    CodecContextPtr video;
    CodecContextPtr audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    FramePtr videoFrame;
    FramePtr planarFrame;  // lends a composed 4:2:0 picture to the encoder
    FramePtr audioFrame;
    PacketPtr packet;
    SwsContextPtr scaler;
    // Source size the current scaler was built for; zero until the first picture that needs
    // scaling.
    int scalerWidth = 0;
    int scalerHeight = 0;
    std::unique_ptr<AVAudioFifo, AudioFifoDeleter> fifo;
    // Next audio timestamp, counted in samples at `kSampleRate`.
    std::int64_t audioPts = 0;
    WorkerAffinityKeeper affinity;
    // Counts frames sent; on reaching eight it triggers a single affinity restore.
    std::int64_t framesWritten = 0;
    bool headerWritten = false;
    bool finished = false;

    void openVideo();
    void openAudio();
    // Writes every packet the encoder has ready; with a null frame first
    // sends the end of the stream and drains it.
    void encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
    void encodeAudioFrames(bool flush);
    void sendVideo(std::int64_t index);
    void sendVideo(AVFrame* frame, std::int64_t index);
};

// Sends the owned, already filled `videoFrame`.
void FfmpegExportEncoder::Impl::sendVideo(std::int64_t index) {
    sendVideo(videoFrame.get(), index);
}

void FfmpegExportEncoder::Impl::sendVideo(AVFrame* frame, std::int64_t index) {
    // With a time base of 1/fps, the index is the frame number: index 60 at 30 fps lands at 2 s.
    frame->pts = index;
    encode(video.get(), videoStream, frame);
    if (++framesWritten == 8)
        affinity.restore();  // the workers start asynchronously
}

void FfmpegExportEncoder::Impl::openVideo() {
    const bool hevc = settings.codec == ExportCodec::hevc;
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName(settings.codec));
    if (!encoder)
        throw makeError(AVERROR_ENCODER_NOT_FOUND, QString::fromLatin1(encoderName(settings.codec)));
    video = makeCodecContext(encoder);
    AVCodecContext* c = video.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // The time base is one frame, so pts counts frames directly.
    c->time_base = AVRational{1, settings.fps};
    c->framerate = AVRational{settings.fps, 1};
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    // Containers that keep codec headers out of the packets need the encoder to emit them as
    // extradata instead.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (hevc)
        c->codec_tag = MKTAG('h', 'v', 'c', '1');

    const int cpus = usableCpuCount();
    AVDictionary* opts = nullptr;
    if (hevc) {
        av_dict_set(&opts, "preset", ExportQuality::kHevcPreset, 0);
        av_dict_set_int(&opts, "crf", ExportQuality::kHevcCrf, 0);
        // Sizes x265's thread pool to the usable CPU count.
        const QByteArray params = QStringLiteral("log-level=error:pools=%1").arg(cpus).toUtf8();
        av_dict_set(&opts, "x265-params", params.constData(), 0);
    } else {
        av_dict_set(&opts, "preset", ExportQuality::kH264Preset, 0);
        av_dict_set(&opts, "profile", ExportQuality::kH264Profile, 0);
        av_dict_set_int(&opts, "crf", ExportQuality::kH264Crf, 0);
        // One and a half threads per CPU, at most eight: 4 CPUs give 6, 8 CPUs give 12, capped to
        // 8.
        c->thread_count = std::min(cpus + cpus / 2, 8);
    }
    // The capture and restore bracket the open, where the encoder makes its threads.
    affinity.capture();
    const int opened = avcodec_open2(c, encoder, &opts);
    affinity.restore();
    // The options are freed before `check` can throw, so a failed open leaks nothing.
    av_dict_free(&opts);
    check(opened, "avcodec_open2");

    // The stream is made after the codec opens so that its parameters, extradata included, can be
    // copied.
    videoStream = avformat_new_stream(format.get(), nullptr);
    if (!videoStream)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("avformat_new_stream"));
    check(avcodec_parameters_from_context(videoStream->codecpar, c), "avcodec_parameters_from_context");
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;

    // The picture buffer is allocated once at the output size and format, and reused for every
    // frame.
    videoFrame = makeFrame();
    videoFrame->format = c->pix_fmt;
    videoFrame->width = c->width;
    videoFrame->height = c->height;
    check(av_frame_get_buffer(videoFrame.get(), 0), "av_frame_get_buffer");
}

void FfmpegExportEncoder::Impl::openAudio() {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder)
        throw makeError(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("aac"));
    audio = makeCodecContext(encoder);
    AVCodecContext* c = audio.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = kSampleRate;
    av_channel_layout_default(&c->ch_layout, kChannels);
    c->bit_rate = ExportQuality::kAudioBitRate;
    c->time_base = AVRational{1, kSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, encoder, nullptr), "avcodec_open2");

    audioStream = avformat_new_stream(format.get(), nullptr);
    if (!audioStream)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("avformat_new_stream"));
    check(avcodec_parameters_from_context(audioStream->codecpar, c), "avcodec_parameters_from_context");
    audioStream->time_base = c->time_base;

    // Initial room for four encoder frames (4096 samples when `frame_size` is 1024);
    // `av_audio_fifo_write` grows it as needed.
    fifo.reset(av_audio_fifo_alloc(c->sample_fmt, kChannels, std::max(c->frame_size, 1024) * 4));
    if (!fifo)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("av_audio_fifo_alloc"));
    audioFrame = makeFrame();
}

void FfmpegExportEncoder::Impl::encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    check(avcodec_send_frame(codec, frame), "avcodec_send_frame");
    for (;;) {
        // EAGAIN means the encoder needs more input, and EOF means a drain has finished; both end
        // the loop normally.
        const int received = avcodec_receive_packet(codec, packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        check(received, "avcodec_receive_packet");
        // The muxer may have changed the stream's time base while writing the header, so packets
        // are rescaled from the codec's time base.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        check(av_interleaved_write_frame(format.get(), packet.get()), "av_interleaved_write_frame");
        // A failed write of the buffered I/O (a full disk) is only kept in
        // the context; stop at once rather than at the trailer.
        if (format->pb && format->pb->error < 0)
            check(format->pb->error, "avio_write");
    }
}

void FfmpegExportEncoder::Impl::encodeAudioFrames(bool flush) {
    AVCodecContext* c = audio.get();
    // A codec reporting no fixed frame size gets 1024 samples per frame.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    // Without flush only whole frames leave; with flush the remainder goes too. For example, 2500
    // buffered samples at 1024 per frame give two frames and leave 452, which a flush then sends
    // as a short frame.
    while (av_audio_fifo_size(fifo.get()) >= frameSize || (flush && av_audio_fifo_size(fifo.get()) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(fifo.get()));
        // Each frame gets a fresh buffer because the encoder may still hold a reference to the
        // previous one.
        av_frame_unref(audioFrame.get());
        audioFrame->nb_samples = count;
        audioFrame->format = c->sample_fmt;
        audioFrame->sample_rate = c->sample_rate;
        check(av_channel_layout_copy(&audioFrame->ch_layout, &c->ch_layout), "av_channel_layout_copy");
        check(av_frame_get_buffer(audioFrame.get(), 0), "av_frame_get_buffer");
        if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(audioFrame->data), count) < count)
            throw makeError(AVERROR(EIO), QStringLiteral("av_audio_fifo_read"));
        audioFrame->pts = audioPts;
        audioPts += count;
        encode(c, audioStream, audioFrame.get());
    }
}

FfmpegExportEncoder::FfmpegExportEncoder() : d(std::make_unique<Impl>()) {}

FfmpegExportEncoder::~FfmpegExportEncoder() = default;

bool FfmpegExportEncoder::hasEncoder(ExportCodec codec) {
    // An export needs both the video encoder and AAC, even when it carries no audio.
    return avcodec_find_encoder_by_name(encoderName(codec)) && avcodec_find_encoder(AV_CODEC_ID_AAC);
}

ExportEncoderFactory FfmpegExportEncoder::factory() {
    return [](ExportCodec codec) -> std::unique_ptr<ExportEncoder> {
        if (!hasEncoder(codec))
            return nullptr;
        return std::make_unique<FfmpegExportEncoder>();
    };
}

void FfmpegExportEncoder::open(const QString& path, const ExportEncoderSettings& settings) {
    d->settings = settings;
    // The fps is clamped to at least 1 so the time base never has a zero denominator.
    d->settings.fps = std::max(1, settings.fps);
    d->format = makeOutputContext("mp4", path);
    d->packet = makePacket();
    d->openVideo();
    // Every stream must exist before the header is written.
    if (settings.audio)
        d->openAudio();
    check(avio_open(&d->format->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE), "avio_open");
    AVDictionary* opts = nullptr;
    // With `+faststart`, the trailer moves the index to the front of the file.
    av_dict_set(&opts, "movflags", "+faststart", 0);
    const int written = avformat_write_header(d->format.get(), &opts);
    av_dict_free(&opts);
    check(written, "avformat_write_header");
    d->headerWritten = true;
}

void FfmpegExportEncoder::writeVideo(const QImage& frame, std::int64_t index) {
    QImage image = frame;
    // These three formats share a 32-bit per-pixel layout that the converters read as BGRA; any
    // other format is converted first.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The encoder may still reference the last picture, in which case this gives the frame a fresh
    // buffer.
    check(av_frame_make_writable(d->videoFrame.get()), "av_frame_make_writable");
    AVFrame* out = d->videoFrame.get();
    // Same size: a plain colour conversion, bypassing the scaler's general path.
    if (image.width() == d->settings.width && image.height() == d->settings.height) {
        // Same size: a plain colour conversion, without the scaler's general path.
        bgraToBt709Planar(image.constBits(), static_cast<int>(image.bytesPerLine()), image.width(), image.height(),
                          PlanarPicture{out->data[0], out->data[1], out->data[2], out->linesize[0], out->linesize[1],
                                        out->linesize[2]});
        d->sendVideo(index);
        return;
    }
    // The scaler is rebuilt only when the source size changes.
    if (d->scalerWidth != image.width() || d->scalerHeight != image.height()) {
        d->scaler = makeSwsContext(image.width(), image.height(), AV_PIX_FMT_BGRA, d->settings.width,
                                   d->settings.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // BT.709 matrices on both sides: full-range input, limited-range output, brightness 0, and
        // contrast and saturation 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(d->scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        d->scalerWidth = image.width();
        d->scalerHeight = image.height();
    }
    const std::uint8_t* source[1] = {image.constBits()};
    const int stride[1] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(d->scaler.get(), source, stride, 0, image.height(), out->data, out->linesize);
    d->sendVideo(index);
}

void FfmpegExportEncoder::writePlanarVideo(const Yuv420Frame& frame, std::int64_t index) {
    // Planar pictures are never scaled, so their size must match the movie exactly.
    if (!frame.isValid() || frame.width != d->settings.width || frame.height != d->settings.height)
        throw makeError(AVERROR(EINVAL), QStringLiteral("a %1x%2 picture for a %3x%4 movie")
                                             .arg(frame.width)
                                             .arg(frame.height)
                                             .arg(d->settings.width)
                                             .arg(d->settings.height));
    if (!d->planarFrame)
        d->planarFrame = makeFrame();
    AVFrame* out = d->planarFrame.get();
    // Drops any references left from an earlier call before the borrowed pointers are set.
    av_frame_unref(out);
    out->format = AV_PIX_FMT_YUV420P;
    out->width = frame.width;
    out->height = frame.height;
    out->data[0] = frame.planes.y;
    out->data[1] = frame.planes.u;
    out->data[2] = frame.planes.v;
    out->linesize[0] = frame.planes.yStride;
    out->linesize[1] = frame.planes.uStride;
    out->linesize[2] = frame.planes.vStride;
    // A counted reference to the picture's memory: the encoder keeps it as
    // long as it needs instead of copying the picture when it is sent.
    auto* owner = new std::shared_ptr<void>(frame.storage);
    out->buf[0] = av_buffer_create(
        frame.planes.y, static_cast<std::size_t>(frame.planes.yStride) * static_cast<std::size_t>(frame.height),
        [](void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<void>*>(opaque); }, owner,
        AV_BUFFER_FLAG_READONLY);
    if (!out->buf[0]) {
        // The free callback never runs when creation fails, so the copy is deleted here.
        delete owner;
        throw makeError(AVERROR(ENOMEM), QStringLiteral("av_buffer_create"));
    }
    d->sendVideo(out, index);
    // Releases this frame's reference; the encoder keeps its own for as long as it needs.
    av_frame_unref(out);
}

void FfmpegExportEncoder::writeAudio(const float* samples, int frameCount) {
    if (!d->audio || frameCount <= 0)
        return;
    // Splits interleaved stereo into the planar layout of FLTP: L0 R0 L1 R1 becomes left {L0, L1}
    // and right {R0, R1}.
    std::vector<float> left(static_cast<std::size_t>(frameCount));
    std::vector<float> right(static_cast<std::size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        left[static_cast<std::size_t>(i)] = samples[2 * i];
        right[static_cast<std::size_t>(i)] = samples[2 * i + 1];
    }
    void* planes[2] = {left.data(), right.data()};
    if (av_audio_fifo_write(d->fifo.get(), planes, frameCount) < frameCount)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("av_audio_fifo_write"));
    d->encodeAudioFrames(false);
}

void FfmpegExportEncoder::finish() {
    // Does nothing before a successful `open`, and nothing on a second call.
    if (d->finished || !d->headerWritten)
        return;
    // A null frame drains the video encoder.
    d->encode(d->video.get(), d->videoStream, nullptr);
    if (d->audio) {
        // The short last audio frame goes out before the audio encoder is drained.
        d->encodeAudioFrames(true);
        d->encode(d->audio.get(), d->audioStream, nullptr);
    }
    check(av_write_trailer(d->format.get()), "av_write_trailer");
    d->finished = true;
    d->format.reset();  // closes the file
}

}  // namespace rendivo
