#include "platform/FfmpegMovieWriter.h"

#include "model/LogCategories.h"
#include "platform/FfmpegAudioFrameFeed.h"
#include "platform/FfmpegMovieVideoEncoder.h"
#include "platform/FfmpegUtil.h"
#include "platform/MovieFragmentRule.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <QFileInfo>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace rendivo {

namespace {

using namespace rendivo::ffmpeg;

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

QString toQString(const char* text) { return QString::fromUtf8(text); }

}  // namespace

struct FfmpegMovieWriter::Impl {
    QString path;
    Options options;

    OutputFormatContextPtr format;
    AVStream* stream = nullptr;
    // The track's encoder (`codec`): the video encoder's context, or the
    // sound encoder's.
    std::unique_ptr<FfmpegMovieVideoEncoder> video;
    CodecContextPtr audioCodec;
    AVCodecContext* codec = nullptr;
    std::optional<TrackSettings> track;
    std::optional<MovieFragmentRule> fragments;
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
    std::int64_t lastVideoPts = AV_NOPTS_VALUE;
    std::optional<std::int64_t> lastKeyPts;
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
    // The header goes to disk with the first packet, so that a file cut off
    // before its first fragment still opens; a track with frames far apart
    // writes it with its first fragment instead (endFirstFragment).
    bool headerWritten = false;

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

    // A video track whose frames may come seconds apart.
    bool sparse() const { return fragments->isSparse(); }
    bool globalHeader() const { return (format->oformat->flags & AVFMT_GLOBALHEADER) != 0; }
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

void FfmpegMovieWriter::Impl::openAudioEncoder(const AudioTrack& settings) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder)
        throw makeError(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("aac"));
    audioCodec = makeCodecContext(encoder);
    AVCodecContext* c = audioCodec.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = settings.sampleRate;
    av_channel_layout_default(&c->ch_layout, settings.channels);
    c->bit_rate = settings.bitrateBps;
    c->time_base = AVRational{1, settings.sampleRate};
    if (globalHeader())
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, encoder, nullptr), "avcodec_open2");
    codec = c;
    fragments.emplace(options.fragmentInterval);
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
            // The encoder's start-up falls on whoever adds the track (during
            // the countdown), not on the take's first frames.
            d->video = std::make_unique<FfmpegMovieVideoEncoder>(*video, d->globalHeader());
            d->codec = d->video->context();
            d->video->warmUp();
            d->fragments.emplace(d->options.fragmentInterval, *video);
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
        check(avcodec_parameters_from_context(d->stream->codecpar, d->codec), "avcodec_parameters_from_context");
        d->stream->time_base = d->codec->time_base;
        d->stream->avg_frame_rate = d->codec->framerate;
    } catch (const Error& error) {
        qCWarning(log::capture, "movie writer %s: cannot add track: %s", qUtf8Printable(file),
                  qUtf8Printable(error.errorDescription()));
        d->codec = nullptr;
        d->video.reset();
        d->audio.reset();
        d->audioCodec.reset();
        d->fragments.reset();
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
        // it: at a key frame, or the first packet past the fragment's length
        // (MovieFragmentRule). The muxer itself times each cut from the next
        // packet, so every sample keeps its real length. A track at the
        // frame rate has its first fragment cut by hand (sendFrame).
        av_dict_set_int(&opts, "frag_duration", d->fragments->muxerFragmentUs(), 0);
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
        if (isVideo && d->options.realTime && !d->sparse() && !d->firstCutAppended)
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

void FfmpegMovieWriter::Impl::encodeVideo(const VideoFrame& frame) {
    AVFrame* picture = video->convert(frame);
    std::int64_t pts = MovieFragmentRule::videoTicksOf(frame.presentationTimeNs);
    if (lastVideoPts != AV_NOPTS_VALUE && pts <= lastVideoPts)
        pts = lastVideoPts + 1;  // two frames within one tick: keep decode order strict
    lastVideoPts = pts;
    picture->pts = pts;
    // The muxer cuts a fragment at a key frame once it has it. The first
    // fragment is cut by hand instead (sendFrame), with no key frame there.
    if (fragments->isKeyFrame(lastKeyPts, pts)) {
        picture->pict_type = AV_PICTURE_TYPE_I;
        lastKeyPts = pts;
    } else {
        picture->pict_type = AV_PICTURE_TYPE_NONE;
    }
    if (!sparse() && !firstFragmentCut) {
        if (firstFramePts == AV_NOPTS_VALUE)
            firstFramePts = pts;
        if (framesInEncoder.empty())
            endFirstFragmentBefore(pts);
        framesInEncoder.push_back(pts);
    }
    sendFrame(picture);
    video->pictureSent();
}

// The frames of a capture still queued when the frame past the first cut
// comes are left out when the encoder is behind the clock
// (MovieFragmentRule), never the track's first. Only for a capture's frames
// (Options::realTime): a producer that waits for the encoder (a measurement
// of its cost) never asks for it, and keeps every frame.
void FfmpegMovieWriter::Impl::catchUpAtFirstCut(const VideoFrame& frame) {
    const std::int64_t ticks = MovieFragmentRule::videoTicksOf(frame.presentationTimeNs);
    const auto now = std::chrono::steady_clock::now();
    if (firstAppendedTicks == AV_NOPTS_VALUE) {
        firstAppendedTicks = ticks;
        firstAppendedAt = now;
        return;
    }
    if (!fragments->isPastFirstCut(firstAppendedTicks, ticks))
        return;
    firstCutAppended = true;
    const double wallSeconds = std::chrono::duration<double>(now - firstAppendedAt).count();
    const int skipped = MovieFragmentRule::framesLeftOutAtFirstCut(ticks - firstAppendedTicks, wallSeconds,
                                                                   static_cast<int>(queue.size()), firstFrameTaken);
    if (skipped == 0)
        return;
    queue.erase(queue.end() - skipped, queue.end());
    leftOut += skipped;
    qCInfo(log::capture, "movie writer %s: %lld frames behind the clock not encoded, so that the first fragment "
                         "reaches the disk now",
           qUtf8Printable(QFileInfo(path).fileName()), static_cast<long long>(skipped));
}

// One receive loop for normal frames and for the drain (a null frame).
void FfmpegMovieWriter::Impl::sendFrame(AVFrame* frame) {
    if (!frame)
        drainSent = true;
    check(avcodec_send_frame(codec, frame), "avcodec_send_frame");
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet.get());
        if (received == AVERROR(EAGAIN))
            return;
        if (received == AVERROR_EOF) {
            endFirstFragment();
            return;
        }
        check(received, "avcodec_receive_packet");
        if (video && video->takeWarmUpPacket()) {
            av_packet_unref(packet.get());
            continue;
        }
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // A track at the frame rate ends its first fragment with the last
        // frame before the first one past the cut, lasting until that one
        // (endFirstFragmentBefore). The muxer places each packet after the
        // one before, so each waits for the next to give its length, or for
        // the cut. Packets come out in the order their frames went in: each
        // belongs to the oldest frame still in the encoder.
        if (!sparse() && codec->codec_type == AVMEDIA_TYPE_VIDEO && !firstFragmentCut) {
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
        // A sound track's first fragment, or a sparse one's, ends with the
        // packet the rule names, which waits for the next one to give its
        // length.
        if (lastOfFirstFragment) {
            if (packet->dts != AV_NOPTS_VALUE && packet->dts > lastOfFirstFragment->dts)
                lastOfFirstFragment->duration = packet->dts - lastOfFirstFragment->dts;
            endFirstFragment();
        } else if (!firstFragmentCut && packet->pts != AV_NOPTS_VALUE) {
            if (firstPacketPts == AV_NOPTS_VALUE)
                firstPacketPts = packet->pts;
            if (fragments->endsFirstFragment(firstPacketPts, packet->pts, stream->time_base)) {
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
    if (!lastOfFirstFragment || firstFramePts == AV_NOPTS_VALUE || !fragments->isPastFirstCut(firstFramePts, nextPts))
        return;
    if (heldFramePts != AV_NOPTS_VALUE && nextPts > heldFramePts)
        lastOfFirstFragment->duration = av_rescale_q(nextPts - heldFramePts, MovieFragmentRule::kVideoTimeBase,
                                                     stream->time_base);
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
