// The scene setup sheet's rules without widgets: every action on a list the
// caller owns, the selection each one leaves, refusals that change nothing,
// and the rows with their warnings.

#include "scenes/SceneSetupModel.h"

#include "SceneTestHelpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo {
namespace {

// Digit 1–9 to its Alt shortcut, with the same indexing as the series.
HotKey altDigit(int digit) { return sceneHotkeySeries()[std::size_t(digit - 1)]; }

RecordingScene setupScene(const QString& name, std::optional<HotKey> hotkey = {}, SceneSource source = {}) {
    RecordingScene scene;
    scene.name = name;
    scene.hotkey = hotkey;
    scene.source = std::move(source);
    return scene;
}

// Gives the i-th name Alt+i in order, so the first name holds Alt+1 and later names follow without
// gaps.
SceneList namedScenes(std::initializer_list<const char*> names) {
    SceneList scenes;
    int digit = 1;
    for (const char* name : names)
        scenes.push_back(setupScene(QString::fromUtf8(name), altDigit(digit++)));
    return scenes;
}

// These scenes have no shortcuts, so the limit cases depend on the scene count alone and not on
// free Alt digits.
SceneList scenesOfCount(int count) {
    SceneList scenes;
    for (int i = 0; i < count; ++i)
        scenes.push_back(setupScene(QStringLiteral("S%1").arg(i + 1)));
    return scenes;
}

using rendivo::test::namesOf;

// The caller's list, counted on every write, and a model over it.
struct SetupHarness {
    // The model reads through get, which returns a copy of list, and writes through set, which
    // replaces list and bumps writes. list and writes are declared before model, so both are
    // constructed before the model runs and can call get.
    explicit SetupHarness(SceneList initial, std::vector<SceneWindowCandidate> windows = {},
                          std::vector<SceneDisplayCandidate> displays = {},
                          HotKeyBindings bindings = HotKey::defaultBindings())
        : list(std::move(initial)),
          model({.get = [this] { return list; },
                 .set =
                     [this](const SceneList& scenes) {
                         list = scenes;
                         ++writes;
                     }},
                std::move(windows), std::move(displays), std::move(bindings)) {}

    // Uses at(), so an index past the list throws instead of reading past the end.
    const QUuid& idOf(std::size_t i) const { return list.at(i).id; }
    QString selectedName() const {
        const std::optional<RecordingScene> scene = model.selectedScene();
        // An empty name stands for no selection, which the delete cases rely on.
        return scene ? scene->name : QString();
    }

    SceneList list;
    int writes = 0;
    SceneSetupModel model;
};

TEST(SceneSetupModelTest, OpeningSelectsTheFirstSceneOnlyWhenNothingIsSelected) {
    SetupHarness empty({});
    // On an empty list there is nothing to select: delete is disabled, the starter set is offered
    // and the footer is empty.
    empty.model.selectFirstScene();
    EXPECT_EQ(empty.model.selectedID(), std::nullopt);
    EXPECT_FALSE(empty.model.canDeleteSelected());
    EXPECT_TRUE(empty.model.canUseStarterSet());
    EXPECT_TRUE(empty.model.footerText().isEmpty());

    SetupHarness three(namedScenes({"A", "B", "C"}));
    three.model.selectFirstScene();
    EXPECT_EQ(three.selectedName(), "A");
    three.model.select(three.idOf(2));
    // With C already selected, selectFirstScene keeps C; it only fills an empty selection.
    three.model.selectFirstScene();
    EXPECT_EQ(three.selectedName(), "C");
    EXPECT_EQ(three.model.footerText(),
              "Recording starts in Scene 1. Shortcuts work only while recording.");
    EXPECT_FALSE(three.model.canUseStarterSet());
    // Selecting and reading never call set, so writes stays 0.
    EXPECT_EQ(three.writes, 0);

    // Selecting an unknown id clears the existing selection instead of keeping C.
    three.model.select(QUuid::createUuid());
    EXPECT_EQ(three.model.selectedID(), std::nullopt) << "an id not in the list selects nothing";
}

TEST(SceneSetupModelTest, StarterSetFillsAnEmptyListAndSelectsItsFirstScene) {
    SetupHarness harness({});
    harness.model.useStarterSet();
    EXPECT_EQ(namesOf(harness.list), (QStringList{"Screen", "Screen + Camera", "Whiteboard", "Camera"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(harness.list[std::size_t(i)].hotkey, altDigit(i + 1)) << i;
    EXPECT_EQ(harness.model.selectedID(), harness.idOf(0));
    EXPECT_FALSE(harness.model.canUseStarterSet());

    // Never over scenes the user made.
    const SceneList before = harness.list;
    harness.model.useStarterSet();
    EXPECT_EQ(harness.list, before);
    // The first starter set made the single write; the second call is refused on a non-empty list
    // and adds none.
    EXPECT_EQ(harness.writes, 1);
}

TEST(SceneSetupModelTest, NewSceneIsNumberedByCountAndTakesTheFirstFreeAltDigit) {
    // Two scenes make the new one "Scene 3" even though that name is taken; with Alt+1 and Alt+3
    // held, the first free digit is Alt+2.
    SceneList two = {setupScene("Scene 3", altDigit(1)), setupScene("Intro", altDigit(3))};
    SetupHarness harness(two);
    harness.model.addNewScene();
    ASSERT_EQ(harness.list.size(), 3u);
    const RecordingScene& added = harness.list.back();
    EXPECT_EQ(added.name, "Scene 3") << "numbered by the count, even when the name is taken";
    EXPECT_EQ(added.hotkey, altDigit(2));
    EXPECT_EQ(added.source, SceneSource::recording());
    EXPECT_EQ(added.camera, (SceneCamera{.visible = true, .corner = Corner::bottomRight,
                                         .size = SceneCameraSize::medium}));
    EXPECT_FALSE(added.whiteboardVisible);
    EXPECT_EQ(added.annotation, SceneAnnotationMode::interact);
    EXPECT_EQ(added.transition, SceneTransition::cut);
    EXPECT_NE(added.id, harness.idOf(0));
    // The new scene becomes the selection.
    EXPECT_EQ(harness.model.selectedID(), added.id);
}

struct SetupLimitCase {
    std::string_view name;
    int count;
    bool allowed;
};

class SceneSetupLimitTest : public ::testing::TestWithParam<SetupLimitCase> {};

TEST_P(SceneSetupLimitTest, AddAndDuplicateStopAtNineScenes) {
    const SetupLimitCase& c = GetParam();
    for (const bool duplicating : {false, true}) {
        SetupHarness harness(scenesOfCount(c.count));
        // B is selected before the spy is attached, so the spy counts only selection changes
        // caused by the action; this needs count of at least 2.
        harness.model.select(harness.idOf(1));
        QSignalSpy selection(&harness.model, &SceneSetupModel::selectedIDChanged);
        const QUuid selected = harness.idOf(1);
        // Both passes run on a fresh harness, so the duplicate pass does not see the scene the add
        // pass appended.
        EXPECT_EQ(duplicating ? harness.model.canDuplicate() : harness.model.canAdd(), c.allowed);
        if (duplicating)
            harness.model.duplicate(harness.idOf(0));
        else
            harness.model.addNewScene();
        if (c.allowed) {
            EXPECT_EQ(harness.list.size(), std::size_t(c.count) + 1);
            EXPECT_EQ(harness.writes, 1);
        } else {
            EXPECT_EQ(harness.list.size(), std::size_t(c.count));
            EXPECT_EQ(harness.writes, 0);
            EXPECT_EQ(harness.model.selectedID(), selected);
            EXPECT_EQ(selection.count(), 0);
        }
    }
}

// Eight scenes allow one more; nine and a list already above nine are both refused.
const SetupLimitCase kSetupLimitCases[] = {
    {"eight", 8, true},
    {"nine", 9, false},
    {"twelveFromAFile", 12, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SceneSetupLimitTest, ::testing::ValuesIn(kSetupLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneSetupModelTest, DuplicateSelectsTheCopyRightAfterItsScene) {
    SetupHarness harness(namedScenes({"A", "B"}));
    harness.model.select(harness.idOf(0));
    // The copy of B lands right after B, takes Alt+3 because A and B hold Alt+1 and Alt+2, and
    // becomes the selection even though A was selected.
    harness.model.duplicate(harness.idOf(1));
    EXPECT_EQ(namesOf(harness.list), (QStringList{"A", "B", "B Copy"}));
    EXPECT_EQ(harness.list[2].hotkey, altDigit(3));
    EXPECT_EQ(harness.selectedName(), "B Copy");

    const SceneList before = harness.list;
    // An unknown id writes nothing and keeps the selection, so writes stays at the one from the
    // first duplicate.
    harness.model.duplicate(QUuid::createUuid());
    EXPECT_EQ(harness.list, before);
    EXPECT_EQ(harness.selectedName(), "B Copy");
    EXPECT_EQ(harness.writes, 1);
}

struct SetupDeleteCase {
    std::string_view name;
    int scenes;
    int selected;  // -1: none
    int deleted;   // -1: an id not in the list
    QStringList expectedNames;
    QString expectedSelection;  // empty: none
};

class SceneSetupDeleteTest : public ::testing::TestWithParam<SetupDeleteCase> {};

TEST_P(SceneSetupDeleteTest, SelectsTheSceneNowAtTheDeletedPlace) {
    const SetupDeleteCase& c = GetParam();
    static const char* const kNames[] = {"A", "B", "C"};
    SceneList scenes;
    for (int i = 0; i < c.scenes; ++i)
        scenes.push_back(setupScene(QString::fromUtf8(kNames[i])));
    SetupHarness harness(scenes);
    if (c.selected >= 0)
        harness.model.select(harness.idOf(std::size_t(c.selected)));
    // −1 deletes an id that matches no scene, so nothing is removed.
    harness.model.deleteScene(c.deleted >= 0 ? harness.idOf(std::size_t(c.deleted)) : QUuid::createUuid());
    EXPECT_EQ(namesOf(harness.list), c.expectedNames);
    EXPECT_EQ(harness.selectedName(), c.expectedSelection);
    EXPECT_EQ(harness.model.selectedID().has_value(), !c.expectedSelection.isEmpty());
}

// The selection moves to the scene now at the deleted index, or to the new last scene when the
// deleted one was last: deleting A while C is selected selects B. Deleting the only scene leaves
// no selection, and an unknown id selects the first scene.
const SetupDeleteCase kSetupDeleteCases[] = {
    {"lastSelectedGoesToThePrevious", 3, 2, 2, {"A", "B"}, "B"},
    {"firstWhileLastSelected", 3, 2, 0, {"B", "C"}, "B"},
    {"middle", 3, 0, 1, {"A", "C"}, "C"},
    {"onlyScene", 1, 0, 0, {}, ""},
    {"unknownIdSelectsTheFirst", 3, 2, -1, {"A", "B", "C"}, "A"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SceneSetupDeleteTest, ::testing::ValuesIn(kSetupDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneSetupModelTest, MovingKeepsTheSelectionOnItsScene) {
    SetupHarness harness(namedScenes({"A", "B", "C"}));
    harness.model.select(harness.idOf(0));
    const QUuid a = harness.idOf(0);
    // Indices are a set; an empty set returns before any write.
    harness.model.move({}, 3);
    EXPECT_EQ(harness.writes, 0) << "an empty set moves nothing";
    // Moving index 0 to gap 3 puts A last; the selection follows A by id, not by position.
    harness.model.move({0}, 3);
    EXPECT_EQ(namesOf(harness.list), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(harness.model.selectedID(), a);
    const std::vector<SceneRow> rows = harness.model.rows();
    ASSERT_EQ(rows.size(), 3u);
    // Row numbers are the 1-based positions after the move, so A is now row 3.
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[2].number, 3);
    EXPECT_EQ(rows[2].scene.name, "A");
}

TEST(SceneSetupModelTest, EditorWriteBackReplacesTheSceneWithItsId) {
    SetupHarness harness(namedScenes({"A", "B"}));
    QSignalSpy changed(&harness.model, &SceneSetupModel::scenesChanged);
    RecordingScene edited = harness.list[1];
    edited.name = QStringLiteral("Demo");
    edited.whiteboardVisible = true;
    // store finds the scene by id and replaces it whole, emitting scenesChanged once.
    harness.model.store(edited);
    EXPECT_EQ(namesOf(harness.list), (QStringList{"A", "Demo"}));
    EXPECT_TRUE(harness.list[1].whiteboardVisible);
    EXPECT_EQ(changed.count(), 1);
}

TEST(SceneSetupModelTest, RowsMarkClosedSourcesAndLostShortcuts) {
    const SceneDisplayCandidate builtIn{1, QStringLiteral("Built-in")};
    const SceneWindowCandidate terminal{3, QStringLiteral("org.term"), QStringLiteral("Terminal"),
                                        QStringLiteral("shell")};
    HotKeyBindings bindings = HotKey::defaultBindings();
    // Takes the first binding of whatever action it belongs to; the check below only needs its key
    // text.
    const HotKey taken = bindings.begin()->second;
    // Keep and Twin share Alt+1; the two Gone scenes name a display and a window absent from the
    // candidates; Open window matches the Terminal candidate.
    SceneList scenes = {
        setupScene("Keep", altDigit(1)),
        setupScene("Twin", altDigit(1), SceneSource::display({.displayID = 1, .name = QStringLiteral("Built-in")})),
        setupScene("Gone display", {}, SceneSource::display({.displayID = 7, .name = QStringLiteral("Side")})),
        setupScene("Gone window", taken,
                   SceneSource::window({.bundleIdentifier = QStringLiteral("org.editor"),
                                        .applicationName = QStringLiteral("Editor"),
                                        .titleHint = QString(),
                                        .lastWindowID = std::nullopt})),
        setupScene("Open window", altDigit(2),
                   SceneSource::window({.bundleIdentifier = QStringLiteral("org.term"),
                                        .applicationName = QStringLiteral("Terminal"),
                                        .titleHint = QString(),
                                        .lastWindowID = std::nullopt})),
    };
    SetupHarness harness(scenes, {terminal}, {builtIn}, bindings);
    const std::vector<SceneRow> rows = harness.model.rows();
    ASSERT_EQ(rows.size(), 5u);
    // A recording source and a source found among the candidates are available; only the two Gone
    // scenes are marked.
    const bool unavailable[] = {false, false, true, true, false};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].number, int(i) + 1);
        EXPECT_EQ(rows[i].unavailable, unavailable[i]) << rows[i].scene.name.toStdString();
    }
    EXPECT_EQ(rows[0].conflict, std::nullopt);
    EXPECT_EQ(rows[1].conflict, QStringLiteral("Alt+1 is already Scene 1"));
    EXPECT_EQ(rows[2].conflict, std::nullopt);
    ASSERT_TRUE(rows[3].conflict.has_value());
    // The text starts with the key and an opening curly quote before the action's name; that an
    // unavailable scene still gets conflict text is checked here too.
    EXPECT_TRUE(rows[3].conflict->startsWith(taken.displayString() + QStringLiteral(" is already \u201C")))
        << rows[3].conflict->toStdString();
    EXPECT_EQ(rows[4].conflict, std::nullopt);
}

}  // namespace
}  // namespace rendivo
