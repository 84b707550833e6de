// The stream's own thread: it owns the connection and everything made over
// it (the grab, the damage watch), paces the ticks, reads the events, and
// hands frames to the delivery queue. start and stop run on the owner's
// thread; stop joins the stream's thread before anything is torn down, and
// statistics and loseDamageNotifications may be called from any thread. A
// failure on the stream's thread (the connection lost, the captured window
// gone) is logged and handed to the stop handler once; the thread then ends.

#include "platform/XcbScreenStream.h"

#include "model/LogCategories.h"
#include "platform/FrameCopyStore.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadTimeSlice.h"
#include "platform/XcbConnection.h"
#include "platform/XcbDamageWatch.h"
#include "platform/XcbScreenGrab.h"
#include "platform/XcbShmGrab.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace rendivo {

namespace {

// The scheduler's slice the stream's thread asks for.
constexpr int64_t kStreamTimeSliceNs = 1'000'000;

}  // namespace

struct XcbScreenStream::Impl {
    QString displayName;
    ScreenCaptureFilter filter;
    ScreenStreamConfiguration configuration;

    // Declared before what is made over it, so that it is closed last.
    std::unique_ptr<xcb::Connection> connection;
    std::unique_ptr<xcb::ScreenGrab> grabber;
    std::shared_ptr<xcb::FrameBufferPool> pool;
    xcb::DamageWatch changes;

    // Window capture.
    std::optional<QString> windowLost;  // why the captured window is gone
    bool windowUnmapped = false;        // an unmap of the captured window was seen
    bool frameUnusable = false;         // set by grab: the picture may be wrong, drop it

    // The stream's thread: the time of the last frame handed on.
    HostTimeNs lastStampNs = 0;

    // Delivery. Frames copied out of the pool while it runs low, at most a
    // second of them (the writer's queue holds half a second), into memory
    // made before the first tick where it can be.
    std::shared_ptr<FrameCopyStore> copies;
    SerialQueue* queue = nullptr;
    FrameHandler onFrame;
    StopHandler onStop;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool started = false;

    mutable std::mutex statsMutex;
    Statistics stats;

    void setUp();
    void run();
    // Fills the buffer and tells when the server's answer with the picture
    // came; an error ends the stream (window lost, connection broken).
    std::optional<Error> grab(const xcb::FrameBufferPool::Buffer& buffer, HostTimeNs& answeredNs);
    void countComposed(bool composed);
    // The time a frame is handed on with: `ns`, or just past the frame
    // before when the clock read the same, so that frame times only go forward.
    HostTimeNs stampAfterLast(HostTimeNs ns) { return lastStampNs = std::max(ns, lastStampNs + 1); }
    void scanEvents(std::optional<uint32_t> changesSince);
    void tearDown();
};

XcbScreenStream::XcbScreenStream(QString displayName, ScreenCaptureFilter filter,
                                 ScreenStreamConfiguration configuration)
    : d(std::make_unique<Impl>()) {
    d->displayName = std::move(displayName);
    d->filter = std::move(filter);
    d->configuration = configuration;
}

XcbScreenStream::~XcbScreenStream() { stop(); }

XcbScreenStream::Statistics XcbScreenStream::statistics() const {
    std::lock_guard lock(d->statsMutex);
    return d->stats;
}

// The connection, the grab and its buffers (several of them at the
// frame's size, written once so that their pages exist) take from a tenth
// of a second to most of one on a busy machine: made here, ahead of the
// start, they no longer hold back the first frame.
void XcbScreenStream::prepare() {
    if (d->started)
        throw xcb::x11Error(0, QStringLiteral("The screen stream was already started."));
    if (d->connection)
        return;
    const ScreenStreamConfiguration& config = d->configuration;
    if (config.width <= 0 || config.height <= 0 || config.width > 16384 || config.height > 16384 ||
        config.frameRate <= 0 || config.frameRate > 240 || config.pixelFormat != PixelFormat::BGRA)
        throw xcb::x11Error(0, QStringLiteral("Unsupported screen stream configuration %1x%2@%3.")
                                   .arg(config.width)
                                   .arg(config.height)
                                   .arg(config.frameRate));
    try {
        d->setUp();
    } catch (...) {
        d->tearDown();
        throw;
    }
}

void XcbScreenStream::start(SerialQueue& deliveryQueue, FrameHandler onFrame, StopHandler onStop) {
    prepare();
    d->queue = &deliveryQueue;
    d->onFrame = std::move(onFrame);
    d->onStop = std::move(onStop);
    d->started = true;
    d->thread = std::thread([impl = d.get()] { impl->run(); });
}

void XcbScreenStream::loseDamageNotifications() { d->changes.loseNotifications(); }

std::optional<Error> XcbScreenStream::stop() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable())
        d->thread.join();
    std::optional<Error> result;
    if (d->connection && d->connection->hasFailed())
        result = xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
    d->tearDown();
    return result;
}

void XcbScreenStream::Impl::setUp() {
    connection = std::make_unique<xcb::Connection>(displayName);
    xcb_connection_t* x = connection->get();
    grabber = std::make_unique<xcb::ScreenGrab>(*connection, filter, configuration.width, configuration.height,
                                                configuration.showsCursor);
    const int buffers = std::max(1, configuration.queueDepth);
    pool = grabber->createBuffers(buffers);
    // As many spare copies as buffers: the writer's slow first frames
    // (its encoder still starting) take about that many.
    copies = FrameCopyStore::create(std::size_t(configuration.width) * std::size_t(configuration.height) * 4, buffers,
                                    std::max(buffers, configuration.frameRate));
    // The root window's damage covers every window drawn on it (composed
    // ones included); a captured window's covers its own contents.
    const xcb_window_t watched = filter.kind == ScreenCaptureFilter::Kind::window ? filter.id : connection->root();
    changes.watch(*connection, watched, configuration.showsCursor, grabber->hasXfixes(), configuration.frameRate);
    // Surface any asynchronous error of the set-up requests now, not as a dead stream later.
    xcb::Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    if (connection->hasFailed())
        throw xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
    scanEvents(std::nullopt);
}

void XcbScreenStream::Impl::tearDown() {
    // Closing the connection frees every server-side resource and ends the
    // redirection; buffers still held by frames stay mapped in the pool.
    grabber.reset();
    connection.reset();
}

void XcbScreenStream::Impl::scanEvents(std::optional<uint32_t> changesSince) {
    xcb::WindowComposer* composer = grabber ? grabber->composer() : nullptr;
    const std::optional<uint8_t> shapeNotify = composer ? composer->shapeNotifyType() : std::nullopt;
    // An event carries the number of our last request the server had
    // handled when it happened.
    const auto noteChange = [&](const xcb_generic_event_t& event, xcb_window_t window) {
        if (composer && changesSince && int32_t(event.full_sequence - *changesSince) >= 0)
            composer->noteChange(window);
    };
    // Errors of requests on windows that vanished meanwhile arrive as events
    // and are dropped: the next frame simply no longer sees those windows.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection->get())) {
        xcb::Reply<xcb_generic_event_t> event(raw);
        const uint8_t type = event->response_type & 0x7f;
        if (shapeNotify && type == *shapeNotify) {
            noteChange(*event, reinterpret_cast<xcb_shape_notify_event_t*>(raw)->affected_window);
            continue;
        }
        if (changes.takeEvent(type))
            continue;
        xcb_window_t window = XCB_NONE;
        switch (type) {
        case XCB_MAP_NOTIFY: window = reinterpret_cast<xcb_map_notify_event_t*>(raw)->window; break;
        case XCB_CONFIGURE_NOTIFY: window = reinterpret_cast<xcb_configure_notify_event_t*>(raw)->window; break;
        case XCB_REPARENT_NOTIFY: window = reinterpret_cast<xcb_reparent_notify_event_t*>(raw)->window; break;
        case XCB_CIRCULATE_NOTIFY: window = reinterpret_cast<xcb_circulate_notify_event_t*>(raw)->window; break;
        case XCB_GRAVITY_NOTIFY: window = reinterpret_cast<xcb_gravity_notify_event_t*>(raw)->window; break;
        case XCB_UNMAP_NOTIFY:
            if (filter.kind == ScreenCaptureFilter::Kind::window &&
                reinterpret_cast<xcb_unmap_notify_event_t*>(raw)->window == filter.id)
                windowUnmapped = true;
            continue;
        case XCB_DESTROY_NOTIFY:
            if (filter.kind == ScreenCaptureFilter::Kind::window &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window == filter.id)
                windowLost = QStringLiteral("The captured window was closed.");
            continue;
        default: continue;
        }
        noteChange(*event, window);
    }
}

void XcbScreenStream::Impl::countComposed(bool composed) {
    if (!composed)
        return;
    std::lock_guard lock(statsMutex);
    ++stats.composedFrames;
}

void XcbScreenStream::Impl::run() {
    pthread_setname_np(pthread_self(), "rendivo.screen");
    // The ticks wake at their deadlines, not up to the default 50 µs after.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // A tick, and each reply of the server it waits for, wakes the thread
    // for well under a millisecond of work. With the scheduler's default
    // slice it waited up to 9 ms behind a running encoder thread, several
    // times a second, on top of any other hold-up (a slow reply, a kernel
    // thread on the same CPU) until a frame time was missed. A short slice
    // lets it preempt them when it wakes.
    requestTimeSlice(kStreamTimeSliceNs);
    const HostTimeNs periodNs = kNanosecondsPerSecond / configuration.frameRate;
    HostTimeNs deadline = hostTimeNowNs();
    HostTimeNs workEndedNs = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            const auto wait = std::chrono::nanoseconds(std::max<HostTimeNs>(0, deadline - hostTimeNowNs()));
            wake.wait_for(lock, wait, [this] { return stopping; });
            if (stopping)
                return;
            if (hostTimeNowNs() < deadline)
                continue;
        }
        const HostTimeNs due = deadline;
        deadline += periodNs;
        int64_t late = 0;
        const HostTimeNs now = hostTimeNowNs();
        if (now - deadline > periodNs) {
            // Fell more than a frame behind: skip the missed frame times.
            late = (now - deadline) / periodNs;
            deadline += late * periodNs;
        }
        {
            std::lock_guard lock(statsMutex);
            stats.ticks += 1 + late;
            stats.lateTicks += late;
            // Why: the tick before worked past this one's time, or the
            // thread, free in time, was woken late.
            if (workEndedNs > due + periodNs)
                stats.lateAfterSlowWork += late;
            stats.longestWakeDelayNs = std::max(stats.longestWakeDelayNs, now - std::max(due, workEndedNs));
        }
        // Whichever way this tick ends, its work ends then.
        struct WorkEnd {
            Impl& impl;
            HostTimeNs startedNs;
            HostTimeNs& endedNs;
            ~WorkEnd() {
                endedNs = hostTimeNowNs();
                std::lock_guard lock(impl.statsMutex);
                impl.stats.longestWorkNs = std::max(impl.stats.longestWorkNs, endedNs - startedNs);
            }
        } workEnd{*this, now, workEndedNs};

        changes.catchUp();
        scanEvents(std::nullopt);
        const auto deliverIdle = [&] {
            {
                std::lock_guard lock(statsMutex);
                ++stats.idleTicks;
            }
            ScreenFrame idle;
            idle.status = ScreenFrameStatus::idle;
            idle.frame.presentationTimeNs = stampAfterLast(now);
            FrameHandler handler = onFrame;
            queue->async([handler, idle]() mutable { handler(std::move(idle)); });
        };
        // A captured window that went away is found out by reading it.
        const bool idleTick = changes.isIdleTick(now, windowLost || windowUnmapped);
        const bool checking = idleTick && changes.isCheckTick();
        if (idleTick && !checking) {
            deliverIdle();
            continue;
        }

        const int index = pool->acquire();
        if (index < 0) {
            changes.markChanged();  // the change still needs its picture
            std::lock_guard lock(statsMutex);
            ++stats.busyDrops;
            continue;
        }
        const xcb::FrameBufferPool::Buffer& buffer = pool->at(index);
        // The picture is stamped when the server's answer with it came, not
        // when it was asked for: a busy server, or one another client holds
        // grabbed, takes it later, and a frame stamped at the request would
        // show a picture newer than its time by as long as that.
        HostTimeNs answeredNs = 0;
        std::optional<Error> failure = grab(buffer, answeredNs);
        if (!failure && connection->hasFailed())
            failure = xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
        if (failure) {
            pool->release(index);
            qCWarning(rendivo::log::capture, "X11 screen stream ended: %s", qUtf8Printable(failure->errorDescription()));
            if (onStop)
                onStop(*failure);
            return;
        }
        if (frameUnusable) {
            changes.markChanged();
            pool->release(index);
            continue;
        }
        const std::size_t pictureBytes = std::size_t(configuration.width) * std::size_t(configuration.height) * 4;
        const xcb::DamageWatch::Verdict verdict = changes.pictureRead(checking, buffer.data, pictureBytes, now);
        if (verdict.missed) {
            std::lock_guard lock(statsMutex);
            ++stats.missedChanges;
        }
        if (verdict.idle) {
            pool->release(index);
            deliverIdle();
            continue;
        }

        ScreenFrame delivered;
        delivered.status = ScreenFrameStatus::complete;
        VideoFrame& frame = delivered.frame;
        frame.format = PixelFormat::BGRA;
        frame.width = configuration.width;
        frame.height = configuration.height;
        frame.presentationTimeNs = stampAfterLast(answeredNs);
        if (pool->freeCount() == 0) {
            // The consumer (the writer's queue) holds every other buffer:
            // this frame leaves the pool as a copy, so that the next tick
            // still has a buffer to grab into.
            if (std::shared_ptr<uint8_t> copy = copies->take()) {
                std::memcpy(copy.get(), buffer.data, pictureBytes);
                pool->release(index);
                frame.planes[0] = {copy.get(), configuration.width * 4};
                frame.storage = std::move(copy);
                std::lock_guard lock(statsMutex);
                ++stats.copiedFrames;
                stats.copiesIntoNewMemory = copies->blocksMadeOnTheSpot();
            }
        }
        if (!frame.storage) {
            frame.planes[0] = {buffer.data, configuration.width * 4};
            std::shared_ptr<xcb::FrameBufferPool> keep = pool;
            frame.storage = std::shared_ptr<void>(buffer.data, [keep, index](void*) { keep->release(index); });
        }
        {
            std::lock_guard lock(statsMutex);
            ++stats.framesDelivered;
        }
        FrameHandler handler = onFrame;
        queue->async([handler, delivered]() mutable { handler(std::move(delivered)); });
    }
}

std::optional<Error> XcbScreenStream::Impl::grab(const xcb::FrameBufferPool::Buffer& buffer, HostTimeNs& answeredNs) {
    frameUnusable = false;
    scanEvents(std::nullopt);
    if (filter.kind == ScreenCaptureFilter::Kind::window) {
        if (windowLost)
            return xcb::x11Error(0, *windowLost);
        // An earlier unmap is judged by the window's state, read next.
        windowUnmapped = false;
        xcb::PictureRead read;
        std::optional<Error> failure = grabber->grabWindow(buffer, read);
        answeredNs = read.answeredNs;
        // The window went away while it was read: the picture may be empty.
        // A destroyed window ends the stream; an unmapped one is dropped
        // from this frame and the next one finds whether it came back.
        scanEvents(std::nullopt);
        if (!failure && windowLost)
            failure = xcb::x11Error(0, *windowLost);
        frameUnusable = windowUnmapped;
        return failure;
    }
    xcb::WindowComposer* composer = grabber->composer();
    if (composer)
        composer->forgetChanges();
    xcb::PictureRead read;
    std::optional<Error> failure = grabber->grabDisplay(buffer, read);
    answeredNs = read.answeredNs;
    countComposed(read.composed);
    if (failure || !composer)
        return failure;
    // Every event that happened before the image was read has arrived with
    // its reply. If one of our windows was mapped or moved after the window
    // list was read, the picture may show it: take the frame again with the
    // other clients held still, which only happens while our window changes.
    scanEvents(composer->treeSequence());
    if (!composer->excludedWindowChanged())
        return std::nullopt;
    xcb_connection_t* x = connection->get();
    xcb_grab_server(x);
    failure = grabber->grabDisplay(buffer, read);
    xcb_ungrab_server(x);
    xcb_flush(x);
    answeredNs = read.answeredNs;
    countComposed(read.composed);
    {
        std::lock_guard lock(statsMutex);
        ++stats.retakenFrames;
    }
    return failure;
}

}  // namespace rendivo
