#pragma once

#include "model/RecordingScene.h"
#include "recording/SceneAction.h"
#include "recording/ScenePresentationState.h"
#include "scenes/SceneSourceResolution.h"

#include <vector>

namespace rendivo {

// What a switch to `scene` changes in a take that presents `state`, in a
// fixed order: camera visibility, camera layout (both only when a camera is
// available), whiteboard, mouse mode, and, only with `includeSource`, the
// source as `resolution` decided it. Pure.
std::vector<SceneAction> sceneActions(const ScenePresentationState& state, const RecordingScene& scene,
                                      const SceneSourceResolution& resolution, bool includeSource);

}  // namespace rendivo
