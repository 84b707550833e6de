#include "platform/FfmpegMovieWriter.h"

#include "model/LogCategories.h"
#include "platform/CpuCount.h"
#include "platform/EncoderThreads.h"
#include "platform/FfmpegAudioFrameFeed.h"
#include "platform/FfmpegUtil.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include <QFileInfo>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace rendivo {

namespace {

using namespace rendivo::ffmpeg;

// Video timestamps are kept at 90 kHz: fine enough that capture jitter never
// makes two frames share a tick, coarse enough for every QuickTime reader.
constexpr AVRational kVideoTimeBase{1, 90000};
constexpr AVRational kNanosecondTimeBase{1, 1'000'000'000};

// Default queue depths: half a second of video, so that a moment of CPU
// contention is absorbed instead of dropping frames, but never more than
// about 256 MB of raw pictures (a 4K BGRA frame is 33 MB) and at least 8
// frames; and a second of 10 ms audio buffers.
constexpr std::int64_t kVideoQueueBytes = 256LL * 1024 * 1024;
constexpr int kMinimumVideoQueue = 8;
constexpr int kDefaultAudioQueue = 100;

int defaultVideoQueue(const MovieWriter::VideoTrack& track) {
    const std::int64_t frameBytes = static_cast<std::int64_t>(track.width) * track.height * 4;
    const int byMemory = static_cast<int>(kVideoQueueBytes / std::max<std::int64_t>(frameBytes, 1));
    return std::max(kMinimumVideoQueue, std::min((track.frameRate + 1) / 2, byMemory));
}

// A frame's time in video ticks, to the nearest.
std::int64_t ticksOf(const VideoFrame& frame) {
    return av_rescale_q_rnd(frame.presentationTimeNs, kNanosecondTimeBase, kVideoTimeBase,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

AVPixelFormat pixelFormatOf(PixelFormat format) {
    return format == PixelFormat::NV12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
}

QString toQString(const char* text) { return QString::fromUtf8(text); }

}  // namespace

struct FfmpegMovieWriter::Impl {
    QString path;
    Options options;

    OutputFormatContextPtr format;
    AVStream* stream = nullptr;
    CodecContextPtr codec;
    std::optional<TrackSettings> track;
    PacketPtr packet;

    // Queue shared with the encoder thread.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<MediaSample> queue;
    int capacity = 0;
    bool endRequested = false;
    bool cancelRequested = false;
    std::optional<ErrorInfo> failure;
    std::atomic<Status> state{Status::Unknown};
    std::thread worker;
    // Owner-side, under `mutex`: the frames at the frame rate until the first
    // past the first fragment's cut (catchUpAtFirstCut).
    std::int64_t firstAppendedTicks = AV_NOPTS_VALUE;
    std::chrono::steady_clock::time_point firstAppendedAt;
    bool firstCutAppended = false;
    bool firstFrameTaken = false;
    int leftOut = 0;
    bool fileClosed = false;
    // Encoder thread: the drain (a null frame) was sent, the trailer was tried.
    bool drainSent = false;
    bool trailerAttempted = false;

    // Encoder-thread state: video.
    FramePtr videoFrame;
    SwsContextPtr scaler;
    AVPixelFormat scalerInput = AV_PIX_FMT_NONE;
    int scalerWidth = 0;
    int scalerHeight = 0;
    std::int64_t lastVideoPts = AV_NOPTS_VALUE;
    std::int64_t lastKeyPts = AV_NOPTS_VALUE;
    std::int64_t keyIntervalTicks = 0;
    // How late the next frame may come after one, in video ticks.
    std::int64_t frameGapTicks = 0;
    // A video track whose frames may come seconds apart: the muxer ends its
    // fragments by length, at any frame (startWriting).
    bool sparse = false;
    // The first fragment is cut short, so that a take that ends abruptly in
    // its first seconds still leaves something readable on disk.
    bool firstFragmentCut = false;
    std::int64_t firstPacketPts = AV_NOPTS_VALUE;
    // The first fragment's last packet, held until the next one gives its
    // length (sendFrame).
    PacketPtr lastOfFirstFragment;
    // A track at the frame rate, until its first fragment is cut: the first
    // frame's time, the time of the frame whose packet is held, and those
    // of the frames in the encoder whose packets have not come yet (they
    // come in that order), in video ticks (endFirstFragmentBefore).
    std::int64_t firstFramePts = AV_NOPTS_VALUE;
    std::int64_t heldFramePts = AV_NOPTS_VALUE;
    std::deque<std::int64_t> framesInEncoder;
    // Packets of the encoder's warm-up frames still to come out (and be
    // dropped): they come first, frames are never reordered.
    int warmUpPacketsPending = 0;
    // The header goes to disk with the first packet, so that a file cut off
    // before its first fragment still opens; a track with frames far apart
    // writes it with its first fragment instead (endFirstFragment).
    bool headerWritten = false;
    int encodedFrames = 0;
    WorkerAffinityKeeper affinity;

    // Encoder-thread state: audio.
    std::unique_ptr<FfmpegAudioFrameFeed> audio;

    void fail(const Error& error) {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = error.info();
        state = Status::Failed;
        queue.clear();
        qCWarning(log::capture, "movie writer %s: %s", qUtf8Printable(QFileInfo(path).fileName()),
                  qUtf8Printable(error.errorDescription()));
    }

    void closeFile() {
        if (fileClosed || !format)
            return;
        fileClosed = true;
        if (format->pb) {
            avio_flush(format->pb);
            avio_closep(&format->pb);
        }
    }

    void openVideoEncoder(const VideoTrack& settings);
    // Runs `frames` pictures through the encoder, moving ones or flat.
    void warmUpVideoEncoder(int frames, bool moving);
    void prepareScaler(AVPixelFormat input, int width, int height);
    void openAudioEncoder(const AudioTrack& settings);

    void run();
    void encode(const MediaSample& sample);
    void encodeVideo(const VideoFrame& frame);
    void sendFrame(AVFrame* frame);
    // Writes a packet; the first one also puts the header on disk.
    void writePacket(AVPacket* packet);
    void endFirstFragment();
    // Ends the first fragment of a track at the frame rate with the held
    // packet when the frame after it, at `nextPts`, lies past the early cut.
    void endFirstFragmentBefore(std::int64_t nextPts);
    // Half a second (never more than the fragment interval) in `timeBase`.
    std::int64_t earlyCutTicks(AVRational timeBase) const {
        const AVRational interval{static_cast<int>(options.fragmentInterval.value), options.fragmentInterval.timescale};
        const AVRational early = av_cmp_q(interval, AVRational{1, 2}) < 0 ? interval : AVRational{1, 2};
        return av_rescale_q(1, early, timeBase);
    }
    // Called under `mutex` with each frame at the frame rate that is about
    // to be queued, until the first one past the first fragment's cut.
    void catchUpAtFirstCut(const VideoFrame& frame);
    void complete();
    void salvage();
};

FfmpegMovieWriter::FfmpegMovieWriter(const QString& path, const Options& options) : d(std::make_unique<Impl>()) {
    // The encoders print banners and statistics at the informational level
    // for every file; only warnings and errors belong on the console.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        if (av_log_get_level() > AV_LOG_WARNING)
            av_log_set_level(AV_LOG_WARNING);
    });
    d->path = path;
    d->options = options;
    d->format = makeOutputContext("mov", path);
    const QByteArray file = path.toUtf8();
    check(avio_open(&d->format->pb, file.constData(), AVIO_FLAG_WRITE), "avio_open");
    d->packet = makePacket();
}

FfmpegMovieWriter::~FfmpegMovieWriter() {
    if (d->worker.joinable())
        cancel();
    d->closeFile();
}

MovieWriterFactory FfmpegMovieWriter::factory() {
    return [](const QString& path, const Options& options) -> std::unique_ptr<MovieWriter> {
        return std::make_unique<FfmpegMovieWriter>(path, options);
    };
}

void FfmpegMovieWriter::Impl::openVideoEncoder(const VideoTrack& settings) {
    const bool hevc = settings.codec == VideoCodec::HEVC;
    const AVCodec* encoder = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!encoder)
        throw makeError(AVERROR_ENCODER_NOT_FOUND, hevc ? QStringLiteral("libx265") : QStringLiteral("libx264"));
    codec = makeCodecContext(encoder);
    AVCodecContext* c = codec.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = kVideoTimeBase;
    c->framerate = AVRational{settings.frameRate, 1};
    c->bit_rate = settings.bitrateBps;
    c->gop_size = std::max(1, settings.maxKeyFrameInterval);
    c->keyint_min = 1;
    c->max_b_frames = 0;  // no reordering: decode order is presentation order
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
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
    const double framePeriod = 1.0 / settings.frameRate;
    const bool withoutDelay = settings.longestFrameGapSeconds > framePeriod;
    const int cpus = usableCpuCount();
    // Frame threads for a track at the frame rate: as many as the cores the
    // codec rule may give the encoder (60 %, ScreenCodecRule), but up to
    // three on a small machine and never more than six, since each one
    // holds a frame back.
    const int frameRateThreads = std::clamp((cpus * 6 + 9) / 10, std::min(cpus, 3), 6);
    int frameThreads = 0;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "forced-idr", "1", 0);
    if (hevc) {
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
        frameThreads = withoutDelay ? 1 : frameRateThreads;
        const QString pools = withoutDelay ? QString::number(cpus) : QStringLiteral("none");
        const QByteArray params =
            QStringLiteral("log-level=error:bframes=0:b-pyramid=0:open-gop=0:rc-lookahead=0:scenecut=0:pools=%1:"
                           "frame-threads=%2:info=1:ctu=32:min-cu-size=16:rd=1:merange=16:no-deblock=1")
                .arg(pools)
                .arg(frameThreads)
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
    affinity.capture();
    const int opened = avcodec_open2(c, encoder, &opts);
    affinity.restore();
    av_dict_free(&opts);
    check(opened, "avcodec_open2");

    videoFrame = makeFrame();
    videoFrame->format = c->pix_fmt;
    videoFrame->width = c->width;
    videoFrame->height = c->height;
    check(av_frame_get_buffer(videoFrame.get(), 0), "av_frame_get_buffer");
    // libx265 makes the pictures of its pipeline (with their lookahead and
    // motion data) as frames first need them, so that its first frames cost
    // it three to five times a later one: on a busy CPU the first half second of a
    // take then reached the disk a second late, and a take killed then lost
    // its screen. Frames given now, while the writer is made (during the
    // countdown), pay that; one more than the pipeline holds, so that every
    // picture it will reuse exists, and moving, so that the motion search
    // has its buffers too. Their packets are dropped; the take's first
    // frame is a key frame (encodeVideo), which refers to none of them.
    if (hevc && !withoutDelay)
        warmUpVideoEncoder(frameThreads + 3, true);
    // A track with frames seconds apart (a board's, many times the screen's
    // size) pays the same way for its conversion's tables and buffers and
    // for its encoder's first two pictures, the first of which took a busy
    // CPU half a second of the take: with a flat picture, whose few bits
    // leave the rate control's budget to the take.
    if (withoutDelay) {
        const int width = settings.width, height = settings.height;
        std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * height * 4, 0xff);
        const std::uint8_t* const sources[4] = {white.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width * 4, 0, 0, 0};
        prepareScaler(AV_PIX_FMT_BGRA, width, height);
        check(sws_scale(scaler.get(), sources, strides, 0, height, videoFrame->data, videoFrame->linesize),
              "sws_scale (warm-up)");
        warmUpVideoEncoder(2, false);
    }
    keyIntervalTicks = av_rescale_q(options.fragmentInterval.value, AVRational{1, options.fragmentInterval.timescale},
                                    kVideoTimeBase);
    // The owner's longest gap, and one frame time more for its own timer.
    frameGapTicks = llround((std::max(settings.longestFrameGapSeconds, 0.0) + framePeriod) * kVideoTimeBase.den);
    sparse = withoutDelay;
}

void FfmpegMovieWriter::Impl::warmUpVideoEncoder(int frames, bool moving) {
    AVFrame* frame = videoFrame.get();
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
        frame->pts = (i - frames) * kVideoTimeBase.den;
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

void FfmpegMovieWriter::Impl::openAudioEncoder(const AudioTrack& settings) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder)
        throw makeError(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("aac"));
    codec = makeCodecContext(encoder);
    AVCodecContext* c = codec.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = settings.sampleRate;
    av_channel_layout_default(&c->ch_layout, settings.channels);
    c->bit_rate = settings.bitrateBps;
    c->time_base = AVRational{1, settings.sampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, encoder, nullptr), "avcodec_open2");
    audio = std::make_unique<FfmpegAudioFrameFeed>(*c, [this](AVFrame* frame) { sendFrame(frame); });
}

bool FfmpegMovieWriter::addTrack(const TrackSettings& settings) {
    const QString file = QFileInfo(d->path).fileName();
    if (d->track || d->state != Status::Unknown) {
        qCWarning(log::capture, "movie writer %s: a movie holds one track", qUtf8Printable(file));
        return false;
    }
    try {
        if (const auto* video = std::get_if<VideoTrack>(&settings)) {
            if (video->width < 16 || video->height < 16 || video->width > 8192 || video->height > 8192 ||
                video->frameRate < 1 || video->frameRate > 240 || video->bitrateBps <= 0)
                throw makeError(AVERROR(EINVAL), QStringLiteral("video track settings"));
            d->openVideoEncoder(*video);
        } else {
            const auto& audio = std::get<AudioTrack>(settings);
            if (audio.sampleRate < 8000 || audio.sampleRate > 96000 || audio.channels < 1 || audio.channels > 2 ||
                audio.bitrateBps <= 0)
                throw makeError(AVERROR(EINVAL), QStringLiteral("audio track settings"));
            d->openAudioEncoder(audio);
        }
        d->stream = avformat_new_stream(d->format.get(), nullptr);
        if (!d->stream)
            throw makeError(AVERROR(ENOMEM), QStringLiteral("avformat_new_stream"));
        check(avcodec_parameters_from_context(d->stream->codecpar, d->codec.get()), "avcodec_parameters_from_context");
        d->stream->time_base = d->codec->time_base;
        d->stream->avg_frame_rate = d->codec->framerate;
    } catch (const Error& error) {
        qCWarning(log::capture, "movie writer %s: cannot add track: %s", qUtf8Printable(file),
                  qUtf8Printable(error.errorDescription()));
        d->codec.reset();
        return false;
    }
    d->track = settings;
    const auto* video = std::get_if<VideoTrack>(&settings);
    d->capacity = d->options.queueCapacity > 0 ? d->options.queueCapacity
                                               : (video ? defaultVideoQueue(*video) : kDefaultAudioQueue);
    return true;
}

bool FfmpegMovieWriter::startWriting() {
    if (d->state != Status::Unknown)
        return false;
    if (!d->track) {
        d->fail(makeError(AVERROR(EINVAL), QStringLiteral("startWriting without a track")));
        return false;
    }
    try {
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+default_base_moof+delay_moov", 0);
        // A fragment reaches the disk when the muxer sees the packet after
        // it: at a key frame, or the first packet past the fragment's length.
        // Samples that come steadily are cut at half the interval, between
        // key frames (a fragment need not start with one: the reader decodes
        // on from the fragment before), so that a crash loses at most that
        // and what the encoder still holds, not a whole interval and more.
        // The muxer itself times each cut from the next packet, so every
        // sample keeps its real length. A track at the frame rate has its
        // first fragment cut by hand (sendFrame).
        // A track with frames seconds apart is cut at its first frame half a
        // second (at most the interval) past the fragment's start, whatever
        // its kind: a fragment reaches the disk with the next frame its owner
        // gives (at least every longestFrameGapSeconds), its first one too,
        // and no cut costs a key frame (a key frame of a large still picture
        // costs a busy CPU many times a frame that repeats it).
        const std::int64_t fragmentUs = d->sparse
            ? av_rescale_q(d->earlyCutTicks(kVideoTimeBase), kVideoTimeBase, AV_TIME_BASE_Q)
            : av_rescale(d->options.fragmentInterval.value, AV_TIME_BASE, d->options.fragmentInterval.timescale) / 2;
        av_dict_set_int(&opts, "frag_duration", std::max<std::int64_t>(fragmentUs, 1), 0);
        // The file keeps the take's media timeline: no shifting of the first
        // sample to zero and no edit list.
        d->format->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
        // Every completed fragment goes to disk at once.
        d->format->flush_packets = 1;
        const int written = avformat_write_header(d->format.get(), &opts);
        av_dict_free(&opts);
        check(written, "avformat_write_header");
        avio_flush(d->format->pb);
    } catch (const Error& error) {
        d->fail(error);
        return false;
    }
    d->state = Status::Writing;
    d->worker = std::thread([impl = d.get()] { impl->run(); });
    return true;
}

bool FfmpegMovieWriter::isReadyForMoreInput() const {
    std::lock_guard lock(d->mutex);
    return d->state == Status::Writing && !d->endRequested && static_cast<int>(d->queue.size()) < d->capacity;
}

bool FfmpegMovieWriter::append(const MediaSample& sample) {
    if (!d->track)
        return false;
    const bool isVideo = std::holds_alternative<VideoTrack>(*d->track);
    if (isVideo) {
        const auto* frame = std::get_if<VideoFrame>(&sample);
        if (!frame || !frame->isValid())
            return false;
    } else {
        const auto* block = std::get_if<AudioBlock>(&sample);
        if (!block || !block->isValid())
            return false;
    }
    {
        std::lock_guard lock(d->mutex);
        if (d->state != Status::Writing || d->endRequested)
            return false;
        if (isVideo && d->options.realTime && !d->sparse && !d->firstCutAppended)
            d->catchUpAtFirstCut(std::get<VideoFrame>(sample));
        if (static_cast<int>(d->queue.size()) >= d->capacity)
            return false;
        d->queue.push_back(sample);
    }
    d->wake.notify_one();
    return true;
}

bool FfmpegMovieWriter::finish() {
    {
        std::lock_guard lock(d->mutex);
        if (d->state == Status::Writing)
            d->endRequested = true;
    }
    d->wake.notify_one();
    if (d->worker.joinable())
        d->worker.join();
    d->closeFile();
    return d->state == Status::Completed;
}

void FfmpegMovieWriter::cancel() {
    {
        std::lock_guard lock(d->mutex);
        d->cancelRequested = true;
        d->queue.clear();
        if (d->state == Status::Writing || d->state == Status::Unknown)
            d->state = Status::Cancelled;
    }
    d->wake.notify_one();
    if (d->worker.joinable())
        d->worker.join();
    d->closeFile();
}

MovieWriter::Status FfmpegMovieWriter::status() const { return d->state; }

int FfmpegMovieWriter::samplesLeftOut() const {
    std::lock_guard lock(d->mutex);
    return d->leftOut;
}

std::optional<ErrorInfo> FfmpegMovieWriter::error() const {
    std::lock_guard lock(d->mutex);
    return d->failure;
}

void FfmpegMovieWriter::Impl::run() {
    pthread_setname_np(pthread_self(), "rendivo.encode");
    for (;;) {
        MediaSample sample;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return cancelRequested || endRequested || !queue.empty(); });
            if (cancelRequested || state != Status::Writing)
                return;
            if (queue.empty()) {  // end requested and everything queued is encoded
                lock.unlock();
                complete();
                return;
            }
            sample = std::move(queue.front());
            queue.pop_front();
            firstFrameTaken = true;
        }
        try {
            encode(sample);
        } catch (const Error& error) {
            fail(error);
            salvage();
            return;
        } catch (const std::exception& error) {
            fail(Error(QStringLiteral("FFmpeg"), AVERROR_BUG, toQString(error.what())));
            salvage();
            return;
        }
    }
}

// After a failure: what the encoder and the muxer still hold (up to a whole
// fragment) would be lost with the file closed as it is, so the encoder is
// drained and the trailer written when they still can be. Errors here only
// mean that nothing more can be saved; the first failure stays the reason.
void FfmpegMovieWriter::Impl::salvage() {
    {
        std::lock_guard lock(mutex);
        if (cancelRequested)
            return;
    }
    if (!drainSent) {
        try {
            sendFrame(nullptr);
        } catch (const Error& error) {
            qCWarning(log::capture, "movie writer %s: draining after the failure: %s",
                      qUtf8Printable(QFileInfo(path).fileName()), qUtf8Printable(error.errorDescription()));
        }
    }
    if (!trailerAttempted) {
        trailerAttempted = true;
        const int written = av_write_trailer(format.get());
        if (written < 0)
            qCWarning(log::capture, "movie writer %s: av_write_trailer after the failure: %s",
                      qUtf8Printable(QFileInfo(path).fileName()), qUtf8Printable(errorText(written)));
    }
    closeFile();
}

void FfmpegMovieWriter::Impl::encode(const MediaSample& sample) {
    if (const auto* frame = std::get_if<VideoFrame>(&sample))
        encodeVideo(*frame);
    else
        audio->push(std::get<AudioBlock>(sample));
}

void FfmpegMovieWriter::Impl::prepareScaler(AVPixelFormat input, int width, int height) {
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

void FfmpegMovieWriter::Impl::encodeVideo(const VideoFrame& frame) {
    prepareScaler(pixelFormatOf(frame.format), frame.width, frame.height);
    check(av_frame_make_writable(videoFrame.get()), "av_frame_make_writable");
    const std::uint8_t* const sources[4] = {frame.planes[0].data, frame.planes[1].data, nullptr, nullptr};
    const int strides[4] = {frame.planes[0].stride, frame.planes[1].stride, 0, 0};
    check(sws_scale(scaler.get(), sources, strides, 0, frame.height, videoFrame->data, videoFrame->linesize),
          "sws_scale");

    std::int64_t pts = ticksOf(frame);
    if (lastVideoPts != AV_NOPTS_VALUE && pts <= lastVideoPts)
        pts = lastVideoPts + 1;  // two frames within one tick: keep decode order strict
    lastVideoPts = pts;
    videoFrame->pts = pts;
    // A key frame comes at least every interval and opens a fragment (the
    // muxer cuts there once it has the key frame), so that a reader can
    // begin decoding there. At the frame rate a frame is a key frame when
    // the current one would outgrow the interval if the next frame came as
    // late as it may: every interval, with a cut by length in between
    // (startWriting). The first fragment is cut by hand (sendFrame), with no
    // key frame to encode there: on a busy CPU a key frame costs the take's
    // first fragment as long as five other frames. A track with frames
    // seconds apart is cut by length at any frame, so its key frames need
    // not come before the interval ends: the first frame at or past it is one.
    const bool keyDue = lastKeyPts == AV_NOPTS_VALUE ||
                        (sparse ? pts - lastKeyPts >= keyIntervalTicks
                                : pts - lastKeyPts + frameGapTicks > keyIntervalTicks);
    if (keyDue) {
        videoFrame->pict_type = AV_PICTURE_TYPE_I;
        lastKeyPts = pts;
    } else {
        videoFrame->pict_type = AV_PICTURE_TYPE_NONE;
    }
    if (!sparse && !firstFragmentCut) {
        if (firstFramePts == AV_NOPTS_VALUE)
            firstFramePts = pts;
        if (framesInEncoder.empty())
            endFirstFragmentBefore(pts);
        framesInEncoder.push_back(pts);
    }
    sendFrame(videoFrame.get());
    ++encodedFrames;
    if (encodedFrames == 1 || encodedFrames == 30 || encodedFrames == 300)
        affinity.restore();
}

// A take's first fragment reaches the disk only once the encoder has had
// every frame before the one that ends it, half a second in. An encoder behind the clock (a busy
// CPU, a costly first key frame) still has most of that half second queued
// when that frame comes, and on a busy core got to it a second or more into
// the take: a crash then left no screen at all. The frames still waiting
// when it comes (never the track's first) are not encoded, so that the
// first fragment reaches the disk once the encoder is done with the frames
// it already had, the last of them lasting until that one: the picture
// holds a moment longer. Only for a capture's frames (Options::realTime),
// and only when they did come in real time: frames given faster than that
// (a test that feeds a whole take at once) are never behind anything, and
// a producer that waits for the encoder (a measurement of its cost) never
// asks for it; both keep every frame.
void FfmpegMovieWriter::Impl::catchUpAtFirstCut(const VideoFrame& frame) {
    const std::int64_t ticks = ticksOf(frame);
    const auto now = std::chrono::steady_clock::now();
    if (firstAppendedTicks == AV_NOPTS_VALUE) {
        firstAppendedTicks = ticks;
        firstAppendedAt = now;
        return;
    }
    const std::int64_t span = ticks - firstAppendedTicks;
    if (span <= earlyCutTicks(kVideoTimeBase))
        return;
    firstCutAppended = true;
    const double wallSeconds = std::chrono::duration<double>(now - firstAppendedAt).count();
    const double mediaSeconds = static_cast<double>(span) * kVideoTimeBase.num / kVideoTimeBase.den;
    if (wallSeconds < mediaSeconds / 2)
        return;
    const auto from = firstFrameTaken || queue.empty() ? queue.begin() : queue.begin() + 1;
    const auto skipped = std::distance(from, queue.end());
    if (skipped == 0)
        return;
    queue.erase(from, queue.end());
    leftOut += static_cast<int>(skipped);
    qCInfo(log::capture, "movie writer %s: %lld frames behind the clock not encoded, so that the first fragment "
                         "reaches the disk now",
           qUtf8Printable(QFileInfo(path).fileName()), static_cast<long long>(skipped));
}

// One receive loop for normal frames and for the drain (a null frame).
void FfmpegMovieWriter::Impl::sendFrame(AVFrame* frame) {
    if (!frame)
        drainSent = true;
    check(avcodec_send_frame(codec.get(), frame), "avcodec_send_frame");
    for (;;) {
        const int received = avcodec_receive_packet(codec.get(), packet.get());
        if (received == AVERROR(EAGAIN))
            return;
        if (received == AVERROR_EOF) {
            endFirstFragment();
            return;
        }
        check(received, "avcodec_receive_packet");
        if (warmUpPacketsPending > 0) {
            --warmUpPacketsPending;
            av_packet_unref(packet.get());
            continue;
        }
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // A track at the frame rate ends its first fragment with the last
        // frame before the first one more than half a second past its start,
        // lasting until that one (endFirstFragmentBefore): it then holds
        // more than half a second (below that recovery calls a take failed)
        // and reaches the disk as soon as that frame comes, without waiting
        // for the encoder to encode it. The muxer places each packet after
        // the one before, so each waits for the next to give its length, or
        // for the cut. Packets come out in the order their frames went in:
        // each belongs to the oldest frame still in the encoder.
        if (!sparse && codec->codec_type == AVMEDIA_TYPE_VIDEO && !firstFragmentCut) {
            const std::int64_t framePts = framesInEncoder.empty() ? AV_NOPTS_VALUE : framesInEncoder.front();
            if (!framesInEncoder.empty())
                framesInEncoder.pop_front();
            if (lastOfFirstFragment) {
                if (packet->dts != AV_NOPTS_VALUE && packet->dts > lastOfFirstFragment->dts)
                    lastOfFirstFragment->duration = packet->dts - lastOfFirstFragment->dts;
                writePacket(lastOfFirstFragment.get());
            } else {
                lastOfFirstFragment = makePacket();
            }
            av_packet_unref(lastOfFirstFragment.get());
            av_packet_move_ref(lastOfFirstFragment.get(), packet.get());
            heldFramePts = framePts;
            if (!framesInEncoder.empty())
                endFirstFragmentBefore(framesInEncoder.front());
            continue;
        }
        // A sound track's first fragment ends with its first packet strictly
        // past the early cut, which waits for the next one to give its
        // length. A track with frames seconds apart (a board, which no
        // take needs half a second of) has its first frame alone in its
        // first fragment: its large pictures take a busy CPU long to encode,
        // and the frame half a second in would reach the disk well after
        // that second.
        if (lastOfFirstFragment) {
            if (packet->dts != AV_NOPTS_VALUE && packet->dts > lastOfFirstFragment->dts)
                lastOfFirstFragment->duration = packet->dts - lastOfFirstFragment->dts;
            endFirstFragment();
        } else if (!firstFragmentCut && packet->pts != AV_NOPTS_VALUE) {
            if (firstPacketPts == AV_NOPTS_VALUE)
                firstPacketPts = packet->pts;
            if (sparse || packet->pts - firstPacketPts > earlyCutTicks(stream->time_base)) {
                lastOfFirstFragment = makePacket();
                av_packet_move_ref(lastOfFirstFragment.get(), packet.get());
                continue;
            }
        }
        writePacket(packet.get());
    }
}

void FfmpegMovieWriter::Impl::writePacket(AVPacket* packet) {
    check(av_interleaved_write_frame(format.get(), packet), "av_interleaved_write_frame");
    if (!headerWritten) {
        // With delay_moov the muxer writes the header at its first flush,
        // once it knows where the track starts; the first packet stays
        // for the first fragment.
        headerWritten = true;
        check(av_write_frame(format.get(), nullptr), "av_write_frame (header)");
    }
}

void FfmpegMovieWriter::Impl::endFirstFragmentBefore(std::int64_t nextPts) {
    if (!lastOfFirstFragment || firstFramePts == AV_NOPTS_VALUE ||
        nextPts - firstFramePts <= earlyCutTicks(kVideoTimeBase))
        return;
    if (heldFramePts != AV_NOPTS_VALUE && nextPts > heldFramePts)
        lastOfFirstFragment->duration = av_rescale_q(nextPts - heldFramePts, kVideoTimeBase, stream->time_base);
    endFirstFragment();
    framesInEncoder.clear();
}

// Writes the first fragment's held last packet and the fragment with it.
void FfmpegMovieWriter::Impl::endFirstFragment() {
    if (!lastOfFirstFragment)
        return;
    const PacketPtr last = std::move(lastOfFirstFragment);
    firstFragmentCut = true;
    // At the end of the track no packet follows: a frame's length.
    if (last->duration <= 0 && codec->framerate.num > 0)
        last->duration = av_rescale_q(1, av_inv_q(codec->framerate), stream->time_base);
    check(av_interleaved_write_frame(format.get(), last.get()), "av_interleaved_write_frame");
    if (!headerWritten) {
        // The track's first packet (alone in the first fragment): with
        // delay_moov the first flush writes the header alone.
        headerWritten = true;
        check(av_write_frame(format.get(), nullptr), "av_write_frame (header)");
    }
    check(av_write_frame(format.get(), nullptr), "av_write_frame (fragment)");
}

void FfmpegMovieWriter::Impl::complete() {
    try {
        if (audio)
            audio->finish();
        sendFrame(nullptr);
        trailerAttempted = true;
        check(av_write_trailer(format.get()), "av_write_trailer");
        avio_flush(format->pb);
        if (format->pb->error < 0)
            check(format->pb->error, "avio_flush");
        check(avio_closep(&format->pb), "avio_closep");
        fileClosed = true;
        state = Status::Completed;
    } catch (const Error& error) {
        fail(error);
        salvage();
    }
}

}  // namespace rendivo
