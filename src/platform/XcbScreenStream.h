#pragma once

#include "platform/ScreenStream.h"

#include <memory>

namespace rendivo {

// A screen stream of an X11 display over its own XCB connection and thread.
//
// Display capture: without excluded processes, or while none of their
// windows is mapped, each frame is one MIT-SHM read of the root window (the
// fast path). When an excluded window is visible, the top-level windows are
// redirected (Composite, automatic) so that every window keeps its whole
// picture, and the frame is composed in the server with Render from the
// other windows' contents, bottom to top, each drawn only where it shows,
// then read with one MIT-SHM request. Either way, when one of the excluded
// processes' windows was mapped or moved after the window list was read and
// before the picture was, the frame is taken again under a server grab, so
// that no frame shows such a window. Window capture draws that window's
// redirected contents, scaled to fit the frame, and ends the stream when the
// window is destroyed or unmapped; a frame read while that happened is not
// delivered. The pointer comes from XFixes and is drawn into the frame on
// the client side.
//
// With the DAMAGE extension, a tick on which nothing was drawn in the captured
// area (the root window, composed windows included, or the captured window)
// and the pointer neither moved nor changed shape delivers an idle frame,
// without reading anything; a complete frame still comes at least every
// second, so that the track's end and its fragments follow the clock. A few
// times a second an idle tick reads the picture anyway and compares its
// checksum with the one before, so that a lost notification never freezes
// the picture.
//
// Frames are paced on CLOCK_MONOTONIC at the configured rate: a tick that
// comes late (the thread woken late, or the picture before answered late) is
// still taken at once, and only the frame times missed entirely are skipped.
// A frame is stamped when the server's answer with its picture arrived: the
// server takes the picture somewhere between the request and that answer,
// late when it is busy or another client holds it grabbed, and only that end
// is never earlier than the picture. The pointer is asked for before the
// picture, so that it is never newer either. An idle frame carries its
// tick's time; frame times strictly increase. The stream's thread asks the
// scheduler for short slices, so that it preempts the encoders' threads when
// it wakes instead of waiting for them to use up theirs. The stream reads into
// `queueDepth` shared buffers; while the consumer holds all but one, each
// frame is copied out of the pool (up to a second of frames), and only a tick
// that finds no buffer at all is skipped. The buffers, and as many blocks
// for copies, are written once before the first tick, and further blocks for
// a burst of copies are made ahead on another thread: the first touch of
// fresh memory costs a page fault per page, which would make ticks late.
class XcbScreenStream : public ScreenStream {
public:
    XcbScreenStream(QString displayName, ScreenCaptureFilter filter, ScreenStreamConfiguration configuration);
    ~XcbScreenStream() override;

    void prepare() override;
    void start(SerialQueue& deliveryQueue, FrameHandler onFrame, StopHandler onStop) override;
    std::optional<Error> stop() override;

    struct Statistics {
        int64_t ticks = 0;             // frame times that came due
        int64_t framesDelivered = 0;   // complete frames handed to the queue
        int64_t busyDrops = 0;         // ticks skipped because every buffer was in flight
        int64_t copiedFrames = 0;      // frames copied out of a pool that ran low
        int64_t copiesIntoNewMemory = 0;  // of them, those that waited for fresh memory (none was ready)
        int64_t idleTicks = 0;         // ticks delivered idle: nothing changed, nothing read
        int64_t lateTicks = 0;         // ticks skipped because capture fell behind
        // Of them, those skipped because the tick before was still at work
        // (waiting for the server's picture); the rest the thread was woken
        // too late for (the CPUs busy with other threads).
        int64_t lateAfterSlowWork = 0;
        int64_t longestWorkNs = 0;       // the longest a tick's work took
        int64_t longestWakeDelayNs = 0;  // the latest the thread woke for a tick that was due
        int64_t composedFrames = 0;    // frames composed without the excluded windows
        int64_t retakenFrames = 0;     // frames taken again because an excluded window changed meanwhile
        int64_t missedChanges = 0;     // changes no DAMAGE notification told of, found by a check
    };
    Statistics statistics() const;

    // From now on drops every DAMAGE notification as it arrives, as a server
    // or connection that loses them would: the picture must still follow.
    void loseDamageNotifications();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo
