/*
 * Implements the scene list rules as free functions that copy the given list and answer the edited
 * copy or a derived value, leaving the argument untouched. The shortcut series drives both
 * nextFreeSceneHotkey, which addScene and duplicateScene call for the new scene's shortcut, and
 * the starter templates, which take its first four entries. hotkeyConflicts walks the list once in
 * order, so which scene keeps a shared shortcut depends on position. conflictMessage then turns a
 * conflict into text with the help of sceneNumber. The title helpers feed sceneSummary and
 * unavailableLabel.
 */
#include "scenes/SceneListRules.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

namespace rendivo {

namespace {

// Falls back to an empty string for a value none of the cases covers, as the other title switches
// do.
QString cameraSizeTitle(SceneCameraSize size) {
    switch (size) {
    case SceneCameraSize::small: return QStringLiteral("Small");
    case SceneCameraSize::medium: return QStringLiteral("Medium");
    case SceneCameraSize::large: return QStringLiteral("Large");
    }
    return {};
}

// Only its lowercased form is used, by sceneSummary, and only for modes other than interact.
QString annotationTitle(SceneAnnotationMode mode) {
    switch (mode) {
    case SceneAnnotationMode::interact: return QStringLiteral("Interact");
    case SceneAnnotationMode::pointer: return QStringLiteral("Pointer");
    case SceneAnnotationMode::annotate: return QStringLiteral("Annotate");
    }
    return {};
}

// Every starter scene records the recording source in interact mode with a cut transition, so the
// templates differ only in name, shortcut, camera and whiteboard.
RecordingScene makeTemplate(const char* name, const HotKey& hotkey, SceneCamera camera, bool whiteboard) {
    RecordingScene scene;
    scene.name = QString::fromUtf8(name);
    scene.hotkey = hotkey;
    scene.source = SceneSource::recording();
    scene.camera = camera;
    scene.whiteboardVisible = whiteboard;
    scene.annotation = SceneAnnotationMode::interact;
    scene.transition = SceneTransition::cut;
    return scene;
}

}  // namespace

QString cornerTitle(Corner corner) {
    switch (corner) {
    case Corner::topLeft: return QStringLiteral("Top Left");
    case Corner::topRight: return QStringLiteral("Top Right");
    case Corner::bottomLeft: return QStringLiteral("Bottom Left");
    case Corner::bottomRight: return QStringLiteral("Bottom Right");
    }
    return {};
}

// Built once on first call and returned by reference. The order of the entries, not their values,
// decides which shortcut nextFreeSceneHotkey hands out first.
const std::array<HotKey, 9>& sceneHotkeySeries() {
    static const std::array<HotKey, 9> series{{
        {18, HotKey::optionMask},
        {19, HotKey::optionMask},
        {20, HotKey::optionMask},
        {21, HotKey::optionMask},
        {23, HotKey::optionMask},
        {22, HotKey::optionMask},
        {26, HotKey::optionMask},
        {28, HotKey::optionMask},
        {25, HotKey::optionMask},
    }};
    return series;
}

// The count is checked before appending, so a list of eight becomes nine and a list of nine is
// refused. The free shortcut is chosen against the old list. When all nine are taken, the scene
// stays without a shortcut.
std::optional<SceneList> addScene(const RecordingScene& scene, const SceneList& scenes) {
    if (scenes.size() >= maxSceneCount)
        return std::nullopt;
    SceneList result = scenes;
    RecordingScene added = scene;
    if (!added.hotkey)
        added.hotkey = nextFreeSceneHotkey(scenes);
    result.push_back(std::move(added));
    return result;
}

// An empty list fails before any search. The copy goes right after its original: duplicating the
// scene at index 2 of [A,B,C,D] gives [A,B,C,C Copy,D]. Its shortcut is recomputed rather than
// copied, so it shares none with another scene, or it has none when the series is used up.
std::optional<SceneList> duplicateScene(const QUuid& id, const SceneList& scenes) {
    if (scenes.empty() || scenes.size() >= maxSceneCount)
        return std::nullopt;
    const auto original = std::find_if(scenes.begin(), scenes.end(), [&](const RecordingScene& s) { return s.id == id; });
    if (original == scenes.end())
        return std::nullopt;
    RecordingScene copy = *original;
    copy.id = QUuid::createUuid();
    copy.name += QStringLiteral(" Copy");
    copy.hotkey = nextFreeSceneHotkey(scenes);
    SceneList result = scenes;
    // The offset is measured in the original list; it is still valid in the copy because nothing
    // has been inserted yet.
    result.insert(result.begin() + (original - scenes.begin()) + 1, std::move(copy));
    return result;
}

// Only the first match is replaced; an id not in the list gives an unchanged copy.
SceneList replaceScene(const RecordingScene& scene, const SceneList& scenes) {
    SceneList result = scenes;
    const auto found = std::find_if(result.begin(), result.end(), [&](const RecordingScene& s) { return s.id == scene.id; });
    if (found != result.end())
        *found = scene;
    return result;
}

// Removes every match, not just the first; an unknown id yields an equal copy.
SceneList removeScene(const QUuid& id, const SceneList& scenes) {
    SceneList result;
    std::copy_if(scenes.begin(), scenes.end(), std::back_inserter(result), [&](const RecordingScene& s) { return s.id != id; });
    return result;
}

// `to` is a gap, so it may equal count, and when moving forward the gap shifts down by one after
// the erase. From 0 to 3 in [A,B,C] erases A to give [B,C], then inserts at 2, giving [B,C,A].
// From 1 to 2 erases B and reinserts it at 1, so the order is unchanged.
SceneList moveScene(std::ptrdiff_t from, std::ptrdiff_t to, const SceneList& scenes) {
    const auto count = std::ptrdiff_t(scenes.size());
    if (from == to || from < 0 || from >= count || to < 0 || to > count)
        return scenes;
    SceneList result = scenes;
    RecordingScene moved = std::move(result[size_t(from)]);
    result.erase(result.begin() + from);
    result.insert(result.begin() + (from < to ? to - 1 : to), std::move(moved));
    return result;
}

// Whole HotKey values are compared, so a scene shortcut outside the series takes nothing from it.
std::optional<HotKey> nextFreeSceneHotkey(const SceneList& scenes) {
    std::set<HotKey> taken;
    for (const RecordingScene& scene : scenes) {
        if (scene.hotkey)
            taken.insert(*scene.hotkey);
    }
    for (const HotKey& hotkey : sceneHotkeySeries()) {
        if (!taken.count(hotkey))
            return hotkey;
    }
    return std::nullopt;
}

// The number is one-based, so the third scene gives 3.
std::optional<int> sceneNumber(const QUuid& id, const SceneList& scenes) {
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&](const RecordingScene& s) { return s.id == id; });
    if (found == scenes.end())
        return std::nullopt;
    return int(found - scenes.begin()) + 1;
}

// The four templates take the first four entries of the series in order, so no two of them share a
// shortcut.
SceneList sceneTemplates() {
    const auto& series = sceneHotkeySeries();
    return {
        makeTemplate("Screen", series[0], {false, Corner::bottomRight, SceneCameraSize::medium}, false),
        makeTemplate("Screen + Camera", series[1], {true, Corner::bottomRight, SceneCameraSize::small}, false),
        makeTemplate("Whiteboard", series[2], {true, Corner::bottomRight, SceneCameraSize::small}, true),
        makeTemplate("Camera", series[3], {true, Corner::bottomRight, SceneCameraSize::large}, false),
    };
}

// Action bindings are checked first. A scene matching one is reported against that action and
// claims nothing, so a later scene on the same shortcut is also reported against the action.
// Otherwise the first scene to use a shortcut claims it, and every later one is reported against
// that first scene. Example: scenes A, B and C on one shortcut that no action has give conflicts
// for B and C, both with A.
std::vector<SceneHotkeyConflict> hotkeyConflicts(const SceneList& scenes, const HotKeyBindings& bindings) {
    std::vector<SceneHotkeyConflict> conflicts;
    std::map<HotKey, QUuid> claimedBy;
    for (const RecordingScene& scene : scenes) {
        if (!scene.hotkey)
            continue;
        const HotKey& hotkey = *scene.hotkey;
        // allHotKeyActions sets the search order, so when several actions are bound to the same
        // shortcut, the first in that order is named.
        const auto action = std::find_if(allHotKeyActions().begin(), allHotKeyActions().end(), [&](HotKeyAction a) {
            const auto bound = bindings.find(a);
            return bound != bindings.end() && bound->second == hotkey;
        });
        if (action != allHotKeyActions().end()) {
            conflicts.push_back({scene.id, hotkey, *action});
            continue;
        }
        if (const auto claimed = claimedBy.find(hotkey); claimed != claimedBy.end())
            conflicts.push_back({scene.id, hotkey, claimed->second});
        else
            claimedBy.emplace(hotkey, scene.id);
    }
    return conflicts;
}

// A scene conflict is phrased by the other scene's number in `scenes`; an action conflict is
// phrased by the action's title in curly quotes.
QString conflictMessage(const SceneHotkeyConflict& conflict, const SceneList& scenes,
                        const HotKey::LayoutKeyName& layoutKeyName) {
    const QString shortcut = conflict.hotkey.displayString(layoutKeyName);
    if (const auto* scene = std::get_if<QUuid>(&conflict.with))
        return shortcut + QStringLiteral(" is already Scene ") + QString::number(sceneNumber(*scene, scenes).value_or(0));
    return shortcut + QStringLiteral(" is already \u201C") + hotKeyActionTitle(std::get<HotKeyAction>(conflict.with)) +
           QStringLiteral("\u201D");
}

// Starts with the source label whatever the source is. A hidden camera still adds "no camera",
// while the whiteboard and annotation parts appear only when they differ from the plain case, e.g.
// "Recording source · camera medium bottom right".
QString sceneSummary(const RecordingScene& scene) {
    QStringList parts{unavailableLabel(scene.source)};
    if (scene.camera.visible)
        parts << QStringLiteral("camera ") + cameraSizeTitle(scene.camera.size).toLower() + QLatin1Char(' ') +
                     cornerTitle(scene.camera.corner).toLower();
    else
        parts << QStringLiteral("no camera");
    if (scene.whiteboardVisible)
        parts << QStringLiteral("whiteboard");
    if (scene.annotation != SceneAnnotationMode::interact)
        parts << annotationTitle(scene.annotation).toLower();
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Display is checked before window; any other source gets the generic text.
QString unavailableLabel(const SceneSource& source) {
    if (const SavedDisplaySource* display = source.displaySource())
        return display->name;
    if (const SavedWindowSource* window = source.windowSource())
        return label(*window);
    return QStringLiteral("Recording source");
}

QString label(const SavedWindowSource& window) {
    if (window.titleHint.isEmpty())
        return window.applicationName;
    return window.applicationName + QStringLiteral(" \u2014 ") + window.titleHint;
}

}  // namespace rendivo
