// The waveform analysis of a one-hour microphone track (AAC, 48 kHz mono, in
// a fragmented QuickTime file as a take writes it), and a load that hits the
// cache for that file.
//
//   BM_WaveformAnalysis: decode, convert and bucket the whole file once.
//   BM_WaveformCacheHit: the load of a file whose cache is current.
//
// Run through bench/waveform_vs_ffmpeg.sh, which pins this program and
// `ffmpeg -threads 1 -i … -f null -` on the same core and compares the two.
// --media=PATH names the file (written once when it is missing; default
// /tmp/rendivo-bench/microphone.mov); --make-media writes it and exits.

#include "analysis/AudioWaveformLoader.h"
#include "platform/FfmpegAudioFileReader.h"
#include "projectfixture/ProjectFixture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <string>

using namespace rendivo;

namespace {

constexpr double kSeconds = 3600;

QString g_media = QStringLiteral("/tmp/rendivo-bench/microphone.mov");

// An hour of a voice-like tone: 4 s of sound, 1 s of silence.
void makeMedia() {
    if (QFileInfo::exists(g_media))
        return;
    QDir().mkpath(QFileInfo(g_media).absolutePath());
    test::ToneLayout tone;
    tone.frequencyHz = 220;
    tone.levelDb = -18;
    for (double t = 4; t < kSeconds; t += 5)
        tone.silences.push_back({t, t + 1});
    const QString partial = g_media + QStringLiteral(".part");
    test::writeTone(partial, tone, 0, kSeconds);
    QFile::rename(partial, g_media);
}

void BM_WaveformAnalysis(benchmark::State& state) {
    makeMedia();
    const AudioWaveformLoader loader(std::make_shared<FfmpegAudioFileReader>());
    std::size_t buckets = 0;
    for (auto _ : state) {
        const AudioWaveform waveform = loader.analyze(g_media, AudioWaveformLoader::kBucketDuration);
        buckets = waveform.bucketCount();
        benchmark::DoNotOptimize(waveform.peaks.data());
    }
    state.counters["buckets"] = static_cast<double>(buckets);
}
BENCHMARK(BM_WaveformAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WaveformCacheHit(benchmark::State& state) {
    makeMedia();
    const QFileInfo media(g_media);
    const AudioWaveformLoader loader(std::make_shared<FfmpegAudioFileReader>());
    // Fill the cache first (the project folder is the media file's folder).
    if (!loader.loadBlocking(media.fileName(), media.absolutePath())) {
        state.SkipWithError("the media file does not load");
        return;
    }
    for (auto _ : state) {
        const auto waveform = loader.loadBlocking(media.fileName(), media.absolutePath());
        benchmark::DoNotOptimize(waveform->peaks.data());
    }
}
BENCHMARK(BM_WaveformCacheHit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bool makeOnly = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--media=", 8) == 0)
            g_media = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strcmp(argv[i], "--make-media") == 0)
            makeOnly = true;
        else
            rest.push_back(argv[i]);
    }
    if (makeOnly) {
        makeMedia();
        return 0;
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
