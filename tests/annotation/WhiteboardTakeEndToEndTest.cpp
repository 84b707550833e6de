// A whole take on the synthetic capture doubles with the real whiteboard
// (its board, recorder and hand bridge) beside the real annotation session:
// where hand input goes while the board shows and hides, what the stop
// writes of the board, and a board track that fails part-way.

#include "annotation/HandSessionBridge.h"
#include "annotation/LiveAnnotationSession.h"
#include "annotation/WhiteboardInputBridge.h"
#include "model/ErrorLog.h"
#include "recording/SwitchingTake.h"
#include "whiteboard/WhiteboardBoardContent.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardRecorder.h"

#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace rendivo;

namespace {

// The take's presentation as the application makes it, the board's track
// written by the fake writer of `boardScript`.
class WhiteboardTakePresentation : public HeadlessTakePresentation {
public:
    // The annotation session is a real LiveAnnotationSession, so strokes drawn while the board is
    // hidden land in a document that the test reads through session().
    std::unique_ptr<AnnotationSession> makeAnnotationSession(const AnnotationSessionSettings& settings) override {
        return std::make_unique<LiveAnnotationSession>(settings);
    }
    std::unique_ptr<HandInputSink> makeHandSessionBridge(AnnotationSession& session) override {
        return HandSessionBridge::forSession(session);
    }
    std::unique_ptr<BoardWindow> makeBoardWindow(AssetLibrary&) override {
        // Dereferences `time`, which the WhiteboardTake constructor sets before the coordinator
        // calls this factory.
        return std::make_unique<ModelBoardWindow>(*time, cache);
    }
    std::unique_ptr<BoardRecorder> makeBoardRecorder(BoardContent& board,
                                                     const BoardRecorderSettings& settings) override {
        // The board's track goes through a FakeMovieWriter that follows boardScript and logs into
        // boardRecord. The record is shared so that it remains readable after the writer is gone.
        return makeWhiteboardBoardRecorder(board, settings, *time, cache,
                                           FakeMovieWriter::factory(boardScript, boardRecord));
    }
    std::unique_ptr<HandInputSink> makeBoardInputBridge(BoardContent& board, PointerStyle pointerStyle) override {
        return WhiteboardInputBridge::forBoard(board, pointerStyle);
    }

    TimeSource* time = nullptr;
    WhiteboardImageCache cache;
    FakeMovieWriter::Script boardScript;
    std::shared_ptr<FakeMovieWriter::Record> boardRecord = std::make_shared<FakeMovieWriter::Record>();
};

// Declared before the take, so it outlives the take's coordinator.
struct WhiteboardTake {
    WhiteboardTake() {
        // The order matters: the clock pointer must be set and the camera added before
        // makeCoordinator calls the presentation's factories.
        presentation.time = &take.parts.time;
        take.addCamera();  // hand controls follow the camera
        take.coordinator = take.parts.makeCoordinator(presentation);
    }

    RecordingCoordinator& coordinator() { return *take.coordinator; }
    // A dynamic_cast on a reference throws std::bad_cast if the window is not a ModelBoardWindow.
    WhiteboardModel& board() { return dynamic_cast<ModelBoardWindow&>(*coordinator().whiteboard()).model(); }
    LiveAnnotationSession& session() { return dynamic_cast<LiveAnnotationSession&>(*coordinator().annotationSession()); }
    // Whatever the coordinator's routing made the hand input's sink.
    AnnotationInputSink* handSink() {
        auto* input = dynamic_cast<HeadlessHandInput*>(coordinator().handInput());
        // Returns null when the hand input is not the headless one or its sink is not an
        // annotation sink, and pinchStroke asserts against that.
        return input ? dynamic_cast<AnnotationInputSink*>(input->sink()) : nullptr;
    }
    void pinchStroke(NormalizedPoint from, NormalizedPoint to) {
        AnnotationInputSink* sink = handSink();
        ASSERT_NE(sink, nullptr);
        // The stroke is a move, a begin, a drag through the midpoint and a drag to the end point.
        // For (0.2, 0.2) to (0.4, 0.3) the midpoint is (0.3, 0.25).
        sink->handle(AnnotationInputEvent::move(from));
        sink->handle(AnnotationInputEvent::begin(from));
        sink->handle(AnnotationInputEvent::drag({(from.x + to.x) / 2, (from.y + to.y) / 2}));
        sink->handle(AnnotationInputEvent::drag(to));
        sink->handle(AnnotationInputEvent::end());
    }
    // Runs `count` frame intervals of the board's timer and host clock, each
    // tick done before the clock moves on (as a recorder that keeps up).
    void runFrames(int count) {
        auto* recorder = dynamic_cast<WhiteboardBoardRecorder*>(coordinator().whiteboardRecorder());
        ASSERT_NE(recorder, nullptr);
        for (int i = 0; i < count; ++i) {
            // One frame is a thirtieth of a second, so 45 frames cover 1.5 s.
            take.parts.hostTimeNs += test::TakeHarness::kSecond / 30;
            take.advance(test::TakeHarness::kSecond / 30);
            recorder->recorder()->waitForQueue();
        }
    }
    // Counts the frame times the fake writer accepted for the board's track.
    int boardAppends() const { return int(presentation.boardRecord->appendedTimes().size()); }

    static RecordingConfiguration configuration() {
        RecordingConfiguration configuration = test::SwitchingTake::configuration();
        configuration.cameraEnabled = true;
        // Hand input is only routed as pointer and drawing input with the camera on and
        // pointerDraw mode set.
        configuration.handControls = HandControlMode::pointerDraw;
        return configuration;
    }

    WhiteboardTakePresentation presentation;
    test::SwitchingTake take;
};

TEST(WhiteboardTakeEndToEnd, HandInputDrawsOnTheShownBoardAndTheStopKeepsIt) {
    WhiteboardTake w;
    ASSERT_TRUE(w.take.startRecording(WhiteboardTake::configuration()));
    const QString folder = w.take.projectFolder();

    // While the board is shown, hand strokes go to the board, and the annotation session stays
    // empty.
    w.coordinator().toggleWhiteboard();
    ASSERT_TRUE(w.coordinator().whiteboard()->isVisible());
    w.pinchStroke({0.2, 0.2}, {0.4, 0.3});
    EXPECT_EQ(w.board().document().strokes.size(), 1);
    EXPECT_TRUE(w.board().pointer());
    EXPECT_TRUE(w.session().document().items.empty());

    // Hiding the board removes its pointer and sends hand input back to the annotation session,
    // while the board keeps its stroke.
    w.coordinator().toggleWhiteboard();
    ASSERT_FALSE(w.coordinator().whiteboard()->isVisible());
    EXPECT_FALSE(w.board().pointer());
    w.pinchStroke({0.6, 0.6}, {0.8, 0.7});
    EXPECT_EQ(w.session().document().items.size(), 1u);
    EXPECT_EQ(w.board().document().strokes.size(), 1);

    w.runFrames(45);
    // Over 45 frames the board's track must have received at least two frames.
    EXPECT_GE(w.boardAppends(), 2);
    ASSERT_TRUE(w.take.stopTake());

    // The stop records both board files in the project's media, and the saved document reads back
    // with its one stroke.
    const QJsonObject media = test::TakeHarness::readProject(folder).value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("whiteboard")).toString(), QStringLiteral("whiteboard.mov"));
    EXPECT_EQ(media.value(QStringLiteral("whiteboardDocument")).toString(), QStringLiteral("whiteboard.json"));
    QFile saved(QDir(folder).filePath(QStringLiteral("whiteboard.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const WhiteboardDocument document = WhiteboardDocument::fromJson(QJsonDocument::fromJson(saved.readAll()).object());
    EXPECT_EQ(document.strokes.size(), 1);
}

TEST(WhiteboardTakeEndToEnd, ABoardTrackFailingPartWayIsOneLostTrackWhileTheScreenGoesOn) {
    // The error log is shared across the process, so it is cleared before this take.
    ErrorLog::shared().clear();
    WhiteboardTake w;
    // The fake writer fails after its tenth append.
    w.presentation.boardScript.failAfterAppends = 10;
    ASSERT_TRUE(w.take.startRecording(WhiteboardTake::configuration()));
    // Each round shows or hides the board and draws a stroke, so the board changes every round.
    // The loop stops at the first warning, or after 14 rounds.
    for (int second = 0; second < 14 && w.coordinator().warnings().isEmpty(); ++second) {
        w.coordinator().toggleWhiteboard();  // a changing board appends every frame
        w.pinchStroke({0.1, 0.1 + second / 20.0}, {0.5, 0.1 + second / 20.0});
        w.runFrames(2);
    }
    // The failure's warning may arrive later, so the events are pumped until it shows.
    ASSERT_TRUE(w.take.pumpUntil([&] { return !w.coordinator().warnings().isEmpty(); }));
    // Frames run after the failure must not add appends, while the screen recording itself stays
    // in the recording state.
    w.runFrames(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.coordinator().warnings(),
              QStringList({QStringLiteral("The whiteboard file could not be written. Check free disk space. The screen "
                                          "recording continued; the whiteboard track stops at that point.")}));
    EXPECT_EQ(w.boardAppends(), 10);
    EXPECT_TRUE(w.coordinator().state().is(RecordingState::Case::recording));
    ASSERT_TRUE(w.take.stopTake());
}

}  // namespace
