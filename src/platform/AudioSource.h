#pragma once

#include "model/Error.h"
#include "platform/MediaSample.h"

#include <QString>

#include <functional>

namespace rendivo {

// What a running audio source tells its owner. Both handlers run on the
// source's own thread (a sound-server thread, a generator thread, or the
// caller of a test double's emit); they must only copy what they need and
// hand the work to the owner's queue.
struct AudioSourceHandlers {
    // One block of captured audio; its presentation time is the host time
    // (CLOCK_MONOTONIC) at which its first frame was captured.
    std::function<void(AudioBlock block)> onBlock;
    // The stream failed or its device went away ("disconnected" when the
    // device was removed). May be called more than once; the owner reports a
    // loss once.
    std::function<void(const ErrorInfo& error)> onLost;
};

// One audio capture stream: the system's output (what the machine plays) or
// one input device (a microphone). Made for one take and used once:
// open → start → stop.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    // Finds the device and connects to it without capturing yet. Answers
    // false when there is no such device at all (no output to record, no
    // microphone); throws an Error when the device exists but cannot be used
    // or the sound server cannot be reached.
    virtual bool open() = 0;
    // The device's display name after a successful open.
    virtual QString deviceName() const = 0;
    // The device's stable identifier after a successful open.
    virtual QString deviceID() const = 0;
    // Starts delivering blocks. Throws an Error when capture cannot start.
    virtual void start(AudioSourceHandlers handlers) = 0;
    // Stops capture. When it returns no handler runs any more. Never throws;
    // harmless before start and when called twice.
    virtual void stop() = 0;
};

}  // namespace rendivo
