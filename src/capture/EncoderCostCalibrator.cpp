#include "capture/EncoderCostCalibrator.h"

#include "model/Error.h"
#include "model/LogCategories.h"
#include "platform/EncoderCalibration.h"
#include "platform/EncoderThreads.h"
#include "platform/WorkPools.h"
#include "storage/EncoderCostCache.h"

#include <QDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>

namespace rendivo {

namespace {

// The calibration gives way to everything else the process does.
constexpr int kCalibrationNice = 10;

struct UnderWay {
    std::mutex mutex;
    std::vector<EncoderCostCalibrator::Need> needs;
};

UnderWay& underWay() {
    static auto* all = new UnderWay;
    return *all;
}

const char* codecName(VideoCodec codec) { return codec == VideoCodec::HEVC ? "HEVC" : "H.264"; }

}  // namespace

ScreenCodecRule::Costs EncoderCostCalibrator::cachedCosts(const EncoderCostCache* cache, int width, int height) {
    ScreenCodecRule::Costs costs;
    if (!cache)
        return costs;
    if (const std::optional<double> hevc = cache->cpuSecondsPerPixel(VideoCodec::HEVC, width, height)) {
        costs.hevcCpuSecondsPerPixel = *hevc;
        costs.hevcMeasured = true;
    }
    if (const std::optional<double> h264 = cache->cpuSecondsPerPixel(VideoCodec::H264, width, height)) {
        costs.h264CpuSecondsPerPixel = *h264;
        costs.h264Measured = true;
    }
    return costs;
}

std::vector<EncoderCostCalibrator::Need> EncoderCostCalibrator::missing(const EncoderCostCache& cache,
                                                                        const std::vector<Need>& needs) {
    std::vector<Need> left;
    for (const Need& need : needs) {
        if (need.width > 0 && need.height > 0 && !cache.cpuSecondsPerPixel(need.codec, need.width, need.height) &&
            std::find(left.begin(), left.end(), need) == left.end())
            left.push_back(need);
    }
    return left;
}

QFuture<void> EncoderCostCalibrator::calibrateInBackground(std::shared_ptr<EncoderCostCache> cache,
                                                           std::vector<Need> needs, MovieWriterFactory writerFactory) {
    std::vector<Need> taken;
    if (cache) {
        UnderWay& running = underWay();
        std::lock_guard lock(running.mutex);
        for (const Need& need : missing(*cache, needs)) {
            if (std::find(running.needs.begin(), running.needs.end(), need) == running.needs.end()) {
                running.needs.push_back(need);
                taken.push_back(need);
            }
        }
    }
    if (taken.empty())
        return QtFuture::makeReadyFuture();
    return QtConcurrent::run(&workPool(WorkPool::encoderCalibration), [cache, taken, writerFactory] {
        lowerOwnPriority(kCalibrationNice);
        for (const Need& need : taken) {
            MovieWriter::VideoTrack track;
            track.width = need.width;
            track.height = need.height;
            track.frameRate = need.frameRate;
            track.codec = need.codec;
            track.bitrateBps = need.bitrateBps;
            track.maxKeyFrameInterval = 2 * need.frameRate;
            try {
                const double cost =
                    EncoderCalibration::cpuSecondsPerPixel(track, QDir::tempPath(), EncoderCalibration::kFrames,
                                                           writerFactory);
                const bool stored = cache->store(need.codec, need.width, need.height, cost);
                qCInfo(log::capture, "Encoder calibration: %s at %dx%d@%d costs %.2f ns of CPU per pixel%s",
                       codecName(need.codec), need.width, need.height, need.frameRate, cost * 1e9,
                       stored ? "" : " (not stored)");
            } catch (const Error& error) {
                qCWarning(log::capture, "Encoder calibration of %s at %dx%d failed: %s", codecName(need.codec),
                          need.width, need.height, qUtf8Printable(error.errorDescription()));
            } catch (const std::exception& error) {
                qCWarning(log::capture, "Encoder calibration of %s at %dx%d failed: %s", codecName(need.codec),
                          need.width, need.height, error.what());
            }
            UnderWay& running = underWay();
            std::lock_guard lock(running.mutex);
            running.needs.erase(std::find(running.needs.begin(), running.needs.end(), need));
        }
    });
}

}  // namespace rendivo
