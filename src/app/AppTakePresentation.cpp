/*
 * Builds the scene switcher of a take with scenes as a SceneDirector over the given scenes and
 * host.
 */
#include "app/AppTakePresentation.h"

#include "scenes/SceneDirector.h"

namespace rendivo {

std::unique_ptr<SceneSwitcher> AppTakePresentation::makeSceneSwitcher(const std::vector<RecordingScene>& scenes,
                                                                      SceneSwitchHost& host) {
    return std::make_unique<SceneDirector>(scenes, host);
}

}  // namespace rendivo
