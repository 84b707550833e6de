/*
 * Finds one audio or video track's start and duration in a movie file. `probe` opens the file with
 * libavformat, picks the first stream of the wanted type and, for a complete movie with a known
 * positive duration, takes the start from the first few packets and the duration from the stream
 * header. Otherwise it asks the fallback reader for start and end in seconds and converts them to
 * the stream's timescale. `processTrackProbe` wraps the probe in a cache.
 */
#include "platform/FfmpegTrackProbe.h"

#include "platform/CachedTrackProbe.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "platform/FfmpegUtil.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rendivo {

namespace {

// The start is the smallest presentation time among the first packets:
// enough for a stream that reorders frames, cheap for one that does not.
constexpr int kStartPackets = 8;

// A time of the stream as an exact media time where its time base allows.
MediaTime streamTime(std::int64_t ticks, AVRational timeBase) {
    // With a time base of 1/den the ticks stay exact: 36000 at 1/90000 gives {36000, 90000}, 0.4
    // s. Any other base is rescaled to the MediaTime::kNanoseconds timescale.
    if (timeBase.num == 1 && timeBase.den > 0)
        return MediaTime{ticks, timeBase.den};
    return MediaTime{av_rescale_q(ticks, timeBase, AVRational{1, MediaTime::kNanoseconds}), MediaTime::kNanoseconds};
}

MediaTime secondsInTimescaleOf(double seconds, const MediaTime& reference) {
    return MediaTime::fromSeconds(seconds, reference.timescale);
}

std::optional<std::int64_t> firstPresentationTime(AVFormatContext* input, int streamIndex) {
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    std::optional<std::int64_t> first;
    int seen = 0;
    // Stops after kStartPackets packets of the stream, or earlier at end of file or a read error;
    // packets of other streams are not counted.
    while (seen < kStartPackets && av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            ++seen;
            const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD))
                first = first ? std::min(*first, pts) : pts;
        }
        // Every packet read is unreferenced, whichever stream it belongs to, so the one packet can
        // be reused.
        av_packet_unref(packet.get());
    }
    return first;
}

}  // namespace

FfmpegTrackProbe::FfmpegTrackProbe(const TrackTimingReader& fallback) : m_fallback(fallback) {}

bool FfmpegTrackProbe::endsWithFragmentIndex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
        return false;
    const QByteArray tail = file.read(16);
    static const QByteArray box("\x00\x00\x00\x10mfro", 8);
    return tail.size() == 16 && tail.startsWith(box);
}

std::optional<ProbedTrack> FfmpegTrackProbe::probe(const QString& path, MediaType type) const {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // Read before opening: it decides below whether the demuxer's duration is used or the fallback
    // scan.
    const bool complete = endsWithFragmentIndex(path);
    AVFormatContext* raw = nullptr;
    // Demuxing only: no stream information is probed, since that may decode.
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;  // avformat_open_input frees the context itself on failure
    const ffmpeg::InputFormatContextPtr input(raw);
    const AVMediaType wanted = type == MediaType::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    int streamIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == wanted) {
            streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (streamIndex < 0)
        return std::nullopt;
    const AVStream* stream = input->streams[streamIndex];
    // Other streams are discarded so the packet reads below skip them.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    ProbedTrack track;
    track.streamIndex = streamIndex;
    if (type == MediaType::video) {
        track.naturalSize = QSize(stream->codecpar->width, stream->codecpar->height);
        // A video stream with no width or height is not a usable track.
        if (track.naturalSize.isEmpty())
            return std::nullopt;
    }
    if (complete && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        std::optional<std::int64_t> first;
        // Packet allocation may throw; a failure here yields no track rather than the fallback.
        try {
            first = firstPresentationTime(input.get(), streamIndex);
        } catch (const Error&) {
            return std::nullopt;
        }
        if (first) {
            track.start = streamTime(*first, stream->time_base);
            track.duration = streamTime(stream->duration, stream->time_base);
            return track;
        }
    }
    const auto start = m_fallback.trackStartTime(path, type);
    const auto end = m_fallback.trackEndTime(path, type);
    // The negated comparison also rejects a NaN end.
    if (!start || !end || !std::isfinite(*start) || !(*end > *start))
        return std::nullopt;
    // The start takes the stream's timescale; with base 1/1000, 0.4 s to 2.4 s gives start {400,
    // 1000}, end {2400, 1000}, duration {2000, 1000}.
    track.start = secondsInTimescaleOf(*start, streamTime(0, stream->time_base));
    const MediaTime endTime = secondsInTimescaleOf(*end, track.start);
    track.duration = MediaTime{endTime.value - track.start.value, track.start.timescale};
    return track;
}

// The statics are built once, in order, so `fallback` and `probe` outlive the cache that refers to
// them.
const TrackProbe& processTrackProbe() {
    static const FfmpegTrackTimingReader fallback;
    static const FfmpegTrackProbe probe(fallback);
    static const CachedTrackProbe cached(probe);
    return cached;
}

}  // namespace rendivo
