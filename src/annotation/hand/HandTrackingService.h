#pragma once

#include "annotation/hand/HandObservation.h"
#include "platform/HandPoseDetector.h"
#include "recording/HandTracker.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace rendivo {

class HandAnnotationInput;
class SerialQueue;

// Turns webcam frames into hand observations. Frames arrive on the camera's
// queue through `submit`, which decides under the lock, without waiting,
// whether to take one: only while running, at most one in analysis (frames
// meanwhile are dropped and counted) and no sooner than the minimum
// interval after the last one taken. Taken frames are analysed one at a
// time on the serial queue "com.rendivo.hand.analysis" by a detector the
// service makes there at first use. Every analysed frame gives one
// observation, delivered on the GUI thread (also after `stop`) to
// `onObservation` and to the input given by `deliverTo` while its gate
// allows. Queued jobs hold the service weakly, and deliveries go through a
// context object of the service: once it is destroyed, nothing more is
// analysed or delivered. Made, started, stopped and destroyed on the GUI
// thread.
class HandTrackingService : public HandTracker {
public:
    // Seconds on a monotonic clock: the rate window and the latency.
    using WallClock = std::function<double()>;
    using ObservationCallback = std::function<void(const HandObservation&)>;

    static constexpr double kSlowestCapFramesPerSecond = 5;
    static constexpr int kWarmUpWidth = 256;
    static constexpr int kWarmUpHeight = 144;

    // `maxFramesPerSecond` at or below 5 counts as 5. An empty clock: the
    // monotonic clock.
    HandTrackingService(HandPoseDetectorFactory makeDetector, double maxFramesPerSecond, WallClock clock = {});
    ~HandTrackingService() override;

    HandTrackingService(const HandTrackingService&) = delete;
    HandTrackingService& operator=(const HandTrackingService&) = delete;

    double minimumInterval() const { return m_minimumInterval; }
    double maxFramesPerSecond() const override { return 1.0 / m_minimumInterval; }

    void submit(const VideoFrame& frame, double presentationSeconds) override;
    void warmUp() override { warmUp({}); }
    // `completion` runs on the analysis queue with the warm-up time in
    // milliseconds, or with nothing when the blank frame cannot be made.
    void warmUp(std::function<void(std::optional<double>)> completion);
    void start() override;
    void stop() override;
    HandTrackingStats stats() const override;
    // `input` must be a HandAnnotationInput to receive anything; it is held
    // weakly.
    void deliverTo(HandInput* input, std::function<bool()> gate) override;
    // Set before frames arrive.
    void setOnObservation(ObservationCallback callback) { m_onObservation = std::move(callback); }

private:
    struct Core;
    void deliver(const HandObservation& observation);

    const double m_minimumInterval;
    ObservationCallback m_onObservation;
    QPointer<HandAnnotationInput> m_input;
    std::function<bool()> m_gate;
    // Destroyed in reverse: the core first (queued jobs then analyse
    // nothing), then the queue (its running job finishes and may still post
    // a delivery), then the context (which discards that delivery).
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<Core> m_core;
};

}  // namespace rendivo
