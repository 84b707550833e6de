#include "platform/FfmpegAudioFrameFeed.h"

#include "platform/FfmpegUtil.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <vector>

namespace rendivo {

namespace {

using namespace rendivo::ffmpeg;

struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

constexpr AVRational kBlockTimeBase{1, 1'000'000'000};

// Largest silence inserted in one go when audio resumes after dropped blocks;
// longer gaps are bridged by moving the timeline instead of encoding silence.
constexpr std::int64_t kMaxSilenceSeconds = 30;

AVSampleFormat blockSampleFormat(SampleFormat format) {
    return format == SampleFormat::Int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
}

}  // namespace

struct FfmpegAudioFrameFeed::State {
    State(const AVCodecContext& c, Send s) : codec(c), send(std::move(s)) {}

    const AVCodecContext& codec;
    Send send;

    SwrContextPtr resampler;
    AVSampleFormat resamplerFormat = AV_SAMPLE_FMT_NONE;
    int resamplerRate = 0;
    int resamplerChannels = 0;
    AudioFifoPtr fifo;
    FramePtr frame;
    std::int64_t fifoEndPts = AV_NOPTS_VALUE;  // position (output samples) just after the fifo's last sample
    std::int64_t skipSamples = 0;               // output samples still to discard at the start
    std::vector<std::uint8_t*> convertPlanes;
    std::vector<std::uint8_t> convertBuffer;

    // Room for `samples` converted samples per channel in convertPlanes.
    void reserveConverted(int samples) {
        const int channels = codec.ch_layout.nb_channels;
        const std::size_t planeBytes = static_cast<std::size_t>(samples) * sizeof(float);
        convertBuffer.resize(planeBytes * channels + 64);
        convertPlanes.resize(channels);
        for (int c = 0; c < channels; ++c)
            convertPlanes[c] = convertBuffer.data() + planeBytes * c;
    }
    void writeFifo(void* const* planes, int samples) {
        if (av_audio_fifo_write(fifo.get(), const_cast<void**>(planes), samples) < samples)
            throw makeError(AVERROR(ENOMEM), QStringLiteral("av_audio_fifo_write"));
        fifoEndPts += samples;
    }
    void pushSilence(std::int64_t samples);
    // Encodes every whole frame in the fifo; with `flushAll` also the rest,
    // as a short frame when `last` (the encoder allows one at the very end)
    // or padded with silence to a whole frame otherwise.
    void encodeFifo(bool flushAll, bool last = false);
};

FfmpegAudioFrameFeed::FfmpegAudioFrameFeed(const AVCodecContext& codec, Send send)
    : d(std::make_unique<State>(codec, std::move(send))) {
    d->fifo.reset(
        av_audio_fifo_alloc(codec.sample_fmt, codec.ch_layout.nb_channels, std::max(codec.frame_size, 1024) * 4));
    if (!d->fifo)
        throw makeError(AVERROR(ENOMEM), QStringLiteral("av_audio_fifo_alloc"));
    d->frame = makeFrame();
}

FfmpegAudioFrameFeed::~FfmpegAudioFrameFeed() = default;

void FfmpegAudioFrameFeed::State::pushSilence(std::int64_t samples) {
    const int chunk = 4096;
    std::vector<float> zeros(chunk, 0.0f);
    std::vector<void*> planes(codec.ch_layout.nb_channels, zeros.data());
    while (samples > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(samples, chunk));
        writeFifo(planes.data(), n);
        samples -= n;
        encodeFifo(false);
    }
}

void FfmpegAudioFrameFeed::push(const AudioBlock& block) {
    const AVCodecContext& codec = d->codec;
    const int outRate = codec.sample_rate;
    const AVSampleFormat inFormat = blockSampleFormat(block.format);
    if (!d->resampler || inFormat != d->resamplerFormat || block.sampleRate != d->resamplerRate ||
        block.channels != d->resamplerChannels) {
        AVChannelLayout inLayout{};
        av_channel_layout_default(&inLayout, block.channels);
        d->resampler =
            makeSwrContext(codec.ch_layout, codec.sample_fmt, outRate, inLayout, inFormat, block.sampleRate);
        av_channel_layout_uninit(&inLayout);
        d->resamplerFormat = inFormat;
        d->resamplerRate = block.sampleRate;
        d->resamplerChannels = block.channels;
    }

    const std::int64_t blockPts = av_rescale_q_rnd(block.presentationTimeNs, kBlockTimeBase, AVRational{1, outRate},
                                                   static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (d->fifoEndPts == AV_NOPTS_VALUE) {
        // The encoder's priming delay puts its first packet `initial_padding`
        // samples before the first input sample; audio earlier than that
        // would need negative times, so it is skipped.
        d->fifoEndPts = blockPts;
        if (blockPts < codec.initial_padding) {
            d->skipSamples = codec.initial_padding - blockPts;
            d->fifoEndPts = codec.initial_padding;
        }
    } else if (blockPts > d->fifoEndPts + outRate / 10) {
        // Blocks were dropped before this one: fill the hole with silence so
        // the track stays continuous, or jump when the hole is very long.
        const std::int64_t gap = blockPts - d->fifoEndPts;
        if (gap <= kMaxSilenceSeconds * outRate) {
            d->pushSilence(gap);
        } else {
            d->encodeFifo(true);
            d->fifoEndPts = blockPts;
        }
    }

    const int outCapacity = check(swr_get_out_samples(d->resampler.get(), block.frameCount), "swr_get_out_samples");
    d->reserveConverted(outCapacity);
    const std::uint8_t* in[1] = {block.data};
    const int converted = check(
        swr_convert(d->resampler.get(), d->convertPlanes.data(), outCapacity, in, block.frameCount), "swr_convert");
    int offset = 0;
    if (d->skipSamples > 0) {
        offset = static_cast<int>(std::min<std::int64_t>(d->skipSamples, converted));
        d->skipSamples -= offset;
    }
    if (converted - offset > 0) {
        std::vector<void*> planes(codec.ch_layout.nb_channels);
        for (std::size_t c = 0; c < planes.size(); ++c)
            planes[c] = d->convertPlanes[c] + static_cast<std::size_t>(offset) * sizeof(float);
        d->writeFifo(planes.data(), converted - offset);
    }
    d->encodeFifo(false);
}

void FfmpegAudioFrameFeed::finish() {
    if (d->fifoEndPts == AV_NOPTS_VALUE)
        return;
    if (d->resampler) {
        // What the resampler still holds belongs at the end of the track.
        const int pending = swr_get_out_samples(d->resampler.get(), 0);
        if (pending > 0) {
            d->reserveConverted(pending);
            const int flushed =
                check(swr_convert(d->resampler.get(), d->convertPlanes.data(), pending, nullptr, 0), "swr_convert");
            if (flushed > 0 && d->skipSamples == 0)
                d->writeFifo(reinterpret_cast<void* const*>(d->convertPlanes.data()), flushed);
        }
    }
    d->encodeFifo(true, true);
}

void FfmpegAudioFrameFeed::State::encodeFifo(bool flushAll, bool last) {
    const int frameSize = codec.frame_size > 0 ? codec.frame_size : 1024;
    const bool smallLast = codec.codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    for (;;) {
        const int available = av_audio_fifo_size(fifo.get());
        if (available <= 0 || (available < frameSize && !flushAll))
            return;
        const int take = std::min(available, frameSize);
        av_frame_unref(frame.get());
        frame->format = codec.sample_fmt;
        frame->sample_rate = codec.sample_rate;
        check(av_channel_layout_copy(&frame->ch_layout, &codec.ch_layout), "av_channel_layout_copy");
        frame->nb_samples = (take < frameSize && !(smallLast && last)) ? frameSize : take;
        check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
        if (frame->nb_samples > take)
            av_samples_set_silence(frame->extended_data, take, frame->nb_samples - take, codec.ch_layout.nb_channels,
                                   codec.sample_fmt);
        if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->extended_data), take) < take)
            throw makeError(AVERROR_BUG, QStringLiteral("av_audio_fifo_read"));
        frame->pts = fifoEndPts - available;
        send(frame.get());
    }
}

}  // namespace rendivo
