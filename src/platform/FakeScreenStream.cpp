/*
 * Runs one synthetic capture: start reads its knobs from the shared settings, registers the stream
 * as running and launches a thread that wakes once per frame period. The thread either delivers a
 * frame or ends early. It ends on stop, or on a failure injected through failWith, which it
 * reports through the stop handler. Frames go to the caller's serial queue. A counter of frames
 * still held by the consumer limits how many pictures are in flight to the configured queue depth.
 * stop joins the thread and unregisters the stream, and the destructor calls stop.
 */
#include "platform/FakeScreenStream.h"

#include "platform/SerialQueue.h"

#include <chrono>
#include <cstring>

namespace rendivo {

FakeScreenStream::FakeScreenStream(ScreenCaptureFilter filter, ScreenStreamConfiguration configuration,
                                   std::shared_ptr<FakeScreenSource::Settings> settings)
    : m_filter(std::move(filter)), m_configuration(configuration), m_settings(std::move(settings)) {}

// Stopping here joins the thread, which captures `this`, before the members it uses are destroyed.
FakeScreenStream::~FakeScreenStream() { stop(); }

void FakeScreenStream::start(SerialQueue& deliveryQueue, FrameHandler onFrame, StopHandler onStop) {
    int delayMs = 0;
    int idleEvery = 0;
    {
        std::lock_guard lock(m_settings->mutex);
        // A failure set for this display or window wins over the source-wide one. Both are checked
        // before the stream registers, so a failed start leaves nothing in the running list and is
        // not counted as started.
        const FakeScreenSource::StreamControl* control = m_settings->controlFor(m_filter);
        if (control && control->startFailure)
            throw *control->startFailure;
        if (m_settings->startFailure)
            throw *m_settings->startFailure;
        // A per-filter delay applies only if that control sets one; otherwise the source's delay
        // is used. The stop delay comes only from a control.
        delayMs = control && control->firstFrameDelayMs ? *control->firstFrameDelayMs : m_settings->firstFrameDelayMs;
        m_stopDelayMs = control ? control->stopDelayMs : 0;
        idleEvery = m_settings->idleEvery;
        m_settings->running.append(this);
    }
    // The stream was registered above, so an invalid size or rate has to unregister it before
    // throwing.
    if (m_configuration.width <= 0 || m_configuration.height <= 0 || m_configuration.frameRate <= 0) {
        unregister();
        throw Error(QStringLiteral("FakeScreen"), 1, QStringLiteral("Invalid stream configuration."));
    }
    {
        std::lock_guard lock(m_settings->mutex);
        // Counted only once the configuration is valid, so `started` counts successful starts
        // only.
        ++m_settings->started;
    }
    m_queue = &deliveryQueue;
    m_onFrame = std::move(onFrame);
    m_onStop = std::move(onStop);
    // The start time is taken on the new thread, so the first-frame delay runs from the moment the
    // thread begins.
    m_thread = std::thread([this, delayMs, idleEvery] { run(hostTimeNowNs(), delayMs, idleEvery); });
}

std::optional<Error> FakeScreenStream::stop() {
    // Sleeps only when a thread is running, so stopping a stream that never started, or stopping
    // it a second time, does not wait.
    if (m_thread.joinable() && m_stopDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_stopDelayMs));  // frames keep coming meanwhile
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Unregistered only after the join, so stop calls from the source can still reach the stream
    // until its thread is gone. Every stop reports the source's current stopError.
    unregister();
    std::lock_guard lock(m_settings->mutex);
    return m_settings->stopError;
}

void FakeScreenStream::unregister() {
    std::lock_guard lock(m_settings->mutex);
    m_settings->running.removeAll(this);
}

void FakeScreenStream::failWith(const Error& error) {
    {
        std::lock_guard lock(m_mutex);
        m_pendingFailure = error;
    }
    m_wake.notify_all();
}

void FakeScreenStream::drawPattern(VideoFrame& frame, int64_t index) {
    // The bar's left edge moves 16 pixels per frame and wraps at the width. For example, with
    // width 100, frame 7 gives 112 % 100 = 12. The bar is 32 pixels wide and is cut off at the
    // right edge.
    const int barX = int((index * 16) % std::max(1, frame.width));
    for (int y = 0; y < frame.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(frame.planes[0].data + std::ptrdiff_t(y) * frame.planes[0].stride);
        // The background is opaque, with green rising from top to bottom and blue fixed. For
        // example, with height 256, row 128 gets green 128*255/256 = 127.
        const uint32_t background = 0xff000000u | (uint32_t(y * 255 / std::max(1, frame.height)) << 8) | 0x40u;
        for (int x = 0; x < frame.width; ++x)
            row[x] = (x >= barX && x < barX + 32) ? 0xffffffffu : background;
    }
}

void FakeScreenStream::run(HostTimeNs startNs, int firstFrameDelayMs, int idleEvery) {
    // Integer division, so the period is truncated. For example, 30 fps gives 33,333,333 ns.
    const HostTimeNs periodNs = kNanosecondsPerSecond / m_configuration.frameRate;
    HostTimeNs deadline = startNs + HostTimeNs(firstFrameDelayMs) * 1'000'000;
    for (int64_t tick = 0;; ++tick) {
        {
            std::unique_lock lock(m_mutex);
            const auto wait = std::chrono::nanoseconds(std::max<HostTimeNs>(0, deadline - hostTimeNowNs()));
            // The wait ends at the deadline, or earlier on stop or failure. A stop is checked
            // first, so it wins over a pending failure and then no stop handler runs.
            m_wake.wait_for(lock, wait, [this] { return m_stopping || m_pendingFailure.has_value(); });
            if (m_stopping)
                return;
            if (m_pendingFailure) {
                const Error error = *m_pendingFailure;
                // The stop handler runs on this thread, not on the delivery queue, and without the
                // stream's mutex held.
                lock.unlock();
                if (m_onStop)
                    m_onStop(error);
                return;
            }
            if (hostTimeNowNs() < deadline)
                continue;  // woken early without a reason
        }
        // The deadline advances by a fixed period rather than from now. A late thread therefore
        // waits zero and runs its ticks back to back until it catches up. Ticks dropped below also
        // advance the deadline and the tick number.
        deadline += periodNs;

        ScreenFrame delivered;
        // The tick number counts from 1 here. For example, idleEvery 3 makes ticks 2, 5 and 8
        // idle, which are the 3rd, 6th and 9th. Idle frames carry only a timestamp and are never
        // held back by the in-flight limit.
        if ((idleEvery > 0 && (tick + 1) % idleEvery == 0) || m_settings->still) {
            delivered.status = ScreenFrameStatus::idle;
            delivered.frame.presentationTimeNs = hostTimeNowNs();
        } else {
            // When the consumer holds queueDepth pictures, this tick delivers nothing and is not
            // counted.
            if (m_inFlight->load() >= m_configuration.queueDepth)
                continue;  // the consumer holds every buffer: drop this tick
            VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, m_configuration.width,
                                                    m_configuration.height, hostTimeNowNs());
            drawPattern(frame, tick);
            // Count the frame in flight until its last copy is released.
            m_inFlight->fetch_add(1);
            auto counter = m_inFlight;
            auto storage = frame.storage;
            // The frame's storage is swapped for a handle that aliases the same pixels. Its
            // deleter keeps the original storage alive and decrements the shared counter when the
            // last copy goes. The counter is shared, so it outlives the stream.
            frame.storage = std::shared_ptr<void>(storage.get(), [storage, counter](void*) { counter->fetch_sub(1); });
            delivered.frame = std::move(frame);
        }
        m_settings->framesDelivered.fetch_add(1);
        FrameHandler handler = m_onFrame;
        // The handler is copied into the task, so the queue runs it with its own copy while the
        // thread goes on ticking.
        m_queue->async([handler, delivered]() mutable { handler(std::move(delivered)); });
    }
}

}  // namespace rendivo
