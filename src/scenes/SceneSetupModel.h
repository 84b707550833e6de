#pragma once

// The scene setup sheet without widgets. The scene list is the caller's: it
// is read through the binding whenever it is needed and written back whole,
// one new list per action, so that whatever else shows the list (the
// summary row behind the sheet) redraws from the same value. The only state
// of its own is the selected scene's id. A list rule that refuses an action
// leaves both the list and the selection as they were. GUI thread.

#include "model/HotKey.h"
#include "model/RecordingScene.h"
#include "model/SceneDisplayCandidate.h"
#include "model/SceneWindowCandidate.h"
#include "scenes/SceneListBinding.h"
#include "scenes/SceneListRules.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace rendivo {

// One line of the scene list as the sheet draws it.
struct SceneRow {
    int number = 0;  // position plus one
    RecordingScene scene;
    bool unavailable = false;  // its source is a window or display not open now
    std::optional<QString> conflict;  // why its shortcut is not registered

    bool operator==(const SceneRow&) const = default;
};

class SceneSetupModel : public QObject {
    Q_OBJECT
public:
    SceneSetupModel(SceneListBinding scenes, std::vector<SceneWindowCandidate> windows,
                    std::vector<SceneDisplayCandidate> displays, HotKeyBindings bindings,
                    HotKey::LayoutKeyName keyNamer = {}, QObject* parent = nullptr);

    SceneList scenes() const;
    const std::vector<SceneWindowCandidate>& windows() const { return m_windows; }
    const std::vector<SceneDisplayCandidate>& displays() const { return m_displays; }
    const HotKeyBindings& bindings() const { return m_bindings; }
    const HotKey::LayoutKeyName& keyNamer() const { return m_keyNamer; }

    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    // The selection the list makes; an id not in the list selects nothing.
    void select(const std::optional<QUuid>& id);
    // The selected scene as the list holds it now.
    std::optional<RecordingScene> selectedScene() const;

    std::vector<SceneRow> rows() const;

    // What the sheet offers in the list's present state.
    bool canAdd() const;
    bool canDuplicate() const;
    bool canUseStarterSet() const;
    bool canDeleteSelected() const;
    // The footer's note, empty without scenes.
    QString footerText() const;
    static QString footerNote();

    // The scene "Add Scene" makes when the list holds `countBefore` scenes.
    static RecordingScene newScene(std::size_t countBefore);

    // When nothing is selected, the first scene (or still none).
    void selectFirstScene();
    void addNewScene();
    // Only on an empty list: the starter set, its first scene selected.
    void useStarterSet();
    void duplicate(const QUuid& id);
    // Removes the scene and selects the one now at its place (or the last).
    void deleteScene(const QUuid& id);
    // The scene at the first of `positions` to the gap `gap` (0 before the
    // first scene, count after the last); the selection stays on its scene.
    void move(const std::vector<std::ptrdiff_t>& positions, std::ptrdiff_t gap);
    // The editor's write-back: the scene with the same id replaced.
    void store(const RecordingScene& scene);

signals:
    // The list was written through the binding.
    void scenesChanged();
    void selectedIDChanged();

private:
    void write(const SceneList& scenes);
    void setSelectedID(const std::optional<QUuid>& id);

    SceneListBinding m_binding;
    std::vector<SceneWindowCandidate> m_windows;
    std::vector<SceneDisplayCandidate> m_displays;
    HotKeyBindings m_bindings;
    HotKey::LayoutKeyName m_keyNamer;
    std::optional<QUuid> m_selectedID;
};

}  // namespace rendivo
