#pragma once

// The rules every editor of a take's scene list follows, and the texts that
// describe scenes. All pure: they take a list and answer a new one or a
// value. A scene's number, as the user sees it, is its position plus one.

#include "model/HotKey.h"
#include "model/RecordingScene.h"
#include "scenes/SceneHotkeyConflict.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace rendivo {

using SceneList = std::vector<RecordingScene>;

// Editing never makes a list longer than this; a list read from a file may
// be longer and is used whole.
inline constexpr std::size_t maxSceneCount = 9;

// Alt+1 … Alt+9, in digit order.
const std::array<HotKey, 9>& sceneHotkeySeries();

// The list with `scene` appended, or nothing when it already holds nine or
// more. A scene without shortcut gets the next free one of the series.
std::optional<SceneList> addScene(const RecordingScene& scene, const SceneList& scenes);
// A copy of the first scene with `id` (new id, " Copy" after the name, the
// next free shortcut) inserted after it; nothing unless the list holds one
// to eight scenes and one of them has the id.
std::optional<SceneList> duplicateScene(const QUuid& id, const SceneList& scenes);
// The first scene with the same id replaced.
SceneList replaceScene(const RecordingScene& scene, const SceneList& scenes);
// Every scene with `id` removed.
SceneList removeScene(const QUuid& id, const SceneList& scenes);
// The scene at `from` moved to the gap `to` (0 before the first scene,
// count after the last); unchanged for out-of-range or equal indexes.
SceneList moveScene(std::ptrdiff_t from, std::ptrdiff_t to, const SceneList& scenes);

// The first shortcut of the series no scene uses (key code and modifiers
// together); action bindings are not considered.
std::optional<HotKey> nextFreeSceneHotkey(const SceneList& scenes);
// 1 plus the position of the first scene with `id`.
std::optional<int> sceneNumber(const QUuid& id, const SceneList& scenes);

// The starter set: Screen, Screen + Camera, Whiteboard and Camera on
// Alt+1 … Alt+4, each with new ids.
SceneList sceneTemplates();

// In scene order: a scene whose shortcut equals an action's binding
// conflicts with that action (registered or not); otherwise a scene whose
// shortcut an earlier scene has conflicts with the first such scene.
std::vector<SceneHotkeyConflict> hotkeyConflicts(const SceneList& scenes, const HotKeyBindings& bindings);
// "Alt+1 is already Scene 2" or "Ctrl+Shift+1 is already “Start / Stop Recording”".
QString conflictMessage(const SceneHotkeyConflict& conflict, const SceneList& scenes,
                        const HotKey::LayoutKeyName& layoutKeyName = {});

// "Top Left", "Top Right", "Bottom Left" or "Bottom Right".
QString cornerTitle(Corner corner);
// "Recording source · camera small bottom right · whiteboard".
QString sceneSummary(const RecordingScene& scene);
// A display's name; a window's label; "Recording source".
QString unavailableLabel(const SceneSource& source);
// The application name, then " — " and the title hint when there is one.
QString label(const SavedWindowSource& window);

}  // namespace rendivo
