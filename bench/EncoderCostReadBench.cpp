// What a screen segment's codec decision spends reading the encoder costs
// from the settings file, which the GUI's start of a take waits for: every
// figure read with an open of its own (seven opens, as the decision used to
// read its two screen costs, the camera's two and the three it checks for
// a calibration) against one read of every figure it needs. The file is
// seeded as a used one is: the application's settings (every default
// shortcut) beside the figures of four machines at a few sizes.
#include "capture/EncoderCostCalibrator.h"
#include "storage/AppSettings.h"
#include "storage/EncoderCostCache.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace rendivo;

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080, kCameraWidth = 1280, kCameraHeight = 720;

// The seven reads, in the order the decision made them.
const EncoderCostKey kOneByOne[] = {
    {VideoCodec::HEVC, kScreenWidth, kScreenHeight}, {VideoCodec::H264, kScreenWidth, kScreenHeight},
    {VideoCodec::HEVC, kCameraWidth, kCameraHeight}, {VideoCodec::H264, kCameraWidth, kCameraHeight},
    {VideoCodec::HEVC, kScreenWidth, kScreenHeight}, {VideoCodec::H264, kScreenWidth, kScreenHeight},
    {VideoCodec::H264, kCameraWidth, kCameraHeight},
};

struct SeededStore {
    SeededStore() {
        {
            QSettings store(path(), QSettings::IniFormat);
            AppSettings settings(store);  // seeds the defaults
        }
        for (const char* machine : {"this", "laptop", "desk", "build"}) {
            EncoderCostCache costs(path(), QSettings::IniFormat, QString::fromLatin1(machine));
            for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(2560, 1440), QSize(3840, 2160)}) {
                costs.store(VideoCodec::HEVC, size.width(), size.height(), 14e-9);
                costs.store(VideoCodec::H264, size.width(), size.height(), 6e-9);
            }
        }
    }
    QString path() const { return dir.filePath(QStringLiteral("Rendivo.conf")); }

    QTemporaryDir dir;
};

const SeededStore& seeded() {
    static const SeededStore store;
    return store;
}

void BM_DecisionReadsOneByOne(benchmark::State& state) {
    const EncoderCostCache cache(seeded().path(), QSettings::IniFormat, QStringLiteral("this"));
    for (auto _ : state) {
        int found = 0;
        for (const EncoderCostKey& key : kOneByOne)
            found += cache.cpuSecondsPerPixel(key.codec, key.width, key.height).has_value();
        benchmark::DoNotOptimize(found);
    }
}

void BM_DecisionReadsTogether(benchmark::State& state) {
    const EncoderCostCache cache(seeded().path(), QSettings::IniFormat, QStringLiteral("this"));
    const std::vector<EncoderCostCalibrator::Need> needs = {{VideoCodec::HEVC, kScreenWidth, kScreenHeight},
                                                            {VideoCodec::H264, kScreenWidth, kScreenHeight},
                                                            {VideoCodec::H264, kCameraWidth, kCameraHeight}};
    for (auto _ : state) {
        const EncoderCostFigures figures = EncoderCostCalibrator::cachedFigures(&cache, needs);
        const ScreenCodecRule::Costs costs = EncoderCostCalibrator::costsAt(figures, kScreenWidth, kScreenHeight);
        const double camera = EncoderCostCalibrator::costsAt(figures, kCameraWidth, kCameraHeight).h264CpuSecondsPerPixel;
        benchmark::DoNotOptimize(costs);
        benchmark::DoNotOptimize(camera);
        benchmark::DoNotOptimize(EncoderCostCalibrator::missing(figures, needs));
    }
}

BENCHMARK(BM_DecisionReadsOneByOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecisionReadsTogether)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
