// The scene editor's rules without widgets: source kinds and pickers, the
// not-open warning, shortcuts and their conflicts, and the write-back.

#include "scenes/SceneEditorModel.h"

#include "SceneTestHelpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace rendivo {
namespace {

using Kind = SceneEditorModel::SourceKind;
using Item = SceneEditorModel::PickerItem;
using Picker = SceneEditorModel::Picker;

// The warning for savedEditorNotes when its window is not listed; it names the application and
// title hint.
const QString kNotOpenWarning = QStringLiteral(
    "“Editor — Notes” is not open right now. The recording keeps its current source if you switch to this scene.");

RecordingScene editorScene(const QString& name, SceneSource source = {}, std::optional<HotKey> hotkey = {}) {
    RecordingScene scene;
    scene.name = name;
    scene.source = std::move(source);
    scene.hotkey = hotkey;
    return scene;
}

using rendivo::test::savedDisplay;

// Matches kEditorNotes by bundle, names and last window id 5.
SceneSource savedEditorNotes() {
    return SceneSource::window({.bundleIdentifier = QStringLiteral("org.editor"),
                                .applicationName = QStringLiteral("Editor"),
                                .titleHint = QStringLiteral("Notes"),
                                .lastWindowID = 5});
}

// Window candidates: id, bundle, application name, title; the picker labels them "Application —
// Title".
const SceneWindowCandidate kTerminal{3, QStringLiteral("org.term"), QStringLiteral("Terminal"), QStringLiteral("shell")};
const SceneWindowCandidate kEditorNotes{5, QStringLiteral("org.editor"), QStringLiteral("Editor"),
                                        QStringLiteral("Notes")};
const SceneWindowCandidate kBrowser{8, QStringLiteral("org.web"), QStringLiteral("Browser"), QStringLiteral("Docs")};
// Display candidates: id and name, which is also the picker label.
const SceneDisplayCandidate kBuiltIn{1, QStringLiteral("Built-in")};
const SceneDisplayCandidate kSide{2, QStringLiteral("Side")};

// An editor over one scene that records everything it writes back.
struct EditorHarness {
    // The callback pushes into `written`, declared before the model, so it is already constructed
    // if the model writes back during construction.
    EditorHarness(RecordingScene scene, SceneList scenes, std::vector<SceneWindowCandidate> windows,
                  std::vector<SceneDisplayCandidate> displays, HotKeyBindings bindings = HotKey::defaultBindings())
        : model(std::move(scene), std::move(scenes), std::move(windows), std::move(displays), std::move(bindings),
                [this](const RecordingScene& s) { written.push_back(s); }) {}

    std::vector<RecordingScene> written;
    SceneEditorModel model;
};

// One row: the scene, the windows and displays on offer, an action, and the expected source, kind,
// pickers, warning and number of write-backs. A picker is its items as label and id, plus the
// selected index or nullopt.
struct EditorSourceCase {
    std::string_view name;
    RecordingScene scene;
    std::vector<SceneWindowCandidate> windows;
    std::vector<SceneDisplayCandidate> displays;
    std::function<void(SceneEditorModel&)> act;
    SceneSource expectedSource;
    Kind expectedKind;
    Picker expectedDisplays;
    Picker expectedWindows;
    std::optional<QString> expectedWarning;
    int expectedWrites;
};

// Each source change writes back once; rows with 0 writes show moves the model ignores, such as a
// kind with nothing to pick or an id that is not listed.
const EditorSourceCase kEditorSourceCases[] = {
    {"DisplayWithoutDisplaysKeepsTheSource", editorScene("A"), {kTerminal}, {},
     [](SceneEditorModel& m) { m.applySourceKind(Kind::display); }, SceneSource::recording(), Kind::display, {},
     {{{QStringLiteral("Terminal — shell"), 3}}, std::nullopt}, std::nullopt, 0},
    {"DisplayFromRecordingTakesTheFirstDisplay", editorScene("A"), {}, {kBuiltIn, kSide},
     [](SceneEditorModel& m) { m.applySourceKind(Kind::display); }, savedDisplay(1, "Built-in"), Kind::display,
     {{{QStringLiteral("Built-in"), 1}, {QStringLiteral("Side"), 2}}, 0}, {}, std::nullopt, 1},
    {"DisplayKeepsASavedDisplayThatIsNotConnected", editorScene("A", savedDisplay(7, "Studio")), {}, {kBuiltIn},
     [](SceneEditorModel& m) {
         m.applySourceKind(Kind::window);  // no windows: nothing changes
         m.applySourceKind(Kind::display);
     },
     savedDisplay(7, "Studio"), Kind::display, {{{QStringLiteral("Built-in"), 1}}, std::nullopt}, {},
     QStringLiteral("“Studio” is not open right now. The recording keeps its current source if you switch to this "
                    "scene."),
     0},
    {"DisplayIDNotListedChangesNothing", editorScene("A", savedDisplay(2, "Side")), {}, {kBuiltIn, kSide},
     [](SceneEditorModel& m) { m.chooseDisplay(9); }, savedDisplay(2, "Side"), Kind::display,
     {{{QStringLiteral("Built-in"), 1}, {QStringLiteral("Side"), 2}}, 1}, {}, std::nullopt, 0},
    {"ListedDisplayIsChosen", editorScene("A", savedDisplay(2, "Side")), {}, {kBuiltIn, kSide},
     [](SceneEditorModel& m) { m.chooseDisplay(1); }, savedDisplay(1, "Built-in"), Kind::display,
     {{{QStringLiteral("Built-in"), 1}, {QStringLiteral("Side"), 2}}, 0}, {}, std::nullopt, 1},
    {"ClosedWindowIsOfferedAsNotOpen", editorScene("A", savedEditorNotes()), {kBrowser}, {},
     [](SceneEditorModel&) {}, savedEditorNotes(), Kind::window, {},
     {{{QStringLiteral("Not open: Editor — Notes"), std::nullopt}, {QStringLiteral("Browser — Docs"), 8}}, 0},
     kNotOpenWarning, 0},
    {"WindowIDNotListedChangesNothing", editorScene("A", savedEditorNotes()), {kBrowser}, {},
     [](SceneEditorModel& m) { m.chooseWindow(5); }, savedEditorNotes(), Kind::window, {},
     {{{QStringLiteral("Not open: Editor — Notes"), std::nullopt}, {QStringLiteral("Browser — Docs"), 8}}, 0},
     kNotOpenWarning, 0},
    {"ChoosingAnOpenWindowDropsTheNotOpenItem", editorScene("A", savedEditorNotes()), {kBrowser}, {},
     [](SceneEditorModel& m) { m.chooseWindow(8); },
     SceneSource::window({QStringLiteral("org.web"), QStringLiteral("Browser"), QStringLiteral("Docs"), 8}),
     Kind::window, {}, {{{QStringLiteral("Browser — Docs"), 8}}, 0}, std::nullopt, 1},
    {"OpenWindowIsSelectedWhereverItIsListed", editorScene("A", savedEditorNotes()), {kTerminal, kEditorNotes}, {},
     [](SceneEditorModel&) {}, savedEditorNotes(), Kind::window, {},
     {{{QStringLiteral("Terminal — shell"), 3}, {QStringLiteral("Editor — Notes"), 5}}, 1}, std::nullopt, 0},
    {"RecordingAndBackToWindowTakesTheFirstWindow", editorScene("A", savedEditorNotes()), {kTerminal, kEditorNotes},
     {},
     [](SceneEditorModel& m) {
         // Two writes: recording, then window, which takes the first listed window rather than the
         // saved one.
         m.applySourceKind(Kind::recording);
         m.applySourceKind(Kind::window);
     },
     SceneSource::window({QStringLiteral("org.term"), QStringLiteral("Terminal"), QStringLiteral("shell"), 3}),
     Kind::window, {}, {{{QStringLiteral("Terminal — shell"), 3}, {QStringLiteral("Editor — Notes"), 5}}, 0},
     std::nullopt, 2},
    // A display that is gone has its warning, but no place in the window picker.
    {"WindowKindOverAMissingDisplay", editorScene("A", savedDisplay(7, "Studio")), {}, {kBuiltIn},
     [](SceneEditorModel& m) { m.applySourceKind(Kind::window); }, savedDisplay(7, "Studio"), Kind::window,
     {{{QStringLiteral("Built-in"), 1}}, std::nullopt}, {},
     QStringLiteral("“Studio” is not open right now. The recording keeps its current source if you switch to this "
                    "scene."),
     0},
};

class SceneEditorSourceTest : public ::testing::TestWithParam<EditorSourceCase> {};

// Runs one source row against a fresh editor over a one-scene list.
TEST_P(SceneEditorSourceTest, SourceKindPickersAndWarning) {
    const EditorSourceCase& c = GetParam();
    EditorHarness h(c.scene, {c.scene}, c.windows, c.displays);
    c.act(h.model);

    EXPECT_EQ(h.model.draft().source, c.expectedSource);
    EXPECT_EQ(h.model.currentSourceKind(), c.expectedKind);
    EXPECT_EQ(h.model.displayPicker(), c.expectedDisplays);
    EXPECT_EQ(h.model.windowPicker(), c.expectedWindows);
    EXPECT_EQ(h.model.sourceWarning(), c.expectedWarning);
    ASSERT_EQ(int(h.written.size()), c.expectedWrites);
    // The last write-back equals the draft, so each write carries the whole scene.
    if (!h.written.empty()) {
        EXPECT_EQ(h.written.back(), h.model.draft());
    }
    // Only the source is the editor's to change here.
    RecordingScene rest = h.model.draft();
    // With the source put back, everything else must equal the scene the editor started from.
    rest.source = c.scene.source;
    EXPECT_EQ(rest, c.scene);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneEditorSourceTest, ::testing::ValuesIn(kEditorSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Raw values and kinds convert both ways; only the exact labels parse, with case and spaces
// significant.
TEST(SceneEditorModelTest, SourceKindRawValuesAreItsLabels) {
    for (const Kind kind : {Kind::recording, Kind::display, Kind::window})
        EXPECT_EQ(SceneEditorModel::sourceKind(SceneEditorModel::rawValue(kind)), kind);
    EXPECT_EQ(SceneEditorModel::rawValue(Kind::recording), QStringLiteral("Recording"));
    EXPECT_EQ(SceneEditorModel::rawValue(Kind::display), QStringLiteral("Display"));
    EXPECT_EQ(SceneEditorModel::rawValue(Kind::window), QStringLiteral("Window"));
    for (const char* other : {"Screen", "recording", "display", "", "Window "})
        EXPECT_EQ(SceneEditorModel::sourceKind(QString::fromUtf8(other)), std::nullopt) << other;
}

// Each keystroke is one write-back; the stored scene coming back equal is
// the echo and changes nothing; another scene replaces draft and kind.
TEST(SceneEditorModelTest, WriteBackEchoAndAnotherScene) {
    const RecordingScene displayScene = editorScene(QStringLiteral("Intro"), savedDisplay(1, "Built-in"));
    // Every name change below also writes back and emits changed.
    EditorHarness h(displayScene, {displayScene}, {}, {kBuiltIn});
    QSignalSpy changed(&h.model, &SceneEditorModel::changed);

    for (const QString& typed : {QStringLiteral("O"), QStringLiteral("Ou"), QStringLiteral("Out"),
                                 QStringLiteral("Outr"), QStringLiteral("Outro")}) {
        h.model.setName(typed);
        // Feeding the written scene back is the owner's echo; it must not produce another write or
        // signal.
        h.model.sceneDidChange(h.written.back());
    }
    ASSERT_EQ(h.written.size(), 5u);
    EXPECT_EQ(h.written.back().name, QStringLiteral("Outro"));
    EXPECT_EQ(changed.count(), 5);

    h.model.setName(QStringLiteral("Outro"));  // equal: nothing
    h.model.setName(QString());                // emptied: stored empty, no check
    // Only the empty name wrote: five typed names plus one.
    EXPECT_EQ(h.written.size(), 6u);
    EXPECT_EQ(h.written.back().name, QString());

    const RecordingScene recordingScene = editorScene(QStringLiteral("Screen"));
    // A different scene replaces draft and stored scene and sets the kind from its source.
    h.model.sceneDidChange(recordingScene);
    EXPECT_EQ(h.model.draft(), recordingScene);
    EXPECT_EQ(h.model.scene(), recordingScene);
    EXPECT_EQ(h.model.currentSourceKind(), Kind::recording);
    EXPECT_EQ(h.written.size(), 6u) << "a scene handed in is not written back";
}

TEST(SceneEditorModelTest, CameraFieldsKeepTheirValuesWhileHidden) {
    RecordingScene scene = editorScene(QStringLiteral("Cam"));
    EditorHarness h(scene, {scene}, {}, {});
    h.model.setCameraCorner(Corner::topLeft);
    h.model.setCameraSize(SceneCameraSize::large);
    h.model.setCameraVisible(false);
    h.model.setCameraVisible(true);
    EXPECT_EQ(h.model.draft().camera, (SceneCamera{true, Corner::topLeft, SceneCameraSize::large}));
    // Four setter calls, four writes, including hiding and showing again.
    EXPECT_EQ(h.written.size(), 4u);
}

// The digit-th entry of sceneHotkeySeries, counted from 1; the notes below call it Alt plus that
// digit.
HotKey sceneAlt(int digit) { return sceneHotkeySeries()[size_t(digit - 1)]; }

// Other scenes, each holding sceneAlt of its digit; the notes name a holder by its position in the
// list, so with digits 2 to 4 the holder of Alt+3 is Scene 2.
SceneList othersHolding(int firstDigit, int lastDigit) {
    SceneList scenes;
    for (int digit = firstDigit; digit <= lastDigit; ++digit)
        scenes.push_back(editorScene(QStringLiteral("Other %1").arg(digit), {}, sceneAlt(digit)));
    return scenes;
}

struct EditorShortcutCase {
    std::string_view name;
    // The edited scene is appended after these, so its own position follows theirs.
    SceneList others;  // stored before the edited scene
    std::optional<HotKey> stored;
    std::function<void(SceneEditorModel&)> act;
    std::optional<HotKey> expectedHotkey;
    std::optional<QString> expectedNote;
};

// Every conflict note ends with this sentence.
const QString kNoteTail = QStringLiteral(". This scene's shortcut will not work until it is changed.");

// Adding takes the lowest free shortcut and falls back to Alt+1 when all nine are taken; a clash
// with an action names it in curly quotes.
const EditorShortcutCase kEditorShortcutCases[] = {
    {"AddTakesTheNextFree", othersHolding(1, 3), std::nullopt, [](SceneEditorModel& m) { m.addShortcut(); },
     sceneAlt(4), std::nullopt},
    {"AddWithAllNineTakenGivesAlt1AndTheNote", othersHolding(1, 9), std::nullopt,
     [](SceneEditorModel& m) { m.addShortcut(); }, sceneAlt(1),
     QStringLiteral("Alt+1 is already Scene 1") + kNoteTail},
    {"NoteNamesTheNumberOfTheHolder", othersHolding(2, 4), std::nullopt,
     [](SceneEditorModel& m) { m.setShortcut(sceneAlt(3)); }, sceneAlt(3),
     QStringLiteral("Alt+3 is already Scene 2") + kNoteTail},
    {"ActionBindingIsNamedInCurlyQuotes", othersHolding(1, 2), std::nullopt,
     [](SceneEditorModel& m) { m.setShortcut({18, HotKey::commandMask | HotKey::shiftMask}); },
     HotKey{18, HotKey::commandMask | HotKey::shiftMask},
     QStringLiteral("Ctrl+Shift+1 is already “Start / Stop Recording”") + kNoteTail},
    // The stored list still holds the scene's old free shortcut: the draft
    // stands in for it, so its new clash shows before the owner stores it.
    {"DraftReplacesTheStoredScene", othersHolding(1, 2), sceneAlt(5),
     [](SceneEditorModel& m) { m.setShortcut(sceneAlt(2)); }, sceneAlt(2),
     QStringLiteral("Alt+2 is already Scene 2") + kNoteTail},
    {"RemoveLeavesNoShortcutAndNoNote", othersHolding(1, 2), sceneAlt(1),
     [](SceneEditorModel& m) { m.removeShortcut(); }, std::nullopt, std::nullopt},
    {"FreeShortcutHasNoNote", othersHolding(1, 2), sceneAlt(1),
     [](SceneEditorModel& m) { m.setShortcut(sceneAlt(7)); }, sceneAlt(7), std::nullopt},
};

class SceneEditorShortcutTest : public ::testing::TestWithParam<EditorShortcutCase> {};

TEST_P(SceneEditorShortcutTest, ShortcutAndConflictNote) {
    const EditorShortcutCase& c = GetParam();
    const RecordingScene scene = editorScene(QStringLiteral("Edited"), {}, c.stored);
    SceneList scenes = c.others;
    // The edited scene's stored copy still holds its old shortcut; the conflict check uses the
    // draft in its place.
    scenes.push_back(scene);
    EditorHarness h(scene, scenes, {}, {});
    c.act(h.model);

    EXPECT_EQ(h.model.draft().hotkey, c.expectedHotkey);
    EXPECT_EQ(h.model.conflictNote(), c.expectedNote);
    // A conflict is present exactly when a note is shown.
    EXPECT_EQ(h.model.currentConflict().has_value(), c.expectedNote.has_value());
    // Each row's action writes at least once, and the last write carries the shortcut.
    ASSERT_FALSE(h.written.empty());
    EXPECT_EQ(h.written.back().hotkey, c.expectedHotkey);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneEditorShortcutTest, ::testing::ValuesIn(kEditorShortcutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo
