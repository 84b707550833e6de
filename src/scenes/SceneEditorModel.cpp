/*
 * Backs a scene editor that keeps a draft copy of one scene. Every change goes through `edit`,
 * which writes a differing draft back through `onChange` and emits `changed`. Pickers, source
 * warnings and shortcut conflicts are derived from the draft together with the scene list, the
 * open windows and displays, and the action bindings. Outside updates arrive through
 * `sceneDidChange` and the setters, each of which emits `changed` only on a real difference. The
 * chosen source kind is kept apart from the draft, so a kind with no candidates can still be shown
 * as chosen.
 */
#include "scenes/SceneEditorModel.h"

#include "scenes/SceneSourceResolution.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rendivo {

namespace {

// Used in both directions by `rawValue` and `sourceKind`. A string that is not listed gives no
// kind, and a kind that is not listed gives an empty string.
constexpr std::array<std::pair<SceneEditorModel::SourceKind, const char*>, 3> kSourceKindNames{{
    {SceneEditorModel::SourceKind::recording, "Recording"},
    {SceneEditorModel::SourceKind::display, "Display"},
    {SceneEditorModel::SourceKind::window, "Window"},
}};

// Alt+1: what "Add Shortcut" gives when the series is used up.
const HotKey kFirstSceneHotkey{.keyCode = 18, .carbonModifiers = HotKey::optionMask};

// Keeps the application, the title as a hint and the current id as the last window id, so the
// window can be found again by its id or by application and title.
SavedWindowSource savedWindow(const SceneWindowCandidate& window) {
    return {.bundleIdentifier = window.bundleIdentifier,
            .applicationName = window.applicationName,
            .titleHint = window.title,
            .lastWindowID = window.id};
}

}  // namespace

QString SceneEditorModel::rawValue(SourceKind kind) {
    for (const auto& [k, name] : kSourceKindNames)
        if (k == kind)
            return QString::fromLatin1(name);
    return {};
}

std::optional<SceneEditorModel::SourceKind> SceneEditorModel::sourceKind(const QString& rawValue) {
    for (const auto& [kind, name] : kSourceKindNames)
        if (rawValue == QLatin1String(name))
            return kind;
    return std::nullopt;
}

// Recording, and any kind not listed, maps to the recording kind through the final return.
SceneEditorModel::SourceKind SceneEditorModel::kindOf(const SceneSource& source) {
    switch (source.kind()) {
    case SceneSource::Kind::display: return SourceKind::display;
    case SceneSource::Kind::window: return SourceKind::window;
    case SceneSource::Kind::recording: break;
    }
    return SourceKind::recording;
}

SceneEditorModel::SceneEditorModel(RecordingScene scene, SceneList scenes, std::vector<SceneWindowCandidate> windows,
                                   std::vector<SceneDisplayCandidate> displays, HotKeyBindings bindings,
                                   OnChange onChange, HotKey::LayoutKeyName keyNamer, QObject* parent)
    : QObject(parent),
      m_scene(std::move(scene)),
      m_scenes(std::move(scenes)),
      m_windows(std::move(windows)),
      m_displays(std::move(displays)),
      m_bindings(std::move(bindings)),
      m_onChange(std::move(onChange)),
      m_keyNamer(std::move(keyNamer)),
      m_draft(m_scene),
      m_sourceKind(kindOf(m_scene.source)) {}

void SceneEditorModel::sceneDidChange(const RecordingScene& scene) {
    // The stored scene is updated even for an echo, so that it follows the owner.
    m_scene = scene;
    // The echo of our own write-back equals the draft; anything else is
    // another scene (or an outside change) and wins over the draft.
    if (scene == m_draft)
        return;
    m_draft = scene;
    // The kind is taken from the new source, which drops a kind that had been chosen without a
    // candidate.
    m_sourceKind = kindOf(scene.source);
    emit changed();
}

void SceneEditorModel::setScenes(SceneList scenes) {
    if (scenes == m_scenes)
        return;
    m_scenes = std::move(scenes);
    emit changed();
}

void SceneEditorModel::setWindows(std::vector<SceneWindowCandidate> windows) {
    if (windows == m_windows)
        return;
    m_windows = std::move(windows);
    emit changed();
}

void SceneEditorModel::setDisplays(std::vector<SceneDisplayCandidate> displays) {
    if (displays == m_displays)
        return;
    m_displays = std::move(displays);
    emit changed();
}

void SceneEditorModel::setBindings(HotKeyBindings bindings) {
    if (bindings == m_bindings)
        return;
    m_bindings = std::move(bindings);
    emit changed();
}

void SceneEditorModel::edit(const std::function<void(RecordingScene&)>& change) {
    // The change is made on a copy. An edit that changes nothing neither calls `onChange` nor
    // emits `changed`.
    RecordingScene next = m_draft;
    change(next);
    if (next == m_draft)
        return;
    m_draft = std::move(next);
    // Copied: the owner's handler may hand a new scene back re-entrantly.
    const RecordingScene written = m_draft;
    if (m_onChange)
        m_onChange(written);
    // `changed` follows `onChange`; a `sceneDidChange` echo that arrives inside `onChange` returns
    // early because it equals the draft.
    emit changed();
}

void SceneEditorModel::setName(const QString& name) {
    edit([&](RecordingScene& s) { s.name = name; });
}

void SceneEditorModel::applySourceKind(SourceKind kind) {
    // The kind is stored before `edit`, so the `changed` signal that `edit` emits already reports
    // the new kind.
    const bool kindChanged = kind != m_sourceKind;
    m_sourceKind = kind;
    const RecordingScene before = m_draft;
    edit([&](RecordingScene& s) {
        switch (kind) {
        case SourceKind::recording: s.source = SceneSource::recording(); break;
        case SourceKind::display:
            // A saved display is kept. With no displays the draft is unchanged: choosing Display
            // with an empty list leaves the old source, and only the kind changes.
            if (s.source.displaySource() || m_displays.empty())
                break;
            s.source = SceneSource::display({.displayID = m_displays.front().id, .name = m_displays.front().name});
            break;
        case SourceKind::window:
            if (s.source.windowSource() || m_windows.empty())
                break;
            s.source = SceneSource::window(savedWindow(m_windows.front()));
            break;
        }
    });
    // edit() announced a changed draft; a new kind alone is announced here.
    if (kindChanged && m_draft == before)
        emit changed();
}

void SceneEditorModel::chooseDisplay(std::uint32_t id) {
    // An id that is not among the current displays is ignored, as is one not among the windows in
    // `chooseWindow`.
    const auto found = std::find_if(m_displays.begin(), m_displays.end(), [id](const auto& d) { return d.id == id; });
    if (found == m_displays.end())
        return;
    edit([&](RecordingScene& s) { s.source = SceneSource::display({.displayID = found->id, .name = found->name}); });
}

void SceneEditorModel::chooseWindow(std::uint32_t id) {
    const auto found = std::find_if(m_windows.begin(), m_windows.end(), [id](const auto& w) { return w.id == id; });
    if (found == m_windows.end())
        return;
    edit([&](RecordingScene& s) { s.source = SceneSource::window(savedWindow(*found)); });
}

void SceneEditorModel::setCameraVisible(bool visible) {
    edit([&](RecordingScene& s) { s.camera.visible = visible; });
}

void SceneEditorModel::setCameraCorner(Corner corner) {
    edit([&](RecordingScene& s) { s.camera.corner = corner; });
}

void SceneEditorModel::setCameraSize(SceneCameraSize size) {
    edit([&](RecordingScene& s) { s.camera.size = size; });
}

void SceneEditorModel::setWhiteboardVisible(bool visible) {
    edit([&](RecordingScene& s) { s.whiteboardVisible = visible; });
}

void SceneEditorModel::setAnnotation(SceneAnnotationMode mode) {
    edit([&](RecordingScene& s) { s.annotation = mode; });
}

void SceneEditorModel::setTransition(SceneTransition transition) {
    edit([&](RecordingScene& s) { s.transition = transition; });
}

void SceneEditorModel::addShortcut() {
    // The draft stands in for its stored scene, whose old shortcut (if the
    // owner has not stored the removal yet) must not count as taken.
    const HotKey hotkey = nextFreeSceneHotkey(scenesWithDraft()).value_or(kFirstSceneHotkey);
    edit([&](RecordingScene& s) { s.hotkey = hotkey; });
}

void SceneEditorModel::setShortcut(const HotKey& hotkey) {
    edit([&](RecordingScene& s) { s.hotkey = hotkey; });
}

void SceneEditorModel::removeShortcut() {
    edit([](RecordingScene& s) { s.hotkey.reset(); });
}

SceneEditorModel::Picker SceneEditorModel::displayPicker() const {
    Picker picker;
    const SavedDisplaySource* saved = m_draft.source.displaySource();
    for (const SceneDisplayCandidate& display : m_displays) {
        // The first display whose id equals the saved one is selected. A saved display that is not
        // listed leaves nothing selected: a saved id of 7 among displays 3 and 5 selects none.
        if (saved && !picker.selected && display.id == saved->displayID)
            picker.selected = picker.items.size();
        picker.items.push_back({display.name, display.id});
    }
    return picker;
}

SceneEditorModel::Picker SceneEditorModel::windowPicker() const {
    Picker picker;
    std::optional<std::uint32_t> resolvedID;
    // Only a saved window stands in the window picker; a display that is
    // not connected has its own warning and no place among windows.
    if (m_draft.source.windowSource()) {
        // A saved window that cannot be resolved gets a placeholder at index 0 with no id, and the
        // placeholder is selected, so no listed window is.
        const SceneSourceResolution resolution = resolveSource(m_draft.source, m_windows, m_displays);
        if (const QString* label = resolution.unavailableLabel()) {
            picker.items.push_back({QStringLiteral("Not open: ") + *label, std::nullopt});
            picker.selected = 0;
        } else if (const CaptureSourceSelection* selection = resolution.selection()) {
            resolvedID = selection->id;
        }
    }
    for (const SceneWindowCandidate& window : m_windows) {
        // Indices count the placeholder when there is one, so they stay aligned with `items`.
        if (resolvedID && !picker.selected && window.id == *resolvedID)
            picker.selected = picker.items.size();
        picker.items.push_back({selectionTitle(window), window.id});
    }
    return picker;
}

std::optional<QString> SceneEditorModel::unavailableSourceLabel() const {
    // Resolved again on every call against the current windows and displays.
    const SceneSourceResolution resolution = resolveSource(m_draft.source, m_windows, m_displays);
    if (const QString* label = resolution.unavailableLabel())
        return *label;
    return std::nullopt;
}

std::optional<QString> SceneEditorModel::sourceWarning() const {
    const std::optional<QString> label = unavailableSourceLabel();
    if (!label)
        return std::nullopt;
    return QStringLiteral("“") + *label +
           QStringLiteral("” is not open right now. The recording keeps its current source if you switch to this "
                          "scene.");
}

SceneList SceneEditorModel::scenesWithDraft() const { return replaceScene(m_draft, m_scenes); }

std::optional<SceneHotkeyConflict> SceneEditorModel::currentConflict() const {
    // Only a conflict that belongs to the draft's own scene counts, and the first one found is
    // returned.
    for (const SceneHotkeyConflict& conflict : hotkeyConflicts(scenesWithDraft(), m_bindings))
        if (conflict.sceneID == m_draft.id)
            return conflict;
    return std::nullopt;
}

std::optional<QString> SceneEditorModel::conflictNote() const {
    const std::optional<SceneHotkeyConflict> conflict = currentConflict();
    if (!conflict)
        return std::nullopt;
    // The message is built from the list that holds the draft, so it names the draft's current
    // name and shortcut.
    return conflictMessage(*conflict, scenesWithDraft(), m_keyNamer) +
           QStringLiteral(". This scene's shortcut will not work until it is changed.");
}

QString SceneEditorModel::recordingCaption() {
    return QStringLiteral("Films whatever the recording is filming; switching here never changes the source.");
}

QString SceneEditorModel::windowCaption() {
    return QStringLiteral("Matched by application and window title, so the scene still works after the app relaunches.");
}

QString SceneEditorModel::shortcutHint() {
    return QStringLiteral("Works system-wide while recording. Must include Ctrl, Alt or Super.");
}

QString SceneEditorModel::annotationCaption(SceneAnnotationMode mode) {
    switch (mode) {
    case SceneAnnotationMode::interact: return QStringLiteral("The filmed app gets the mouse.");
    case SceneAnnotationMode::pointer: return QStringLiteral("The presentation pointer is ready; nothing is drawn.");
    case SceneAnnotationMode::annotate: return QStringLiteral("The pen is ready. Nothing is drawn until you draw.");
    }
    // A mode that is not listed gives an empty caption.
    return {};
}

}  // namespace rendivo

#include "moc_SceneEditorModel.cpp"
