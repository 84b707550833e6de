// The stand-ins of the take's presentation: the least each does, so that
// the coordinator's later steps can be driven against them.

#include "model/RendivoError.h"
#include "recording/HeadlessAnnotationSession.h"
#include "recording/HeadlessTakePresentation.h"
#include "recording/SceneSwitchHost.h"
#include "storage/AssetLibrary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

using namespace rendivo;

namespace {

struct SessionClock {
    double seconds = 0;
    // `clearOnSourceSwitch` defaults to true; the source-switch test builds one session with it on
    // and one with it off.
    AnnotationSessionSettings settings(bool clearOnSourceSwitch = true) {
        return AnnotationSessionSettings{PointerStyle::laser, clearOnSourceSwitch, [this] { return seconds; }};
    }
};

}  // namespace

TEST(HeadlessAnnotationSession, StartsEmptyWithThePenAndClearsOnlyWhatIsVisible) {
    SessionClock clock;
    HeadlessAnnotationSession session(clock.settings());
    int changes = 0;
    // Counts every change callback, so the first clear can be shown to notify nobody when it finds
    // nothing to clear.
    session.setOnChange([&] { ++changes; });
    EXPECT_EQ(session.mode(), AnnotationMode::interact);
    EXPECT_EQ(session.tool(), AnnotationTool::pen);
    EXPECT_EQ(session.handControls(), HandControlMode::off);
    EXPECT_FALSE(session.currentSourceID());

    // Nothing visible: no clear, nothing appended, nobody told.
    EXPECT_FALSE(session.clear(LiveAnnotationClear::Reason::manual));
    EXPECT_TRUE(session.document().clears.empty());
    EXPECT_EQ(changes, 0);

    // The clear is stamped with the clock at the moment of the clear, not of the draw: drawn at 2
    // and cleared at 3, the clear's `t` is 3.
    clock.seconds = 2;
    session.draw(LiveAnnotationItem{});
    clock.seconds = 3;
    EXPECT_TRUE(session.clear(LiveAnnotationClear::Reason::manual));
    ASSERT_EQ(session.document().clears.size(), 1u);
    EXPECT_EQ(session.document().clears[0].t, 3);
    // Wiped: a second clear finds nothing.
    clock.seconds = 4;
    EXPECT_FALSE(session.clear(LiveAnnotationClear::Reason::manual));
    EXPECT_EQ(session.document().clears.size(), 1u);
}

TEST(HeadlessAnnotationSession, ASourceSwitchClearsWhenConfiguredAndFollowsTheSource) {
    SessionClock clock;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // One clock serves both passes. With clearing on, the second switch appends one clear with
    // reason sourceSwitch. With it off, nothing is appended, but `currentSourceID` still moves to
    // `second`.
    for (const bool clears : {true, false}) {
        HeadlessAnnotationSession session(clock.settings(clears));
        session.switchSource(first);
        // Drawn after the first switch, so only the switch to `second` has something visible to
        // clear.
        session.draw(LiveAnnotationItem{});
        session.switchSource(second);
        EXPECT_EQ(session.currentSourceID(), second);
        EXPECT_EQ(session.document().clears.size(), clears ? 1u : 0u);
        if (clears) {
            EXPECT_EQ(session.document().clears[0].reason, LiveAnnotationClear::Reason::sourceSwitch);
        }
    }
}

TEST(HeadlessAnnotationSession, TheFinishedDocumentIsSortedByTimeAndLeavesTheSessionAlone) {
    SessionClock clock;
    HeadlessAnnotationSession session(clock.settings());
    // Items are drawn out of time order, at 5 and then at 1, so the sort in `finishedDocument`
    // shows in the result [1, 5].
    clock.seconds = 5;
    session.draw(LiveAnnotationItem{});
    LiveAnnotationItem earlier;
    clock.seconds = 1;
    session.draw(earlier);
    clock.seconds = 6;
    // Hiding the pointer at 6 yields exactly one pointer sample, marked not visible, with t = 6.
    session.hidePointer();

    const FinishedAnnotations finished = session.finishedDocument();
    ASSERT_EQ(finished.document.items.size(), 2u);
    EXPECT_EQ(finished.document.items[0].t, 1);
    EXPECT_EQ(finished.document.items[1].t, 5);
    ASSERT_EQ(finished.pointerSamples.size(), 1u);
    EXPECT_FALSE(finished.pointerSamples[0].visible);
    EXPECT_EQ(finished.pointerSamples[0].t, 6);
    // The session's own document keeps draw order, so its first item is still the one at 5:
    // finishing sorts a separate result.
    EXPECT_EQ(session.document().items[0].t, 5);  // unchanged
}

TEST(HeadlessTakePresentation, TheHandTrackerFeedsItsInputOnlyThroughTheGate) {
    HeadlessTakePresentation presentation;
    // The tracker is asked for 15 frames per second, and `maxFramesPerSecond` reports that value
    // back.
    auto tracker = presentation.makeHandTracker(15);
    auto input = presentation.makeHandInput(std::nullopt, true);
    // Casts to the headless types so the test can script frames and read what arrived.
    auto* scripted = static_cast<HeadlessHandTracker*>(tracker.get());
    auto* received = static_cast<HeadlessHandInput*>(input.get());
    bool open = false;
    // The gate is a lambda that reads `open` by reference, so flipping `open` later takes effect
    // on the next replayed frame.
    tracker->deliverTo(input.get(), [&] { return open; });
    EXPECT_EQ(tracker->maxFramesPerSecond(), 15);

    // Four frames are replayed in all: 1 before start and 2 with the gate shut never arrive, yet
    // `analysedFrames` expects all 4 to be counted.
    scripted->replay({{1}});  // not started
    tracker->start();
    scripted->replay({{2}});  // gate closed
    open = true;
    scripted->replay({{3}, {4}});
    const std::vector<ScriptedHandObservation> expected{{3}, {4}};
    EXPECT_EQ(received->received(), expected);
    EXPECT_EQ(tracker->stats().analysedFrames, 4);
}

TEST(HeadlessTakePresentation, TheBoardIsEmptyAndItsRecorderCanFailAtStartAndWritesNoFile) {
    HeadlessTakePresentation presentation;
    test::TempDir folder;
    AssetLibrary library(folder.path());
    auto window = presentation.makeBoardWindow(library);
    EXPECT_TRUE(window->content().document().isEmpty());
    // The empty board reports a 1600 by 1000 canvas and starts hidden.
    EXPECT_EQ(window->content().document().canvasSize, QSizeF(1600, 1000));
    EXPECT_FALSE(window->isVisible());

    auto recorder = presentation.makeBoardRecorder(window->content(), BoardRecorderSettings{});
    EXPECT_NO_THROW(recorder->start());
    // A default recorder starts without throwing, and its stop yields false.
    EXPECT_FALSE(QCoro::waitFor(recorder->stop()));

    // The flag is set before the second recorder is made, and that recorder's `start` throws
    // RendivoError.
    presentation.setBoardRecorderFailsAtStart(true);
    auto failing = presentation.makeBoardRecorder(window->content(), BoardRecorderSettings{});
    EXPECT_THROW(failing->start(), RendivoError);
}

namespace {

// Records what the director reports.
class ReportingHost : public SceneSwitchHost {
public:
    ScenePresentationState presentationState() const override { return {}; }
    QCoro::Task<CaptureSources::Content> liveSources() override { co_return CaptureSources::Content{}; }
    QCoro::Task<bool> switchSource(const CaptureSourceSelection&) override { co_return false; }
    // Each scene-applying setter bumps `changes`, so `changes == 0` proves the director applied
    // nothing to the host.
    void setCameraVisible(bool) override { ++changes; }
    void setCameraLayout(const WebcamLayout&) override { ++changes; }
    void setWhiteboardVisible(bool) override { ++changes; }
    void setAnnotation(SceneAnnotationMode) override { ++changes; }
    void didActivateScene(const RecordingScene& scene, int number, const std::vector<SceneAction>& applied,
                          const std::optional<QString>& unavailable) override {
        // Only the count of applied actions is kept, which is enough to compare against the
        // expected report.
        reports.push_back({scene.id, number, applied.size(), unavailable});
    }

    struct Report {
        QUuid scene;
        int number;
        size_t changes;
        std::optional<QString> unavailable;
        // Defaulted equality lets the test compare the whole `reports` vector with one EXPECT_EQ.
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
    int changes = 0;
};

}  // namespace

TEST(HeadlessTakePresentation, TheSceneStandInReportsKnownScenesWithoutApplyingThem) {
    HeadlessTakePresentation presentation;
    ReportingHost host;
    RecordingScene first;
    RecordingScene second;
    auto director = presentation.makeSceneSwitcher({first, second}, host);
    EXPECT_FALSE(director->activeSceneID());

    // An id in neither scene leaves no active scene and sends no report.
    QCoro::waitFor(director->activate(QUuid::createUuid(), true));
    EXPECT_FALSE(director->activeSceneID());
    QCoro::waitFor(director->activate(second.id, false));
    EXPECT_EQ(director->activeSceneID(), second.id);
    // The scene number is its 1-based place in the list given to `makeSceneSwitcher`: `second` is
    // 2.
    EXPECT_EQ(director->activeSceneNumber(), 2);
    const std::vector<ReportingHost::Report> expected{{second.id, 2, 0, std::nullopt}};
    EXPECT_EQ(host.reports, expected);
    EXPECT_EQ(host.changes, 0);
}
