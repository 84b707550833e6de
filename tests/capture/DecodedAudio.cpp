/*
 * Decodes the best audio stream of a movie file with FFmpeg, reading every packet and then
 * flushing the decoder. It keeps the first channel's samples as floats, along with the codec name,
 * sample rate, channel count and the first timestamped frame's start time. onsetSeconds then scans
 * those samples.
 */
#include "DecodedAudio.h"

#include "platform/FfmpegUtil.h"

#include <cmath>

namespace rendivo::test {

// Returns the time of the first sample whose magnitude reaches threshold. At 48000 Hz with a start
// of 0.1 s, sample 24000 gives 0.1 + 0.5 = 0.6 s. Returns nullopt when no sample reaches it,
// including when nothing was decoded.
std::optional<double> DecodedAudio::onsetSeconds(float threshold) const {
    for (std::size_t i = 0; i < firstChannel.size(); ++i)
        if (std::fabs(firstChannel[i]) >= threshold)
            return startSeconds + double(i) / sampleRate;
    return std::nullopt;
}

DecodedAudio DecodedAudio::read(const QString& path) {
    using namespace rendivo::ffmpeg;
    InputFormatContextPtr input = openInput(path);
    const int streamIndex = check(av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0),
                                  "av_find_best_stream");
    AVStream* stream = input->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw makeError(AVERROR_DECODER_NOT_FOUND, QStringLiteral("avcodec_find_decoder"));
    CodecContextPtr decoder = makeCodecContext(codec);
    check(avcodec_parameters_to_context(decoder.get(), stream->codecpar), "avcodec_parameters_to_context");
    check(avcodec_open2(decoder.get(), codec, nullptr), "avcodec_open2");

    DecodedAudio out;
    out.codecName = QString::fromUtf8(codec->name);
    out.sampleRate = stream->codecpar->sample_rate;
    out.channels = stream->codecpar->ch_layout.nb_channels;

    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    bool haveStart = false;
    // Pulls every frame the decoder has ready; the first frame with a timestamp sets startSeconds
    // through the stream's time base. Planar formats read plane 0 at index i, while packed ones
    // take every channels-th value. 16-bit samples are divided by 32768 to fall in −1…1, and any
    // other format throws.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            if (!haveStart && frame->pts != AV_NOPTS_VALUE) {
                out.startSeconds = double(frame->pts) * av_q2d(stream->time_base);
                haveStart = true;
            }
            const auto format = static_cast<AVSampleFormat>(frame->format);
            for (int i = 0; i < frame->nb_samples; ++i) {
                float v = 0;
                switch (format) {
                case AV_SAMPLE_FMT_FLTP: v = reinterpret_cast<const float*>(frame->extended_data[0])[i]; break;
                case AV_SAMPLE_FMT_FLT: v = reinterpret_cast<const float*>(frame->data[0])[i * out.channels]; break;
                case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i] / 32768.0f; break;
                case AV_SAMPLE_FMT_S16: v = reinterpret_cast<const int16_t*>(frame->data[0])[i * out.channels] / 32768.0f; break;
                default: throw makeError(AVERROR_PATCHWELCOME, QStringLiteral("unexpected decoded sample format"));
                }
                out.firstChannel.push_back(v);
            }
            av_frame_unref(frame.get());
        }
    };
    // Packets from other streams are skipped. Draining after each send takes the decoder's output
    // as it arrives.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex)
            check(avcodec_send_packet(decoder.get(), packet.get()), "avcodec_send_packet");
        av_packet_unref(packet.get());
        drain();
    }
    // A null packet puts the decoder into flush mode, so the last drain collects the frames it
    // still holds.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return out;
}

}  // namespace rendivo::test
