#pragma once

#include "model/CaptureSourceSelection.h"
#include "model/RecordingScene.h"
#include "model/WebcamLayout.h"

#include <optional>

namespace rendivo {

// What the take presents right now, as the scene director sees it: a
// snapshot the host builds on request.
struct ScenePresentationState {
    std::optional<CaptureSourceSelection> source;  // the display or window being recorded
    bool sourceUnavailable = false;                // the take has lost its source
    bool cameraAvailable = false;                  // a camera runs for this take
    bool cameraVisible = false;                    // the camera picture is shown
    WebcamLayout cameraLayout;
    bool whiteboardVisible = false;
    SceneAnnotationMode annotation = SceneAnnotationMode::interact;

    bool operator==(const ScenePresentationState&) const = default;
};

}  // namespace rendivo
