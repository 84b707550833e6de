#pragma once

#include "model/HotKey.h"
#include "model/RecordingScene.h"
#include "model/SceneDisplayCandidate.h"
#include "model/SceneWindowCandidate.h"

#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

// The one-line account of a take's scenes on the New Recording screen: how
// many, their names, how many point at a window or display that is not open
// and how many lose their shortcut to an action or an earlier scene. Worked
// out afresh from the lists each time; pure.
struct SceneSummary {
    int sceneCount = 0;
    int unavailableSourceCount = 0;
    int conflictCount = 0;
    QString names;  // in list order, joined by " · "

    static SceneSummary make(const std::vector<RecordingScene>& scenes, const std::vector<SceneWindowCandidate>& windows,
                             const std::vector<SceneDisplayCandidate>& displays, const HotKeyBindings& bindings);

    // "Off" without scenes, else "1 scene", "3 scenes".
    QString countText() const;
    // "1 source not open", "2 sources not open"; none when all are open.
    std::optional<QString> unavailableText() const;
    // "1 shortcut conflict", "2 shortcut conflicts"; none without conflict.
    std::optional<QString> conflictText() const;

    static const QString& unavailableToolTip();
};

}  // namespace rendivo
