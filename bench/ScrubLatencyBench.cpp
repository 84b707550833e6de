// Scrub latency of the preview player: from a tolerant seek (1/60 s either
// side, as a timeline drag asks) to the frame reaching the frame sink, at 100
// random positions of a 1080p30 HEVC take with 2 s key-frame intervals, and
// for a drag of 120 seeks each 1/30 s after the one before. Side by side in
// the same run, the bare work for the same frames: av_seek_frame to the key
// frame before, decoding up to the frame, the conversion to BGRA and one
// FrameRenderer::render (for the drag: decoding the next frame, converting
// and rendering it), on a decoder with as many threads as the player's.
//
// The take is written once into --take=DIR (kept for later runs).
// Run pinned to two cores, in a release build:
//   taskset -c 2,3 build-rel/bench/ScrubLatencyBench --take=/tmp/rendivo-scrub-take
// Goals: median and 95th percentile of the random seeks within 1.2 × the
// bare work; a drag step's median within 1.2 × one frame's decode and
// render, and its 95th percentile within a frame at 30 fps (33 ms).

#include "BenchTools.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegUtil.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "projectfixture/ProjectFixture.h"
#include "render/CompositionBuilder.h"
#include "render/CompositionPlayer.h"
#include "render/FrameRenderer.h"
#include "render/StandardFrameLayers.h"
#include "storage/ProjectPackage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace rendivo;
using namespace rendivo::ffmpeg;

namespace {

using bench::Clock;
using bench::argument;
using bench::millisecondsSince;

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::clamp(p * double(values.size() - 1) + 0.5, 0.0,
                                                           double(values.size() - 1)));
    return values[index];
}

// The plain FFmpeg path to one picture, with nothing of the player around it.
class BareDecoder {
public:
    explicit BareDecoder(const QString& path) : m_format(openInput(path)) {
        const AVCodec* codec = nullptr;
        m_stream = check(av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0),
                         "av_find_best_stream");
        m_codec = makeCodecContext(codec);
        check(avcodec_parameters_to_context(m_codec.get(), m_format->streams[m_stream]->codecpar),
              "avcodec_parameters_to_context");
        // As many threads as the player's track decoder uses.
        m_codec->thread_count = 0;
        check(avcodec_open2(m_codec.get(), codec, nullptr), "avcodec_open2");
        m_timeBase = m_format->streams[m_stream]->time_base;
    }

    // Seeks to the key frame before `seconds`, decodes up to the frame shown
    // there and converts that one.
    QImage seekAndDecode(double seconds) {
        const auto target = static_cast<std::int64_t>(seconds / av_q2d(m_timeBase));
        check(av_seek_frame(m_format.get(), m_stream, target, AVSEEK_FLAG_BACKWARD), "av_seek_frame");
        avcodec_flush_buffers(m_codec.get());
        const double halfFrame = 0.5 / 30;
        while (decodeNext()) {
            if (m_lastSeconds >= seconds - halfFrame)
                return convert();
        }
        return {};
    }

    // The next frame in decoding order, converted.
    QImage nextFrame() { return decodeNext() ? convert() : QImage(); }

private:
    bool decodeNext() {
        for (;;) {
            const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
            if (received == 0) {
                m_lastSeconds = double(m_frame->best_effort_timestamp) * av_q2d(m_timeBase);
                return true;
            }
            if (received != AVERROR(EAGAIN))
                return false;
            if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
                avcodec_send_packet(m_codec.get(), nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_codec.get(), m_packet.get());
            av_packet_unref(m_packet.get());
        }
    }

    QImage convert() {
        if (!m_scaler)
            m_scaler = makeSwsContext(m_frame->width, m_frame->height, AVPixelFormat(m_frame->format),
                                      m_frame->width, m_frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR);
        QImage image(m_frame->width, m_frame->height, QImage::Format_ARGB32_Premultiplied);
        uint8_t* planes[1] = {image.bits()};
        const int strides[1] = {int(image.bytesPerLine())};
        sws_scale(m_scaler.get(), m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
        return image;
    }

    InputFormatContextPtr m_format;
    CodecContextPtr m_codec;
    SwsContextPtr m_scaler;
    FramePtr m_frame = makeFrame();
    PacketPtr m_packet = makePacket();
    int m_stream = -1;
    AVRational m_timeBase{1, 1};
    double m_lastSeconds = 0;
};

// A seek's wall milliseconds until the sink got its frame.
double timedSeek(CompositionPlayer& player, double seconds, bool& delivered) {
    delivered = false;
    const auto start = Clock::now();
    player.seek(seconds, 1.0 / 60, 1.0 / 60, nullptr);
    while (!delivered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // sleeps until the frame's event
    return millisecondsSince(start);
}

void report(const char* what, const std::vector<double>& player, const std::vector<double>& bare) {
    const double pm = percentile(player, 0.5), p95 = percentile(player, 0.95);
    const double bm = percentile(bare, 0.5), b95 = percentile(bare, 0.95);
    std::printf("%-28s player median %7.2f ms  p95 %7.2f ms | bare median %7.2f ms  p95 %7.2f ms | ratio %.2f / %.2f\n",
                what, pm, p95, bm, b95, pm / bm, p95 / b95);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString folder = argument(arguments, "--take", QDir::temp().filePath("rendivo-scrub-take"));
    const double seconds = argument(arguments, "--seconds", "20").toDouble();
    const ProjectPackage package(folder);
    if (!QFileInfo::exists(package.projectFilePath())) {
        std::printf("writing a %.0f s 1080p30 HEVC take into %s …\n", seconds, qPrintable(folder));
        std::fflush(stdout);
        test::TakeLayout layout;
        layout.size = QSize(1920, 1080);
        layout.frameRate = 30;
        layout.duration = seconds;
        test::writeProject(folder, layout);
    }
    const RecordingProject project = package.loadProject();
    const BuiltComposition built = CompositionBuilder::buildBlocking(project, folder);
    const auto video = std::make_shared<const VideoComposition>(
        videoComposition(built, project, RecordingEvents{}, 30, true, std::nullopt, 1920, 1080));
    const RenderPlan plan = *video->plan();
    const double duration = built.duration;

    QRandomGenerator random(33);
    std::vector<double> positions;
    for (int i = 0; i < 100; ++i)
        positions.push_back(std::floor(random.bounded(duration - 0.5) * 30) / 30);
    std::vector<double> drag;
    const double dragStart = std::floor(duration / 3 * 30) / 30;
    for (int i = 0; i < 120; ++i)
        drag.push_back(dragStart + i / 30.0);

    // The player, silent (sound plays no part in a seek).
    CompositionPlayer::Dependencies deps;
    deps.audioReader = std::make_shared<FfmpegAudioFileReader>();
    deps.decoders = FfmpegVideoTrackDecoder::factory();
    CompositionPlayer player(std::move(deps));
    player.replaceCurrentItem(PlayerItem{built.composition, video, std::nullopt});
    bool delivered = false;
    player.setFrameSink([&](const QImage&, double) { delivered = true; });
    timedSeek(player, 0, delivered);  // opens the decoder

    std::vector<double> playerRandom, playerDrag;
    for (double t : positions)
        playerRandom.push_back(timedSeek(player, t, delivered));
    timedSeek(player, drag.front(), delivered);
    for (double t : drag) {
        const auto stepStart = Clock::now();
        playerDrag.push_back(timedSeek(player, t, delivered));
        // The next drag step comes 1/30 s after this one began.
        const double left = 1000.0 / 30 - millisecondsSince(stepStart);
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
    }

    // The bare work for the same frames.
    BareDecoder bare(package.mediaURL(*project.media.screen));
    FrameRenderer renderer(std::make_unique<StandardFrameLayers>());
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> bareRandom, bareDrag;
    for (double t : positions) {
        const auto start = Clock::now();
        const QImage screen = bare.seekAndDecode(t);
        renderer.render(&screen, nullptr, nullptr, t, plan, t, target);
        bareRandom.push_back(millisecondsSince(start));
    }
    bare.seekAndDecode(drag.front());
    for (double t : drag) {
        const auto start = Clock::now();
        const QImage screen = bare.nextFrame();
        renderer.render(&screen, nullptr, nullptr, t, plan, t, target);
        bareDrag.push_back(millisecondsSince(start));
    }

    // The track decoder the player reads through, alone, with the same render.
    std::vector<double> decoderRandom, decoderDrag;
    {
        FfmpegVideoTrackDecoder decoder(package.mediaURL(*project.media.screen));
        auto decodeAndRender = [&](double t) {
            const auto start = Clock::now();
            const VideoFrame frame = decoder.frameNear(MediaTime::fromSeconds(t), 1.0 / 60);
            const QImage screen(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride,
                                QImage::Format_ARGB32_Premultiplied);
            renderer.render(&screen, nullptr, nullptr, t, plan, t, target);
            return millisecondsSince(start);
        };
        for (double t : positions)
            decoderRandom.push_back(decodeAndRender(t));
        decodeAndRender(drag.front());
        for (double t : drag)
            decoderDrag.push_back(decodeAndRender(t));
    }

    report("random positions (100)", playerRandom, bareRandom);
    report("  track decoder alone", decoderRandom, bareRandom);
    report("drag steps (120)", playerDrag, bareDrag);
    report("  track decoder alone", decoderDrag, bareDrag);
    std::printf("goals: drag step median ratio %.2f (goal <= 1.2), p95 %.2f ms (goal <= 33)\n",
                percentile(playerDrag, 0.5) / percentile(bareDrag, 0.5), percentile(playerDrag, 0.95));
    return 0;
}
