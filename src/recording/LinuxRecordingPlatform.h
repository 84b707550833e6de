#pragma once

#include "recording/RecordingPlatform.h"

#include <memory>

namespace rendivo {

// The application's platform bundle: the X11, V4L2 and PulseAudio
// implementations on the current display, owned for the life of the process.
class LinuxRecordingPlatform {
public:
    LinuxRecordingPlatform();
    ~LinuxRecordingPlatform();

    LinuxRecordingPlatform(const LinuxRecordingPlatform&) = delete;
    LinuxRecordingPlatform& operator=(const LinuxRecordingPlatform&) = delete;

    RecordingPlatform platform();

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

}  // namespace rendivo
