#pragma once

// The state and rules of the editor of one scene, without widgets. It works
// on a working copy of the scene (the draft): every edit that leaves the
// draft unequal to what it was hands the whole draft to `onChange`, which
// the owner stores in its list; the stored scene then comes back through
// sceneDidChange, where an echo equal to the draft is ignored and another
// scene replaces the draft. `scenes`, `windows`, `displays` and `bindings`
// are the owner's current lists, used for pickers, warnings, conflicts and
// free shortcuts; the owner updates them when they change. GUI thread.

#include "model/HotKey.h"
#include "model/RecordingScene.h"
#include "model/SceneDisplayCandidate.h"
#include "model/SceneWindowCandidate.h"
#include "scenes/SceneHotkeyConflict.h"
#include "scenes/SceneListRules.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace rendivo {

class SceneEditorModel : public QObject {
    Q_OBJECT
public:
    // What the source control shows; its raw values are also its labels.
    enum class SourceKind { recording, display, window };
    static QString rawValue(SourceKind kind);
    // "Recording", "Display" or "Window"; any other text is no kind.
    static std::optional<SourceKind> sourceKind(const QString& rawValue);
    static SourceKind kindOf(const SceneSource& source);

    // One entry of a source picker; an entry without tag stands for no
    // live source (the saved window that is not open).
    struct PickerItem {
        QString title;
        std::optional<std::uint32_t> tag;

        bool operator==(const PickerItem&) const = default;
    };
    struct Picker {
        std::vector<PickerItem> items;
        std::optional<std::size_t> selected;  // index into items

        bool operator==(const Picker&) const = default;
    };

    using OnChange = std::function<void(const RecordingScene&)>;

    SceneEditorModel(RecordingScene scene, SceneList scenes, std::vector<SceneWindowCandidate> windows,
                     std::vector<SceneDisplayCandidate> displays, HotKeyBindings bindings, OnChange onChange,
                     HotKey::LayoutKeyName keyNamer = {}, QObject* parent = nullptr);

    const RecordingScene& scene() const { return m_scene; }
    const RecordingScene& draft() const { return m_draft; }
    SourceKind currentSourceKind() const { return m_sourceKind; }
    const SceneList& scenes() const { return m_scenes; }
    const std::vector<SceneWindowCandidate>& windows() const { return m_windows; }
    const std::vector<SceneDisplayCandidate>& displays() const { return m_displays; }
    const HotKeyBindings& bindings() const { return m_bindings; }
    const HotKey::LayoutKeyName& keyNamer() const { return m_keyNamer; }

    // The owner's new value of its scene: replaces the draft and the source
    // kind when it differs from the draft.
    void sceneDidChange(const RecordingScene& scene);
    void setScenes(SceneList scenes);
    void setWindows(std::vector<SceneWindowCandidate> windows);
    void setDisplays(std::vector<SceneDisplayCandidate> displays);
    void setBindings(HotKeyBindings bindings);

    // Edits of the draft. An edit that leaves it equal calls nothing.
    void setName(const QString& name);
    // Shows `kind` and makes the draft's source of that kind when it can:
    // a display or window source already saved is kept, and without any
    // live display (window) the source stays as it was.
    void applySourceKind(SourceKind kind);
    // The live display or window with `id`; nothing when it is not listed.
    void chooseDisplay(std::uint32_t id);
    void chooseWindow(std::uint32_t id);
    void setCameraVisible(bool visible);
    void setCameraCorner(Corner corner);
    void setCameraSize(SceneCameraSize size);
    void setWhiteboardVisible(bool visible);
    void setAnnotation(SceneAnnotationMode mode);
    void setTransition(SceneTransition transition);
    // The next scene shortcut no other scene uses, or Alt+1 when all nine
    // are taken (the conflict note then says so).
    void addShortcut();
    void setShortcut(const HotKey& hotkey);
    void removeShortcut();

    // The displays by name, the saved one selected when it is listed.
    Picker displayPicker() const;
    // The open windows by their titles, after a "Not open: " entry for a
    // saved window that is not open; the one the source resolves to is
    // selected, else that entry.
    Picker windowPicker() const;
    // The label of the draft's source when it is not open now.
    std::optional<QString> unavailableSourceLabel() const;
    std::optional<QString> sourceWarning() const;
    // The first conflict that takes the draft's shortcut away, in the list
    // with the draft in place of the stored scene.
    std::optional<SceneHotkeyConflict> currentConflict() const;
    std::optional<QString> conflictNote() const;

    static QString recordingCaption();
    static QString windowCaption();
    static QString shortcutHint();
    static QString annotationCaption(SceneAnnotationMode mode);

signals:
    // The draft, the source kind or one of the lists changed.
    void changed();

private:
    void edit(const std::function<void(RecordingScene&)>& change);
    SceneList scenesWithDraft() const;

    RecordingScene m_scene;
    SceneList m_scenes;
    std::vector<SceneWindowCandidate> m_windows;
    std::vector<SceneDisplayCandidate> m_displays;
    HotKeyBindings m_bindings;
    OnChange m_onChange;
    HotKey::LayoutKeyName m_keyNamer;
    RecordingScene m_draft;
    SourceKind m_sourceKind;
};

}  // namespace rendivo
