// What a scene switch changes: camera visibility and layout, whiteboard,
// mouse mode and source, in that order, compared with what the take shows.

#include "scenes/SceneActions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

using namespace rendivo;

namespace {

// The source the settled state records. A resolution equal to it gives no switch unless the source
// is lost or nothing is recorded; the same id under another title, or a window with the same
// number, counts as different and switches.
const CaptureSourceSelection kRecorded = CaptureSourceSelection::display(1, QStringLiteral("Built-in"));

// A take that shows the scene below as it is: camera on, medium bottom
// right, no whiteboard, interact, recording display 1.
ScenePresentationState settledState() {
    ScenePresentationState state;
    state.source = kRecorded;
    state.cameraAvailable = true;
    state.cameraVisible = true;
    // 0.26 is the fraction a medium camera in the bottom right corner gives, so the settled pair
    // yields no layout action.
    state.cameraLayout = {Corner::bottomRight, 0.26};
    state.whiteboardVisible = false;
    state.annotation = SceneAnnotationMode::interact;
    return state;
}

RecordingScene settledScene() {
    RecordingScene scene;
    // Camera shown, bottom right, medium, matching settledState, so the NothingDiffers row expects
    // an empty list.
    scene.camera = {true, Corner::bottomRight, SceneCameraSize::medium};
    return scene;
}

// One row: `change` edits the settled pair (empty means leave it), `resolution` is the source
// decision, `includeSource` whether source actions may appear at all, and `expected` is the full
// ordered list.
struct ActionCase {
    std::string_view name;
    std::function<void(ScenePresentationState&, RecordingScene&)> change;
    SceneSourceResolution resolution;
    bool includeSource;
    std::vector<SceneAction> expected;
};

// keepCurrent never adds a source action.
const SceneSourceResolution kKeep = SceneSourceResolution::keepCurrent();

// Rows test each action on its own, the cases where camera differences are ignored, and finally
// all five together in the order camera visibility, camera layout, whiteboard, annotation, source.
const ActionCase kActionCases[] = {
    {"NothingDiffers", {}, kKeep, true, {}},
    {"BothCamerasHiddenWhateverTheCornerAndSize",
     [](ScenePresentationState& s, RecordingScene& scene) {
         // When both the take and the scene hide the camera, differing corner and size produce no
         // action.
         s.cameraVisible = false;
         s.cameraLayout = {Corner::topLeft, 0.5};
         scene.camera = {false, Corner::bottomLeft, SceneCameraSize::large};
     },
     kKeep, true, {}},
    {"NoCameraAvailableEvenWhenTheSceneShowsIt",
     [](ScenePresentationState& s, RecordingScene& scene) {
         // Without a camera available, nothing about the camera is listed even though the scene
         // shows it.
         s.cameraAvailable = false;
         s.cameraVisible = false;
         scene.camera = {true, Corner::topLeft, SceneCameraSize::large};
     },
     kKeep, true, {}},
    {"HidingTheCameraSetsNoLayout",
     [](ScenePresentationState&, RecordingScene& scene) { scene.camera = {false, Corner::topLeft, SceneCameraSize::small}; },
     kKeep, true, {SceneAction::setCameraVisible(false)}},
    {"MediumAgainstTheDefaultSize",
     [](ScenePresentationState& s, RecordingScene&) { s.cameraLayout = {Corner::bottomRight, 0.24}; }, kKeep, true,
     {SceneAction::setCameraLayout({Corner::bottomRight, 0.26})}},
    {"Small",
     [](ScenePresentationState& s, RecordingScene& scene) {
         // Sizes map to fractions: small 0.18, medium 0.26, large 0.42, as the rows expect; 0.24
         // in the state matches none of them, so a layout action follows.
         s.cameraLayout = {Corner::bottomRight, 0.24};
         scene.camera.size = SceneCameraSize::small;
     },
     kKeep, true, {SceneAction::setCameraLayout({Corner::bottomRight, 0.18})}},
    {"Large",
     [](ScenePresentationState& s, RecordingScene& scene) {
         s.cameraLayout = {Corner::bottomRight, 0.24};
         scene.camera.size = SceneCameraSize::large;
     },
     kKeep, true, {SceneAction::setCameraLayout({Corner::bottomRight, 0.42})}},
    {"OtherCornerSameSize",
     [](ScenePresentationState&, RecordingScene& scene) { scene.camera.corner = Corner::topRight; }, kKeep, true,
     {SceneAction::setCameraLayout({Corner::topRight, 0.26})}},
    {"ResolvedToTheRecordedSource", {}, SceneSourceResolution::resolved(kRecorded), true, {}},
    {"ResolvedToTheRecordedIDUnderAnotherTitle", {},
     SceneSourceResolution::resolved(CaptureSourceSelection::display(1, QStringLiteral("Studio"))), true,
     {SceneAction::switchSource(CaptureSourceSelection::display(1, QStringLiteral("Studio")))}},
    {"ResolvedToAWindowWithTheRecordedDisplaysNumber", {},
     SceneSourceResolution::resolved(CaptureSourceSelection::window(1, QStringLiteral("Built-in"))), true,
     {SceneAction::switchSource(CaptureSourceSelection::window(1, QStringLiteral("Built-in")))}},
    {"ResolvedToTheRecordedSourceWhileItIsLost",
     [](ScenePresentationState& s, RecordingScene&) { s.sourceUnavailable = true; },
     SceneSourceResolution::resolved(kRecorded), true, {SceneAction::switchSource(kRecorded)}},
    {"ResolvedWhileNothingIsRecorded", [](ScenePresentationState& s, RecordingScene&) { s.source.reset(); },
     SceneSourceResolution::resolved(kRecorded), true, {SceneAction::switchSource(kRecorded)}},
    {"Unavailable", {}, SceneSourceResolution::unavailable(QStringLiteral("Studio")), true,
     {SceneAction::sourceUnavailable(QStringLiteral("Studio"))}},
    {"WithoutSourceNoResolvedSwitch", {},
     SceneSourceResolution::resolved(CaptureSourceSelection::display(2, QStringLiteral("Studio"))), false, {}},
    {"WithoutSourceNoUnavailable", {}, SceneSourceResolution::unavailable(QStringLiteral("Studio")), false, {}},
    {"AllFiveInTheirOrder",
     [](ScenePresentationState& s, RecordingScene& scene) {
         // A hidden camera that the scene shows large in the top left gives both a visibility and
         // a layout action, visibility first.
         s.cameraVisible = false;
         scene.camera = {true, Corner::topLeft, SceneCameraSize::large};
         scene.whiteboardVisible = true;
         scene.annotation = SceneAnnotationMode::annotate;
     },
     SceneSourceResolution::resolved(CaptureSourceSelection::window(9, QStringLiteral("Editor"))), true,
     {SceneAction::setCameraVisible(true), SceneAction::setCameraLayout({Corner::topLeft, 0.42}),
      SceneAction::setWhiteboardVisible(true), SceneAction::setAnnotation(SceneAnnotationMode::annotate),
      SceneAction::switchSource(CaptureSourceSelection::window(9, QStringLiteral("Editor")))}},
};

// Runs the table rows through sceneActions one by one.
class SceneActionsTable : public ::testing::TestWithParam<ActionCase> {};

}  // namespace

TEST_P(SceneActionsTable, ListsWhatDiffersInOrder) {
    const ActionCase& c = GetParam();
    ScenePresentationState state = settledState();
    RecordingScene scene = settledScene();
    // Rows without a change run against the settled pair as it is.
    if (c.change)
        c.change(state, scene);
    // The whole list is compared, so order, duplicates and extra actions all fail the row.
    EXPECT_EQ(sceneActions(state, scene, c.resolution, c.includeSource), c.expected);
}

// Each row's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(SceneActions, SceneActionsTable, ::testing::ValuesIn(kActionCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });
