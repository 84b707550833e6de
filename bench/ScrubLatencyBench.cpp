// Scrub latency of the preview player: from a tolerant seek (1/60 s either
// side, as a timeline drag asks) to the frame reaching the frame sink, at 100
// random positions of a 1080p30 HEVC take with 2 s key-frame intervals, and
// for a drag of 120 seeks each 1/30 s after the one before. Against it, the
// bare work for the same frames: av_seek_frame to the key frame before,
// decoding up to the frame, the conversion to BGRA and one
// FrameRenderer::render (for the drag: decoding the next frame, converting
// and rendering it), on a decoder with as many threads as the player's; and
// the track decoder the player reads through, alone, with the same render.
// Every side's drag steps are paced alike, each 1/30 s after the one before
// began, and the sides run in alternated rounds (--rounds=N, at least 3),
// the order turning each round.
//
// The take is written once into --take=DIR (kept for later runs).
// Run pinned to two cores, in a release build:
//   bench/on_cores.sh 6,7 build-rel/bench/ScrubLatencyBench --take=/tmp/rendivo-scrub-take
// Goals, as min/median/max over the rounds: median and 95th percentile of
// the random seeks within 1.2 × the bare work; a drag step's median within
// 1.2 × one frame's decode and render, and its 95th percentile within a
// frame at 30 fps (33 ms).

#include "BenchTools.h"
#include "PairedRounds.h"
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

// A drag asks for a frame at the display's pace: the next step begins 1/30 s
// after the one before began.
void paceDragStep(Clock::time_point stepStart) {
    const double left = 1000.0 / 30 - millisecondsSince(stepStart);
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
}

// One side's milliseconds for the random positions and for the drag steps.
struct Timings {
    std::vector<double> random, drag;
};

// The same statistic of two sides' timings, round by round.
std::vector<double> perRound(const std::vector<Timings>& a, const std::vector<Timings>& b,
                             std::vector<double> Timings::*which, double p, bool ratio) {
    std::vector<double> values;
    for (std::size_t i = 0; i < a.size(); ++i)
        values.push_back(ratio ? percentile(a[i].*which, p) / percentile(b[i].*which, p)
                               : percentile(a[i].*which, p));
    return values;
}

void printMilliseconds(const char* what, const std::vector<Timings>& rounds) {
    std::vector<double> randomMedian, randomP95, dragMedian, dragP95;
    for (const Timings& t : rounds) {
        randomMedian.push_back(percentile(t.random, 0.5));
        randomP95.push_back(percentile(t.random, 0.95));
        dragMedian.push_back(percentile(t.drag, 0.5));
        dragP95.push_back(percentile(t.drag, 0.95));
    }
    const auto show = [](const std::vector<double>& v) {
        const bench::Spread s = bench::spreadOf(v);
        std::printf(" %6.2f/%6.2f/%6.2f", s.min, s.median, s.max);
    };
    std::printf("%-22s random median", what);
    show(randomMedian);
    std::printf("  p95");
    show(randomP95);
    std::printf(" | drag median");
    show(dragMedian);
    std::printf("  p95");
    show(dragP95);
    std::printf(" ms\n");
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

    BareDecoder bare(package.mediaURL(*project.media.screen));
    FfmpegVideoTrackDecoder decoder(package.mediaURL(*project.media.screen));
    FrameRenderer renderer(std::make_unique<StandardFrameLayers>());
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);

    const auto playerSide = [&] {
        Timings t;
        for (double at : positions)
            t.random.push_back(timedSeek(player, at, delivered));
        timedSeek(player, drag.front(), delivered);
        for (double at : drag) {
            const auto stepStart = Clock::now();
            t.drag.push_back(timedSeek(player, at, delivered));
            paceDragStep(stepStart);
        }
        return t;
    };
    const auto bareSide = [&] {
        Timings t;
        for (double at : positions) {
            const auto start = Clock::now();
            const QImage screen = bare.seekAndDecode(at);
            renderer.render(&screen, nullptr, nullptr, at, plan, at, target);
            t.random.push_back(millisecondsSince(start));
        }
        bare.seekAndDecode(drag.front());
        for (double at : drag) {
            const auto start = Clock::now();
            const QImage screen = bare.nextFrame();
            renderer.render(&screen, nullptr, nullptr, at, plan, at, target);
            t.drag.push_back(millisecondsSince(start));
            paceDragStep(start);
        }
        return t;
    };
    const auto decoderSide = [&] {
        const auto decodeAndRender = [&](double at) {
            const auto start = Clock::now();
            const VideoFrame frame = decoder.frameNear(MediaTime::fromSeconds(at), 1.0 / 60);
            const QImage screen(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride,
                                QImage::Format_ARGB32_Premultiplied);
            renderer.render(&screen, nullptr, nullptr, at, plan, at, target);
            return millisecondsSince(start);
        };
        Timings t;
        for (double at : positions)
            t.random.push_back(decodeAndRender(at));
        decodeAndRender(drag.front());
        for (double at : drag) {
            const auto stepStart = Clock::now();
            t.drag.push_back(decodeAndRender(at));
            paceDragStep(stepStart);
        }
        return t;
    };

    // Rounds of the three sides, the order turning each round.
    const int rounds = std::max(3, argument(arguments, "--rounds", "3").toInt());
    const std::vector<std::function<Timings()>> sides{playerSide, bareSide, decoderSide};
    std::vector<std::vector<Timings>> timings(sides.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + std::size_t(round)) % sides.size();
            timings[i].push_back(sides[i]());
        }
    const std::vector<Timings>& playerRounds = timings[0];
    const std::vector<Timings>& bareRounds = timings[1];
    const std::vector<Timings>& decoderRounds = timings[2];

    std::printf("%d alternated rounds; min/median/max over the rounds:\n", rounds);
    printMilliseconds("player", playerRounds);
    printMilliseconds("bare work", bareRounds);
    printMilliseconds("track decoder alone", decoderRounds);
    bench::printRatio("random seeks: player / bare, median",
                      perRound(playerRounds, bareRounds, &Timings::random, 0.5, true), "goal <= 1.2");
    bench::printRatio("random seeks: player / bare, p95",
                      perRound(playerRounds, bareRounds, &Timings::random, 0.95, true), "goal <= 1.2");
    bench::printRatio("drag steps: player / bare, median",
                      perRound(playerRounds, bareRounds, &Timings::drag, 0.5, true), "goal <= 1.2");
    bench::printRatio("drag steps: player p95 (ms)", perRound(playerRounds, bareRounds, &Timings::drag, 0.95, false),
                      "goal <= 33");
    bench::printRatio("random seeks: track decoder / bare, median",
                      perRound(decoderRounds, bareRounds, &Timings::random, 0.5, true), "the decoder's part");
    bench::printRatio("drag steps: track decoder / bare, median",
                      perRound(decoderRounds, bareRounds, &Timings::drag, 0.5, true), "the decoder's part");
    return 0;
}
