#pragma once

#include <QString>

namespace rendivo {

class RecordingCoordinator;

// The losses of the optional tracks (camera, microphone, system audio,
// whiteboard): the screen recording goes on, the take only notes each loss
// once as a warning, flashes it on the bar and records it in the error log.
// The reports reach it on the GUI thread (the coordinator's handlers hop
// there from the capture threads). GUI thread.
class TrackFailures {
public:
    // One kind of loss: the warning is "<title>. <detail>".
    struct Failure {
        QString title;
        QString detail;
    };

    static constexpr double kFlashSeconds = 1.8;

    static Failure cameraLost();
    static Failure cameraWriteFailed();
    static Failure microphoneLost();
    static Failure microphoneWriteFailed();
    static Failure systemAudioStreamFailed();
    static Failure systemAudioWriteFailed();
    static Failure whiteboardWriteFailed();

    explicit TrackFailures(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    // Recording or paused only; each warning once per take.
    void trackLost(const Failure& failure);
    // In any state: only a notice on the bar, when there is one.
    void reportMicrophoneTooHot();

private:
    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo
