#include "platform/FfmpegMovieVideoEncoder.h"

#include "platform/CpuCount.h"
#include "platform/EncoderThreads.h"
#include "platform/FfmpegUtil.h"
#include "platform/MovieFragmentRule.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace rendivo {

using namespace rendivo::ffmpeg;

struct FfmpegMovieVideoEncoder::State {
    MovieWriter::VideoTrack track;
    bool hevc = false;
    // Frames may come seconds apart: encoded one at a time (the constructor).
    bool withoutDelay = false;
    int frameThreads = 0;
    CodecContextPtr codec;
    FramePtr picture;
    PacketPtr packet;
    SwsContextPtr scaler;
    AVPixelFormat scalerInput = AV_PIX_FMT_NONE;
    int scalerWidth = 0;
    int scalerHeight = 0;
    // Packets of the warm-up's pictures still to come out: they come first,
    // frames are never reordered.
    int warmUpPacketsPending = 0;
    int picturesSent = 0;
    WorkerAffinityKeeper affinity;

    void prepareScaler(AVPixelFormat input, int width, int height);
    // Runs `frames` pictures through the encoder, moving ones or flat.
    void runWarmUpPictures(int frames, bool moving);
};

FfmpegMovieVideoEncoder::FfmpegMovieVideoEncoder(const MovieWriter::VideoTrack& track, bool globalHeader)
    : d(std::make_unique<State>()) {
    d->track = track;
    d->hevc = track.codec == VideoCodec::HEVC;
    const AVCodec* encoder = avcodec_find_encoder_by_name(d->hevc ? "libx265" : "libx264");
    if (!encoder)
        throw makeError(AVERROR_ENCODER_NOT_FOUND, d->hevc ? QStringLiteral("libx265") : QStringLiteral("libx264"));
    d->codec = makeCodecContext(encoder);
    AVCodecContext* c = d->codec.get();
    c->width = track.width;
    c->height = track.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = MovieFragmentRule::kVideoTimeBase;
    c->framerate = AVRational{track.frameRate, 1};
    c->bit_rate = track.bitrateBps;
    c->gop_size = std::max(1, track.maxKeyFrameInterval);
    c->keyint_min = 1;
    c->max_b_frames = 0;  // no reordering: decode order is presentation order
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // Screen content is mostly static with sharp edges; the fast presets keep
    // a 1080p60 take real time on two cores while the average bit rate keeps
    // the quality. Frame threads add latency, never reordering.
    // A track whose frames may come seconds apart cannot afford that latency:
    // a few frames held in the encoder would keep everything after them off
    // the disk for as many gaps. Its encoder works on one frame at a time
    // (slices in parallel), looks at no frame ahead, and spends its bits as
    // if the frames came at the frame rate (x264 otherwise holds each frame
    // until the next one tells it how long it lasts).
    d->withoutDelay = MovieFragmentRule::paceOf(track) == MovieFragmentRule::Pace::Sparse;
    const bool withoutDelay = d->withoutDelay;
    const int cpus = usableCpuCount();
    // Frame threads for a track at the frame rate: as many as the cores the
    // codec rule may give the encoder (60 %, ScreenCodecRule), but up to
    // three on a small machine and never more than six, since each one
    // holds a frame back.
    const int frameRateThreads = std::clamp((cpus * 6 + 9) / 10, std::min(cpus, 3), 6);
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "forced-idr", "1", 0);
    if (d->hevc) {
        av_dict_set(&opts, "preset", "ultrafast", 0);
        // 32-pixel coding units down to 16 keep text edges sharp (44 → 48 dB
        // on screen content at the same speed and 10 % fewer bits), and
        // deblocking only blurs them ("no-deblock"; "deblock=0" would only
        // set its offsets).
        // The library's pool workers lower their own priority by 10 nice
        // levels when they start, for good (an unprivileged thread cannot
        // raise it back): beside any other work on their CPUs they get a
        // tenth of its time, and the encoder falls seconds behind the take,
        // with nothing of the screen on disk. So frames at the frame rate are
        // shared out between frame threads only, which keep the opener's
        // priority, for about the same CPU time. A track encoded one frame
        // at a time keeps the pool for its rows.
        d->frameThreads = withoutDelay ? 1 : frameRateThreads;
        const QString pools = withoutDelay ? QString::number(cpus) : QStringLiteral("none");
        const QByteArray params =
            QStringLiteral("log-level=error:bframes=0:b-pyramid=0:open-gop=0:rc-lookahead=0:scenecut=0:pools=%1:"
                           "frame-threads=%2:info=1:ctu=32:min-cu-size=16:rd=1:merange=16:no-deblock=1")
                .arg(pools)
                .arg(d->frameThreads)
                .toUtf8();
        av_dict_set(&opts, "x265-params", params.constData(), 0);
    } else {
        av_dict_set(&opts, "preset", "veryfast", 0);
        av_dict_set(&opts, "profile", "high", 0);
        // A track at the frame rate (the camera's) looks at no frame ahead
        // either: ten frames of lookahead and its macroblock tree kept the
        // first fragment off the disk for a third of a second more of
        // frames, and on a busy machine a take killed in its first second
        // lost the whole track. At the camera's bit rate they gain at most
        // 0.1 dB (PSNR and SSIM alike on moving, noisy and still pictures).
        const char* params = withoutDelay ? "bframes=0:b-pyramid=none:scenecut=0:rc-lookahead=0:sync-lookahead=0:"
                                            "mbtree=0:sliced-threads=1:force-cfr=1"
                                          : "bframes=0:b-pyramid=none:scenecut=0:rc-lookahead=0:sync-lookahead=0:"
                                            "mbtree=0";
        av_dict_set(&opts, "x264-params", params, 0);
        // x264's frame threads hold frames back too: one and a half per CPU
        // kept the first fragment of a camera off the disk for eight frames
        // more on an eight-CPU machine.
        c->thread_count = withoutDelay ? std::min(cpus + cpus / 2, 8) : frameRateThreads;
        if (withoutDelay)
            c->thread_type = FF_THREAD_SLICE;
    }
    // The encoders' threads (both libraries make theirs while opening) keep
    // the priority of the thread that opens them: below other processes'
    // they would lose the take's frames to any load on the machine. The
    // screen stream's thread gets ahead of them by its short time slice.
    d->affinity.capture();
    const int opened = avcodec_open2(c, encoder, &opts);
    d->affinity.restore();
    av_dict_free(&opts);
    check(opened, "avcodec_open2");

    d->picture = makeFrame();
    d->picture->format = c->pix_fmt;
    d->picture->width = c->width;
    d->picture->height = c->height;
    check(av_frame_get_buffer(d->picture.get(), 0), "av_frame_get_buffer");
    d->packet = makePacket();
}

FfmpegMovieVideoEncoder::~FfmpegMovieVideoEncoder() = default;

AVCodecContext* FfmpegMovieVideoEncoder::context() const { return d->codec.get(); }

void FfmpegMovieVideoEncoder::warmUp() {
    // libx265 makes the pictures of its pipeline (with their lookahead and
    // motion data) as frames first need them, so that its first frames cost
    // it three to five times a later one: on a busy CPU the first half second of a
    // take then reached the disk a second late, and a take killed then lost
    // its screen. Frames given now, while the writer is made (during the
    // countdown), pay that; one more than the pipeline holds, so that every
    // picture it will reuse exists, and moving, so that the motion search
    // has its buffers too. Their packets are dropped; the take's first
    // frame is a key frame (the writer's first), which refers to none of them.
    if (d->hevc && !d->withoutDelay)
        d->runWarmUpPictures(d->frameThreads + 3, true);
    // A track with frames seconds apart (a board's, many times the screen's
    // size) pays the same way for its conversion's tables and buffers and
    // for its encoder's first two pictures, the first of which took a busy
    // CPU half a second of the take: with a flat picture, whose few bits
    // leave the rate control's budget to the take.
    if (d->withoutDelay) {
        const int width = d->track.width, height = d->track.height;
        std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * height * 4, 0xff);
        const std::uint8_t* const sources[4] = {white.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width * 4, 0, 0, 0};
        d->prepareScaler(AV_PIX_FMT_BGRA, width, height);
        check(sws_scale(d->scaler.get(), sources, strides, 0, height, d->picture->data, d->picture->linesize),
              "sws_scale (warm-up)");
        d->runWarmUpPictures(2, false);
    }
}

void FfmpegMovieVideoEncoder::State::runWarmUpPictures(int frames, bool moving) {
    AVFrame* frame = picture.get();
    for (int i = 0; i < frames; ++i) {
        check(av_frame_make_writable(frame), "av_frame_make_writable");
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
                frame->data[0][y * frame->linesize[0] + x] =
                    moving ? static_cast<std::uint8_t>(((x + 4 * i) ^ y) & 0xff) : 235;
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < frame->height / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128, frame->width / 2);
        // Before any time of the take, one second apart.
        frame->pts = (i - frames) * MovieFragmentRule::kVideoTimeBase.den;
        frame->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        check(avcodec_send_frame(codec.get(), frame), "avcodec_send_frame (warm-up)");
        ++warmUpPacketsPending;
        for (;;) {
            const int received = avcodec_receive_packet(codec.get(), packet.get());
            if (received == AVERROR(EAGAIN))
                break;
            check(received, "avcodec_receive_packet (warm-up)");
            av_packet_unref(packet.get());
            --warmUpPacketsPending;
        }
    }
}

bool FfmpegMovieVideoEncoder::takeWarmUpPacket() {
    if (d->warmUpPacketsPending == 0)
        return false;
    --d->warmUpPacketsPending;
    return true;
}

void FfmpegMovieVideoEncoder::State::prepareScaler(AVPixelFormat input, int width, int height) {
    if (scaler && input == scalerInput && width == scalerWidth && height == scalerHeight)
        return;
    // Same size is a pure colour conversion; a window that changed size is
    // scaled to the track's size.
    const int flags = (width == codec->width && height == codec->height) ? SWS_POINT : SWS_BILINEAR;
    scaler = makeSwsContext(width, height, input, codec->width, codec->height, codec->pix_fmt, flags);
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    scalerInput = input;
    scalerWidth = width;
    scalerHeight = height;
}

AVFrame* FfmpegMovieVideoEncoder::convert(const VideoFrame& frame) {
    d->prepareScaler(frame.format == PixelFormat::NV12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA, frame.width,
                     frame.height);
    AVFrame* picture = d->picture.get();
    check(av_frame_make_writable(picture), "av_frame_make_writable");
    const std::uint8_t* const sources[4] = {frame.planes[0].data, frame.planes[1].data, nullptr, nullptr};
    const int strides[4] = {frame.planes[0].stride, frame.planes[1].stride, 0, 0};
    check(sws_scale(d->scaler.get(), sources, strides, 0, frame.height, picture->data, picture->linesize),
          "sws_scale");
    return picture;
}

void FfmpegMovieVideoEncoder::pictureSent() {
    ++d->picturesSent;
    if (d->picturesSent == 1 || d->picturesSent == 30 || d->picturesSent == 300)
        d->affinity.restore();
}

}  // namespace rendivo
