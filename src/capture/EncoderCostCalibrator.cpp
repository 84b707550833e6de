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
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace rendivo {

namespace {

// The calibration gives way to everything else the process does.
constexpr int kCalibrationNice = 10;

using Key = EncoderCostKey;

// The keys asked for and not begun, and the one being measured; and how
// many takes have started (a measurement under way stops at the next one).
struct Calibrations {
    std::mutex mutex;
    std::vector<Key> waiting;
    std::vector<Key> underWay;
    std::atomic<std::uint64_t> takeStarts{0};
};

Calibrations& calibrations() {
    static auto* all = new Calibrations;
    return *all;
}

bool holds(const std::vector<Key>& keys, const Key& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

// Moves `key` from waiting to under way; false when it no longer waits
// (dropped, or begun by the job of a later request).
bool begin(const Key& key) {
    Calibrations& all = calibrations();
    std::lock_guard lock(all.mutex);
    const auto waiting = std::find(all.waiting.begin(), all.waiting.end(), key);
    if (waiting == all.waiting.end())
        return false;
    all.waiting.erase(waiting);
    all.underWay.push_back(key);
    return true;
}

void end(const Key& key) {
    Calibrations& all = calibrations();
    std::lock_guard lock(all.mutex);
    all.underWay.erase(std::find(all.underWay.begin(), all.underWay.end(), key));
}

const char* codecName(VideoCodec codec) { return codec == VideoCodec::HEVC ? "HEVC" : "H.264"; }

void measure(EncoderCostCache& cache, const EncoderCostCalibrator::Need& need, const MovieWriterFactory& writerFactory,
             const std::function<bool()>& stopRequested) {
    MovieWriter::VideoTrack track;
    track.width = need.width;
    track.height = need.height;
    track.frameRate = need.frameRate;
    track.codec = need.codec;
    track.bitrateBps = need.bitrateBps;
    track.maxKeyFrameInterval = 2 * need.frameRate;
    try {
        const double cost = EncoderCalibration::cpuSecondsPerPixel(track, QDir::tempPath(), EncoderCalibration::kFrames,
                                                                   writerFactory, stopRequested);
        const bool stored = cache.store(need.codec, need.width, need.height, cost);
        qCInfo(log::capture, "Encoder calibration: %s at %dx%d@%d costs %.2f ns of CPU per pixel%s",
               codecName(need.codec), need.width, need.height, need.frameRate, cost * 1e9,
               stored ? "" : " (not stored)");
    } catch (const EncoderCalibration::Stopped&) {
        qCInfo(log::capture, "Encoder calibration of %s at %dx%d stopped for a take", codecName(need.codec),
               need.width, need.height);
    } catch (const Error& error) {
        qCWarning(log::capture, "Encoder calibration of %s at %dx%d failed: %s", codecName(need.codec), need.width,
                  need.height, qUtf8Printable(error.errorDescription()));
    } catch (const std::exception& error) {
        qCWarning(log::capture, "Encoder calibration of %s at %dx%d failed: %s", codecName(need.codec), need.width,
                  need.height, error.what());
    }
}

std::vector<Key> keysOf(const std::vector<EncoderCostCalibrator::Need>& needs) {
    std::vector<Key> keys;
    keys.reserve(needs.size());
    for (const EncoderCostCalibrator::Need& need : needs)
        keys.push_back(need.key());
    return keys;
}

}  // namespace

EncoderCostFigures EncoderCostCalibrator::cachedFigures(const EncoderCostCache* cache,
                                                               const std::vector<Need>& needs) {
    return cache ? cache->read(keysOf(needs)) : EncoderCostFigures{};
}

ScreenCodecRule::Costs EncoderCostCalibrator::costsAt(const EncoderCostFigures& figures, int width,
                                                      int height) {
    ScreenCodecRule::Costs costs;
    if (const auto hevc = figures.find({VideoCodec::HEVC, width, height}); hevc != figures.end()) {
        costs.hevcCpuSecondsPerPixel = hevc->second;
        costs.hevcMeasured = true;
    }
    if (const auto h264 = figures.find({VideoCodec::H264, width, height}); h264 != figures.end()) {
        costs.h264CpuSecondsPerPixel = h264->second;
        costs.h264Measured = true;
    }
    return costs;
}

std::vector<EncoderCostCalibrator::Need> EncoderCostCalibrator::missing(const EncoderCostFigures& figures,
                                                                        const std::vector<Need>& needs) {
    std::vector<Need> left;
    for (const Need& need : needs) {
        if (need.width > 0 && need.height > 0 && !figures.contains(need.key()) &&
            std::none_of(left.begin(), left.end(), [&](const Need& n) { return n.key() == need.key(); }))
            left.push_back(need);
    }
    return left;
}

QFuture<void> EncoderCostCalibrator::calibrateInBackground(std::shared_ptr<EncoderCostCache> cache,
                                                           std::vector<Need> needs, MovieWriterFactory writerFactory) {
    std::vector<Need> taken;
    if (cache) {
        Calibrations& all = calibrations();
        std::lock_guard lock(all.mutex);
        for (const Need& need : missing({}, needs)) {
            if (!holds(all.waiting, need.key()) && !holds(all.underWay, need.key())) {
                all.waiting.push_back(need.key());
                taken.push_back(need);
            }
        }
    }
    if (taken.empty())
        return QtFuture::makeReadyFuture();
    return QtConcurrent::run(&workPool(WorkPool::encoderCalibration), [cache, taken, writerFactory] {
        lowerOwnPriority(kCalibrationNice);
        // Read once, when the first of these is begun: a figure stored since
        // the request (by an earlier job) is not measured again.
        std::optional<EncoderCostFigures> cached;
        for (const Need& need : taken) {
            const std::uint64_t takeStarts = calibrations().takeStarts.load();
            if (!begin(need.key()))
                continue;
            if (!cached)
                cached = cache->read(keysOf(taken));
            if (!cached->contains(need.key()))
                measure(*cache, need, writerFactory,
                        [takeStarts] { return calibrations().takeStarts.load() != takeStarts; });
            end(need.key());
        }
    });
}

int EncoderCostCalibrator::yieldToTake() {
    Calibrations& all = calibrations();
    std::lock_guard lock(all.mutex);
    ++all.takeStarts;
    const int dropped = int(all.waiting.size());
    all.waiting.clear();
    const int stopped = int(all.underWay.size());
    if (dropped + stopped > 0)
        qCInfo(log::capture, "Encoder calibration: %d waiting calibration(s) dropped and %d stopped for a take",
               dropped, stopped);
    return dropped + stopped;
}

}  // namespace rendivo
