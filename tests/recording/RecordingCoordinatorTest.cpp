// The coordinator's observable state, the states each operation accepts,
// scene activation, the capture screen, hiding the application's windows
// and the making of screen segments.

#include "CoordinatorFixture.h"

#include "capture/EventCaptureService.h"
#include "capture/ScreenCaptureService.h"
#include "model/LogCategories.h"
#include "recording/HeadlessAnnotationSession.h"

#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string_view>

using namespace rendivo;
using rendivo::test::CoordinatorParts;

namespace {

// One spy on every signal of an object.
class AllSignals {
public:
    // The first loop spies on the signals this object's own class declares, from methodOffset()
    // up. The second loop covers every class between QObject and that class. QObject's own
    // signals, such as destroyed, sit below QObject::staticMetaObject.methodCount() and are never
    // spied. Each spy is owned by m_spies and lives as long as this object.
    explicit AllSignals(QObject& object) {
        const QMetaObject* meta = object.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Only signals can be spied; slots and plain invokable methods in the same range are
            // skipped.
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.push_back(std::make_unique<QSignalSpy>(&object, method));
        }
        // The signals of the properties' base class.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodOffset(); ++i) {
            // The indexes run from the end of QObject's methods to the start of the most derived
            // class's methods, so every intermediate base class is included.
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.push_back(std::make_unique<QSignalSpy>(&object, method));
        }
    }
    // "name ×count" of every signal that fired.
    QStringList fired() const {
        // Names come out in spy order: the most derived class's signals first, then the base
        // classes'. An empty list means no spied signal fired at all, which the table test
        // compares against.
        QStringList names;
        for (const auto& spy : m_spies)
            if (spy->count() > 0)
                names << QString::fromLatin1(spy->signal()) + QStringLiteral(" x%1").arg(spy->count());
        return names;
    }
    // This is the number of spies, not the number of signals fired. The table test uses it as a
    // floor, so an empty fired() list cannot pass just because nothing was attached.
    size_t size() const { return m_spies.size(); }

private:
    // Held through unique_ptr because QSignalSpy is a QObject and so can be neither copied nor
    // moved inside the vector.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// Members are built in declaration order, so parts exists before makeCoordinator() is called on it
// and outlives the coordinator, which is destroyed first.
class RecordingCoordinatorTest : public ::testing::Test {
protected:
    CoordinatorParts parts;
    std::unique_ptr<RecordingCoordinator> coordinator = parts.makeCoordinator();
};

}  // namespace

// Pins the default of every observable property, so a changed default fails here by name.
TEST_F(RecordingCoordinatorTest, ANewCoordinatorHoldsEveryInitialValue) {
    const RecordingCoordinator& c = *coordinator;
    EXPECT_EQ(c.state(), RecordingState::idle());
    EXPECT_EQ(c.elapsed(), 0);
    EXPECT_FALSE(c.cameraEnabled());
    EXPECT_TRUE(c.cursorHighlightEnabled());
    EXPECT_EQ(c.chapterCount(), 0);
    EXPECT_EQ(c.zoomMarkerCount(), 0);
    EXPECT_EQ(c.retakeCount(), 0);
    EXPECT_FALSE(c.cameraAvailable());
    EXPECT_FALSE(c.isWhiteboardVisible());
    EXPECT_FALSE(c.isTeleprompterVisible());
    EXPECT_FALSE(c.hasScript());
    EXPECT_FALSE(c.presentedError());
    EXPECT_TRUE(c.warnings().isEmpty());
    EXPECT_FALSE(c.onFinished());
    EXPECT_FALSE(c.onIdle());
    EXPECT_EQ(c.annotationMode(), AnnotationMode::interact);
    EXPECT_EQ(c.handControls(), HandControlMode::off);
    EXPECT_FALSE(c.handTrackingAvailable());
    EXPECT_TRUE(c.pendingSources().empty());
    EXPECT_FALSE(c.isSwitchingSource());
    EXPECT_EQ(c.takeGeneration(), 0);
    EXPECT_FALSE(c.pendingSegmentIndex());
    EXPECT_FALSE(c.pendingSegmentFailed());
    EXPECT_FALSE(c.currentSelection());
    EXPECT_TRUE(c.currentSourceLabel().isEmpty());
    EXPECT_FALSE(c.sourceUnavailable());
    EXPECT_TRUE(c.scenes().empty());
    // The default camera placement is the bottom-right corner at size 0.24. The change-signal test
    // below reuses this exact value to show that an equal assignment is silent.
    EXPECT_EQ(c.cameraLayout(), (WebcamLayout{Corner::bottomRight, 0.24}));
    EXPECT_FALSE(c.sceneSourceUnavailable());
    EXPECT_FALSE(c.project());
    EXPECT_FALSE(c.package());
    EXPECT_FALSE(c.configuration());
    EXPECT_TRUE(c.hiddenWindows().empty());
    EXPECT_FALSE(c.stopRequestedDuringCountdown());
    EXPECT_FALSE(c.startCancelled());
    EXPECT_EQ(c.ticksSinceCheckpoint(), 0);
    EXPECT_TRUE(c.segments().empty());
    EXPECT_EQ(c.ticker(), nullptr);
    EXPECT_FALSE(c.countdownTask());
    EXPECT_FALSE(c.activeSwitch());
    EXPECT_TRUE(c.failureStops().empty());
    EXPECT_EQ(c.whiteboard(), nullptr);
    EXPECT_EQ(c.whiteboardRecorder(), nullptr);
    EXPECT_EQ(c.annotationSession(), nullptr);
    EXPECT_EQ(c.annotationOverlay(), nullptr);
    EXPECT_EQ(c.handTracker(), nullptr);
    EXPECT_EQ(c.handInput(), nullptr);
    EXPECT_EQ(c.handSessionBridge(), nullptr);
    EXPECT_EQ(c.whiteboardInputBridge(), nullptr);
    EXPECT_EQ(c.teleprompter(), nullptr);
    EXPECT_EQ(c.systemAudioService(), nullptr);
    EXPECT_EQ(c.sceneDirector(), nullptr);
    EXPECT_EQ(c.microphoneService(), nullptr);
    EXPECT_EQ(c.cameraService(), nullptr);
    EXPECT_EQ(c.eventService(), nullptr);
    EXPECT_EQ(c.hud(), nullptr);
    EXPECT_EQ(c.countdown(), nullptr);
    // The media clock is made, not started.
    EXPECT_FALSE(coordinator->clock().lock().isStarted());
    // The unstarted clock still reads the host time the fixture feeds it through parts.hostTimeNs.
    EXPECT_EQ(coordinator->clock().now(), parts.hostTimeNs.load());
}

// The description includes the countdown's remaining count, and equality compares that count too.
// So countdown(3) and countdown(2) differ, and a default-constructed state is idle.
TEST(RecordingState, TextsAndEquality) {
    EXPECT_EQ(RecordingState::idle().description(), QStringLiteral("idle"));
    EXPECT_EQ(RecordingState::preparing().description(), QStringLiteral("preparing"));
    EXPECT_EQ(RecordingState::countdown(3).description(), QStringLiteral("countdown(3)"));
    EXPECT_EQ(RecordingState::recording().description(), QStringLiteral("recording"));
    EXPECT_EQ(RecordingState::paused().description(), QStringLiteral("paused"));
    EXPECT_EQ(RecordingState::stopping().description(), QStringLiteral("stopping"));
    EXPECT_EQ(RecordingState::countdown(2), RecordingState::countdown(2));
    EXPECT_NE(RecordingState::countdown(3), RecordingState::countdown(2));
    EXPECT_NE(RecordingState::recording(), RecordingState::paused());
    EXPECT_EQ(RecordingState(), RecordingState::idle());
}

// Tracked properties emit only when the new value differs from the stored one, so a repeated
// assignment of an equal value is silent.
TEST_F(RecordingCoordinatorTest, TrackedPropertiesSignalOnlyARealChange) {
    QSignalSpy state(coordinator.get(), &CoordinatorProperties::stateChanged);
    coordinator->setState(RecordingState::recording());
    coordinator->setState(RecordingState::recording());
    EXPECT_EQ(state.count(), 1);
    // This moves to countdown(3) first and clears the spy, so the next check counts only the 3→2
    // step. It shows that a change in the count alone is a change.
    coordinator->setState(RecordingState::countdown(3));
    state.clear();
    coordinator->setState(RecordingState::countdown(2));
    EXPECT_EQ(state.count(), 1);

    QSignalSpy warnings(coordinator.get(), &CoordinatorProperties::warningsChanged);
    coordinator->setWarnings({QStringLiteral("a")});
    coordinator->setWarnings({QStringLiteral("a")});
    EXPECT_EQ(warnings.count(), 1);

    // A running step is the same when it shares its state.
    QSignalSpy running(coordinator.get(), &CoordinatorProperties::activeSwitchChanged);
    // Completion copies share state. Setting the same one twice counts once, and a freshly
    // constructed Completion counts again: first set 1, repeat 0, new object 1, total 2.
    const Completion<bool> switching;
    coordinator->setActiveSwitch(switching);
    coordinator->setActiveSwitch(switching);
    coordinator->setActiveSwitch(Completion<bool>());
    EXPECT_EQ(running.count(), 2);

    QSignalSpy layout(coordinator.get(), &CoordinatorProperties::cameraLayoutChanged);
    // This equals the default checked in the first test, so no signal; only the corner change on
    // the next assignment emits.
    coordinator->setCameraLayoutValue(WebcamLayout{Corner::bottomRight, 0.24});
    EXPECT_EQ(layout.count(), 0);
    coordinator->setCameraLayoutValue(WebcamLayout{Corner::topLeft, 0.24});
    EXPECT_EQ(layout.count(), 1);
}

// Unlike the tracked properties above, these emit on every assignment, even when the value is
// equal. Null to null counts too.
TEST_F(RecordingCoordinatorTest, ErrorsCallbacksSegmentsAndTakeObjectsSignalEveryAssignment) {
    QSignalSpy error(coordinator.get(), &CoordinatorProperties::presentedErrorChanged);
    coordinator->setPresentedError(RendivoError::noDisplayAvailable());
    coordinator->setPresentedError(RendivoError::noDisplayAvailable());
    coordinator->setPresentedError(std::nullopt);
    EXPECT_EQ(error.count(), 3);

    QSignalSpy idle(coordinator.get(), &CoordinatorProperties::onIdleChanged);
    coordinator->setOnIdle({});
    coordinator->setOnIdle({});
    EXPECT_EQ(idle.count(), 2);

    QSignalSpy segments(coordinator.get(), &CoordinatorProperties::segmentsChanged);
    coordinator->setSegments({});
    coordinator->setSegments({});
    EXPECT_EQ(segments.count(), 2);

    QSignalSpy hud(coordinator.get(), &CoordinatorProperties::hudChanged);
    // Three assignments give three signals, including the first nullptr over an already empty bar.
    coordinator->setHud(nullptr);
    coordinator->setHud(std::make_unique<HeadlessRecordingBar>());
    coordinator->setHud(nullptr);
    EXPECT_EQ(hud.count(), 3);

    // A capture service is a platform object: only a different one signals.
    QSignalSpy events(coordinator.get(), &CoordinatorProperties::eventServiceChanged);
    // Assigning null over the initial null service emits nothing.
    coordinator->setEventService(nullptr);
    EXPECT_EQ(events.count(), 0);
}

namespace {

// name labels the generated test case and is streamed on failure. call wraps one coordinator entry
// point; asynchronous ones are waited out with QCoro::waitFor so their effects land before the
// checks.
struct Operation {
    std::string_view name;
    std::function<void(RecordingCoordinator&)> call;
};

// Every public operation the coordinator offers, each called with arguments that would change
// something during a take. This shows that the refusal comes from the state, not from a no-op
// argument.
const Operation kOperations[] = {
    {"startRecording", [](RecordingCoordinator& c) {
         QCoro::waitFor(c.startRecording(RecordingConfiguration{}));
     }},
    {"cancelCountdown", [](RecordingCoordinator& c) { c.cancelCountdown(); }},
    {"pause", [](RecordingCoordinator& c) { c.pause(); }},
    {"resume", [](RecordingCoordinator& c) { c.resume(); }},
    {"stop", [](RecordingCoordinator& c) { QCoro::waitFor(c.stop()); }},
    {"switchSource", [](RecordingCoordinator& c) {
         // Here the refusal is also the returned value: a switch refused outside a take yields
         // false.
         EXPECT_FALSE(QCoro::waitFor(c.switchSource(CaptureSourceSelection::display(1, QStringLiteral("Display")))));
     }},
    {"addChapter", [](RecordingCoordinator& c) { c.addChapter(); }},
    {"addZoomMarker", [](RecordingCoordinator& c) { c.addZoomMarker(); }},
    {"markRetake", [](RecordingCoordinator& c) { c.markRetake(); }},
    {"markMistake", [](RecordingCoordinator& c) { c.markMistake(); }},
    {"toggleCamera", [](RecordingCoordinator& c) { c.toggleCamera(); }},
    {"toggleWhiteboard", [](RecordingCoordinator& c) { c.toggleWhiteboard(); }},
    {"toggleTeleprompter", [](RecordingCoordinator& c) { c.toggleTeleprompter(); }},
    {"setAnnotationMode", [](RecordingCoordinator& c) { c.setAnnotationMode(AnnotationMode::annotate); }},
    {"clearAnnotations", [](RecordingCoordinator& c) { c.clearAnnotations(); }},
    {"recordCursorHighlightToggle", [](RecordingCoordinator& c) { c.recordCursorHighlightToggle(); }},
    {"handleScriptCue", [](RecordingCoordinator& c) { c.handleScriptCue(*ScriptCue::make(1, QStringLiteral("CHAPTER: Intro"))); }},
    {"setHandControls", [](RecordingCoordinator& c) { c.setHandControls(HandControlMode::pointerDraw); }},
    {"activateScene", [](RecordingCoordinator& c) { c.activateScene(QUuid::createUuid()); }},
    {"setCameraVisible", [](RecordingCoordinator& c) { c.setCameraVisible(true); }},
    {"setCameraLayout", [](RecordingCoordinator& c) { c.setCameraLayout(WebcamLayout{Corner::topLeft, 0.42}); }},
    {"setWhiteboardVisible", [](RecordingCoordinator& c) { c.setWhiteboardVisible(true); }},
    {"setAnnotation", [](RecordingCoordinator& c) { c.setAnnotation(SceneAnnotationMode::annotate); }},
    {"didActivateScene", [](RecordingCoordinator& c) { c.didActivateScene(RecordingScene{}, 1, {}, QStringLiteral("Gone")); }},
    {"segmentFailed", [](RecordingCoordinator& c) { c.segmentFailed(RendivoError::noDisplayAvailable(), 1); }},
};

struct StateCase {
    std::string_view name;
    RecordingState state;
};

// Only states with no running take are listed. Countdown, recording and paused accept some
// operations and are covered by their own tests.
const StateCase kRefusingStates[] = {
    {"idle", RecordingState::idle()},
    {"preparing", RecordingState::preparing()},
    {"stopping", RecordingState::stopping()},
};

}  // namespace

// Parameterized over the cross product of the three states and the 25 operations: 75 cases, one of
// which skips itself.
class OperationsOutsideATake : public ::testing::TestWithParam<std::tuple<StateCase, Operation>> {};

TEST_P(OperationsOutsideATake, ReturnAtOnceAndChangeNothing) {
    const auto& [stateCase, operation] = GetParam();
    // In idle a start is accepted: its own tests cover it.
    if (stateCase.state == RecordingState::idle() && operation.name == "startRecording")
        GTEST_SKIP();
    // Each case builds its own parts and coordinator, since this parameterized fixture has no
    // shared members.
    CoordinatorParts parts;
    auto coordinator = parts.makeCoordinator();
    // The state is set before the spies are attached, so this assignment's own stateChanged is not
    // counted.
    coordinator->setState(stateCase.state);
    const ScenePresentationState before = coordinator->presentationState();
    AllSignals spies(*coordinator);
    // More than 40 spies shows that the meta-object walk found the property signals. Without this
    // floor, an empty fired() list could pass vacuously.
    ASSERT_GT(spies.size(), 40u);

    operation.call(*coordinator);
    // Lets queued signals and posted work from the operation run before anything is checked.
    QCoreApplication::processEvents();

    EXPECT_EQ(spies.fired(), QStringList()) << operation.name;
    EXPECT_EQ(coordinator->state(), stateCase.state);
    // Equality of the whole presentation snapshot catches changes to source, camera, whiteboard or
    // annotation that emit no signal.
    EXPECT_EQ(coordinator->presentationState(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, OperationsOutsideATake,
                         ::testing::Combine(::testing::ValuesIn(kRefusingStates), ::testing::ValuesIn(kOperations)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::string(std::get<1>(info.param).name);
                         });

// A scene activation reaches the director only when a director exists and the state is recording
// or paused.
TEST_F(RecordingCoordinatorTest, ActivateSceneRunsTheDirectorOnlyDuringATakeWithScenes) {
    RecordingScene first;
    RecordingScene second;
    const std::vector<RecordingScene> scenes{first, second};

    // Recording, but no director: nothing happens (and nothing crashes).
    coordinator->setState(RecordingState::recording());
    // No director has been set yet, so the call must simply return.
    coordinator->activateScene(second.id);

    coordinator->setSceneDirector(parts.presentation.makeSceneSwitcher(scenes, *coordinator));
    // The static_cast relies on the fixture's presentation factory returning a
    // HeadlessSceneSwitcher.
    auto* director = static_cast<HeadlessSceneSwitcher*>(coordinator->sceneDirector());
    // countdown(2) also refuses, even though a take is being prepared.
    for (const RecordingState& refusing : {RecordingState::idle(), RecordingState::preparing(),
                                           RecordingState::countdown(2), RecordingState::stopping()}) {
        coordinator->setState(refusing);
        coordinator->activateScene(second.id);
    }
    EXPECT_TRUE(director->activations().empty());
    EXPECT_FALSE(coordinator->activeScene());

    // Paused accepts an activation just as recording does. The second activation below shows that
    // a later one replaces the active scene.
    coordinator->setState(RecordingState::paused());
    coordinator->activateScene(second.id);
    coordinator->setState(RecordingState::recording());
    coordinator->activateScene(first.id);
    // The director records each activated id together with a true flag, in call order.
    const std::vector<HeadlessSceneSwitcher::Activation> expected{{second.id, true}, {first.id, true}};
    EXPECT_EQ(director->activations(), expected);
    EXPECT_EQ(coordinator->activeScene(), first);
    // first sits at position 0 of scenes, and its scene number is 1, so numbering counts from one.
    EXPECT_EQ(director->activeSceneNumber(), 1);
}

// Every selection below falls back to the primary screen. Only a display with a matching Qt screen
// would pick another.
TEST_F(RecordingCoordinatorTest, TheCaptureScreenIsThePrimaryUnlessADisplayShowsOnAnother) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(coordinator->screenForCapture(std::nullopt), primary);
    EXPECT_EQ(coordinator->screenForCapture(CaptureSourceSelection::window(5, QStringLiteral("Editor"))), primary);
    // A display that is not connected.
    EXPECT_EQ(coordinator->screenForCapture(CaptureSourceSelection::display(42, QStringLiteral("Gone"))), primary);
    // A connected display whose screen Qt does not show (always so offscreen).
    parts.content.setScreens({ShareableScreen{9, QStringLiteral("DP-2"), QRectF(0, 0, 800, 600), 1.0}});
    EXPECT_EQ(coordinator->screenForCapture(CaptureSourceSelection::display(9, QStringLiteral("Side"))), primary);
}

// Each tuple is id, visible, normal level and tool window, as the inline notes show. A window is
// hidden only if it is visible, normal level and not a tool window; here that leaves 1 and 5.
TEST_F(RecordingCoordinatorTest, OnlyVisibleNormalNonToolWindowsAreHiddenAndExactlyThoseReturn) {
    HeadlessAppWindows& windows = parts.presentation.windows();
    windows.setWindows({
        {1, true, true, false},   // the main window
        {2, false, true, false},  // hidden already
        {3, true, true, true},    // a tool window (the bar)
        {4, true, false, false},  // kept on top (the countdown)
        {5, true, true, false},   // the settings window
    });
    coordinator->hideAppWindows();
    const std::vector<AppWindows::WindowID> hidden{1, 5};
    // Hidden windows are reported in the order they were listed, and the coordinator keeps exactly
    // that list for the restore.
    EXPECT_EQ(windows.hidden(), hidden);
    EXPECT_EQ(coordinator->hiddenWindows(), hidden);

    // Restoring raises exactly the remembered windows, empties the list and activates the
    // application once.
    coordinator->restoreAppWindows();
    EXPECT_EQ(windows.raised(), hidden);
    EXPECT_TRUE(coordinator->hiddenWindows().empty());
    EXPECT_EQ(windows.activations(), 1);

    // Nothing hidden: nothing raised, the application is still activated.
    coordinator->restoreAppWindows();
    // The raised list is cumulative, so it still holds only 1 and 5: the second restore raised
    // nothing but counted a second activation.
    EXPECT_EQ(windows.raised(), hidden);
    EXPECT_EQ(windows.activations(), 2);
}

// In the snapshot, annotate mode alone reads as annotate. Once a session exists with the pointer
// tool selected, the same mode reads as pointer.
TEST_F(RecordingCoordinatorTest, TheSnapshotDerivesTheAnnotationFromModeAndTool) {
    EXPECT_EQ(coordinator->presentationState().annotation, SceneAnnotationMode::interact);
    coordinator->setAnnotationModeValue(AnnotationMode::annotate);
    EXPECT_EQ(coordinator->presentationState().annotation, SceneAnnotationMode::annotate);
    // A session must be present for its tool to be consulted. Before this, only the mode decides.
    coordinator->setAnnotationSession(
        parts.presentation.makeAnnotationSession(AnnotationSessionSettings{}));
    coordinator->annotationSession()->setTool(AnnotationTool::pointer);
    EXPECT_EQ(coordinator->presentationState().annotation, SceneAnnotationMode::pointer);

    coordinator->setCurrentSelection(CaptureSourceSelection::display(2, QStringLiteral("Side")));
    coordinator->setCameraEnabled(true);
    coordinator->setIsWhiteboardVisible(true);
    const ScenePresentationState snapshot = coordinator->presentationState();
    EXPECT_EQ(snapshot.source, CaptureSourceSelection::display(2, QStringLiteral("Side")));
    EXPECT_TRUE(snapshot.cameraVisible);
    // Enabling the camera does not make it available: the fixture provides no camera, so the
    // snapshot shows visible but not available.
    EXPECT_FALSE(snapshot.cameraAvailable);
    EXPECT_TRUE(snapshot.whiteboardVisible);
}

// The gate is a standalone callable that answers true only in the recording state, paused included
// among the refusals.
TEST(RecordingCoordinatorHands, TheGatePassesObservationsOnlyWhileRecording) {
    CoordinatorParts parts;
    auto coordinator = parts.makeCoordinator();
    const std::function<bool()> gate = coordinator->handObservationGate();
    for (const RecordingState& state : {RecordingState::idle(), RecordingState::countdown(1), RecordingState::paused(),
                                        RecordingState::stopping()}) {
        coordinator->setState(state);
        EXPECT_FALSE(gate()) << state.description().toStdString();
    }
    coordinator->setState(RecordingState::recording());
    EXPECT_TRUE(gate());
    // After the coordinator is destroyed, the kept gate still answers, and answers false. A holder
    // may keep calling it after the take is gone.
    coordinator.reset();
    EXPECT_FALSE(gate());
}
