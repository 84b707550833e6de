/*
 * Implements the scene setup sheet by reading the list through the binding on every query and
 * writing whole new lists through write, which emits scenesChanged after the binding's setter.
 * Each action builds its new list with the list rules and returns early when a rule refuses; only
 * after that does it write and move the selection, so a refusal changes nothing. The selection is
 * kept as an id and changed through setSelectedID, which emits only on an actual change. rows
 * recomputes conflicts and source availability on each call.
 */
#include "scenes/SceneSetupModel.h"

#include "scenes/SceneSourceResolution.h"

#include <algorithm>

namespace rendivo {

SceneSetupModel::SceneSetupModel(SceneListBinding scenes, std::vector<SceneWindowCandidate> windows,
                                 std::vector<SceneDisplayCandidate> displays, HotKeyBindings bindings,
                                 HotKey::LayoutKeyName keyNamer, QObject* parent)
    : QObject(parent),
      m_binding(std::move(scenes)),
      m_windows(std::move(windows)),
      m_displays(std::move(displays)),
      m_bindings(std::move(bindings)),
      m_keyNamer(std::move(keyNamer)) {}

// Calls the getter each time and returns by value, so callers see writes made elsewhere.
SceneList SceneSetupModel::scenes() const { return m_binding.get(); }

// An id the list does not hold is turned into no selection before it is stored.
void SceneSetupModel::select(const std::optional<QUuid>& id) {
    setSelectedID(sceneWithID(id, scenes()) ? id : std::nullopt);
}

std::optional<RecordingScene> SceneSetupModel::selectedScene() const { return sceneWithID(m_selectedID, scenes()); }

// Conflicts are computed once over the whole list and matched by id, so each row shows the first
// conflict for its scene. The message is built from the same list, so scene numbers match the
// rows.
std::vector<SceneRow> SceneSetupModel::rows() const {
    const SceneList list = scenes();
    const std::vector<SceneHotkeyConflict> conflicts = hotkeyConflicts(list, m_bindings);
    std::vector<SceneRow> rows;
    rows.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RecordingScene& scene = list[i];
        const auto conflict = std::find_if(conflicts.begin(), conflicts.end(),
                                           [&](const SceneHotkeyConflict& c) { return c.sceneID == scene.id; });
        rows.push_back(SceneRow{
            .number = int(i) + 1,
            .scene = scene,
            .unavailable = resolveSource(scene.source, m_windows, m_displays).kind() ==
                           SceneSourceResolution::Kind::unavailable,
            .conflict = conflict != conflicts.end() ? std::optional(conflictMessage(*conflict, list, m_keyNamer))
                                                    : std::nullopt,
        });
    }
    return rows;
}

// The same bound as addScene and duplicateScene use, so a button is never
// enabled for an action the rules refuse.
bool SceneSetupModel::canAdd() const { return scenes().size() < maxSceneCount; }
// Duplicating adds one scene, so it shares the add bound.
bool SceneSetupModel::canDuplicate() const { return canAdd(); }
bool SceneSetupModel::canUseStarterSet() const { return scenes().empty(); }
bool SceneSetupModel::canDeleteSelected() const { return m_selectedID.has_value(); }

QString SceneSetupModel::footerText() const { return scenes().empty() ? QString() : footerNote(); }

QString SceneSetupModel::footerNote() {
    return QStringLiteral("Recording starts in Scene 1. Shortcuts work only while recording.");
}

// The name counts from the list size, so a list of two gives "Scene 3". No shortcut is set here,
// so addScene picks the next free one.
RecordingScene SceneSetupModel::newScene(std::size_t countBefore) {
    RecordingScene scene;
    scene.name = QStringLiteral("Scene ") + QString::number(countBefore + 1);
    scene.hotkey = std::nullopt;
    scene.source = SceneSource::recording();
    scene.camera = SceneCamera{.visible = true, .corner = Corner::bottomRight, .size = SceneCameraSize::medium};
    scene.whiteboardVisible = false;
    scene.annotation = SceneAnnotationMode::interact;
    scene.transition = SceneTransition::cut;
    return scene;
}

// An existing selection is kept without checking that its scene is still listed.
void SceneSetupModel::selectFirstScene() {
    if (m_selectedID)
        return;
    const SceneList list = scenes();
    if (!list.empty())
        setSelectedID(list.front().id);
}

// addScene appends, so the new scene is the last one.
void SceneSetupModel::addNewScene() {
    const SceneList list = scenes();
    const std::optional<SceneList> added = addScene(newScene(list.size()), list);
    if (!added)
        return;
    write(*added);
    setSelectedID(added->back().id);
}

void SceneSetupModel::useStarterSet() {
    // Offered only for an empty list; replacing scenes the user made would lose them.
    if (!canUseStarterSet())
        return;
    const SceneList starter = sceneTemplates();
    write(starter);
    setSelectedID(starter.front().id);
}

// The original is looked up in the new list, and its copy sits right after it. Both this search
// and duplicateScene take the first scene with the id, so they agree.
void SceneSetupModel::duplicate(const QUuid& id) {
    const std::optional<SceneList> duplicated = duplicateScene(id, scenes());
    if (!duplicated)
        return;
    const auto original = std::find_if(duplicated->begin(), duplicated->end(),
                                       [&](const RecordingScene& s) { return s.id == id; });
    write(*duplicated);
    setSelectedID(std::next(original)->id);
}

// The position is taken before removal so that the scene sliding into its place gets selected:
// deleting index 1 of [A,B,C] selects C, and deleting the last scene selects the new last one. An
// id not in the list writes the list unchanged and selects the first scene.
void SceneSetupModel::deleteScene(const QUuid& id) {
    const SceneList list = scenes();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const RecordingScene& s) { return s.id == id; });
    const std::size_t position = found == list.end() ? 0 : std::size_t(found - list.begin());
    const SceneList removed = removeScene(id, list);
    write(removed);
    if (removed.empty())
        setSelectedID(std::nullopt);
    else
        setSelectedID(removed[std::min(position, removed.size() - 1)].id);
}

// Only the first position is used. The selection is an id, so it follows its scene untouched.
void SceneSetupModel::move(const std::vector<std::ptrdiff_t>& positions, std::ptrdiff_t gap) {
    if (positions.empty())
        return;
    write(moveScene(positions.front(), gap, scenes()));
}

// An id not in the list writes an unchanged list but still emits scenesChanged.
void SceneSetupModel::store(const RecordingScene& scene) { write(replaceScene(scene, scenes())); }

// The binding is set before the signal, so listeners that read scenes() see the new list.
void SceneSetupModel::write(const SceneList& scenes) {
    m_binding.set(scenes);
    emit scenesChanged();
}

// An equal id emits nothing, so selecting the same scene again does not signal.
void SceneSetupModel::setSelectedID(const std::optional<QUuid>& id) {
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

}  // namespace rendivo

#include "moc_SceneSetupModel.cpp"
