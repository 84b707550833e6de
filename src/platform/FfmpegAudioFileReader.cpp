/*
 * Reads the first audio stream of a media file with FFmpeg and hands it out as blocks of
 * interleaved samples in the requested rate, channel count and sample format. The stream's
 * constructor opens the file and the decoder. read pulls packets from the demuxer into the decoder
 * and frames from the decoder through a resampler built for their format. It keeps one converted
 * block pending and slices that block to the caller's size. A seek resets every stage and trims
 * the samples before the target from the blocks that follow. A file without audio opens without
 * error and reads as empty.
 */
#include "platform/FfmpegAudioFileReader.h"

#include "platform/FfmpegUtil.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace rendivo {

namespace {

using namespace ffmpeg;

// Owns an AVChannelLayout and uninitialises it on destruction. Copying is deleted because two
// owners would free the same layout twice.
struct ChannelLayout {
    AVChannelLayout layout{};
    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { av_channel_layout_uninit(&layout); }
};

// A resampler into the requested format. A mono source read as stereo gets
// the unscaled sample on both channels (libswresample's own upmix lowers it
// by 3 dB).
SwrContextPtr makeResampler(const AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate,
                            const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate) {
    // Both weights are 1.0, copying the mono sample to each channel. The matrix is passed only for
    // mono to stereo; every other case passes none.
    static constexpr double kCopyToBoth[2] = {1.0, 1.0};
    const bool monoToStereo = inLayout.nb_channels == 1 && outLayout.nb_channels == 2;
    return makeSwrContext(outLayout, outFormat, outRate, inLayout, inFormat, inRate,
                          monoToStereo ? kCopyToBoth : nullptr);
}

class FfmpegAudioFileStream final : public AudioFileStream {
public:
    FfmpegAudioFileStream(const QString& path, const AudioReadFormat& format) : m_request(format) {
        // A rate or channel count of 0 means the source's own value, as set below. Values outside
        // these bounds are rejected before the file is touched.
        if (format.sampleRate < 0 || format.sampleRate > 768000 || format.channels < 0 || format.channels > 64)
            throw makeError(AVERROR(EINVAL), QStringLiteral("swr_alloc_set_opts2"));
        const QFileInfo info(path);
        // These checks run before opening, so a missing path and a path that is not a regular file
        // get distinct error codes.
        if (!info.exists())
            throw makeError(AVERROR(ENOENT), QStringLiteral("avformat_open_input"));
        if (!info.isFile())
            throw makeError(AVERROR(EINVAL), QStringLiteral("avformat_open_input (not a regular file)"));
        m_input = openInput(path);
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            if (m_input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                // Only the first audio stream is used.
                m_streamIndex = static_cast<int>(i);
                break;
            }
        }
        // Without audio, the constructor returns with no decoder. hasAudio is then false, read
        // returns nothing, and seek does nothing.
        if (m_streamIndex < 0)
            return;
        AVStream* stream = m_input->streams[m_streamIndex];
        // Packets of the other streams are not even read into memory.
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            if (static_cast<int>(i) != m_streamIndex)
                m_input->streams[i]->discard = AVDISCARD_ALL;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            throw makeError(AVERROR_DECODER_NOT_FOUND, QStringLiteral("avcodec_find_decoder"));
        m_decoder = makeCodecContext(codec);
        check(avcodec_parameters_to_context(m_decoder.get(), stream->codecpar), "avcodec_parameters_to_context");
        m_decoder->pkt_timebase = stream->time_base;
        check(avcodec_open2(m_decoder.get(), codec, nullptr), "avcodec_open2");
        // A decoder that reports no rate or channels is rejected, since the output rate taken from
        // it is later used as a divisor.
        if (m_decoder->sample_rate <= 0 || m_decoder->ch_layout.nb_channels <= 0)
            throw makeError(AVERROR_INVALIDDATA, QStringLiteral("avcodec_open2"));
        m_outRate = m_request.sampleRate > 0 ? m_request.sampleRate : m_decoder->sample_rate;
        m_outChannels = m_request.channels > 0 ? m_request.channels : m_decoder->ch_layout.nb_channels;
        m_packet = makePacket();
        m_frame = makeFrame();

        // The hint is in output frames. For example, a stream duration of 96000 at time base
        // 1/48000, read at 44100, gives 88200. Without a stream duration, the container duration
        // in AV_TIME_BASE units is used; without either, the hint stays 0.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            m_frameCountHint = av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_outRate});
        else if (m_input->duration != AV_NOPTS_VALUE && m_input->duration > 0)
            m_frameCountHint = av_rescale(m_input->duration, m_outRate, AV_TIME_BASE);
        m_frameCountHint = std::max<std::int64_t>(0, m_frameCountHint);
    }

    bool hasAudio() const override { return m_streamIndex >= 0; }
    int sampleRate() const override { return hasAudio() ? m_outRate : 0; }
    int channels() const override { return hasAudio() ? m_outChannels : 0; }
    std::int64_t frameCountHint() const override { return m_frameCountHint; }

    std::optional<AudioBlock> read(int maxFrames) override {
        if (!hasAudio())
            return std::nullopt;
        // This loops because a block trimmed after a seek can end up empty, which needs another
        // conversion.
        while (m_pending.frameCount <= 0) {
            if (!convertNext())
                return std::nullopt;
            dropBeforeSeekTarget();
        }
        // A maxFrames of 0 or less takes the whole pending block. For example, with 1024 frames
        // pending and maxFrames 300, 300 frames are returned and 724 stay, starting 300 frames
        // later in data and time.
        const int frames = maxFrames > 0 ? std::min(maxFrames, m_pending.frameCount) : m_pending.frameCount;
        AudioBlock block = m_pending;
        block.frameCount = frames;
        m_pending.data += block.byteCount();
        m_pending.frameCount -= frames;
        m_pending.presentationTimeNs += framesToNs(frames);
        return block;
    }

    void seek(double seconds) override {
        if (!hasAudio())
            return;
        AVStream* stream = m_input->streams[m_streamIndex];
        // Past 10^7 s (four months) every take has ended; the bound keeps the
        // demuxers' own byte-position arithmetic in range.
        const double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e7) : 0.0;
        // The target is converted to stream ticks and floored. For example, 2.5 s at time base
        // 1/48000 gives 120000.
        const auto ts = static_cast<std::int64_t>(std::floor(target * stream->time_base.den / stream->time_base.num));
        // A backward seek lands on or before the target, so the samples before it come out of the
        // decoder and are trimmed by dropBeforeSeekTarget.
        check(av_seek_frame(m_input.get(), m_streamIndex, ts, AVSEEK_FLAG_BACKWARD), "av_seek_frame");
        avcodec_flush_buffers(m_decoder.get());
        m_resampler.reset();  // drops what it buffered from before the seek
        m_pending = AudioBlock{};
        // Clearing the end flags lets reading resume after the stream had already reached its end.
        // Clearing the running time stops it from carrying over to frames without timestamps.
        m_demuxerDone = m_decoderDone = m_resamplerDone = false;
        m_nextTimeNs.reset();
        m_seekTargetNs = static_cast<HostTimeNs>(std::llround(target * 1e9));
    }

private:
    // This truncates. For example, 480 frames at 48000 gives 10,000,000 ns.
    HostTimeNs framesToNs(std::int64_t frames) const { return frames * kNanosecondsPerSecond / m_outRate; }

    // Decodes and converts until a non-empty block is pending; false at the end.
    bool convertNext() {
        while (true) {
            // After the decoder ends, the resampler is drained exactly once. With no resampler, no
            // frame was ever decoded and there is nothing to drain.
            if (m_decoderDone) {
                if (m_resamplerDone || !m_resampler)
                    return false;
                m_resamplerDone = true;
                if (convert(nullptr))  // what the resampler still holds
                    return true;
                return false;
            }
            const int received = avcodec_receive_frame(m_decoder.get(), m_frame.get());
            if (received == AVERROR_EOF) {
                m_decoderDone = true;
                continue;
            }
            // EAGAIN means the decoder needs another packet before it can give a frame.
            if (received == AVERROR(EAGAIN)) {
                feedDecoder();
                continue;
            }
            check(received, "avcodec_receive_frame");
            const bool converted = convert(m_frame.get());
            // The frame is released so the same AVFrame can receive the next one.
            av_frame_unref(m_frame.get());
            // A frame that yields no samples yet, because the resampler buffered it, leads to the
            // next one.
            if (converted)
                return true;
        }
    }

    void feedDecoder() {
        if (m_demuxerDone) {
            // Once the demuxer has ended, the decoder gets the null packet that flushes it.
            check(avcodec_send_packet(m_decoder.get(), nullptr), "avcodec_send_packet");
            return;
        }
        while (true) {
            const int result = av_read_frame(m_input.get(), m_packet.get());
            if (result == AVERROR_EOF) {
                m_demuxerDone = true;
                check(avcodec_send_packet(m_decoder.get(), nullptr), "avcodec_send_packet");
                return;
            }
            check(result, "av_read_frame");
            // The last packet of a file cut off mid-write comes back short
            // and flagged corrupt: everything before it still reads.
            if (m_packet->stream_index != m_streamIndex || (m_packet->flags & AV_PKT_FLAG_CORRUPT)) {
                av_packet_unref(m_packet.get());
                continue;
            }
            const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
            // The packet is released before the result is checked, so a failed send still frees
            // it.
            av_packet_unref(m_packet.get());
            check(sent, "avcodec_send_packet");
            return;
        }
    }

    void ensureResampler(const AVFrame& frame) {
        // The resampler is rebuilt only when the incoming rate, format or layout changes. The
        // comparison uses the layout as decoded, not the substituted default, so an unordered
        // layout does not force a rebuild on every frame.
        const bool same = m_resampler && frame.sample_rate == m_inRate && frame.format == m_inFormat &&
                          av_channel_layout_compare(&frame.ch_layout, &m_frameLayout.layout) == 0;
        if (same)
            return;
        if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0)
            throw makeError(AVERROR_INVALIDDATA, QStringLiteral("avcodec_receive_frame"));
        // Each layout is uninitialised before it is copied or set, so the one it replaces is
        // freed.
        av_channel_layout_uninit(&m_frameLayout.layout);
        check(av_channel_layout_copy(&m_frameLayout.layout, &frame.ch_layout), "av_channel_layout_copy");
        // A layout of unknown order (WAV without channel mask) resamples as
        // the default layout of its channel count.
        av_channel_layout_uninit(&m_inLayout.layout);
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&m_inLayout.layout, frame.ch_layout.nb_channels);
        else
            check(av_channel_layout_copy(&m_inLayout.layout, &frame.ch_layout), "av_channel_layout_copy");
        m_inRate = frame.sample_rate;
        m_inFormat = frame.format;
        ChannelLayout out;
        av_channel_layout_default(&out.layout, m_outChannels);
        // Any format other than Float32 is read as signed 16-bit. Both output formats are
        // interleaved, which is why a single output plane suffices.
        const AVSampleFormat outFormat =
            m_request.format == SampleFormat::Float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
        m_resampler = makeResampler(out.layout, outFormat, m_outRate, m_inLayout.layout,
                                    static_cast<AVSampleFormat>(m_inFormat), m_inRate);
    }

    // Converts one decoded frame (or drains the resampler for null) into
    // m_pending; false when that gives no samples.
    bool convert(const AVFrame* frame) {
        HostTimeNs startNs = 0;
        int capacity = 0;
        if (frame) {
            ensureResampler(*frame);
            // When there is no pts, the decoder's best-effort timestamp is used.
            const std::int64_t pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
            // Samples still inside the resampler come out first: they began
            // that much before this frame.
            const std::int64_t delayNs = swr_get_delay(m_resampler.get(), kNanosecondsPerSecond);
            if (pts != AV_NOPTS_VALUE)
                startNs = av_rescale_q(pts, m_input->streams[m_streamIndex]->time_base, AVRational{1, 1'000'000'000}) -
                          delayNs;
            else
                startNs = m_nextTimeNs.value_or(0);
            // This is the most output that this input plus the buffered samples can give, and it
            // sizes the block allocated below.
            capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
        } else {
            startNs = m_nextTimeNs.value_or(0);
            capacity = swr_get_out_samples(m_resampler.get(), 0);
        }
        check(capacity, "swr_get_out_samples");
        if (capacity <= 0)
            return false;
        AudioBlock block = AudioBlock::allocate(m_request.format, m_outRate, m_outChannels, capacity, startNs);
        std::uint8_t* out[1] = {block.data};
        // The conversion can give fewer frames than the capacity, so the block keeps the count
        // actually written.
        const int converted = check(swr_convert(m_resampler.get(), out, capacity,
                                                frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                                frame ? frame->nb_samples : 0),
                                    "swr_convert");
        if (converted <= 0)
            return false;
        block.frameCount = converted;
        // Only reached while the pending block is empty, since read converts only then, so no
        // samples are overwritten.
        m_pending = block;
        // This end time dates the next block when its frame carries no timestamp, and it dates the
        // drain.
        m_nextTimeNs = startNs + framesToNs(converted);
        return true;
    }

    // After a seek, the frames before the target are not delivered.
    void dropBeforeSeekTarget() {
        // Trimming applies only after a seek, until the first block that reaches the target.
        if (!m_seekTargetNs || m_pending.frameCount <= 0)
            return;
        const HostTimeNs target = *m_seekTargetNs;
        const HostTimeNs start = m_pending.presentationTimeNs;
        if (start >= target) {
            m_seekTargetNs.reset();
            return;
        }
        // The frames to skip are the time up to the target in output frames, rounded up and capped
        // at the block's size. For example, a block starting at 1.990 s with a target of 2.000 s
        // at 48000 Hz skips 480 frames.
        const std::int64_t skip = std::min<std::int64_t>(
            m_pending.frameCount, av_rescale_rnd(target - start, m_outRate, kNanosecondsPerSecond, AV_ROUND_UP));
        const int frameBytes = m_pending.channels * m_pending.bytesPerSample();
        m_pending.data += skip * frameBytes;
        m_pending.frameCount -= static_cast<int>(skip);
        m_pending.presentationTimeNs = start + framesToNs(skip);
        // If the whole block fell before the target, the target is kept so the next block is
        // trimmed too, and read's loop converts another.
        if (m_pending.frameCount > 0)
            m_seekTargetNs.reset();
    }

    AudioReadFormat m_request;
    InputFormatContextPtr m_input;
    CodecContextPtr m_decoder;
    SwrContextPtr m_resampler;
    PacketPtr m_packet;
    FramePtr m_frame;
    // This is compared with each frame's layout to detect a change.
    ChannelLayout m_frameLayout;  // as the decoder reports it
    // This is the decoder layout, or the default layout for its channel count when the order is
    // unspecified.
    ChannelLayout m_inLayout;     // as the resampler takes it
    int m_inRate = 0;
    int m_inFormat = -1;
    int m_streamIndex = -1;
    int m_outRate = 0;
    int m_outChannels = 0;
    std::int64_t m_frameCountHint = 0;
    bool m_demuxerDone = false;
    bool m_decoderDone = false;
    bool m_resamplerDone = false;
    AudioBlock m_pending;
    // The end time of the last converted block, used to date blocks that have no timestamp.
    std::optional<HostTimeNs> m_nextTimeNs;
    std::optional<HostTimeNs> m_seekTargetNs;
};

}  // namespace

std::unique_ptr<AudioFileStream> FfmpegAudioFileReader::open(const QString& path, const AudioReadFormat& format) const {
    // Every opening error is thrown by the stream's constructor and passes to the caller.
    return std::make_unique<FfmpegAudioFileStream>(path, format);
}

}  // namespace rendivo
