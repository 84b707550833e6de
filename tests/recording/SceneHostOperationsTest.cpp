// The coordinator as the scene director's host: the snapshot it gives, the
// presentation changes it applies (and the ones it leaves alone), the report
// that ends a scene switch, and the live sources it lists.

#include "SwitchingTake.h"

#include "capture/CameraCaptureService.h"
#include "capture/EventCaptureService.h"
#include "model/ErrorLog.h"
#include "recording/HeadlessAnnotationSession.h"
#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <qcoro/qcorotask.h>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::SwitchingTake;

namespace {

// Each scene gets a fresh id so two scenes never compare equal. The name feeds the bar's flash
// text.
RecordingScene scene(const QString& name) {
    RecordingScene made;
    made.id = QUuid::createUuid();
    made.name = name;
    return made;
}

// The coroutine frame holds only references to the arguments, so they are copied into locals
// first. The result cells then stay owned by the coroutine across its suspension.
QCoro::Task<> listInto(RecordingCoordinator& coordinator, const std::shared_ptr<std::optional<RendivoError>>& failureArgument,
                       const std::shared_ptr<bool>& doneArgument) {
    const std::shared_ptr<std::optional<RendivoError>> failure = failureArgument;
    const std::shared_ptr<bool> done = doneArgument;
    // A RendivoError from the listing is stored instead of escaping the task. done is set on both
    // paths, so the waiting pump always ends.
    try {
        QCoro::Task<CaptureSources::Content> listing = coordinator.liveSources();
        co_await listing;
    } catch (const RendivoError& error) {
        *failure = error;
    }
    *done = true;
}

}  // namespace

// ErrorLog::shared() is process-wide, so it is emptied first to make the entry counts below start
// from zero.
TEST(SceneHost, AnActivatedSceneIsShownRecordedAndItsMissingSourceLogged) {
    ErrorLog::shared().clear();
    SwitchingTake take;
    ASSERT_TRUE(take.startRecording());
    const RecordingScene demo = scene(QStringLiteral("Demo"));

    // With no missing source, the flash reads "Scene 2 · Demo", lasts 1.0, and nothing is logged.
    take.coordinator->didActivateScene(demo, 2, {SceneAction::setCameraVisible(true)}, std::nullopt);
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Scene 2 · Demo"), 1.0}));
    EXPECT_FALSE(take.coordinator->sceneSourceUnavailable());
    EXPECT_TRUE(ErrorLog::shared().entries().empty());

    // A missing source named "Browser" extends the text, lengthens the flash to 2.5, stores the
    // name for the snapshot and logs one entry with context "scene 2".
    take.coordinator->didActivateScene(demo, 2, {}, QStringLiteral("Browser"));
    EXPECT_EQ(take.flashes().back(),
              (HeadlessRecordingBar::Flash{QStringLiteral("Scene 2 · Demo — source unavailable: Browser"), 2.5}));
    EXPECT_EQ(take.coordinator->sceneSourceUnavailable(), QStringLiteral("Browser"));
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, QStringLiteral("scene-source-unavailable"));
    EXPECT_EQ(entries[0].context, QStringLiteral("scene 2"));
    // Both activations are recorded as scene changes, including the one whose source was missing.
    EXPECT_EQ(take.coordinator->eventService()->events().sceneChanges.size(), 2u);

    // Once the take has stopped, a late report changes nothing.
    // (A take this short may end unsaved, which the stop itself records.)
    ASSERT_TRUE(take.stopTake());
    // The count is taken after the stop because the stop itself may add an entry. Only what
    // follows must add nothing.
    const std::size_t afterStop = ErrorLog::shared().entries().size();
    take.coordinator->didActivateScene(demo, 3, {}, QStringLiteral("Browser"));
    EXPECT_EQ(ErrorLog::shared().entries().size(), afterStop);
}

TEST(SceneHost, CameraChangesApplyOnlyWhatDiffers) {
    SwitchingTake take;
    take.addCamera();
    RecordingConfiguration configuration = SwitchingTake::configuration();
    configuration.cameraEnabled = true;
    ASSERT_TRUE(take.startRecording(configuration));
    RecordingCoordinator& c = *take.coordinator;
    ASSERT_TRUE(c.cameraEnabled());
    QSignalSpy visibility(&c, &CoordinatorProperties::cameraEnabledChanged);
    // Counts only the camera's entries among the recorded toggle events; other kinds are ignored.
    auto cameraToggles = [&] {
        int count = 0;
        for (const ToggleEvent& toggle : c.eventService()->events().toggles)
            count += toggle.kind == ToggleEvent::Kind::camera ? 1 : 0;
        return count;
    };

    c.setCameraVisible(true);  // as it is
    EXPECT_EQ(visibility.count(), 0);
    EXPECT_EQ(cameraToggles(), 0);
    // A real change reaches the camera service, emits once and records one toggle event.
    c.toggleCamera();
    EXPECT_FALSE(c.cameraEnabled());
    EXPECT_FALSE(c.cameraService()->isEnabled());
    EXPECT_EQ(visibility.count(), 1);
    EXPECT_EQ(cameraToggles(), 1);

    const WebcamLayout current = c.cameraLayout();
    // Setting the current layout again records no event.
    c.setCameraLayout(current);
    EXPECT_TRUE(c.eventService()->events().webcamLayouts.empty());
    WebcamLayout larger = current;
    // A size 0.1 larger is a real change: the layout is stored and exactly one layout event
    // carries it.
    larger.size = current.size + 0.1;
    c.setCameraLayout(larger);
    EXPECT_EQ(c.cameraLayout(), larger);
    ASSERT_EQ(c.eventService()->events().webcamLayouts.size(), 1u);
    EXPECT_EQ(c.eventService()->events().webcamLayouts[0].layout, larger);
}

TEST(SceneHost, AnnotationFollowsTheSceneAndTheSnapshotTellsThePointer) {
    // Captures lines from the annotation log category, so mode changes can be counted by their
    // text.
    LogCapture log("annotation");
    SwitchingTake take;
    ASSERT_TRUE(take.startRecording());
    RecordingCoordinator& c = *take.coordinator;
    auto* session = dynamic_cast<HeadlessAnnotationSession*>(c.annotationSession());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(c.presentationState().annotation, SceneAnnotationMode::interact);

    c.setAnnotation(SceneAnnotationMode::interact);  // as it is
    EXPECT_EQ(log.lines().size(), 0);
    // Scene annotate selects the pen tool and switches the mode, logging one "(scene)" line.
    c.setAnnotation(SceneAnnotationMode::annotate);
    EXPECT_EQ(session->tool(), AnnotationTool::pen);
    EXPECT_EQ(session->mode(), AnnotationMode::annotate);
    EXPECT_EQ(c.annotationMode(), AnnotationMode::annotate);
    EXPECT_EQ(log.count(QStringLiteral("Mode → annotate (scene) at")), 1);
    EXPECT_EQ(c.presentationState().annotation, SceneAnnotationMode::annotate);

    // Pointer changes only the session's tool. The mode is already annotate, so no second log line
    // is written.
    c.setAnnotation(SceneAnnotationMode::pointer);
    EXPECT_EQ(session->tool(), AnnotationTool::pointer);
    EXPECT_EQ(c.annotationMode(), AnnotationMode::annotate);
    EXPECT_EQ(log.lines().size(), 1);  // the mode did not change
    EXPECT_EQ(c.presentationState().annotation, SceneAnnotationMode::pointer);

    // Interact changes the mode back and logs it. The snapshot reads interact whatever tool
    // remains selected.
    c.setAnnotation(SceneAnnotationMode::interact);
    EXPECT_EQ(c.presentationState().annotation, SceneAnnotationMode::interact);  // the pointer tool stays, unused
    EXPECT_EQ(log.count(QStringLiteral("Mode → interact (scene) at")), 1);
}

TEST(SceneHost, TheWhiteboardShowsOnTheCaptureScreenAndHides) {
    SwitchingTake take;
    ASSERT_TRUE(take.startRecording());
    RecordingCoordinator& c = *take.coordinator;
    c.setWhiteboardVisible(true);
    EXPECT_TRUE(c.whiteboard()->isVisible());
    EXPECT_TRUE(c.isWhiteboardVisible());
    EXPECT_TRUE(c.presentationState().whiteboardVisible);
    // Hiding clears both the window's visibility and the coordinator's flag.
    c.setWhiteboardVisible(false);
    EXPECT_FALSE(c.whiteboard()->isVisible());
    EXPECT_FALSE(c.isWhiteboardVisible());
}

// The director exists as soon as the countdown starts, but no scene is active until the first
// activation.
TEST(SceneHost, NoActiveSceneBeforeTheFirstActivation) {
    SwitchingTake take;
    EXPECT_FALSE(take.coordinator->activeScene());
    RecordingConfiguration configuration = SwitchingTake::configuration();
    configuration.scenes = {scene(QStringLiteral("Intro")), scene(QStringLiteral("Demo"))};
    take.start(configuration);
    ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::countdown));
    ASSERT_NE(take.coordinator->sceneDirector(), nullptr);
    EXPECT_FALSE(take.coordinator->activeScene());
    // The start is cancelled and pumped back to idle so the take does not outlive the test's
    // checks.
    take.coordinator->cancelStart();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
}

TEST(SceneHost, LiveSourcesPassOnTheListingsError) {
    SwitchingTake take;
    // The fake content listing fails with a platform error whose description the test later finds
    // inside the thrown error.
    take.parts.content.failWith(Error(QStringLiteral("FakeContent"), 3, QStringLiteral("No window list.")));
    auto failure = std::make_shared<std::optional<RendivoError>>();
    auto done = std::make_shared<bool>(false);
    // The task is held in a variable so it keeps running while pumpUntil drives events until done
    // is set.
    QCoro::Task<> listing = listInto(*take.coordinator, failure, done);
    ASSERT_TRUE(take.pumpUntil([&] { return *done; }));
    ASSERT_TRUE(failure->has_value());
    // What the listing throws, the platform's error inside.
    EXPECT_EQ((*failure)->errorCase(), RendivoError::Case::captureStartFailed);
    ASSERT_TRUE((*failure)->underlying());
    EXPECT_EQ((*failure)->underlying()->description, QStringLiteral("No window list."));
}
