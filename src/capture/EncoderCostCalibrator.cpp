#include "capture/EncoderCostCalibrator.h"

#include "model/Error.h"
#include "model/LogCategories.h"
#include "platform/EncoderCalibration.h"
#include "platform/EncoderCalibrationProcess.h"
#include "platform/EncoderThreads.h"
#include "platform/TemporaryFolder.h"
#include "platform/WorkPools.h"
#include "storage/EncoderCostCache.h"

#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include <pthread.h>

namespace rendivo {

namespace {

// The measurement gives way to everything else the machine does.
constexpr int kCalibrationNice = 10;

// The name of the threads that run or wait for a measurement.
constexpr char kMeasurementThreadName[] = "rendivo.calib";

using Key = EncoderCostKey;
using Need = EncoderCostCalibrator::Need;

// The part of one request not measured yet, with what measures and keeps it.
struct Request {
    std::vector<Need> needs;  // the first is next
    std::shared_ptr<EncoderCostCache> cache;
    MovieWriterFactory writerFactory;
    // Finished with the last of `needs`, measured or dropped.
    std::shared_ptr<QPromise<void>> done;
};

// One encoder measured from a thread of its own. Guarded by
// Calibrations::mutex.
struct Measurement {
    // Asked for by a pause; it also wakes a wait for the last measuring
    // process's death.
    std::stop_source stop;
    bool ended = false;
    std::optional<double> cpuSecondsPerPixel;
    QString failure;  // when it ended without a figure and was not stopped
    // The process that measures, while it runs; a stop kills it.
    std::shared_ptr<EncoderCalibrationProcess> process;
};

struct Calibrations {
    std::mutex mutex;
    // Told of a measurement's end, a pause's start and a pause's end.
    std::condition_variable changed;
    // Keys of the requests not yet ended.
    std::vector<Key> asked;
    // Requests held back by a take.
    std::vector<Request> parked;
    int takePauses = 0;
    int quitPauses = 0;
    // The measurement running, or the last one (given up or ended).
    std::shared_ptr<Measurement> latest;
    // The last measuring process, killed, its death not seen yet: the next
    // measurement starts once it has died.
    std::shared_ptr<EncoderCalibrationProcess> dying;
};

Calibrations& calibrations() {
    static auto* all = new Calibrations;
    return *all;
}

bool holds(const std::vector<Key>& keys, const Key& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

const char* codecName(VideoCodec codec) { return codec == VideoCodec::HEVC ? "HEVC" : "H.264"; }

void forget(Calibrations& all, const Key& key) {
    const auto found = std::find(all.asked.begin(), all.asked.end(), key);
    if (found != all.asked.end())
        all.asked.erase(found);
}

// Drops what is left of `request`; under the lock.
void drop(Calibrations& all, Request& request) {
    for (const Need& need : request.needs)
        forget(all, need.key());
    request.needs.clear();
}

// Measures in a process of its own, which a stop ends at once: from then on
// the measurement uses no CPU, however far its encoder had got. Starts once
// the last one killed has died, or a stop comes first.
double measureApart(const std::shared_ptr<Measurement>& measurement, const MovieWriter::VideoTrack& track,
                    const QString& scratchFolder) {
    Calibrations& all = calibrations();
    std::shared_ptr<EncoderCalibrationProcess> dying;
    {
        std::lock_guard lock(all.mutex);
        if (measurement->stop.stop_requested())
            throw EncoderCalibration::Stopped{};
        dying = all.dying;
    }
    if (dying) {
        if (!dying->waitForDeath(measurement->stop.get_token()))
            throw EncoderCalibration::Stopped{};
        std::lock_guard lock(all.mutex);
        if (all.dying == dying)
            all.dying.reset();
    }
    // Started outside the lock: a spawn on a busy machine can take a while,
    // and a take's pause must not wait for it. One that came meanwhile
    // found no process to kill: it is killed here, before anything else.
    auto process = std::make_shared<EncoderCalibrationProcess>(track, scratchFolder, EncoderCalibration::kFrames,
                                                               kCalibrationNice);
    {
        std::lock_guard lock(all.mutex);
        measurement->process = process;
        if (measurement->stop.stop_requested())
            process->kill();
    }
    return process->result();
}

// Measures and marks the measurement ended. With a writer of the caller's
// (a test double), which measures on this thread, it runs on a thread of its
// own that nobody waits for once the measurement is given up: it ends when
// that encoder has stopped. Otherwise it runs on the pool's thread, which
// waits for the measuring process's death, or after a kill only for the end
// of its output, and removes its scratch folder. A killed process is kept
// until the next measurement has seen its death; nothing here collects it.
void runMeasurement(const std::shared_ptr<Measurement>& measurement, const MovieWriter::VideoTrack& track,
                    const TemporaryFolder& temporary, MovieWriterFactory writerFactory) {
    Calibrations& all = calibrations();
    std::optional<double> cost;
    QString failure;
    const QString& scratchFolder = temporary.path;
    try {
        if (scratchFolder.isEmpty())
            throw EncodingError(QStringLiteral("The encoder calibration failed: no folder for its scratch file: %1")
                                    .arg(temporary.problem));
        if (writerFactory) {
            lowerOwnPriority(kCalibrationNice);
            cost = EncoderCalibration::cpuSecondsPerPixel(track, scratchFolder, EncoderCalibration::kFrames,
                                                          writerFactory, [measurement, &all] {
                                                              std::lock_guard lock(all.mutex);
                                                              return measurement->stop.stop_requested();
                                                          });
        } else {
            cost = measureApart(measurement, track, scratchFolder);
        }
    } catch (const EncoderCalibration::Stopped&) {
    } catch (const Error& error) {
        failure = error.errorDescription();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    writerFactory = {};
    std::shared_ptr<EncoderCalibrationProcess> done;  // destroyed outside the lock
    {
        std::lock_guard lock(all.mutex);
        measurement->cpuSecondsPerPixel = cost;
        measurement->failure = failure;
        done = std::move(measurement->process);
        if (done && measurement->stop.stop_requested())
            all.dying = std::move(done);
        measurement->ended = true;
    }
    all.changed.notify_all();
}

enum class Outcome { ended, stopped };

// Measures `need` and stores its figure, unless a pause comes first: then
// returns at once, leaving the encoder to end on its own thread.
Outcome measure(const Request& request, const Need& need) {
    Calibrations& all = calibrations();
    const auto paused = [&all] { return all.takePauses > 0 || all.quitPauses > 0; };
    const auto measurement = std::make_shared<Measurement>();
    {
        // The one given up last may still be encoding: both at once would
        // measure each other's load.
        std::unique_lock lock(all.mutex);
        all.changed.wait(lock, [&] { return paused() || !all.latest || all.latest->ended; });
        if (paused())
            return Outcome::stopped;
        all.latest = measurement;
    }
    MovieWriter::VideoTrack track;
    track.width = need.width;
    track.height = need.height;
    track.frameRate = need.frameRate;
    track.codec = need.codec;
    track.bitrateBps = need.bitrateBps;
    track.maxKeyFrameInterval = 2 * need.frameRate;
    // Checked, not QDir::tempPath(): that answers "" for a TMPDIR that names
    // no folder, which would put the scratch folder in the working folder
    // and leave a killed program's for good.
    TemporaryFolder temporary = TemporaryFolder::find();
    if (request.writerFactory) {
        std::thread([measurement, track, temporary = std::move(temporary), writerFactory = request.writerFactory] {
            pthread_setname_np(pthread_self(), kMeasurementThreadName);
            runMeasurement(measurement, track, temporary, writerFactory);
        }).detach();
    } else {
        runMeasurement(measurement, track, temporary, {});
    }

    std::optional<double> cost;
    QString failure;
    {
        std::unique_lock lock(all.mutex);
        all.changed.wait(lock, [&] { return measurement->ended || measurement->stop.stop_requested(); });
        // A killed process has ended with nothing to tell.
        const bool killed = measurement->stop.stop_requested() && !measurement->cpuSecondsPerPixel &&
                            measurement->failure.isEmpty();
        if (!measurement->ended || killed) {
            const bool quit = all.quitPauses > 0;
            lock.unlock();
            qCInfo(log::capture, "Encoder calibration of %s at %dx%d given up %s", codecName(need.codec), need.width,
                   need.height, quit ? "for the quit" : "for a take; it starts again once the take has ended");
            return Outcome::stopped;
        }
        cost = measurement->cpuSecondsPerPixel;
        failure = measurement->failure;
    }
    if (cost) {
        const bool stored = request.cache->store(need.codec, need.width, need.height, *cost);
        qCInfo(log::capture, "Encoder calibration: %s at %dx%d@%d costs %.2f ns of CPU per pixel%s",
               codecName(need.codec), need.width, need.height, need.frameRate, *cost * 1e9,
               stored ? "" : " (not stored)");
    } else if (!failure.isEmpty()) {
        qCWarning(log::capture, "Encoder calibration of %s at %dx%d failed: %s", codecName(need.codec), need.width,
                  need.height, qUtf8Printable(failure));
    } else {
        return Outcome::stopped;  // stopped just as it ended
    }
    return Outcome::ended;
}

// The measurement's name on the pool's thread while it works there, its
// pool's name back after: what the thread that waits for a measuring process
// uses can be told apart from the other pools' (in top, by the take-start
// benchmark, by the tests).
class MeasurementThreadName {
public:
    MeasurementThreadName() {
        if (pthread_getname_np(pthread_self(), m_before, sizeof m_before) != 0)
            m_before[0] = '\0';
        pthread_setname_np(pthread_self(), kMeasurementThreadName);
    }
    ~MeasurementThreadName() {
        if (m_before[0] != '\0')
            pthread_setname_np(pthread_self(), m_before);
    }
    MeasurementThreadName(const MeasurementThreadName&) = delete;
    MeasurementThreadName& operator=(const MeasurementThreadName&) = delete;

private:
    char m_before[16] = {};  // a thread's name is at most 15 bytes
};

// Works through `request` on the pool; a take's pause parks what is left of
// it, the quit's drops it.
void work(Request request) {
    const MeasurementThreadName named;
    Calibrations& all = calibrations();
    while (!request.needs.empty()) {
        const Need need = request.needs.front();
        {
            std::lock_guard lock(all.mutex);
            if (all.quitPauses > 0) {
                drop(all, request);
                break;
            }
            if (all.takePauses > 0) {
                all.parked.push_back(std::move(request));
                return;
            }
        }
        // A figure stored since the request (by an earlier one) is not measured again.
        const bool cached = request.cache->read({need.key()}).contains(need.key());
        if (cached || measure(request, need) == Outcome::ended) {
            std::lock_guard lock(all.mutex);
            forget(all, need.key());
            request.needs.erase(request.needs.begin());
        }
    }
    request.done->finish();
}

std::vector<Key> keysOf(const std::vector<Need>& needs) {
    std::vector<Key> keys;
    keys.reserve(needs.size());
    for (const Need& need : needs)
        keys.push_back(need.key());
    return keys;
}

void asyncWork(Request request) {
    const std::vector<Key> keys = keysOf(request.needs);
    if (startOnPool(workPool(WorkPool::encoderCalibration), "encoder measurement",
                    [request = std::move(request)]() mutable { work(std::move(request)); }))
        return;
    // No thread for it: the request is dropped (its promise, destroyed with
    // the job, ends its future) and its keys may be asked for again.
    Calibrations& all = calibrations();
    std::lock_guard lock(all.mutex);
    for (const Key& key : keys)
        forget(all, key);
}

}  // namespace

EncoderCostCalibrator::Pause::Pause(PauseReason reason) : m_reason(reason) {
    Calibrations& all = calibrations();
    {
        std::lock_guard lock(all.mutex);
        ++(reason == PauseReason::take ? all.takePauses : all.quitPauses);
        if (all.latest && !all.latest->ended) {
            all.latest->stop.request_stop();
            if (all.latest->process)
                all.latest->process->kill();
        }
    }
    all.changed.notify_all();
}

EncoderCostCalibrator::Pause::Pause(Pause&& other) noexcept : m_reason(std::exchange(other.m_reason, std::nullopt)) {}

EncoderCostCalibrator::Pause& EncoderCostCalibrator::Pause::operator=(Pause&& other) noexcept {
    if (this != &other) {
        end();
        m_reason = std::exchange(other.m_reason, std::nullopt);
    }
    return *this;
}

EncoderCostCalibrator::Pause::~Pause() { end(); }

void EncoderCostCalibrator::Pause::end() {
    if (!m_reason)
        return;
    Calibrations& all = calibrations();
    std::vector<Request> resumed;
    {
        std::lock_guard lock(all.mutex);
        --(*m_reason == PauseReason::take ? all.takePauses : all.quitPauses);
        if (all.takePauses == 0 && all.quitPauses == 0)
            resumed = std::exchange(all.parked, {});
    }
    m_reason.reset();
    all.changed.notify_all();
    for (Request& request : resumed)
        asyncWork(std::move(request));
}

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
    Request request;
    if (cache) {
        Calibrations& all = calibrations();
        std::lock_guard lock(all.mutex);
        if (all.quitPauses == 0) {
            for (const Need& need : missing({}, needs)) {
                if (!holds(all.asked, need.key())) {
                    all.asked.push_back(need.key());
                    request.needs.push_back(need);
                }
            }
        }
    }
    if (request.needs.empty())
        return QtFuture::makeReadyFuture();
    request.cache = std::move(cache);
    request.writerFactory = std::move(writerFactory);
    request.done = std::make_shared<QPromise<void>>();
    request.done->start();
    QFuture<void> done = request.done->future();
    asyncWork(std::move(request));
    return done;
}

EncoderCostCalibrator::Pause EncoderCostCalibrator::yieldToTake() { return Pause(PauseReason::take); }

EncoderCostCalibrator::Pause EncoderCostCalibrator::stopForQuit() {
    Pause pause(PauseReason::quit);
    // What waits for a take's end will not run, whether a take still holds
    // the calibrations or not.
    Calibrations& all = calibrations();
    std::vector<Request> dropped;
    {
        std::lock_guard lock(all.mutex);
        dropped = std::exchange(all.parked, {});
        for (Request& request : dropped)
            drop(all, request);
    }
    for (Request& request : dropped)
        request.done->finish();
    return pause;
}

bool EncoderCostCalibrator::measurementEnding() {
    Calibrations& all = calibrations();
    std::lock_guard lock(all.mutex);
    return all.latest && !all.latest->ended;
}

}  // namespace rendivo
