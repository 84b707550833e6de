#pragma once

#include "capture/CaptureSources.h"
#include "recording/SceneAction.h"
#include "recording/ScenePresentationState.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace rendivo {

// The take as the scene director drives it. The recording coordinator is
// the one implementation; every operation runs on the GUI thread, and each
// synchronous one has taken effect when it returns.
class SceneSwitchHost {
public:
    virtual ~SceneSwitchHost() = default;

    // The snapshot the director compares a scene with (in any state).
    virtual ScenePresentationState presentationState() const = 0;
    // The live displays and windows; may throw (RendivoError).
    virtual QCoro::Task<CaptureSources::Content> liveSources() = 0;
    // True when recording continues on the new source. The selection is
    // copied before the first suspension.
    virtual QCoro::Task<bool> switchSource(const CaptureSourceSelection& selection) = 0;
    virtual void setCameraVisible(bool visible) = 0;
    virtual void setCameraLayout(const WebcamLayout& layout) = 0;
    virtual void setWhiteboardVisible(bool visible) = 0;
    virtual void setAnnotation(SceneAnnotationMode mode) = 0;
    // A switch is complete: `number` is the scene's 1-based position,
    // `changes` what was applied, `unavailableSource` the label of a source
    // that was not found.
    virtual void didActivateScene(const RecordingScene& scene, int number, const std::vector<SceneAction>& changes,
                                  const std::optional<QString>& unavailableSource) = 0;
};

}  // namespace rendivo
