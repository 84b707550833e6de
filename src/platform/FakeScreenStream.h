#pragma once

#include "platform/FakeScreenSource.h"
#include "platform/ScreenStream.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace rendivo {

// One synthetic stream of FakeScreenSource: a thread that ticks at the frame
// rate on CLOCK_MONOTONIC and draws a bar that moves 16 pixels per frame.
class FakeScreenStream : public ScreenStream {
public:
    FakeScreenStream(ScreenCaptureFilter filter, ScreenStreamConfiguration configuration,
                     std::shared_ptr<FakeScreenSource::Settings> settings);
    ~FakeScreenStream() override;

    void start(SerialQueue& deliveryQueue, FrameHandler onFrame, StopHandler onStop) override;
    std::optional<Error> stop() override;

    // Ends the stream from its own thread with `error` (see FakeScreenSource).
    void failWith(const Error& error);
    // Captures the display or window of `filter` (kind and id).
    bool captures(const ScreenCaptureFilter& filter) const {
        return m_filter.kind == filter.kind && m_filter.id == filter.id;
    }

    // Fills `frame` (BGRA) with the pattern of frame number `index`.
    static void drawPattern(VideoFrame& frame, int64_t index);

private:
    void run(HostTimeNs startNs, int firstFrameDelayMs, int idleEvery);
    void unregister();

    ScreenCaptureFilter m_filter;
    ScreenStreamConfiguration m_configuration;
    std::shared_ptr<FakeScreenSource::Settings> m_settings;

    SerialQueue* m_queue = nullptr;
    FrameHandler m_onFrame;
    StopHandler m_onStop;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::optional<Error> m_pendingFailure;
    std::shared_ptr<std::atomic<int>> m_inFlight = std::make_shared<std::atomic<int>>(0);
    std::thread m_thread;
    int m_stopDelayMs = 0;
};

}  // namespace rendivo
