#pragma once

#include "model/RecordingConfiguration.h"
#include "model/RecordingProject.h"
#include "recording/ResolvedSource.h"

#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace rendivo {

class CameraCaptureService;
class MicrophoneCaptureService;
class RecordingCoordinator;

// The first and the last slice of a start: preparing a take (permissions,
// listing, source, project folder, every object of the take; the camera and
// the microphone start here) and abandoning a start that did not reach
// recording. Works on the coordinator's properties; one per coordinator.
// GUI thread.
class TakePreparation {
public:
    explicit TakePreparation(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    // Throws StartCancelled at the cancellation checks after each wait, else the error
    // of a failing step; a camera or microphone that cannot start only adds
    // a warning.
    QCoro::Task<> prepare(const RecordingConfiguration& configuration);
    // Safe with any subset of the take's objects; ends in idle.
    QCoro::Task<> abortStart();

private:
    void checkCancelled() const;
    void makeWhiteboard();
    void makeTeleprompter(const RecordingConfiguration& configuration);
    RecordingProject firstRecord(const RecordingConfiguration& configuration, const ResolvedSource& resolved) const;
    void makeWhiteboardRecorder(const RecordingConfiguration& configuration);
    void makeAnnotations(const RecordingConfiguration& configuration);
    // A device opened on its own queue: its service, none when not asked
    // for or when it cannot open, and then the warning that says why.
    template <class Service>
    struct OpenedDevice {
        std::unique_ptr<Service> service;
        std::optional<QString> warning;
    };
    // Both may run at once; neither throws.
    QCoro::Task<OpenedDevice<CameraCaptureService>> configureCamera(const RecordingConfiguration& configuration);
    QCoro::Task<OpenedDevice<MicrophoneCaptureService>> configureMicrophone(
        const RecordingConfiguration& configuration);
    void startCamera(std::unique_ptr<CameraCaptureService> camera, const RecordingConfiguration& configuration,
                     RecordingProject& project);
    void startMicrophone(std::unique_ptr<MicrophoneCaptureService> microphone);
    void makeSystemAudio(const RecordingConfiguration& configuration);
    void makeFirstSegment(const RecordingConfiguration& configuration, const ResolvedSource& resolved);
    void makeEventCapture(const ResolvedSource& resolved);
    void cancelServices();
    void closePresentation();
    void removeProject();

    RecordingCoordinator& m_coordinator;
    // The project this start created, until the coordinator holds its record.
    std::optional<QUuid> m_createdProjectID;
};

}  // namespace rendivo
