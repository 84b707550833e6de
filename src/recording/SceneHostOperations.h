#pragma once

#include "model/RecordingScene.h"
#include "model/WebcamLayout.h"
#include "recording/SceneAction.h"

#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

class RecordingCoordinator;

// The coordinator's side of a scene switch: the presentation changes the
// scene director applies one by one, and the report that ends a switch.
// Each change returns at once, changing nothing, outside recording and
// paused, without the part of the take it changes, or when that part is
// already as asked. None of them shows a message, except the report. GUI thread.
class SceneHostOperations {
public:
    static constexpr double kSceneFlashSeconds = 1.0;
    static constexpr double kUnavailableSceneFlashSeconds = 2.5;

    explicit SceneHostOperations(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    // Shows or hides the webcam picture and records the toggle.
    void setCameraVisible(bool visible);
    // Moves or resizes the webcam picture and records a layout sample.
    void setCameraLayout(const WebcamLayout& layout);
    // Shows the whiteboard on the take's capture screen or hides it; its
    // visibility callback records the change.
    void setWhiteboardVisible(bool visible);
    // pointer and annotate select their tool and draw; interact stops drawing.
    void setAnnotation(SceneAnnotationMode mode);
    void didActivateScene(const RecordingScene& scene, int number, const std::vector<SceneAction>& changes,
                          const std::optional<QString>& unavailableSource);

private:
    bool isActive() const;

    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo
