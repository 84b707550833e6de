#include "platform/FfmpegTrackTimingReader.h"

#include "platform/FfmpegUtil.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace rendivo {

namespace {

struct Span {
    double start = std::numeric_limits<double>::infinity();
    double end = -std::numeric_limits<double>::infinity();
    bool any = false;
};

// One frame of `stream` in its time base: a picture's length (the stream's
// frame rate, else `shortestInterval` between two pictures), or one encoded
// audio frame.
int64_t frameDuration(const AVStream& stream, int64_t shortestInterval) {
    const AVCodecParameters& codec = *stream.codecpar;
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        int frameSize = codec.frame_size;
        if (frameSize <= 0)
            frameSize = codec.codec_id == AV_CODEC_ID_AAC ? 1024 : 0;
        if (frameSize <= 0 || codec.sample_rate <= 0)
            return 0;
        return av_rescale_q(frameSize, AVRational{1, codec.sample_rate}, stream.time_base);
    }
    // The average rate is no frame's length when a still screen wrote one
    // picture a second between bursts at the full rate: the shortest
    // interval is the nominal frame period there, and equals it elsewhere.
    if (stream.r_frame_rate.num > 0 && stream.r_frame_rate.den > 0)
        return av_rescale_q(1, av_inv_q(stream.r_frame_rate), stream.time_base);
    if (shortestInterval > 0)
        return shortestInterval;
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0)
        return av_rescale_q(1, av_inv_q(stream.avg_frame_rate), stream.time_base);
    return 0;
}

// The length the container gives the sample read last (pictures of a still
// screen last up to a second): up to the next sample in the demuxer's index
// when there is one (the file was cut off after it: its data is gone), else,
// for the track's last sample, up to the stream's end, the sum of the
// fragments' sample lengths. 0 when the index does not tell.
int64_t indexedDuration(AVStream& stream, int64_t lastPts, int64_t lastDts) {
    if (lastDts == AV_NOPTS_VALUE)
        return 0;
    const int count = avformat_index_get_entries_count(&stream);
    const int at = av_index_search_timestamp(&stream, lastDts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    const AVIndexEntry* entry = at >= 0 ? avformat_index_get_entry(&stream, at) : nullptr;
    if (!entry || entry->timestamp != lastDts)
        return 0;
    if (at + 1 < count) {
        const AVIndexEntry* next = avformat_index_get_entry(&stream, at + 1);
        return next && next->timestamp > lastDts ? next->timestamp - lastDts : 0;
    }
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0 || stream.start_time == AV_NOPTS_VALUE)
        return 0;
    const int64_t streamEnd = stream.start_time + stream.duration;
    return streamEnd > lastPts ? streamEnd - lastPts : 0;
}

std::optional<Span> scan(const QString& path, TrackTimingReader::MediaType type) {
    // Only a regular file: opening a FIFO or a device would wait for a
    // writer that never comes and hold the library scan for good.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // Demuxing only: the container's header names the streams and their time
    // bases, so no stream information is probed (probing may decode frames).
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return std::nullopt;  // avformat_open_input frees the context itself on failure
    const ffmpeg::InputFormatContextPtr input(raw);
    const AVMediaType wanted = type == TrackTimingReader::MediaType::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    int streamIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == wanted) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0)
        return std::nullopt;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    AVStream* stream = input->streams[streamIndex];
    const AVRational timeBase = stream->time_base;
    ffmpeg::PacketPtr packet;
    try {
        packet = ffmpeg::makePacket();
    } catch (const Error&) {
        return std::nullopt;
    }
    Span span;
    // The last packet of a track (of every fragment read so far, in a file
    // cut off mid-write) may come without a duration when no stream
    // information is probed: its end is then its start plus one frame
    // (frameDuration).
    int64_t lastPts = AV_NOPTS_VALUE;
    int64_t lastDts = AV_NOPTS_VALUE;
    int64_t lastDuration = 0;
    int64_t shortestInterval = 0;
    // A file cut off mid-write ends in a read error: what was read so far counts.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
                if (lastPts != AV_NOPTS_VALUE && pts > lastPts &&
                    (shortestInterval == 0 || pts - lastPts < shortestInterval))
                    shortestInterval = pts - lastPts;
                span.start = std::min(span.start, double(pts) * av_q2d(timeBase));
                if (lastPts == AV_NOPTS_VALUE || pts >= lastPts) {
                    lastPts = pts;
                    lastDts = packet->dts;
                    lastDuration = std::max<int64_t>(packet->duration, 0);
                }
                span.any = true;
            }
        }
        av_packet_unref(packet.get());
    }
    if (!span.any)
        return std::nullopt;
    // The container's length of the last picture wins over the packet's
    // own: for a fragmented movie the demuxer gives each packet one frame
    // at the stream's rate, while a picture of a still screen or board lasts
    // up to the next one, which the fragment records.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        lastDuration = std::max(lastDuration, indexedDuration(*stream, lastPts, lastDts));
    if (lastDuration == 0)
        lastDuration = frameDuration(*stream, shortestInterval);
    span.end = double(lastPts + lastDuration) * av_q2d(timeBase);
    return span;
}

}  // namespace

std::optional<double> FfmpegTrackTimingReader::trackStartTime(const QString& path, MediaType type) const {
    const auto span = scan(path, type);
    if (!span || !std::isfinite(span->start))
        return std::nullopt;
    return span->start;
}

std::optional<double> FfmpegTrackTimingReader::trackEndTime(const QString& path, MediaType type) const {
    const auto span = scan(path, type);
    if (!span || !std::isfinite(span->end) || span->end <= 0)
        return std::nullopt;
    return span->end;
}

}  // namespace rendivo
