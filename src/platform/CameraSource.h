#pragma once

#include "model/Error.h"
#include "platform/MediaSample.h"

#include <QSize>
#include <QString>

#include <functional>

namespace rendivo {

// What a running camera tells its owner. Both handlers run on the camera's
// own thread (or the caller of a test double's emit) and must only hand the
// work to the owner's queue.
struct CameraSourceHandlers {
    // One picture, BGRA, stamped with the host time (CLOCK_MONOTONIC) at
    // which it was captured.
    std::function<void(VideoFrame frame)> onFrame;
    // The camera went away ("disconnected") or streaming failed. May be
    // called more than once; the owner reports a loss once.
    std::function<void(const ErrorInfo& error)> onLost;
};

// One camera session: configure → start → stop, used once. The camera is the
// one chosen when the source was made when it is still attached, else the
// default camera.
class CameraSource {
public:
    virtual ~CameraSource() = default;

    // The picture size configure asks for (1280 × 720 unless set); the camera
    // takes the nearest size it offers. Call before configure.
    virtual void setRequestedSize(QSize size) = 0;
    // Opens the camera and sets its format (the requested size when it offers that).
    // Answers false when there is no camera at all; throws an Error when the
    // camera exists but cannot be opened or offers no usable format.
    virtual bool configure() = 0;
    // The camera's display name and stable identifier after configure.
    virtual QString deviceName() const = 0;
    virtual QString deviceID() const = 0;
    // The pixel size of the configured format.
    virtual QSize dimensions() const = 0;
    // Starts delivering frames. Throws an Error when streaming cannot start.
    virtual void start(CameraSourceHandlers handlers) = 0;
    // Stops streaming and releases the device. When it returns no handler
    // runs any more. Never throws; harmless before start and when repeated.
    virtual void stop() = 0;
};

}  // namespace rendivo
