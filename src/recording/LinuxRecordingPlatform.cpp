/*
 * Assembles the Linux RecordingPlatform. The X11 capture, input, geometry and time services live
 * in one Parts object owned by this class, and platform() hands out references to them. Each
 * bundle it returns is therefore valid only while this object lives. Camera and audio sources are
 * made fresh on each request by factory lambdas.
 */
#include "recording/LinuxRecordingPlatform.h"

#include "platform/PulseAudioSource.h"
#include "platform/SystemTimeSource.h"
#include "platform/V4l2CameraSource.h"
#include "platform/XcbInputEventSource.h"
#include "platform/XcbScreenCaptureAccess.h"
#include "platform/XcbScreenSource.h"
#include "platform/XcbShareableContent.h"
#include "platform/XcbWindowGeometrySource.h"

namespace rendivo {

// Parts is complete only in this file, which is why the destructor is defined here: the unique_ptr
// can delete Parts only where its type is complete.
struct LinuxRecordingPlatform::Parts {
    XcbShareableContent shareableContent;
    XcbScreenCaptureAccess screenCaptureAccess;
    XcbScreenSource screenSource;
    XcbInputEventSource inputEventSource;
    XcbWindowGeometrySource windowGeometry;
    SystemTimeSource timeSource;
};

LinuxRecordingPlatform::LinuxRecordingPlatform() : d(std::make_unique<Parts>()) {}
LinuxRecordingPlatform::~LinuxRecordingPlatform() = default;

// Each call builds a new bundle over the same Parts members, so every bundle shares one set of
// services.
RecordingPlatform LinuxRecordingPlatform::platform() {
    return RecordingPlatform{
        .shareableContent = d->shareableContent,
        .screenCaptureAccess = d->screenCaptureAccess,
        .screenSource = d->screenSource,
        .inputEventSource = d->inputEventSource,
        .windowGeometry = d->windowGeometry,
        .makeCameraSource = [](const std::optional<QString>& deviceID) -> std::shared_ptr<CameraSource> {
            return std::make_shared<V4l2CameraSource>(deviceID);
        },
        .makeMicrophoneSource = [](const std::optional<QString>& deviceID) -> std::shared_ptr<AudioSource> {
            // Microphone and system audio both use PulseAudioSource, told apart by Target. Only
            // the microphone takes a device id.
            return std::make_shared<PulseAudioSource>(PulseAudioSource::Target::Input, deviceID);
        },
        .makeSystemAudioSource = []() -> std::shared_ptr<AudioSource> {
            return std::make_shared<PulseAudioSource>(PulseAudioSource::Target::SystemOutput);
        },
        .movieWriterFactory = {},
        .hostClock = hostTimeNowNs,
        .timeSource = d->timeSource,
        .projectFileWriter = defaultProjectFileWriter(),
    };
}

}  // namespace rendivo
