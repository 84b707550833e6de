/*
 * Drives TimelineGestures against the editor model and player that EditorFixture provides, then
 * checks the drag target, the model's time, selection and trim, and the seeks the player recorded.
 * A band gesture is a run of trackDragChanged calls that all pass the press x as start, the first
 * with the current x equal to it, closed by trackDragEnded. Handle gestures use trimDragChanged
 * and trimDragEnded the same way, and markers take single markerClicked calls. The tests expect
 * scrubbing seeks with 1/60 s tolerance on each side, and an exact seek with zero tolerance at
 * each release.
 */
#include "editor/EditorFixture.h"
#include "editor_ui/TimelineGestures.h"

#include <QSignalSpy>

namespace rendivo::test {
namespace {

using Shift = TimelineGestures::Shift;
using Handle = TimelineGestures::TrimHandle;
using Target = TimelineGestures::DragTarget;

// A 100 s recording on an axis of 1000 px behind 16 px of padding: 10 px a second.
class TimelineGesturesTest : public EditorFixture {
protected:
    void SetUp() override {
        // The gestures are built on *model, so they are made only once open has set up the 100 s
        // project.
        open(memoryProject(100));
        gestures = std::make_unique<TimelineGestures>(*model);
    }

    // With kScale, x = 16 + 10 × time, so xAt(42) is 436. Times outside 0…100 map past the axis
    // without clamping.
    static double xAt(double time) { return kScale.x(time); }

    // A band drag through `times`, the first being the press.
    void bandDrag(std::initializer_list<double> times, Shift shift) {
        // Every change passes this press x as its start. The first time in the list repeats it as
        // the current x, which makes that call the press.
        const double start = xAt(*times.begin());
        for (double t : times)
            gestures->trackDragChanged(kScale, start, xAt(t), shift);
        // The release takes the last time in the list.
        gestures->trackDragEnded(kScale, xAt(*(times.end() - 1)));
    }

    FakeMediaPlayer::Seek exact(double time) const { return {time, 0, 0}; }
    // A scrub seek allows 1/60 s on either side of its time; exact seeks allow none.
    FakeMediaPlayer::Seek scrubbed(double time) const { return {time, 1.0 / 60, 1.0 / 60}; }

    // 1032 px wide with 16 px padding on each side leaves a 1000 px axis for 100 s.
    static inline const TimelineScale kScale = TimelineScale::make(1032, 100, 16);
    std::unique_ptr<TimelineGestures> gestures;
};

// Different kinds never compare equal. The anchor separates selectRange targets but not trim
// targets: trimStart() equals a trimStart target that holds anchor 3.
TEST(TimelineDragTargetTest, TheAnchorOnlyTellsSelectionsApart) {
    EXPECT_EQ(Target::selectRange(1), Target::selectRange(1));
    EXPECT_NE(Target::selectRange(1), Target::selectRange(2));
    EXPECT_NE(Target::selectRange(0), Target::playhead());
    EXPECT_EQ((Target{Target::Kind::trimStart, 3}), Target::trimStart());
    EXPECT_NE(Target::trimStart(), Target::trimEnd());
}

// Press and release at the same x. The press pauses playback and scrubs to 42, and the release
// seeks exactly there and clears the drag target.
TEST_F(TimelineGesturesTest, AClickOnTheBandPausesScrubsThenSeeksExactly) {
    player->play();
    gestures->trackDragChanged(kScale, xAt(42), xAt(42), Shift::up);
    EXPECT_EQ(gestures->dragging(), Target::playhead());
    EXPECT_FALSE(player->isPlaying());
    gestures->trackDragEnded(kScale, xAt(42));
    EXPECT_FALSE(gestures->dragging());
    EXPECT_EQ(player->seeks(), (std::vector{scrubbed(42), exact(42)}));
    EXPECT_DOUBLE_EQ(model->currentTime(), 42);
}

// With Shift held at the press, a click at 30 makes a 0-length range, under the 0.05 s minimum.
// The 10–20 selection is gone, and the time stays at 5.
TEST_F(TimelineGesturesTest, ShiftIsReadOnceAtThePress) {
    model->selectRange(10, 20);
    QCoro::waitFor(model->seek(5));
    const std::size_t seeksBefore = player->seeks().size();
    bandDrag({30}, Shift::held);
    EXPECT_FALSE(model->selectedRange()) << "a Shift-click selects less than 0.05 s";
    EXPECT_DOUBLE_EQ(model->currentTime(), 5);
    EXPECT_EQ(player->seeks().size(), seeksBefore) << "a selection never seeks";

    // Shift pressed once the drag moves the playhead changes nothing.
    const double start = xAt(30);
    // This press is made without Shift, so Shift held during the move still drags the playhead,
    // here to 40.
    gestures->trackDragChanged(kScale, start, start, Shift::up);
    gestures->trackDragChanged(kScale, start, xAt(40), Shift::held);
    EXPECT_EQ(gestures->dragging(), Target::playhead());
    EXPECT_DOUBLE_EQ(model->currentTime(), 40);
    EXPECT_FALSE(model->selectedRange());
}

// A drag to −20 s stops the playhead at 0, so the last scrub and the release both seek to 0.
TEST_F(TimelineGesturesTest, DragsBeyondTheBandAreHeldByTheEditor) {
    bandDrag({50, 10, -20}, Shift::up);
    EXPECT_DOUBLE_EQ(model->currentTime(), 0);
    EXPECT_EQ(player->seeks().back(), exact(0)) << "the release never seeks below 0";
    EXPECT_EQ(player->seeks()[player->seeks().size() - 2], scrubbed(0));

    // A Shift drag out to 130 s selects from its press at 60 up to the 100 s duration.
    bandDrag({60, 90, 130}, Shift::held);
    ASSERT_TRUE(model->selectedRange());
    EXPECT_EQ(*model->selectedRange(), (TimeRange{60, 100}));
}

TEST_F(TimelineGesturesTest, TrimHandlesStopAtTheirLimitsWhileTheScrubFollows) {
    model->setTrimEnd(80);
    // Grabbed 0.5 s outside the edge; the edge keeps that distance to the pointer.
    for (double t : {-0.5, 10.0, 60.0, 95.0})
        gestures->trimDragChanged(kScale, Handle::start, xAt(t));
    // The pointer at 95 would put the edge at 95.5. The edge stops at 79.5, short of the 80 s trim
    // end, while the scrub still follows the unclamped 95.5.
    EXPECT_EQ(gestures->dragging(), Target::trimStart());
    EXPECT_DOUBLE_EQ(model->trimRange().start, 79.5);
    EXPECT_EQ(player->seeks().back(), scrubbed(95.5));
    gestures->trimDragEnded(Handle::start);
    EXPECT_FALSE(gestures->dragging());
    // The release seeks exactly to where the edge stopped, not to the pointer.
    EXPECT_EQ(player->seeks().back(), exact(79.5));
    EXPECT_DOUBLE_EQ(model->currentTime(), 79.5);

    // The end edge at 80 is grabbed at 80.5, 0.5 s to its right, so the pointer at 100.495 puts
    // the edge at 99.995.
    gestures->trimDragChanged(kScale, Handle::end, xAt(80.5));
    gestures->trimDragChanged(kScale, Handle::end, xAt(100.495));
    EXPECT_EQ(gestures->dragging(), Target::trimEnd());
    EXPECT_FALSE(model->project().edit.trimEnd) << "within 0.01 s of the end the trim end goes";
    gestures->trimDragEnded(Handle::end);
    // With the trim end gone, the release shows the recording's end at 100 s.
    EXPECT_EQ(player->seeks().back(), exact(100));
}

// Start is grabbed 0.7 s left of 20 and end 0.9 s right of 50. Each is reported twice in place and
// released, and no projectChanged may follow.
TEST_F(TimelineGesturesTest, AHandlePressedAndReleasedInPlaceChangesNoTrim) {
    model->setTrimStart(20);
    model->setTrimEnd(50);
    QSignalSpy changes(model.get(), &EditorModel::projectChanged);
    for (const auto& [handle, x] : {std::pair{Handle::start, xAt(19.3)}, std::pair{Handle::end, xAt(50.9)}}) {
        gestures->trimDragChanged(kScale, handle, x);
        gestures->trimDragChanged(kScale, handle, x);  // a report of no movement
        gestures->trimDragEnded(handle);
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model->project().edit.trimStart, 20);
    EXPECT_EQ(model->project().edit.trimEnd, 50.0);
    EXPECT_EQ(player->seeks().back(), exact(50)) << "the release shows the edge's frame";
}

TEST_F(TimelineGesturesTest, MarkerClicksSeekInClickOrderWithoutPausing) {
    // Seeks stay pending here, so the later clicks arrive while earlier seeks are unfinished and
    // must still be recorded in click order.
    player->setCompletesSeeksAtOnce(false);
    player->play();
    const QUuid item = QUuid::createUuid();
    TimelineLayout::Marker annotation;
    annotation.kind = TimelineLayout::Marker::Kind::annotationItem;
    annotation.annotationID = item;
    annotation.seekTime = 12.05;
    TimelineLayout::Marker chapter;
    chapter.kind = TimelineLayout::Marker::Kind::chapter;
    chapter.seekTime = 70;
    TimelineLayout::Marker clear;
    clear.kind = TimelineLayout::Marker::Kind::annotationClear;
    clear.seekTime = 30;

    // An annotation marker selects its item and seeks to the marker's seekTime, 12.05 here.
    gestures->markerClicked(annotation);
    EXPECT_EQ(model->selectedAnnotationID(), item);
    gestures->markerClicked(chapter);
    // A clear marker records no seek. None of the three clicks pauses playback or leaves a drag
    // target.
    gestures->markerClicked(clear);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(gestures->dragging());
    EXPECT_EQ(player->seeks(), (std::vector{exact(12.05), exact(70)})) << "a clear takes no click";
    // Finishes the seeks left pending.
    player->completeSeeks();
}

}  // namespace
}  // namespace rendivo::test
