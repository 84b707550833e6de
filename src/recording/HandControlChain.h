#pragma once

#include "model/AnnotationEnumerations.h"

#include <QString>

#include <memory>
#include <optional>

namespace rendivo {

class CameraCaptureService;
class RecordingCoordinator;

// The coordinator's side of hand controls: builds the chain camera tap →
// tracker → input → bridge, switches its mode during a take, points the
// input at the whiteboard or the annotation session, and takes the chain
// down. The objects of the chain live in the coordinator's properties; this
// class keeps only the link the camera's analysis tap goes through, so that
// a tap call already under way on the capture queue never reaches a tracker
// that has gone. GUI thread.
class HandControlChain {
public:
    static constexpr double kMaxAnalysedFramesPerSecond = 24;
    static constexpr double kFlashSeconds = 1.8;

    explicit HandControlChain(RecordingCoordinator& coordinator);
    ~HandControlChain();

    HandControlChain(const HandControlChain&) = delete;
    HandControlChain& operator=(const HandControlChain&) = delete;

    void configure(CameraCaptureService& camera, HandControlMode mode, const std::optional<QString>& deviceID);
    void setMode(HandControlMode mode);
    void stop();
    void route();

private:
    struct TapLink;
    void unlinkTap();

    RecordingCoordinator& m_coordinator;
    std::shared_ptr<TapLink> m_tap;
};

}  // namespace rendivo
