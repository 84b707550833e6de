#pragma once

#include "model/Error.h"
#include "platform/MediaSample.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace rendivo {

class SerialQueue;

// What a screen stream captures: one display (with the windows of some
// processes left out) or one window, followed wherever it moves.
struct ScreenCaptureFilter {
    enum class Kind { display, window };

    Kind kind = Kind::display;
    uint32_t id = 0;  // display identifier or window identifier
    // Display captures: every window owned by one of these processes is
    // left out of the picture.
    std::vector<qint64> excludedProcessIDs;

    static ScreenCaptureFilter display(uint32_t displayID, std::vector<qint64> excludedProcessIDs = {}) {
        return {Kind::display, displayID, std::move(excludedProcessIDs)};
    }
    static ScreenCaptureFilter window(uint32_t windowID) { return {Kind::window, windowID, {}}; }

    bool operator==(const ScreenCaptureFilter&) const = default;
};

// How a stream delivers its pictures.
struct ScreenStreamConfiguration {
    int width = 0;  // pixels of every delivered frame
    int height = 0;
    int frameRate = 30;  // frames per second (the minimum frame interval is 1/frameRate)
    PixelFormat pixelFormat = PixelFormat::BGRA;
    bool showsCursor = true;
    // Capture buffers; a stream may copy frames out of them while the
    // consumer holds them, and drops a frame only when it has no room left.
    int queueDepth = 6;
};

// The state a delivered frame reports; only `complete` frames carry a new picture.
enum class ScreenFrameStatus { complete, idle, blank, suspended, started, stopped };

struct ScreenFrame {
    ScreenFrameStatus status = ScreenFrameStatus::complete;
    // Complete frames: the picture and a host time never earlier than the
    // picture was taken, as close to it as the source can tell. Idle
    // frames (nothing changed since the last picture): no picture, only the
    // host time of the tick.
    VideoFrame frame;
};

// One running capture of a display or window. Frames are delivered on the
// queue handed to `start`, at most `frameRate` per second; the stream keeps
// at most `queueDepth` frames in flight. A stream is started once.
class ScreenStream {
public:
    using FrameHandler = std::function<void(ScreenFrame)>;
    // Called at most once, on the stream's own thread, when the stream stops
    // by itself (the captured window went away, the display connection broke).
    using StopHandler = std::function<void(const Error&)>;

    virtual ~ScreenStream() = default;

    // Opens what capture needs (the display connection, its buffers) ahead
    // of `start`, which then only begins it; optional, since `start` opens
    // what was not. Throws `Error` as `start` does; a stream whose prepare
    // threw is only stopped or destroyed.
    virtual void prepare() {}
    // Starts capture and returns once it runs. Throws `Error` when the
    // stream cannot start; no handler is called then.
    virtual void start(SerialQueue& deliveryQueue, FrameHandler onFrame, StopHandler onStop) = 0;

    // Stops capture and waits until no further frame will be queued. Frames
    // already queued on the delivery queue still arrive. Never throws:
    // returns the error the stop reported, if any.
    virtual std::optional<Error> stop() = 0;
};

}  // namespace rendivo
