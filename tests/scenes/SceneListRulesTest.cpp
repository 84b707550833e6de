// The scene list rules: editing, shortcut hand-out, conflicts and texts.

#include "scenes/SceneListRules.h"

#include "SceneTestHelpers.h"

#include <gtest/gtest.h>

using namespace rendivo;

namespace {

using rendivo::test::kOption;
using rendivo::test::kShiftCommand;

// Maps the 1-based digit 1–9 to its slot in the series at index digit − 1, so alt(1) is the first
// entry and alt(9) the ninth.
HotKey alt(int digit) {
    return sceneHotkeySeries()[size_t(digit - 1)];
}

using rendivo::test::scene;

SceneList scenesNamed(std::initializer_list<const char*> names) {
    SceneList list;
    for (const char* name : names)
        list.push_back(scene(name));
    return list;
}

using rendivo::test::namesOf;

// Collects the shortcuts in list order and keeps nullopt for a scene without one, so a comparison
// checks both each position and each absence.
std::vector<std::optional<HotKey>> hotkeysOf(const SceneList& scenes) {
    std::vector<std::optional<HotKey>> hotkeys;
    for (const RecordingScene& s : scenes)
        hotkeys.push_back(s.hotkey);
    return hotkeys;
}

TEST(SceneListRules, TheSeriesUsesTheDigitKeyPositions) {
    // The codes are not ascending (23 comes before 22, 26 before 28), so the series follows this
    // exact table rather than counting up from the first code.
    const std::vector<std::uint32_t> codes = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(sceneHotkeySeries()[i], (HotKey{codes[i], kOption}));
        // The display string is built from the slot and not from the code: index i shows as Alt+(i
        // + 1), e.g. index 4 with code 23 shows Alt+5.
        EXPECT_EQ(sceneHotkeySeries()[i].displayString(), QStringLiteral("Alt+%1").arg(i + 1));
    }
}

// One addScene case: the existing list, the new scene's own shortcut, whether the add returns
// nullopt, and the shortcut the appended scene must end up with.
struct AddCase {
    std::string_view name;
    SceneList scenes;
    std::optional<HotKey> ownHotkey;
    bool refused;
    std::optional<HotKey> expectedHotkey;
};

// Every scene is named "S", so these lists differ only in their shortcuts and a case is identified
// by those alone.
SceneList withHotkeys(std::vector<std::optional<HotKey>> hotkeys) {
    SceneList list;
    for (const auto& hotkey : hotkeys)
        list.push_back(scene("S", hotkey));
    return list;
}

// Alt+1 and Alt+3 taken leaves Alt+2 as the lowest free slot. A scene that brings its own shortcut
// keeps it even when the list already uses it. Shift+Alt on the first digit's code does not occupy
// plain Alt+1.
const AddCase kAddCases[] = {
    {"eightBecomeNine", withHotkeys({alt(1), alt(2), alt(3), alt(4), alt(5), alt(6), alt(7), alt(8)}), std::nullopt,
     false, alt(9)},
    {"nineAreFull", withHotkeys({alt(1), alt(2), alt(3), alt(4), alt(5), alt(6), alt(7), alt(8), alt(9)}),
     std::nullopt, true, std::nullopt},
    {"fillsTheGap", withHotkeys({alt(1), alt(3)}), std::nullopt, false, alt(2)},
    {"keepsItsOwnEvenIfTaken", withHotkeys({alt(1)}), alt(1), false, alt(1)},
    {"shiftAltDoesNotTakeAlt", withHotkeys({HotKey{18, kOption | HotKey::shiftMask}}), std::nullopt, false, alt(1)},
};

class SceneListAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(SceneListAdd, AppendsWithTheNextFreeShortcut) {
    const AddCase& c = GetParam();
    const std::optional<SceneList> result = addScene(scene("New", c.ownHotkey), c.scenes);
    // A refused add returns nullopt, so !result must equal the case's refused flag; the remaining
    // checks need a list and are skipped on refusal.
    ASSERT_EQ(!result, c.refused);
    if (c.refused)
        return;
    ASSERT_EQ(result->size(), c.scenes.size() + 1);
    EXPECT_EQ(result->back().name, "New");
    EXPECT_EQ(result->back().hotkey, c.expectedHotkey);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneListAdd, ::testing::ValuesIn(kAddCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneListRules, DuplicatingInsertsACopyAfterTheOriginalWithTheNextFreeShortcut) {
    const SceneList scenes = {scene("Intro", alt(1)), scene("Demo", alt(2))};
    const std::optional<SceneList> result = duplicateScene(scenes[0].id, scenes);
    ASSERT_TRUE(result);
    // The copy sits right after its original, is named with " Copy" appended, and takes Alt+3
    // because Alt+1 and Alt+2 are held.
    EXPECT_EQ(namesOf(*result), (QStringList{"Intro", "Intro Copy", "Demo"}));
    EXPECT_EQ(hotkeysOf(*result), (std::vector<std::optional<HotKey>>{alt(1), alt(3), alt(2)}));
    EXPECT_NE((*result)[1].id, scenes[0].id);
    // Resetting the id, name and shortcut to the original's and then comparing whole scenes proves
    // the copy differs from its source in those three fields only.
    RecordingScene sameButCopy = (*result)[1];
    sameButCopy.id = scenes[0].id;
    sameButCopy.name = "Intro";
    sameButCopy.hotkey = alt(1);
    EXPECT_EQ(sameButCopy, scenes[0]);

    // An unknown id, an empty list and a list of nine scenes all yield nullopt.
    EXPECT_FALSE(duplicateScene(QUuid::createUuid(), scenes));
    EXPECT_FALSE(duplicateScene(QUuid::createUuid(), {}));
    const SceneList nine = withHotkeys({alt(1), alt(2), alt(3), alt(4), alt(5), alt(6), alt(7), alt(8), alt(9)});
    EXPECT_FALSE(duplicateScene(nine[0].id, nine));
}

TEST(SceneListRules, ReplaceTakesTheFirstOfAnIdAndRemoveEveryOne) {
    SceneList scenes = scenesNamed({"A", "B", "C"});
    // Giving C the id of A makes the id appear twice, at positions 1 and 3.
    scenes[2].id = scenes[0].id;
    RecordingScene changed = scenes[0];
    changed.name = "A2";
    // Only the first scene with the id is replaced, so C keeps its name; a scene whose id is
    // absent leaves the list unchanged.
    EXPECT_EQ(namesOf(replaceScene(changed, scenes)), (QStringList{"A2", "B", "C"}));
    EXPECT_EQ(namesOf(replaceScene(scene("X"), scenes)), (QStringList{"A", "B", "C"}));
    // Removal drops every scene with the id, leaving only B. sceneNumber is 1-based and reports
    // the first match, so C's shared id gives 1.
    EXPECT_EQ(namesOf(removeScene(scenes[0].id, scenes)), QStringList{"B"});
    EXPECT_EQ(sceneNumber(scenes[1].id, scenes), 2);
    EXPECT_EQ(sceneNumber(scenes[2].id, scenes), 1);
    EXPECT_EQ(sceneNumber(QUuid::createUuid(), scenes), std::nullopt);
}

struct MoveCase {
    std::string_view name;
    std::ptrdiff_t from;
    std::ptrdiff_t to;
    QStringList expected;
};

// A target counts as a gap in the list before the move: from 0 to 2 lifts A and drops it before C,
// giving B, A, C; to 3 appends. A target past the last gap, a source past the end, a negative
// source or an unchanged index all return the list unchanged.
const MoveCase kMoveCases[] = {
    {"firstBeforeThird", 0, 2, {"B", "A", "C"}},
    {"firstToTheEnd", 0, 3, {"B", "C", "A"}},
    {"lastToTheFront", 2, 0, {"C", "A", "B"}},
    {"sameIndex", 1, 1, {"A", "B", "C"}},
    {"targetBeyondTheEnd", 0, 4, {"A", "B", "C"}},
    {"sourceBeyondTheEnd", 3, 0, {"A", "B", "C"}},
    {"negativeSource", -1, 0, {"A", "B", "C"}},
};

class SceneListMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SceneListMove, CountsTargetsAsGapsBeforeTheMove) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(namesOf(moveScene(c.from, c.to, scenesNamed({"A", "B", "C"}))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneListMove, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneListRules, LaterScenesConflictWithTheFirstClaimer) {
    // A claims Alt+1 first; B and C each conflict with A and not with each other. D has no
    // shortcut and yields nothing.
    const SceneList scenes = {scene("A", alt(1)), scene("B", alt(1)), scene("C", alt(1)), scene("D")};
    const std::vector<SceneHotkeyConflict> conflicts = hotkeyConflicts(scenes, HotKey::defaultBindings());
    EXPECT_EQ(conflicts, (std::vector<SceneHotkeyConflict>{{scenes[1].id, alt(1), scenes[0].id},
                                                           {scenes[2].id, alt(1), scenes[0].id}}));
    EXPECT_EQ(conflictMessage(conflicts[0], scenes), "Alt+1 is already Scene 1");
    // With a list that does not contain the claimer, the message shows Scene 0.
    EXPECT_EQ(conflictMessage(conflicts[0], {}), "Alt+1 is already Scene 0");
}

TEST(SceneListRules, AnActionBindingAlwaysWinsAndTheSceneClaimsNothing) {
    const HotKey startStop{18, kShiftCommand};
    // Both scenes carry the start/stop binding, which shows as Ctrl+Shift+1.
    const SceneList scenes = {scene("A", startStop), scene("B", startStop)};
    const std::vector<SceneHotkeyConflict> conflicts = hotkeyConflicts(scenes, HotKey::defaultBindings());
    // The action binding takes precedence, so each scene conflicts with the action. B does not
    // conflict with A, because a scene whose shortcut belongs to an action claims nothing.
    EXPECT_EQ(conflicts, (std::vector<SceneHotkeyConflict>{{scenes[0].id, startStop, HotKeyAction::toggleRecording},
                                                           {scenes[1].id, startStop, HotKeyAction::toggleRecording}}));
    EXPECT_EQ(conflictMessage(conflicts[0], scenes), "Ctrl+Shift+1 is already \u201CStart / Stop Recording\u201D");
    // Without action bindings, A claims the shortcut and only B conflicts with it, giving one
    // conflict.
    EXPECT_TRUE(hotkeyConflicts(scenes, {}).size() == 1);
}

TEST(SceneListRules, TheStarterSetAndItsSummaries) {
    const SceneList templates = sceneTemplates();
    EXPECT_EQ(namesOf(templates), (QStringList{"Screen", "Screen + Camera", "Whiteboard", "Camera"}));
    EXPECT_EQ(hotkeysOf(templates), (std::vector<std::optional<HotKey>>{alt(1), alt(2), alt(3), alt(4)}));
    QStringList summaries;
    for (const RecordingScene& s : templates) {
        EXPECT_EQ(s.source, SceneSource::recording());
        EXPECT_EQ(s.transition, SceneTransition::cut);
        summaries << sceneSummary(s);
    }
    // Parts are joined with a middle dot: source, then camera as size and corner or "no camera",
    // then "whiteboard" when it is visible.
    EXPECT_EQ(summaries, (QStringList{"Recording source \u00B7 no camera",
                                      "Recording source \u00B7 camera small bottom right",
                                      "Recording source \u00B7 camera small bottom right \u00B7 whiteboard",
                                      "Recording source \u00B7 camera large bottom right"}));
    // Each call to sceneTemplates builds fresh scenes with new ids, so applying the starter set
    // twice never reuses an id.
    EXPECT_NE(sceneTemplates()[0].id, templates[0].id);
}

struct SummaryCase {
    std::string_view name;
    SceneSource source;
    SceneCamera camera;
    bool whiteboard;
    SceneAnnotationMode annotation;
    QString expected;
};

// A hidden camera prints "no camera" whatever its corner and size. A window shows "app — title"
// only when the title hint is non-empty. The interact mode adds nothing, while pointer and
// annotate are appended last.
const SummaryCase kSummaryCases[] = {
    {"displayByName", SceneSource::display({7, "Built-in Display"}), {false, Corner::topLeft, SceneCameraSize::small},
     false, SceneAnnotationMode::interact, "Built-in Display \u00B7 no camera"},
    {"windowWithHintAndPointer", SceneSource::window({"org.example.Editor", "Editor", "notes.txt", 4}),
     {true, Corner::topLeft, SceneCameraSize::medium}, false, SceneAnnotationMode::pointer,
     "Editor \u2014 notes.txt \u00B7 camera medium top left \u00B7 pointer"},
    {"windowWithoutHintAnnotating", SceneSource::window({std::nullopt, "Editor", "", std::nullopt}),
     {true, Corner::bottomLeft, SceneCameraSize::large}, true, SceneAnnotationMode::annotate,
     "Editor \u00B7 camera large bottom left \u00B7 whiteboard \u00B7 annotate"},
};

class SceneSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SceneSummary, JoinsSourceCameraWhiteboardAndMode) {
    const SummaryCase& c = GetParam();
    RecordingScene s;
    s.source = c.source;
    s.camera = c.camera;
    s.whiteboardVisible = c.whiteboard;
    s.annotation = c.annotation;
    EXPECT_EQ(sceneSummary(s), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneSummary, ::testing::ValuesIn(kSummaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
