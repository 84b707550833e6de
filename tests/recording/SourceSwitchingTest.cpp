// Switching the capture source during a take, and the failures of its
// screen segments: what a switch answers, where it stamps the change, which
// segments and files it leaves, and how lost or unwritable sources show.

#include "SwitchingTake.h"

#include "model/ErrorLog.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <string_view>

using namespace rendivo;
using rendivo::test::SwitchingTake;

namespace {

using rendivo::test::kSecondNs;
using Control = FakeScreenSource::StreamControl;

// The exact text the bar flashes when the recorded source is lost; each check pairs it with a
// duration of 1.8 seconds.
const QString kUnavailable = QStringLiteral("Capture source unavailable — choose a source");
// The flash for a segment whose file could not be written; it is shown for 4.0 seconds, not 1.8,
// and is flashed again for each failure.
const QString kUnwritable = QStringLiteral("Recording could not be written — check free disk space");
// The one warning left in the coordinator's list after writer failures; a second failure does not
// add it again.
const QString kUnwritableWarning = QStringLiteral(
    "The screen recording could not be written. Check free disk space; what was recorded so far is kept.");

// Counts the shared log's entries whose code and context both match; SegmentFailure clears the log
// first, so a count covers only the current case.
int entriesWith(const QString& code, const QString& context) {
    int count = 0;
    for (const ErrorLog::Entry& entry : ErrorLog::shared().entries())
        count += entry.code == code && entry.context == context ? 1 : 0;
    return count;
}

// The segment indexes in the coordinator's order, so one comparison checks both count and
// numbering, e.g. {1, 2, 3} after two switches.
std::vector<int> segmentIndexes(const RecordingCoordinator& c) {
    std::vector<int> indexes;
    for (const ScreenSegment& segment : c.segments())
        indexes.push_back(segment.index);
    return indexes;
}

// The elapsed time the take's clock gives to a host time, in the same units as the `t` of a
// pending source, so stamps can be compared exactly.
double elapsedAt(SwitchingTake& take, HostTimeNs hostTime) { return take.coordinator->clock().lock().elapsed(hostTime); }

// The one error handed to fake streams that fail to start or stop mid-take.
Error streamGone() { return Error(QStringLiteral("FakeScreen"), 7, QStringLiteral("The display went away.")); }

// ---- Switching -------------------------------------------------------------

struct SwitchCase {
    // Becomes the test's name through the instantiation's naming lambda.
    std::string_view name;
    // The case body, run after the shared start in SourceSwitch.Behaves.
    void (*run)(SwitchingTake& take);
};

class SourceSwitch : public ::testing::TestWithParam<SwitchCase> {};

// Each case begins recording from the main display, so segment 1 is live before any switch.
TEST_P(SourceSwitch, Behaves) {
    SwitchingTake take;
    ASSERT_TRUE(take.startRecording());
    // Waiting for two delivered frames makes the first segment hold frames before a case touches
    // it.
    ASSERT_TRUE(take.pumpUntil([&] { return take.parts.screen.framesDelivered() >= 2; }));
    GetParam().run(take);
}

// A switch to the display already recorded answers true yet opens no stream, no segment and no new
// source entry.
void sameSourceOpensNothing(SwitchingTake& take) {
    const int streams = take.parts.screen.streamsMade();
    EXPECT_EQ(take.switchTo(SwitchingTake::mainDisplay()), true);
    EXPECT_EQ(take.parts.screen.streamsMade(), streams);
    EXPECT_EQ(segmentIndexes(*take.coordinator), std::vector<int>({1}));
    // Only the take's first source is listed.
    EXPECT_EQ(take.coordinator->pendingSources().size(), 1u);
}

// The same source opens a new segment when it was marked unavailable: segment 1 is stopped,
// segment 2 records, and the mark is cleared.
void sameSourceWhileUnavailableOpensASegment(SwitchingTake& take) {
    take.coordinator->captureSourceUnavailable();
    ASSERT_TRUE(take.coordinator->sourceUnavailable());
    EXPECT_EQ(take.switchTo(SwitchingTake::mainDisplay()), true);
    EXPECT_EQ(segmentIndexes(*take.coordinator), std::vector<int>({1, 2}));
    EXPECT_FALSE(take.coordinator->sourceUnavailable());
    EXPECT_TRUE(take.coordinator->segments()[0].stopped);
}

// The first switch's new stream holds back its first frame, so that switch is still waiting when
// the second one asks.
void secondSwitchIsRefused(SwitchingTake& take) {
    take.parts.screen.setStreamControl(SwitchingTake::secondFilter(), Control::firstFrameAfter(300));
    const SwitchingTake::Switch first = take.beginSwitch(SwitchingTake::secondDisplay());
    ASSERT_TRUE(take.coordinator->isSwitchingSource());
    const SwitchingTake::Switch second = take.beginSwitch(SwitchingTake::mainDisplay());
    ASSERT_TRUE(second.done());  // refused at once, not queued
    EXPECT_EQ(*second.answer, false);
    // The first switch is unaffected by the refusal and still ends with a yes.
    ASSERT_TRUE(take.pumpUntil([&] { return first.done(); }));
    EXPECT_EQ(*first.answer, true);
    EXPECT_FALSE(take.coordinator->isSwitchingSource());
    // Once done, no switch is left active, and the selection is the first switch's target, not the
    // refused one's.
    EXPECT_FALSE(take.coordinator->activeSwitch());
    EXPECT_EQ(take.coordinator->currentSelection(), SwitchingTake::secondDisplay());
}

// A switch made while paused is stamped at the pause start, not at the later host time, and does
// not resume the take.
void whilePausedStampsThePauseStart(SwitchingTake& take) {
    // Two seconds of recording before the pause, so the pause start is a later stamp than the
    // take's start.
    take.parts.hostTimeNs += 2 * kSecondNs;
    const double pauseStart = elapsedAt(take, take.parts.hostTimeNs);
    take.coordinator->pause();
    // Three paused seconds pass; if the stamp counted them it would be three seconds past
    // pauseStart.
    take.parts.hostTimeNs += 3 * kSecondNs;
    EXPECT_EQ(take.switchTo(SwitchingTake::secondDisplay()), true);
    ASSERT_EQ(take.coordinator->pendingSources().size(), 2u);
    EXPECT_DOUBLE_EQ(take.coordinator->pendingSources().back().t, pauseStart);
    EXPECT_TRUE(take.coordinator->state().is(RecordingState::Case::paused));
}

// The second stream never delivers a frame within the test; the switch still succeeds and its
// stamp is the time the wait ended.
void noFrameIsStampedAtTheEndOfTheWait(SwitchingTake& take) {
    // A first frame delayed by 60000 is far beyond the pump's 10 s limit, so no frame arrives
    // during the wait.
    take.parts.screen.setStreamControl(SwitchingTake::secondFilter(), Control::firstFrameAfter(60'000));
    const SwitchingTake::Switch running = take.beginSwitch(SwitchingTake::secondDisplay());
    // The new stream must be running before the clock is moved, so the move falls inside the wait.
    ASSERT_TRUE(take.pumpUntil([&] { return take.parts.screen.runningStreams(SwitchingTake::secondFilter()) == 1; }));
    take.parts.hostTimeNs += 4 * kSecondNs;  // the wait ends later than it began
    ASSERT_TRUE(take.pumpUntil([&] { return running.done(); }));
    EXPECT_EQ(*running.answer, true);
    ASSERT_EQ(take.coordinator->pendingSources().size(), 2u);
    // Equal to the elapsed time at the advanced host time, i.e. four seconds later than when the
    // wait began.
    EXPECT_DOUBLE_EQ(take.coordinator->pendingSources().back().t, elapsedAt(take, take.parts.hostTimeNs));
}

// Returning to a source recorded earlier still opens a new segment, so main, then second, then
// main again gives three segments.
void aThirdSourceWritesScreen03(SwitchingTake& take) {
    ASSERT_EQ(take.switchTo(SwitchingTake::secondDisplay()), true);
    ASSERT_EQ(take.switchTo(SwitchingTake::mainDisplay()), true);
    EXPECT_EQ(segmentIndexes(*take.coordinator), std::vector<int>({1, 2, 3}));
    // The file name comes from the segment index, so the third segment writes screen-03.mov.
    EXPECT_EQ(take.coordinator->segments().back().change.file, QStringLiteral("screen-03.mov"));
    // The old segments were stopped by the switches; only the last records.
    EXPECT_TRUE(take.coordinator->segments()[0].stopped);
    EXPECT_TRUE(take.coordinator->segments()[1].stopped);
    // Only the newest segment's stream is still running.
    EXPECT_EQ(take.parts.screen.runningStreams(), 1);

    // The checkpoint on disk keeps screen.mov for the first segment, lists the later segment files
    // in order and holds one source entry per segment.
    const QJsonObject project = SwitchingTake::readProject(take.projectFolder());
    const QJsonObject media = project.value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
    EXPECT_EQ(media.value(QStringLiteral("screenSegments")).toArray(),
              QJsonArray({QStringLiteral("screen-02.mov"), QStringLiteral("screen-03.mov")}));
    const QJsonArray sources = project.value(QStringLiteral("sources")).toArray();
    ASSERT_EQ(sources.size(), 3);
    EXPECT_EQ(sources[2].toObject().value(QStringLiteral("file")).toString(), QStringLiteral("screen-03.mov"));
    // Each successful switch flashes the new source's label for 1.8 seconds.
    EXPECT_TRUE(take.flashed(QStringLiteral("Now recording Main"), 1.8));
    EXPECT_TRUE(take.flashed(QStringLiteral("Now recording Second"), 1.8));
}

// Each entry's name becomes a test named SourceSwitching/SourceSwitch.Behaves/<name>.
const SwitchCase kSwitchCases[] = {
    {"ToTheSourceAlreadyRecordedOpensNothing", sameSourceOpensNothing},
    {"ToTheSameSourceWhileUnavailableOpensASegment", sameSourceWhileUnavailableOpensASegment},
    {"ASecondSwitchWhileOneRunsIsRefused", secondSwitchIsRefused},
    {"WhilePausedStampsThePauseStart", whilePausedStampsThePauseStart},
    {"WithoutAFirstFrameStampsTheEndOfTheWait", noFrameIsStampedAtTheEndOfTheWait},
    {"AThirdSourceWritesScreen03IntoTheCheckpoint", aThirdSourceWritesScreen03},
};

// Turns the string_view name into the std::string gtest uses as the test's suffix.
INSTANTIATE_TEST_SUITE_P(SourceSwitching, SourceSwitch, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Failures ----------------------------------------------------------------

struct FailureCase {
    // Becomes the test's name through the instantiation's naming lambda.
    std::string_view name;
    // The whole case, including its own start, since some cases must set up streams or windows
    // before recording.
    void (*run)(SwitchingTake& take);
};

class SegmentFailure : public ::testing::TestWithParam<FailureCase> {};

// The error log is shared by the whole process, so it is cleared before each case that counts its
// entries.
TEST_P(SegmentFailure, Behaves) {
    ErrorLog::shared().clear();
    SwitchingTake take;
    GetParam().run(take);
}

// A new stream that fails before its first frame makes the switch answer false and leaves the take
// as it was, still recording the old source.
void newStreamFailsDuringTheFirstFrameWait(SwitchingTake& take) {
    ASSERT_TRUE(take.startRecording());
    take.parts.screen.setStreamControl(SwitchingTake::secondFilter(), Control::firstFrameAfter(60'000));
    const SwitchingTake::Switch running = take.beginSwitch(SwitchingTake::secondDisplay());
    ASSERT_TRUE(take.pumpUntil([&] { return take.parts.screen.runningStreams(SwitchingTake::secondFilter()) == 1; }));
    // Fails the waiting stream while the switch is still waiting for its first frame.
    take.parts.screen.stopStreamsWithError(SwitchingTake::secondFilter(), streamGone());
    ASSERT_TRUE(take.pumpUntil([&] { return running.done(); }));
    EXPECT_EQ(*running.answer, false);
    EXPECT_EQ(segmentIndexes(*take.coordinator), std::vector<int>({1}));
    EXPECT_FALSE(take.coordinator->segments()[0].stopped);
    EXPECT_EQ(take.parts.screen.runningStreams(SwitchingTake::mainFilter()), 1);  // the old one still records
    // No segment index is left pending from the failed attempt.
    EXPECT_FALSE(take.coordinator->pendingSegmentIndex());
    EXPECT_FALSE(take.coordinator->sourceUnavailable());
    EXPECT_EQ(take.coordinator->currentSelection(), SwitchingTake::mainDisplay());
    // The flash names the source that failed to start, not the one still recorded.
    EXPECT_TRUE(take.flashed(RendivoError::captureSourceUnavailable(QStringLiteral("Second")).errorDescription(), 1.8));
}

// A stream that fails at its start makes the switch answer false at once; nothing is added and the
// old stream records on.
void theNewSourceCannotStart(SwitchingTake& take) {
    ASSERT_TRUE(take.startRecording());
    take.parts.screen.setStreamControl(SwitchingTake::secondFilter(), Control::failingAtStart(streamGone()));
    EXPECT_EQ(take.switchTo(SwitchingTake::secondDisplay()), false);
    EXPECT_EQ(segmentIndexes(*take.coordinator), std::vector<int>({1}));
    EXPECT_FALSE(take.coordinator->pendingSegmentIndex());
    EXPECT_EQ(take.parts.screen.runningStreams(SwitchingTake::mainFilter()), 1);
    ASSERT_FALSE(take.flashes().empty());
    // The failure is flashed for the same 1.8 seconds as a lost source.
    EXPECT_EQ(take.flashes().back().seconds, 1.8);
}

// After one switch, the current segment is index 2, at position 1; a failure reported for index 1,
// already stopped by the switch, is ignored.
void anEarlierSegmentsFailureChangesNothing(SwitchingTake& take) {
    ASSERT_TRUE(take.startRecording());
    ASSERT_EQ(take.switchTo(SwitchingTake::secondDisplay()), true);
    const size_t flashes = take.flashes().size();
    // The second argument is the failed segment's index, here the first segment's.
    take.coordinator->segmentFailed(RendivoError::captureStartFailed(streamGone().info()), 1);
    // Lets any reaction the report queued run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(take.coordinator->sourceUnavailable());
    EXPECT_FALSE(take.coordinator->segments()[1].stopped);
    EXPECT_EQ(take.flashes().size(), flashes);
}

// The new segment is committed, the old one takes long to stop, and the new
// one fails meanwhile: it is the current segment's failure.
void theNewSegmentFailsWhileTheOldOneStops(SwitchingTake& take) {
    // Set before the start so the first segment's stream is the one slow to stop.
    take.parts.screen.setStreamControl(SwitchingTake::mainFilter(), Control::slowToStop(1500));
    ASSERT_TRUE(take.startRecording());
    const SwitchingTake::Switch running = take.beginSwitch(SwitchingTake::secondDisplay());
    // Two segments while the switch is not yet done: the new segment is committed and the old one
    // is still stopping.
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->segments().size() == 2; }));
    ASSERT_FALSE(running.done());
    take.parts.screen.stopStreamsWithError(SwitchingTake::secondFilter(), streamGone());
    // Waits for the switch's answer and for the failure to be handled, in whichever order they
    // come.
    ASSERT_TRUE(take.pumpUntil([&] { return running.done() && take.coordinator->sourceUnavailable(); }));
    EXPECT_EQ(*running.answer, true);  // it did switch
    // Position 1 is the new segment, stopped because it failed.
    EXPECT_TRUE(take.coordinator->segments()[1].stopped);
    EXPECT_TRUE(take.flashed(kUnavailable, 1.8));
    // A lost source flashes but adds no warning, unlike an unwritable file.
    EXPECT_TRUE(take.coordinator->warnings().isEmpty());
}

// The first segment's writer fails after three appends; the take keeps recording, with its screen
// marked unavailable.
void aWriterFailureWarnsOnce(SwitchingTake& take) {
    take.parts.writerScript.failInBackgroundAfterAppends = 3;
    ASSERT_TRUE(take.startRecording());
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->sourceUnavailable(); }));
    EXPECT_TRUE(take.flashed(kUnwritable, 4.0));
    EXPECT_EQ(take.coordinator->warnings(), QStringList({kUnwritableWarning}));
    EXPECT_EQ(entriesWith(QStringLiteral("write-failed"), QStringLiteral("screen segment")), 1);
    EXPECT_TRUE(take.coordinator->segments()[0].stopped);
    // A writer failure does not end the take.
    EXPECT_TRUE(take.coordinator->state().is(RecordingState::Case::recording));

    // The next segment's file fails too, well after its switch.
    take.parts.writerScript.failInBackgroundAfterAppends = 20;
    ASSERT_EQ(take.switchTo(SwitchingTake::secondDisplay()), true);
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->sourceUnavailable(); }));
    // The warning list still holds one entry while the log and the flashes each count two
    // failures.
    EXPECT_EQ(take.coordinator->warnings(), QStringList({kUnwritableWarning}));
    EXPECT_EQ(entriesWith(QStringLiteral("write-failed"), QStringLiteral("screen segment")), 2);
    int unwritableFlashes = 0;
    for (const auto& flash : take.flashes())
        unwritableFlashes += flash.text == kUnwritable ? 1 : 0;
    EXPECT_EQ(unwritableFlashes, 2);
}

// A stream stopping with an error marks the source unavailable, flashes, and stops the segment
// without a warning.
void aLostSourceFlashesWithoutAWarning(SwitchingTake& take) {
    ASSERT_TRUE(take.startRecording());
    take.parts.screen.stopStreamsWithError(SwitchingTake::mainFilter(), streamGone());
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->sourceUnavailable(); }));
    EXPECT_TRUE(take.flashed(kUnavailable, 1.8));
    EXPECT_TRUE(take.coordinator->warnings().isEmpty());
    EXPECT_TRUE(take.coordinator->segments()[0].stopped);
    // The failed segment's stop must finish before the scene step, so it does not overlap the
    // switch below.
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->failureStops().empty(); }));

    // A scene's missing source too, then a switch that succeeds clears both.
    RecordingScene scene;
    scene.name = QStringLiteral("Demo");
    take.coordinator->didActivateScene(scene, 2, {}, QStringLiteral("Browser"));
    ASSERT_TRUE(take.coordinator->sceneSourceUnavailable());
    // One successful switch clears both marks and makes the bar show the new label.
    EXPECT_EQ(take.switchTo(SwitchingTake::secondDisplay()), true);
    EXPECT_FALSE(take.coordinator->sourceUnavailable());
    EXPECT_FALSE(take.coordinator->sceneSourceUnavailable());
    EXPECT_EQ(take.coordinator->currentSourceLabel(), QStringLiteral("Second"));
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Now recording Second"), 1.8}));
}

// Stopping while a switch waits for a first frame ends the switch with a no before the stop goes
// on; the saved take keeps only the first source.
void stoppingDuringASwitchWaitsForIt(SwitchingTake& take) {
    ASSERT_TRUE(take.startRecording());
    const QString folder = take.projectFolder();
    // The first segment has written frames, so the take is saved.
    ASSERT_TRUE(take.pumpUntil([&] { return take.parts.writers->appendedTimes().size() >= 3; }));
    // The second stream's first frame is held back long enough that the switch is still waiting
    // when the stop is called.
    take.parts.screen.setStreamControl(SwitchingTake::secondFilter(), Control::firstFrameAfter(60'000));
    const SwitchingTake::Switch running = take.beginSwitch(SwitchingTake::secondDisplay());
    ASSERT_TRUE(take.pumpUntil([&] { return take.parts.screen.runningStreams(SwitchingTake::secondFilter()) == 1; }));
    QCoro::Task<> stopping = take.coordinator->stop();
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));
    ASSERT_TRUE(running.done());  // before the stop went on
    EXPECT_EQ(*running.answer, false);
    EXPECT_EQ(take.parts.screen.runningStreams(), 0);
    const QJsonArray sources = SwitchingTake::readProject(folder).value(QStringLiteral("sources")).toArray();
    // The aborted switch left no second source in the saved project.
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0].toObject().value(QStringLiteral("file")).toString(), QStringLiteral("screen.mov"));
}

// A recorded window that disappears from the window geometry is flashed as unavailable, but its
// segment and stream keep running.
void aLostTrackedWindowLeavesTheSegmentRunning(SwitchingTake& take) {
    ShareableApplication editor{4242, QStringLiteral("Editor"), QStringLiteral("editor")};
    const QRectF bounds(40, 30, 240, 160);
    take.parts.content.setSnapshot(ShareableContentSnapshot{
        {ShareableDisplay{1, QRectF(0, 0, 320, 240)}},
        {ShareableWindow{77, QStringLiteral("Notes"), editor, bounds, 0, true}},
        {editor}});
    // The geometry must know window 77 before the start, since the take tracks the window through
    // it.
    take.parts.geometry.setWindow(77, bounds);
    RecordingConfiguration configuration = SwitchingTake::configuration();
    configuration.source = CaptureSourceSelection::window(77, QStringLiteral("Notes"));
    ASSERT_TRUE(take.startRecording(configuration));
    // Only the geometry loses the window; the stream itself gets no error.
    take.parts.geometry.removeWindow(77);
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->sourceUnavailable(); }));
    EXPECT_TRUE(take.flashed(kUnavailable, 1.8));
    EXPECT_FALSE(take.coordinator->segments()[0].stopped);
    EXPECT_EQ(take.parts.screen.runningStreams(), 1);
}

// Event capture follows the old window until the old segment has stopped:
// its loss in that wait is not the new source's, so the bar does not keep
// showing the new source as unavailable.
void theOldWindowLostWhileItsSegmentStops(SwitchingTake& take) {
    // Two displays here, so the switch has a second display to go to.
    ShareableApplication editor{4242, QStringLiteral("Editor"), QStringLiteral("editor")};
    const QRectF bounds(40, 30, 240, 160);
    take.parts.content.setSnapshot(ShareableContentSnapshot{
        {ShareableDisplay{1, QRectF(0, 0, 320, 240)}, ShareableDisplay{2, QRectF(320, 0, 320, 240)}},
        {ShareableWindow{77, QStringLiteral("Notes"), editor, bounds, 0, true}},
        {editor}});
    take.parts.geometry.setWindow(77, bounds);
    // Three missed polls half a second apart report the loss: the old
    // segment takes longer than that to stop.
    take.parts.screen.setStreamControl(ScreenCaptureFilter::window(77), Control::slowToStop(2500));
    RecordingConfiguration configuration = SwitchingTake::configuration();
    configuration.source = CaptureSourceSelection::window(77, QStringLiteral("Notes"));
    ASSERT_TRUE(take.startRecording(configuration));

    const SwitchingTake::Switch running = take.beginSwitch(SwitchingTake::secondDisplay());
    // The new segment is committed and the old window's segment is still stopping when the window
    // is removed.
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->segments().size() == 2; }));
    take.parts.geometry.removeWindow(77);
    ASSERT_TRUE(take.pumpUntil([&] { return running.done(); }));
    EXPECT_EQ(*running.answer, true);
    // A report still queued is handled too.
    rendivo::test::processEventsUntil([] { return false; }, std::chrono::milliseconds(600));
    // The old window's loss leaves the new source available and flashes nothing about it.
    EXPECT_FALSE(take.coordinator->sourceUnavailable());
    EXPECT_FALSE(take.flashed(kUnavailable, 1.8));
    EXPECT_EQ(take.flashes().back(), (HeadlessRecordingBar::Flash{QStringLiteral("Now recording Second"), 1.8}));
}

// Each entry's name becomes a test named SourceSwitching/SegmentFailure.Behaves/<name>.
const FailureCase kFailureCases[] = {
    {"TheNewStreamFailsDuringTheFirstFrameWait", newStreamFailsDuringTheFirstFrameWait},
    {"TheNewSourceCannotStart", theNewSourceCannotStart},
    {"AnEarlierSegmentsFailureChangesNothing", anEarlierSegmentsFailureChangesNothing},
    {"TheNewSegmentFailsWhileTheOldOneStops", theNewSegmentFailsWhileTheOldOneStops},
    {"AWriterFailureWarnsOnceAcrossSwitches", aWriterFailureWarnsOnce},
    {"ALostSourceFlashesAndASwitchClearsIt", aLostSourceFlashesWithoutAWarning},
    {"StoppingDuringASwitchWaitsForIt", stoppingDuringASwitchWaitsForIt},
    {"ALostTrackedWindowLeavesTheSegmentRunning", aLostTrackedWindowLeavesTheSegmentRunning},
    {"TheOldWindowLostWhileItsSegmentStopsIsNotTheNewSources", theOldWindowLostWhileItsSegmentStops},
};

// Same prefix as the switching suite; the fixture name keeps the two sets of names apart.
INSTANTIATE_TEST_SUITE_P(SourceSwitching, SegmentFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
