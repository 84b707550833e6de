/*
 * Runs hand tracking through a Core that queued jobs share by weak pointer. submit decides under
 * the lock whether to take a frame and posts it to the serial queue. There the job makes the
 * detector on first use, detects joints, builds the observation, records statistics and clears the
 * busy flag. It then posts the delivery to the context object on the GUI thread, where deliver
 * hands it to the callback and the gated input. warmUp uses the same queue, so it is serialised
 * with the analyses and its detector is the one they later use.
 */
#include "annotation/hand/HandTrackingService.h"

#include "annotation/hand/HandAnnotationInput.h"
#include "model/LogCategories.h"
#include "platform/SerialQueue.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <cmath>
#include <mutex>

namespace rendivo {

// What the analysis jobs share with the service. The detector and its
// factory are touched only on the analysis queue; the rest under `lock`.
struct HandTrackingService::Core {
    HandPoseDetectorFactory makeDetector;
    std::unique_ptr<HandPoseDetector> detector;
    bool detectorMade = false;
    WallClock clock;
    // Raw pointers: the delivery is posted through context, and service is reached only inside
    // that posted call.
    QObject* context = nullptr;  // outlives every job (see the member order)
    HandTrackingService* service = nullptr;

    mutable std::mutex lock;
    bool busy = false;
    std::optional<double> lastAcceptedTime;
    HandTrackingStats stats;
    std::optional<double> fpsWindowStart;
    std::int64_t fpsWindowCount = 0;
    double latencySum = 0;
    bool isRunning = false;

    HandPoseDetector* ensureDetector() {
        // The flag is set before the factory runs, so a factory that throws or returns null is
        // never tried again; every later frame then yields empty joints.
        if (!detectorMade) {
            detectorMade = true;
            try {
                detector = makeDetector ? makeDetector() : nullptr;
            } catch (...) {
                detector.reset();
            }
        }
        return detector.get();
    }

    HandJoints detectJoints(const VideoFrame& frame) {
        HandPoseDetector* pose = ensureDetector();
        // Empty joints make makeHandObservation return the empty observation, so each analysed
        // frame is still delivered.
        if (!pose)
            return {};
        try {
            return pose->detect(frame);
        } catch (...) {
            return {};  // a failed analysis is a frame without a hand
        }
    }

    void recordAnalysis(double latencyMs) {
        std::lock_guard hold(lock);
        // Clearing busy here, under the same lock submit reads, is what lets the next frame be
        // taken.
        busy = false;
        ++stats.analysedFrames;
        latencySum += latencyMs;
        stats.averageLatencyMs = latencySum / static_cast<double>(stats.analysedFrames);
        const double now = clock();
        // The first analysis only opens the window. Example: window opened at 10.0 and the twelfth
        // later analysis at 11.2 gives 12 / 1.2 = 10 fps, and the window restarts at 11.2.
        if (!fpsWindowStart) {
            fpsWindowStart = now;
            return;
        }
        ++fpsWindowCount;
        const double span = now - *fpsWindowStart;
        if (span >= 1.0) {
            stats.analysisFPS = static_cast<double>(fpsWindowCount) / span;
            fpsWindowStart = now;
            fpsWindowCount = 0;
        }
    }
};

namespace {

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One decimal with a full stop, whatever the locale.
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

}  // namespace

HandTrackingService::HandTrackingService(HandPoseDetectorFactory makeDetector, double maxFramesPerSecond,
                                         WallClock clock)
    : m_minimumInterval(1.0 / std::max(maxFramesPerSecond, kSlowestCapFramesPerSecond)),
      m_context(std::make_unique<QObject>()),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.rendivo.hand.analysis"))),
      m_core(std::make_shared<Core>()) {
    m_core->makeDetector = std::move(makeDetector);
    m_core->clock = clock ? std::move(clock) : WallClock(&monotonicSeconds);
    m_core->context = m_context.get();
    m_core->service = this;
}

HandTrackingService::~HandTrackingService() = default;

void HandTrackingService::start() {
    {
        std::lock_guard hold(m_core->lock);
        // Statistics and the last accepted time are not reset, so they carry over across stop and
        // start.
        m_core->isRunning = true;
    }
    qCInfo(log::hand, "Hand tracking started (≤%ld fps analysis)", std::lround(1.0 / m_minimumInterval));
}

void HandTrackingService::stop() {
    HandTrackingStats snapshot;
    {
        std::lock_guard hold(m_core->lock);
        // A second stop returns here without logging. Jobs already queued still run and deliver.
        if (!m_core->isRunning)
            return;
        m_core->isRunning = false;
        snapshot = m_core->stats;
    }
    qCInfo(log::hand, "Hand tracking stopped: analysed=%ld dropped=%ld fps=%s latency=%sms",
           static_cast<long>(snapshot.analysedFrames), static_cast<long>(snapshot.droppedFrames),
           qPrintable(oneDecimal(snapshot.analysisFPS)), qPrintable(oneDecimal(snapshot.averageLatencyMs)));
}

HandTrackingStats HandTrackingService::stats() const {
    std::lock_guard hold(m_core->lock);
    return m_core->stats;
}

void HandTrackingService::deliverTo(HandInput* input, std::function<bool()> gate) {
    // Any other HandInput type gives null and receives nothing. The QPointer clears itself when
    // the input is destroyed.
    m_input = dynamic_cast<HandAnnotationInput*>(input);
    m_gate = std::move(gate);
}

void HandTrackingService::submit(const VideoFrame& frame, double presentationSeconds) {
    {
        std::lock_guard hold(m_core->lock);
        // Frames while stopped are ignored without counting.
        if (!m_core->isRunning)
            return;
        if (m_core->busy) {
            ++m_core->stats.droppedFrames;
            return;
        }
        // Too soon after the last taken frame is skipped without counting as dropped. Example with
        // an interval of 0.1: after 2.00, a frame at 2.05 is skipped and one at 2.12 is taken if
        // nothing is in analysis.
        if (m_core->lastAcceptedTime && presentationSeconds - *m_core->lastAcceptedTime < m_minimumInterval)
            return;
        m_core->busy = true;
        m_core->lastAcceptedTime = presentationSeconds;
    }
    m_queue->async([weak = std::weak_ptr<Core>(m_core), frame, presentationSeconds] {
        const std::shared_ptr<Core> core = weak.lock();
        // The service is gone; busy is never cleared, but nothing submits any more.
        if (!core)
            return;
        const double began = core->clock();
        const HandObservation observation = makeHandObservation(core->detectJoints(frame), presentationSeconds);
        core->recordAnalysis((core->clock() - began) * 1000.0);
        HandTrackingService* service = core->service;
        // Posted to the context object; Qt discards the call if that object is destroyed first, so
        // service is not reached after destruction.
        QMetaObject::invokeMethod(
            core->context, [service, observation] { service->deliver(observation); }, Qt::QueuedConnection);
    });
}

void HandTrackingService::deliver(const HandObservation& observation) {
    if (m_onObservation)
        m_onObservation(observation);
    // A missing gate lets everything through; the gate is asked once for each observation.
    if (HandAnnotationInput* input = m_input; input && (!m_gate || m_gate()))
        input->process(observation);
}

void HandTrackingService::warmUp(std::function<void(std::optional<double>)> completion) {
    // Touches neither busy nor the statistics; a frame taken meanwhile waits behind this job on
    // the queue.
    m_queue->async([weak = std::weak_ptr<Core>(m_core), completion = std::move(completion)] {
        const std::shared_ptr<Core> core = weak.lock();
        if (!core)
            return;
        VideoFrame blank;
        try {
            blank = VideoFrame::allocate(PixelFormat::BGRA, kWarmUpWidth, kWarmUpHeight);
        } catch (...) {
            if (completion)
                completion(std::nullopt);
            return;
        }
        const double began = core->clock();
        // The joints are discarded; only the time taken matters.
        core->detectJoints(blank);
        const double elapsedMs = (core->clock() - began) * 1000.0;
        qCInfo(log::hand, "Hand pose model warmed up in %s ms", qPrintable(QString::number(elapsedMs, 'f', 0)));
        if (completion)
            completion(elapsedMs);
    });
}

}  // namespace rendivo
