#pragma once

#include "model/RecordingScene.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace rendivo {

// Applies a take's scenes through its host (the coordinator). GUI thread.
class SceneSwitcher {
public:
    virtual ~SceneSwitcher() = default;

    // The take's scenes in order; the first is scene 1.
    virtual const std::vector<RecordingScene>& scenes() const = 0;
    // The scene applied last; none before the first.
    virtual std::optional<QUuid> activeSceneID() const = 0;
    // 1-based position of the active scene; none without one.
    virtual std::optional<int> activeSceneNumber() const = 0;
    // Switches the take to scene `id`; with `includeSource` false the
    // scene's capture source is not applied. Never throws.
    virtual QCoro::Task<> activate(const QUuid& id, bool includeSource) = 0;
};

}  // namespace rendivo
