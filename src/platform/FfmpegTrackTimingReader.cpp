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

    const AVRational timeBase = input->streams[streamIndex]->time_base;
    ffmpeg::PacketPtr packet;
    try {
        packet = ffmpeg::makePacket();
    } catch (const Error&) {
        return std::nullopt;
    }
    Span span;
    // A file cut off mid-write ends in a read error: what was read so far counts.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
                const double start = double(pts) * av_q2d(timeBase);
                const double end = double(pts + std::max<int64_t>(packet->duration, 0)) * av_q2d(timeBase);
                span.start = std::min(span.start, start);
                span.end = std::max(span.end, end);
                span.any = true;
            }
        }
        av_packet_unref(packet.get());
    }
    if (!span.any)
        return std::nullopt;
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
