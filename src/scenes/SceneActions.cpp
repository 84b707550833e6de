/*
 * Lists, in order, the actions that take a recording from its presented state to a scene. A field
 * adds an action only when it differs, so a scene that already matches the state gives an empty
 * list before the source step.
 */
#include "scenes/SceneActions.h"

namespace rendivo {

std::vector<SceneAction> sceneActions(const ScenePresentationState& state, const RecordingScene& scene,
                                      const SceneSourceResolution& resolution, bool includeSource) {
    std::vector<SceneAction> actions;
    if (state.cameraAvailable) {
        // Camera visibility and layout are compared only while a camera is available; otherwise
        // the camera fields of the scene are ignored.
        if (scene.camera.visible != state.cameraVisible)
            actions.push_back(SceneAction::setCameraVisible(scene.camera.visible));
        if (scene.camera.visible) {
            // The layout is compared only for a visible camera, with the size turned into a
            // fraction from the scene's size setting.
            const WebcamLayout layout{scene.camera.corner, sceneCameraSizeFraction(scene.camera.size)};
            if (layout.corner != state.cameraLayout.corner || layout.size != state.cameraLayout.size)
                actions.push_back(SceneAction::setCameraLayout(layout));
        }
    }
    if (scene.whiteboardVisible != state.whiteboardVisible)
        actions.push_back(SceneAction::setWhiteboardVisible(scene.whiteboardVisible));
    if (scene.annotation != state.annotation)
        actions.push_back(SceneAction::setAnnotation(scene.annotation));
    // Without `includeSource` the source is left alone, whatever `resolution` holds.
    if (!includeSource)
        return actions;
    // An unavailable source adds a notice instead of a switch; a resolution with neither a label
    // nor a selection adds no source action.
    if (const QString* label = resolution.unavailableLabel()) {
        actions.push_back(SceneAction::sourceUnavailable(*label));
    } else if (const CaptureSourceSelection* selection = resolution.selection()) {
        // A lost source is switched to again even when it is the same one.
        const bool alreadyRecorded = state.source && *state.source == *selection && !state.sourceUnavailable;
        if (!alreadyRecorded)
            actions.push_back(SceneAction::switchSource(*selection));
    }
    return actions;
}

}  // namespace rendivo
