/*
 * Exercises the audio lanes under the timeline, first through the static height rule and then on a
 * loaded take through a fixture that waits for both waveforms and a non-empty ducking envelope
 * before building a TimelineView. The fixture's helpers turn a time and a gain into lane-local
 * points, add keyframes through the model and read them back by id, so each test can drive the
 * lanes with mouse, keyboard or menu input and check the stored project. The tests cover geometry
 * and collapsing, the drawn pixels, column caching, the keyframe menu, dragging and keyboard
 * editing.
 */
#include "app/RendivoPalette.h"
#include "editor/EditorFixture.h"
#include "editor_ui/AudioLaneView.h"
#include "editor_ui/AudioLanesView.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/TimelineView.h"
#include "model/GainText.h"
#include "model/TimeText.h"

#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

const AudioTrack kLanesMic = AudioTrack::microphone;
const AudioTrack kLanesSystem = AudioTrack::systemAudio;

// An expanded lane is 46 px and a collapsed one 16 px, with 4 px between lanes: two expanded give
// 46 + 4 + 46 = 96, and collapsing one gives 16 + 4 + 46 = 66. A collapsed track that is not in
// the track list adds nothing, and an empty list gives 0.
TEST(AudioLanesViewTest, TotalHeightAddsLanesAndTheSpacingBetweenThem) {
    struct Case {
        const char* name;
        std::vector<AudioTrack> tracks;
        std::set<AudioTrack> collapsed;
        int height;
    };
    for (const Case& c : {Case{"None", {}, {kLanesMic}, 0}, Case{"OneExpanded", {kLanesMic}, {}, 46},
                          Case{"OneCollapsed", {kLanesMic}, {kLanesMic}, 16},
                          Case{"TwoExpanded", {kLanesMic, kLanesSystem}, {}, 96},
                          Case{"OneOfTwoCollapsed", {kLanesMic, kLanesSystem}, {kLanesSystem}, 66},
                          Case{"CollapsedTrackNotShown", {kLanesMic}, {kLanesSystem}, 46}})
        EXPECT_EQ(AudioLanesView::totalHeight(c.tracks, c.collapsed), c.height) << c.name;
}

// Reads the grey level of the pixel nearest the point, so the colour checks can compare brightness
// as one number.
int laneLuminance(const QImage& image, QPointF point) { return qGray(image.pixel(point.toPoint())); }

// A loaded 4 s take with a microphone that is silent from 1 s to 2 s and a
// quieter system audio that ducks under it, in the timeline at the editor's
// size: 1000 px of axis, 250 px a second from x = 16.
class AudioLanesViewFixture : public EditorFixture {
protected:
    void SetUp() override {
        TakeLayout layout;
        layout.duration = 4;
        layout.frameRate = 10;
        ToneLayout microphone;
        microphone.silences = {TimeRange{1, 2}};
        layout.microphone = microphone;
        ToneLayout systemAudio;
        systemAudio.frequencyHz = 330;
        systemAudio.levelDb = -18;
        layout.systemAudio = systemAudio;
        RecordingProject project = writeTake(layout);
        project.edit.audio.ducking.enabled = true;
        saveProject(folder, project);
        ASSERT_TRUE(openAndLoad(project));
        // Loading is asynchronous, so the lanes are built only once both waveforms exist and the
        // mix plan carries a ducking envelope; otherwise the ducking and busy checks would race
        // the load.
        ASSERT_TRUE(eventually([&] {
            return model->waveforms().size() == 2 && model->mixPlan() && !model->mixPlan()->duckingEnvelope.isEmpty();
        }));
        timeline = std::make_unique<TimelineView>(*model, 16, 10);
        // 1032 is the 1000 px axis plus 16 px on each side, and the extra 96 px in height is room
        // for the two expanded lanes.
        timeline->resize(1032, 132 + 96);
        timeline->show();
        ASSERT_TRUE(timeline->audioLanes());
    }

    AudioLanesView& lanes() const { return *timeline->audioLanes(); }
    AudioLaneView& lane(AudioTrack track) const { return *lanes().lane(track); }
    // Lane-local coordinates: x is time × 250 because the lane itself starts at x = 16, so 2 s
    // gives x = 500, and y comes from the lane's own gain mapping for a 46 px lane.
    static QPointF laneAt(double time, double gain) { return {time * 250, AudioLaneGeometry::gainY(gain, 46)}; }

    QUuid addKeyframe(AudioTrack track, double time, double gain) { return model->addKeyframe(track, time, gain).id; }
    // Returns nullopt once the keyframe is gone, which the tests use to check deletion.
    std::optional<AudioGainKeyframe> keyframe(AudioTrack track, QUuid id) const {
        for (const AudioGainKeyframe& k : model->project().edit.audio.track(track).keyframes)
            if (k.id == id)
                return k;
        return std::nullopt;
    }

    std::unique_ptr<TimelineView> timeline;
};

TEST_F(AudioLanesViewFixture, TwoLanesSitUnderTheBandAndFollowTheCollapsedSet) {
    // The lanes sit 106 px down; the system lane starts at 50, which is the mic's 46 px plus the 4
    // px spacing.
    EXPECT_EQ(lanes().geometry(), QRect(0, 106, 1032, 96));
    ASSERT_EQ(lanes().lanes().size(), 2u);
    EXPECT_EQ(lanes().lanes()[0]->track(), kLanesMic);
    EXPECT_EQ(lane(kLanesMic).geometry(), QRect(16, 0, 1000, 46));
    EXPECT_EQ(lane(kLanesSystem).geometry(), QRect(16, 50, 1000, 46));
    EXPECT_EQ(lane(kLanesMic).accessibleName(), "Microphone lane");
    EXPECT_EQ(lane(kLanesSystem).accessibleName(), "System Audio lane");
    EXPECT_DOUBLE_EQ(timeline->layout().playheadLine.bottom(), 106 + 96) << "the playhead reaches the lanes' bottom";
    // Only the system lane is ducked under the microphone, so only it shows the ducking badge and
    // shading.
    EXPECT_TRUE(lane(kLanesSystem).layout().header.ducking);
    EXPECT_TRUE(lane(kLanesSystem).layout().ducking);
    EXPECT_FALSE(lane(kLanesMic).layout().ducking);
    EXPECT_FALSE(lane(kLanesMic).findChild<BusyIndicator*>()->isVisible()) << "the waveform has loaded";

    auto* collapse = lane(kLanesMic).findChild<QToolButton*>(QStringLiteral("collapseLane"));
    ASSERT_TRUE(collapse);
    EXPECT_EQ(collapse->toolTip(), "Collapse lane");
    EXPECT_EQ(collapse->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    collapse->click();
    EXPECT_EQ(model->collapsedAudioLanes(), (std::set<AudioTrack>{kLanesMic}));
    // Collapsing the mic moves the system lane up to 16 + 4 = 20 and shrinks the area to 66.
    EXPECT_EQ(lanes().height(), 66);
    EXPECT_EQ(lane(kLanesMic).geometry(), QRect(16, 0, 1000, 16));
    EXPECT_EQ(lane(kLanesSystem).geometry(), QRect(16, 20, 1000, 46));
    EXPECT_EQ(collapse->toolTip(), "Expand lane");

    model->toggleLaneCollapsed(kLanesSystem);
    EXPECT_FALSE(lane(kLanesSystem).layout().header.ducking) << "a collapsed lane hides the badge";
    EXPECT_FALSE(lane(kLanesSystem).layout().ducking);
}

TEST_F(AudioLanesViewFixture, TheRenderingMatchesTheLayout) {
    // At 250 px a second the cut 2.5–3.0 s covers x 625–750, the trim hides x below 100 and the
    // selection covers x 300–400, which the pixel samples below rely on.
    model->modifyProject([](RecordingProject& project) { project.edit.cuts.push_back(cut(2.5, 3.0)); });
    model->setTrimStart(0.4);
    model->selectRange(1.2, 1.6);
    const std::vector<QUuid> ids{addKeyframe(kLanesSystem, 0.8, -6), addKeyframe(kLanesSystem, 2.2, 6),
                                 addKeyframe(kLanesSystem, 3.6, -72)};
    const AudioLaneLayout system = lane(kLanesSystem).layout();
    ASSERT_EQ(system.handles.size(), 3u);
    ASSERT_EQ(system.cuts.size(), 1u);
    ASSERT_TRUE(system.selection && system.ducking && system.envelope);

    const QImage systemImage = lane(kLanesSystem).grab().toImage();
    const QImage micImage = lane(kLanesMic).grab().toImage();
    // A gain of −72 dB is clamped to the bottom, at 44 in the 46 px lane.
    EXPECT_DOUBLE_EQ(system.handles[2].centre.y(), 44) << "a silent keyframe sits on the bottom edge";

    // Selected, the lane draws its handles 7 px across: the pixel nearest to
    // each centre is the window background inside the border.
    model->setSelectedAudioTrack(kLanesSystem);
    const QImage emphasised = lane(kLanesSystem).grab().toImage();
    const QColor background = RendivoPalette::background(&lane(kLanesSystem));
    for (const AudioLaneLayout::Handle& handle : lane(kLanesSystem).layout().handles) {
        ASSERT_EQ(handle.diameter, 7);
        // Subtracting 0.5 before rounding picks the pixel that contains the centre rather than the
        // one right of it.
        const QColor pixel = emphasised.pixelColor(int(std::lround(handle.centre.x() - 0.5)),
                                                   int(std::lround(handle.centre.y() - 0.5)));
        EXPECT_NEAR(pixel.red(), background.red(), 6) << "a handle at " << handle.time;
        EXPECT_NEAR(pixel.green(), background.green(), 6) << "a handle at " << handle.time;
        EXPECT_NEAR(pixel.blue(), background.blue(), 6) << "a handle at " << handle.time;
    }

    // Near the bottom, under the bars and away from the lines: plain, shaded, cut, selected.
    const double bottom = 45;
    // x 560 is 2.24 s, outside the trim, the cut and the selection, so it is the plain reference
    // colour.
    const QColor plain = systemImage.pixelColor(560, int(bottom));
    EXPECT_LT(laneLuminance(systemImage, QPointF(50, bottom)), qGray(plain.rgb()) - 40) << "the trimmed-off start";
    const QColor removed = systemImage.pixelColor(690, int(bottom));
    EXPECT_GT(removed.red() - removed.blue(), plain.red() - plain.blue() + 10) << "the removed range";
    const QColor selected = systemImage.pixelColor(350, int(bottom));
    EXPECT_GT(selected.blue() - selected.red(), plain.blue() - plain.red() + 5) << "the selection";

    // The microphone's bars: its tone at 0.8 s, its silence at 1.5 s.
    EXPECT_LT(laneLuminance(micImage, QPointF(200, 19)), laneLuminance(micImage, QPointF(450, 19)) - 20);
    EXPECT_EQ(laneLuminance(micImage, QPointF(450, 19)), laneLuminance(micImage, QPointF(450, 8)))
        << "a silent column draws a 1 px bar only";
}

TEST_F(AudioLanesViewFixture, ColumnsAreComputedOncePerWholeWidth) {
    // The key pairs the lane's width with the waveform's bucket count; only a change to either
    // should recompute the columns.
    const int computed = lane(kLanesMic).columns().computations();
    EXPECT_EQ(lane(kLanesMic).columns().columnsKey(),
              (AudioLaneView::ColumnsKey{1000, int(model->waveforms().at(kLanesMic).bucketCount())}));

    QCoro::waitFor(model->seek(2));
    addKeyframe(kLanesMic, 1, -3);
    model->modifyProject([](RecordingProject& project) { project.duration = 3.5; });
    lane(kLanesMic).grab();
    EXPECT_EQ(lane(kLanesMic).columns().computations(), computed) << "playhead, edit and duration keep them";

    // Widening the timeline by 100 px widens the lane from 1000 to 1100, a new key and one more
    // computation.
    timeline->resize(1132, timeline->height());
    EXPECT_EQ(lane(kLanesMic).columns().computations(), computed + 1);
    EXPECT_EQ(lane(kLanesMic).columns().columnsKey().width, 1100);
}

TEST_F(AudioLanesViewFixture, TheKeyframeMenuResetsAndDeletes) {
    const QUuid id = addKeyframe(kLanesMic, 1.5, -20);
    std::unique_ptr<QMenu> menu = lane(kLanesMic).keyframeMenu(id);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Reset to 0 dB");
    EXPECT_EQ(menu->actions()[1]->text(), "Delete Keyframe");
    // Reset changes the gain only and keeps the keyframe's time.
    menu->actions()[0]->trigger();
    EXPECT_DOUBLE_EQ(keyframe(kLanesMic, id)->gainDB, 0);
    EXPECT_DOUBLE_EQ(keyframe(kLanesMic, id)->time, 1.5);
    menu->actions()[1]->trigger();
    EXPECT_FALSE(keyframe(kLanesMic, id));
}

TEST_F(AudioLanesViewFixture, DraggingAKeyframeShowsTheTooltipUntilTheRelease) {
    const QUuid id = addKeyframe(kLanesSystem, 2, 0);
    AudioLaneView& system = lane(kLanesSystem);
    // Pressing on the keyframe's handle starts a drag and makes the system track the selected one.
    const QPoint press = laneAt(2, 0).toPoint();
    QTest::mousePress(&system, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(model->selectedAudioTrack(), kLanesSystem);
    QTest::mouseMove(&system, laneAt(3, -15).toPoint());
    ASSERT_TRUE(lanes().tooltip());
    // The tooltip is placed in the lanes' coordinates, so the lane-local y is offset by the system
    // lane's top of 50.
    EXPECT_EQ(lanes().tooltip()->y, laneAt(3, -15).toPoint().y() + 50) << "in the lanes area";
    EXPECT_TRUE(lanes().tooltip()->text.endsWith(QStringLiteral("\n0:03.0")));
    EXPECT_NEAR(keyframe(kLanesSystem, id)->time, 3, 0.01);
    QTest::mouseRelease(&system, Qt::LeftButton, Qt::NoModifier, laneAt(3, -15).toPoint());
    EXPECT_FALSE(lanes().tooltip());
    EXPECT_FALSE(system.gestures().drag());
}

TEST_F(AudioLanesViewFixture, KeyframesAreSelectedMovedAndDeletedFromTheKeyboard) {
    // Added late first so that Tab order by time, not by insertion, is checked.
    const QUuid late = addKeyframe(kLanesMic, 3, -6);
    const QUuid early = addKeyframe(kLanesMic, 1, -6);
    timeline->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(timeline.get()));
    AudioLaneView& mic = lane(kLanesMic);
    QWindow* window = timeline->windowHandle();
    const auto description = [](double gain, double time) {
        return QStringLiteral("Keyframe ") + formatGainDB(1, gain) + QStringLiteral(" at ") + formatTimeTenths(time);
    };

    // Tab comes to the lane itself: its keys go on to the editor.
    mic.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(mic.hasFocus());
    EXPECT_TRUE(mic.accessibleDescription().isEmpty());
    // With no keyframe selected the lane leaves arrow keys unaccepted, so they reach the editor.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(&mic, &right);
    EXPECT_FALSE(right.isAccepted());

    // Then Tab walks the keyframes in time order.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(mic.hasFocus());
    EXPECT_EQ(mic.accessibleDescription(), description(-6, 1));
    // Right moves the selected keyframe 0.1 s (1 → 1.1), and Shift+Up followed by Down raise its
    // gain by 5 dB in all (−6 → −1).
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_NEAR(keyframe(kLanesMic, early)->time, 1.1, 1e-9);
    EXPECT_NEAR(keyframe(kLanesMic, early)->gainDB, -1, 1e-9);
    EXPECT_EQ(mic.accessibleDescription(), description(-1, 1.1));
    EXPECT_EQ(keyframe(kLanesMic, late)->time, 3) << "only the selected one moves";

    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(mic.accessibleDescription(), description(-6, 3));
    // With Shift the time step is 1 s, so 3 → 2.
    QTest::keyClick(window, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NEAR(keyframe(kLanesMic, late)->time, 2, 1e-9);
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_FALSE(keyframe(kLanesMic, late));
    EXPECT_EQ(mic.accessibleDescription(), description(-1, 1.1)) << "the neighbour is selected next";
    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_FALSE(keyframe(kLanesMic, early));
    EXPECT_TRUE(mic.accessibleDescription().isEmpty());

    // A press on a keyframe selects it for the keys, too.
    const QUuid pressed = addKeyframe(kLanesMic, 2, 0);
    QTest::mouseClick(&mic, Qt::LeftButton, Qt::NoModifier, laneAt(2, 0).toPoint());
    EXPECT_EQ(mic.accessibleDescription(), description(0, 2));
    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_FALSE(keyframe(kLanesMic, pressed));

    // Past the last keyframe Tab leaves the lane.
    addKeyframe(kLanesMic, 1, 0);
    mic.setFocus(Qt::TabFocusReason);
    // With one keyframe, the first Tab selects it and the second passes focus out of the lane.
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(mic.hasFocus());
    EXPECT_TRUE(mic.accessibleDescription().isEmpty());
}

}  // namespace
}  // namespace rendivo::test
