#pragma once

#include "platform/AudioSource.h"
#include "platform/CameraSource.h"
#include "platform/MediaSample.h"
#include "platform/FfmpegVideoFrameReader.h"
#include "platform/MovieWriter.h"
#include "storage/ProjectRecovery.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace rendivo {

class EncoderCostCache;
class InputEventSource;
class ScreenCaptureAccess;
class ScreenSource;
class ShareableContent;
class TimeSource;
class WindowGeometrySource;

// What a take needs of the platform, handed to the coordinator at
// construction: the application passes the Linux implementations
// (LinuxRecordingPlatform), tests the doubles. The referenced objects must
// outlive the coordinator.
struct RecordingPlatform {
    using CameraSourceFactory = std::function<std::shared_ptr<CameraSource>(const std::optional<QString>& deviceID)>;
    using MicrophoneSourceFactory = std::function<std::shared_ptr<AudioSource>(const std::optional<QString>& deviceID)>;
    using SystemAudioSourceFactory = std::function<std::shared_ptr<AudioSource>()>;

    ShareableContent& shareableContent;
    ScreenCaptureAccess& screenCaptureAccess;
    ScreenSource& screenSource;
    InputEventSource& inputEventSource;
    WindowGeometrySource& windowGeometry;
    CameraSourceFactory makeCameraSource;            // a V4L2 camera
    MicrophoneSourceFactory makeMicrophoneSource;    // a PulseAudio input
    SystemAudioSourceFactory makeSystemAudioSource;  // the monitor of the default output
    MovieWriterFactory movieWriterFactory;           // empty: the FFmpeg writer
    // This machine's measured encoder costs (none: the codec rule's defaults).
    std::shared_ptr<EncoderCostCache> encoderCosts = {};
    std::function<HostTimeNs()> hostClock = hostTimeNowNs;
    TimeSource& timeSource;
    ProjectFileWriter projectFileWriter = defaultProjectFileWriter();  // checkpoints write through it
    // Reads the frame of a take's thumbnail on a pool thread.
    std::shared_ptr<const VideoFrameReader> videoFrameReader = std::make_shared<FfmpegVideoFrameReader>();
};

}  // namespace rendivo
