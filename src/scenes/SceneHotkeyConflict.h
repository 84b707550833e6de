#pragma once

#include "model/HotKey.h"
#include "model/HotKeyAction.h"

#include <QUuid>

#include <variant>

namespace rendivo {

// A scene that loses its shortcut, and to whom: an action bound to the same
// shortcut, or the first earlier scene that has it.
struct SceneHotkeyConflict {
    // The action or the scene (its id) that keeps the shortcut.
    using Other = std::variant<HotKeyAction, QUuid>;

    QUuid sceneID;
    HotKey hotkey;
    Other with;

    bool operator==(const SceneHotkeyConflict&) const = default;
};

}  // namespace rendivo
