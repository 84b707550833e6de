/*
 * Drives AudioLaneGestures through the press, change and release calls a lane view would make,
 * then checks the project model, the fake media player's seeks and play state, and the tooltips
 * the gestures report. Each test opens a 100 s memory project in SetUp and builds the gestures
 * object for the microphone track. The object is handed a callback that appends every tooltip, or
 * nullopt when the tooltip is cleared, to a vector. The first dragChanged of a gesture acts as the
 * press and picks the drag mode. dragEnded finishes the gesture and clears drag().
 */
#include "editor/EditorFixture.h"
#include "editor_ui/AudioLaneGestures.h"

namespace rendivo::test {
namespace {

using Mode = AudioLaneGestures::DragMode;
using Keys = AudioLaneGestures::Keys;
const AudioTrack kGestureTrack = AudioTrack::microphone;
constexpr Keys kNoKeys{};
// Keys lists Shift first, then Alt.
constexpr Keys kAlt{false, true};
constexpr Keys kShift{true, false};

// A 100 s recording on a 1000 px lane: 10 px a second; the lane's top lies
// 50 px into the lanes area, behind 16 px of timeline padding.
class AudioLaneGesturesTest : public EditorFixture {
protected:
    void SetUp() override {
        open(memoryProject(100));
        gestures = std::make_unique<AudioLaneGestures>(
            *model, kGestureTrack, [this](const std::optional<LaneTooltip>& tip) { tooltips.push_back(tip); });
    }

    // Maps a time and gain to lane-local pixels at 10 px a second, so at(20, -30) is x 200 at the
    // height of -30 dB.
    static QPointF at(double time, double gain) { return {time * 10, kGeometry.gainY(gain)}; }

    // A press at the first point, a change at each point, the release at the last.
    void drag(std::initializer_list<QPointF> points, Keys keys = kNoKeys) {
        // The first dragChanged has no earlier drag, so it starts the gesture as a press would.
        for (const QPointF& point : points)
            gestures->dragChanged(lane, point, keys);
        // Released at the last point; with a single point the press and the release fall at the
        // same place.
        gestures->dragEnded(lane, *(points.end() - 1));
    }

    QUuid addKeyframe(double time, double gain) { return model->addKeyframe(kGestureTrack, time, gain).id; }
    const std::vector<AudioGainKeyframe>& keyframes() const {
        return model->project().edit.audio.track(kGestureTrack).keyframes;
    }
    std::optional<AudioGainKeyframe> keyframe(QUuid id) const {
        for (const AudioGainKeyframe& k : keyframes())
            if (k.id == id)
                return k;
        return std::nullopt;
    }

    // An exact seek has zero tolerance either side; a scrub allows a sixtieth of a second each
    // way.
    FakeMediaPlayer::Seek exact(double time) const { return {time, 0, 0}; }
    FakeMediaPlayer::Seek scrubbed(double time) const { return {time, 1.0 / 60, 1.0 / 60}; }

    static constexpr AudioLaneGeometry kGeometry{1000, 100, false};
    // The true flag shows automation; the lane top is 50 px and the padding 16 px, as the
    // fixture's comment describes.
    AudioLaneGestures::Lane lane{kGeometry, true, 50, 16};
    std::unique_ptr<AudioLaneGestures> gestures;
    std::vector<std::optional<LaneTooltip>> tooltips;
};

// x 200 is 20 s, halfway between -6 dB at 10 s and +6 dB at 30 s, so the line there sits at 0 dB.
// The press is 5 px below the line and still counts as on it.
TEST_F(AudioLaneGesturesTest, APressOnTheLineAddsAKeyframeThatTheSameDragMoves) {
    addKeyframe(10, -6);
    addKeyframe(30, 6);
    player->play();
    gestures->pressBegan(lane, QPointF(200, kGeometry.gainY(0) + 5), kNoKeys);
    ASSERT_EQ(keyframes().size(), 3u);
    const AudioGainKeyframe added = keyframes()[1];
    EXPECT_DOUBLE_EQ(added.time, 20);
    EXPECT_DOUBLE_EQ(added.gainDB, 0) << "the envelope's value at that time";
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(gestures->drag()->mode, Mode::keyframe(added.id));
    EXPECT_EQ(model->selectedAudioTrack(), kGestureTrack);

    // x 250 is 25 s, and y 23 is the lane's middle, which is -15 dB. The tooltip is placed at 250
    // + 16 padding by 23 + 50 lane top, which gives (266, 73).
    gestures->dragChanged(lane, QPointF(250, 23), kNoKeys);
    EXPECT_DOUBLE_EQ(keyframe(added.id)->time, 25);
    EXPECT_DOUBLE_EQ(keyframe(added.id)->gainDB, -15);
    ASSERT_FALSE(tooltips.empty());
    EXPECT_EQ(tooltips.back(), (LaneTooltip{266, 73, QStringLiteral("\u221215.0 dB\n0:25.0")}));
    gestures->dragEnded(lane, QPointF(250, 23));
    EXPECT_FALSE(gestures->drag());
    EXPECT_EQ(tooltips.back(), std::nullopt) << "the tooltip goes at the end";
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->seeks().empty());
}

TEST_F(AudioLaneGesturesTest, APressAwayFromTheLinePausesScrubsAndEndsWithAnExactSeek) {
    addKeyframe(10, 0);
    player->play();
    // The press at 20 s is away from the 0 dB line, so the drag scrubs: each change seeks with
    // tolerance and the release seeks exactly.
    drag({at(20, -30), at(30, -30), QPointF(-50, 40)});
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->seeks(), (std::vector{scrubbed(20), scrubbed(30), scrubbed(0), exact(0)}))
        << "the release left of the lane seeks to 0";
    EXPECT_EQ(keyframes().size(), 1u);
    EXPECT_DOUBLE_EQ(keyframes()[0].gainDB, 0);
    EXPECT_TRUE(tooltips.empty() || !tooltips.back());

    // Past the end of the recording there is no line to add to.
    drag({QPointF(1005, kGeometry.gainY(0))});
    EXPECT_EQ(keyframes().size(), 1u);
    // x 1005 is 100.5 s. No keyframe is added past the recording, and the seek stops at the 100 s
    // end.
    EXPECT_EQ(player->seeks().back(), exact(100));
}

TEST_F(AudioLaneGesturesTest, AClickNearAKeyframeMovesItAndTiesGoToTheEarlierOne) {
    const QUuid first = addKeyframe(10, 0);
    const QUuid second = addKeyframe(11, 0);
    // 5 px from both handle centres.
    drag({QPointF(105, kGeometry.gainY(0))});
    // The handles sit at x 100 and x 110. A tie at 105 picks the earlier keyframe, and dragging it
    // by 0 px leaves it at the click time of 10.5 s.
    EXPECT_DOUBLE_EQ(keyframe(first)->time, 10.5);
    EXPECT_DOUBLE_EQ(keyframe(second)->time, 11);

    // Within 8 px of the second one: it moves to the click point.
    drag({QPointF(114, 15)});
    // The guide lies near y 11.9, so (114, 15) is about 5 px from the handle at (110, 11.9). That
    // is inside 8 px, and the keyframe takes both the click's time and its gain.
    EXPECT_DOUBLE_EQ(keyframe(second)->time, 11.4);
    EXPECT_DOUBLE_EQ(keyframe(second)->gainDB, AudioLaneGeometry::gainDB(15, 46));
    EXPECT_EQ(keyframes().size(), 2u);
}

TEST_F(AudioLaneGesturesTest, AltDeletesOnlyAKeyframeReleasedWhereItWasPressed) {
    const QUuid id = addKeyframe(50, -12);
    // The release lies 4 px from the press, past the 3 px limit.
    drag({at(50, -12), at(50, -12) + QPointF(4, 0)}, kAlt);
    EXPECT_TRUE(keyframe(id)) << "a drag of more than 3 px deletes nothing";
    EXPECT_DOUBLE_EQ(keyframe(id)->time, 50) << "nor moves it";

    // Alt let go during the drag changes nothing: the mode was chosen at the press.
    gestures->dragChanged(lane, at(50, -12) + QPointF(2, 0), kAlt);
    // Keys passed after the press are ignored. The 2 px release stays within 3 px, so the Alt
    // press deletes the keyframe.
    gestures->dragChanged(lane, at(50, -12) + QPointF(2, 0), kNoKeys);
    gestures->dragEnded(lane, at(50, -12) + QPointF(2, 0));
    EXPECT_FALSE(keyframe(id));

    // Away from keyframes Alt acts as without it: a press on the line adds.
    drag({at(70, 0)}, kAlt);
    ASSERT_EQ(keyframes().size(), 1u);
    EXPECT_DOUBLE_EQ(keyframes()[0].time, 70);
}

TEST_F(AudioLaneGesturesTest, ASecondClickWithinTheDoubleClickTimeResetsToZero) {
    const QUuid id = addKeyframe(10, 6);
    const QUuid other = addKeyframe(60, 6);
    drag({at(10, 6)});
    // lastClick records the keyframe clicked and the fake clock's time, so a later click on the
    // same keyframe can count as a double click.
    EXPECT_EQ(gestures->lastClick(), (AudioLaneGestures::LastClick{id, time.nowNs()}));
    advanceMs(300);
    // 300 ms later counts as a double click; the 400 ms gap below does not.
    drag({at(10, 6)});
    EXPECT_DOUBLE_EQ(keyframe(id)->gainDB, 0) << "still at 0 dB after the release";
    EXPECT_DOUBLE_EQ(keyframe(id)->time, 10);
    EXPECT_FALSE(gestures->lastClick());
    EXPECT_TRUE(tooltips.empty() || !tooltips.back());

    // Too late: a new single click.
    drag({at(60, 6)});
    advanceMs(400);
    drag({at(60, 6)});
    EXPECT_NEAR(keyframe(other)->gainDB, 6, 1e-9);
    // Another keyframe in between: no double click either.
    advanceMs(100);
    // A click on the other keyframe at 10 s replaces lastClick, so the next click at 60 s is a
    // single one.
    gestures->dragChanged(lane, at(10, 0), kNoKeys);
    gestures->dragEnded(lane, at(10, 0));
    drag({at(60, 6)});
    EXPECT_NEAR(keyframe(other)->gainDB, 6, 1e-9);

    // The reset holds until the pointer really moves, then the drag moves it.
    advanceMs(100);
    // A 2 px move leaves the reset in place. The move to (70 s, -6 dB) is large enough that the
    // drag carries the keyframe there.
    drag({at(60, 6), at(60, 6) + QPointF(0, 2), at(70, -6)});
    EXPECT_DOUBLE_EQ(keyframe(other)->time, 70);
    EXPECT_NEAR(keyframe(other)->gainDB, -6, 1e-9);
}

TEST_F(AudioLaneGesturesTest, ShiftClicksSeekAndShiftDragsSelect) {
    model->selectRange(10, 20);
    addKeyframe(50, 0);
    player->play();
    // Shift wins over the keyframe under the pointer: the click seeks and leaves the gain alone.
    drag({at(50, 0)}, kShift);
    EXPECT_EQ(player->seeks(), (std::vector{scrubbed(50), exact(50)}));
    EXPECT_EQ(model->selectedRange(), (TimeRange{10, 20})) << "the selection stays";
    EXPECT_EQ(keyframes()[0].gainDB, 0);
    EXPECT_TRUE(player->isPlaying()) << "a selection does not pause";

    // x 300 to 600 is 30 s to 60 s. The press scrubs once, adding a third seek to the two from the
    // click.
    drag({QPointF(300, 10), QPointF(450, 10), QPointF(600, 30)}, kShift);
    EXPECT_EQ(model->selectedRange(), (TimeRange{30, 60}));
    EXPECT_EQ(player->seeks().size(), 3u);
    EXPECT_EQ(player->seeks().back(), scrubbed(30)) << "only the press scrubs: a Shift-drag ends without a seek";

    // 0.3 px is 0.03 s, and the too-short range clears the selection.
    drag({QPointF(300, 10), QPointF(300.3, 20)}, kShift);
    EXPECT_FALSE(model->selectedRange()) << "shorter than 0.05 s";
}

TEST_F(AudioLaneGesturesTest, WithoutAutomationPressesNeverHitKeyframes) {
    const QUuid id = addKeyframe(50, 0);
    for (const AudioLaneGestures::Lane& hidden :
         {AudioLaneGestures::Lane{kGeometry, false, 0, 16},
          AudioLaneGestures::Lane{AudioLaneGeometry{1000, 100, true}, false, 0, 16}}) {
        player->play();
        // The second Lane field is false for an expanded and then a collapsed geometry. The press
        // lands on the keyframe's handle yet still starts a scrub, which pauses playback.
        gestures->dragChanged(hidden, at(50, 0), kNoKeys);
        EXPECT_EQ(gestures->drag()->mode, Mode::scrub());
        EXPECT_FALSE(player->isPlaying());
        gestures->dragEnded(hidden, at(50, 0));
    }
    EXPECT_EQ(keyframes().size(), 1u);
    EXPECT_DOUBLE_EQ(keyframe(id)->time, 50);
}

}  // namespace
}  // namespace rendivo::test
