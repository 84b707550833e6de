#pragma once

// Reads a movie file back with libavformat/libavcodec for the writer tests:
// the stream's parameters, every packet in file order, how many frames
// decode, the top-level boxes, and the encoder's own settings line (x264 and
// x265 write their options into the stream). Header-only so that the capture
// tests can use it too.

#include "platform/FfmpegUtil.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace rendivo::test {

struct ProbedPacket {
    double ptsSeconds = 0;
    double dtsSeconds = 0;
    bool key = false;
    std::int64_t position = -1;  // byte offset in the file
    double durationSeconds = 0;  // 0 when the container gives none
};

struct ProbedMovie {
    QString openError;  // empty when the file opened
    QString formatName;
    int streamCount = 0;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    QString codecName;
    int profile = FF_PROFILE_UNKNOWN;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    std::int64_t bitRate = 0;
    std::vector<ProbedPacket> packets;
    bool readToEnd = false;  // av_read_frame ended with AVERROR_EOF
    int decodedFrames = 0;
    int decodeErrors = 0;
    QByteArray encoderSettings;  // the "options: …" text of x264/x265, when present

    std::optional<double> firstPts() const {
        if (packets.empty())
            return std::nullopt;
        return packets.front().ptsSeconds;
    }
    // One number of the encoder's settings line, e.g. setting("bitrate").
    std::optional<int> setting(const char* name) const {
        const QRegularExpression pattern(QStringLiteral("(?:^|[ :])%1=(\\d+)").arg(QString::fromLatin1(name)));
        const auto match = pattern.match(QString::fromLatin1(encoderSettings));
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toInt();
    }
};

struct Box {
    QByteArray type;
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

// The top-level boxes of a QuickTime/MPEG-4 file; stops at a truncated box.
inline std::vector<Box> topLevelBoxes(const QString& path) {
    std::vector<Box> boxes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const std::int64_t total = file.size();
    std::int64_t offset = 0;
    while (offset + 8 <= total) {
        file.seek(offset);
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            break;
        std::int64_t size = (std::uint8_t(header[0]) << 24) | (std::uint8_t(header[1]) << 16) |
                            (std::uint8_t(header[2]) << 8) | std::uint8_t(header[3]);
        if (size == 1 && header.size() == 16) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | std::uint8_t(header[i]);
        } else if (size == 0) {
            size = total - offset;
        }
        if (size < 8)
            break;
        boxes.push_back(Box{header.mid(4, 4), offset, size});
        offset += size;
    }
    return boxes;
}

// The start times of the movie fragments: the first packet stored after each
// "moof" box.
inline std::vector<double> fragmentStartTimes(const QString& path, const ProbedMovie& movie) {
    std::vector<double> starts;
    for (const Box& box : topLevelBoxes(path)) {
        if (box.type != "moof")
            continue;
        for (const ProbedPacket& packet : movie.packets) {
            if (packet.position > box.offset) {
                starts.push_back(packet.ptsSeconds);
                break;
            }
        }
    }
    return starts;
}

inline ProbedMovie probeMovie(const QString& path, bool decode = true) {
    using namespace rendivo::ffmpeg;
    ProbedMovie movie;
    InputFormatContextPtr input;
    try {
        input = openInput(path);
    } catch (const Error& error) {
        movie.openError = error.errorDescription();
        return movie;
    }
    movie.formatName = QString::fromUtf8(input->iformat->name);
    movie.streamCount = static_cast<int>(input->nb_streams);
    if (input->nb_streams == 0)
        return movie;
    AVStream* stream = input->streams[0];
    const AVCodecParameters* par = stream->codecpar;
    movie.type = par->codec_type;
    movie.codecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    movie.profile = par->profile;
    movie.width = par->width;
    movie.height = par->height;
    movie.sampleRate = par->sample_rate;
    movie.channels = par->ch_layout.nb_channels;
    movie.bitRate = par->bit_rate;
    auto findSettings = [&movie](const std::uint8_t* bytes, int size) {
        if (!movie.encoderSettings.isEmpty() || !bytes || size <= 0)
            return;
        const QByteArray data(reinterpret_cast<const char*>(bytes), size);
        const int at = data.indexOf("options: ");
        if (at >= 0) {
            const int end = data.indexOf('\0', at);
            movie.encoderSettings = data.mid(at, end < 0 ? -1 : end - at);
        }
    };
    findSettings(par->extradata, par->extradata_size);

    CodecContextPtr decoder;
    if (decode) {
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        decoder = makeCodecContext(codec);
        check(avcodec_parameters_to_context(decoder.get(), par), "avcodec_parameters_to_context");
        decoder->thread_count = 1;
        check(avcodec_open2(decoder.get(), codec, nullptr), "avcodec_open2");
    }
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            ++movie.decodedFrames;
            av_frame_unref(frame.get());
        }
    };
    const double tb = av_q2d(stream->time_base);
    for (;;) {
        const int read = av_read_frame(input.get(), packet.get());
        if (read < 0) {
            movie.readToEnd = read == AVERROR_EOF;
            break;
        }
        if (packet->stream_index == 0) {
            movie.packets.push_back(ProbedPacket{packet->pts * tb, packet->dts * tb,
                                                 (packet->flags & AV_PKT_FLAG_KEY) != 0, packet->pos,
                                                 std::max<std::int64_t>(packet->duration, 0) * tb});
            findSettings(packet->data, packet->size);
            if (decoder) {
                if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
                    ++movie.decodeErrors;
                drain();
            }
        }
        av_packet_unref(packet.get());
    }
    if (decoder) {
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
    }
    return movie;
}

// ffprobe's end of the first video (or audio) track: the last packet's
// presentation time plus its duration, as ffprobe reads them; where ffprobe
// gives that packet no duration, the stream's start plus its duration. None
// when ffprobe cannot read the file or is not installed.
inline std::optional<double> ffprobeTrackEnd(const QString& path, bool video) {
    const auto lastLine = [&](const char* entries) -> QList<QByteArray> {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-select_streams"),
                                                video ? QStringLiteral("v:0") : QStringLiteral("a:0"),
                                                QStringLiteral("-show_entries"), QString::fromLatin1(entries),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
            return {};
        const QList<QByteArray> lines = probe.readAllStandardOutput().trimmed().split('\n');
        return lines.isEmpty() ? QList<QByteArray>{} : lines.back().split(',');
    };
    const QList<QByteArray> packet = lastLine("packet=pts_time,duration_time");
    if (packet.size() >= 2) {
        bool hasDuration = false;
        const double duration = packet[1].toDouble(&hasDuration);
        if (hasDuration)
            return packet[0].toDouble() + duration;
    }
    const QList<QByteArray> stream = lastLine("stream=start_time,duration");
    if (stream.size() < 2)
        return std::nullopt;
    return stream[0].toDouble() + stream[1].toDouble();
}

}  // namespace rendivo::test
