/*
 * Checks the pure geometry and layout code behind the audio lanes, with no widgets involved. It
 * covers the stacking offsets, the mapping between pointer heights and gain in dB, the cache of
 * waveform columns, and the bars drawn from those columns. Most tests build AudioLaneInputs for a
 * 100 s recording on a 1000 px lane and pass them to AudioLaneLayout::make with a timeline scale
 * and fixed columns. They then compare the rects, paints, envelope points, handles and header text
 * it returns. Each case varies one input such as trim, cuts, collapse, emphasis, solo or ducking.
 */
#include "editor_ui/AudioLaneLayout.h"
#include "editor_ui/AudioLanesView.h"

#include <gtest/gtest.h>

namespace rendivo {
namespace {

using Role = TimelinePaint::Role;
const AudioTrack kLaneMic = AudioTrack::microphone;
const AudioTrack kLaneSystem = AudioTrack::systemAudio;

// Bars at the same places, within float precision (the columns are floats).
void expectLaneBarsNear(const std::vector<QRectF>& actual, const std::vector<QRectF>& expected, const char* name) {
    // A count mismatch stops this helper before it indexes past either vector.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-5) << name << " bar " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-5) << name << " bar " << i;
        EXPECT_NEAR(actual[i].width(), expected[i].width(), 1e-5) << name << " bar " << i;
        EXPECT_NEAR(actual[i].height(), expected[i].height(), 1e-5) << name << " bar " << i;
    }
}

TEST(AudioLaneGeometryTest, LaneOffsetsStackTheLanesAboveWithTheirSpacing) {
    const std::vector<AudioTrack> both{kLaneMic, kLaneSystem};
    // An expanded lane takes 50 px of offset and a collapsed one 20 px; the lane's own state does
    // not affect its offset.
    EXPECT_EQ(AudioLanesView::laneOffset(both, {}, 0), 0);
    EXPECT_EQ(AudioLanesView::laneOffset(both, {}, 1), 50);
    EXPECT_EQ(AudioLanesView::laneOffset(both, {kLaneMic}, 1), 20);
    EXPECT_EQ(AudioLanesView::laneOffset(both, {kLaneSystem}, 1), 50) << "only the lanes above count";
}

TEST(AudioLaneGeometryTest, PointerHeightsGiveTheScaleGainSnappedAndClamped) {
    struct Case {
        const char* name;
        double y;
        double laneHeight;
        double gain;
    };
    // On a 46 px lane, y 3 to 43 spans +12 to -42 dB, which is 54 dB over 40 px. Below that the
    // gain drops to -72, and heights above clamp to +12. For example, 11.3 is about 0.59 px below
    // the 0 dB guide near 11.89, and 0.59 × 54 / 40 gives about 0.795 dB. A height of 11.5 lies
    // nearer the guide and snaps to 0.
    for (const Case& c : {Case{"TopInset", 3, 46, 12}, Case{"AboveTheLane", -10, 46, 12},
                          Case{"SnapsToZero", 11.5, 46, 0}, Case{"JustOutsideTheSnap", 11.3, 46, 0.795},
                          Case{"BottomInset", 43, 46, -42}, Case{"OneBelowTheInset", 44, 46, -72},
                          Case{"BelowTheLane", 80, 46, -72}, Case{"CollapsedBottom", 14, 16, -72},
                          Case{"CollapsedMiddle", 8, 16, -15}})
        EXPECT_NEAR(AudioLaneGeometry::gainDB(c.y, c.laneHeight), c.gain, 1e-9) << c.name;
}

TEST(AudioLaneGeometryTest, HandlesStayOnTheLaneWhileTheLineDoesNot) {
    AudioLaneGeometry expanded{1000, 100, false};
    // 0 dB sits 12/54 of the 40 px span down, which is 2/9, below the 3 px inset.
    EXPECT_NEAR(expanded.guideY(), 40.0 * 2 / 9 + 3, 1e-12);
    EXPECT_NEAR(expanded.gainY(0), expanded.guideY(), 1e-12) << "the guide is the 0 dB line";
    // At -72 dB the line falls below the lane, but its handle clamps to y 44 so it stays on the
    // lane.
    EXPECT_EQ(expanded.handleCentre(50, -72), QPointF(500, 44));
    EXPECT_DOUBLE_EQ(expanded.handleCentre(0, 12).y(), 3);
    EXPECT_GT(expanded.gainY(-72), 46) << "the envelope runs below the lane";

    AudioLaneGeometry collapsed{1000, 100, true};
    // On a collapsed 16 px lane, handles span y 3 to 14.
    EXPECT_DOUBLE_EQ(collapsed.handleCentre(10, -72).y(), 14);
    EXPECT_DOUBLE_EQ(collapsed.handleCentre(10, 12).y(), 3);
    EXPECT_DOUBLE_EQ(collapsed.height(), 16);
}

TEST(AudioLaneColumnsTest, ColumnsAreComputedOncePerWholeWidthAndBucketCount) {
    AudioWaveform waveform;
    waveform.peaks.assign(1000, 0.5f);
    waveform.rms.assign(1000, 0.25f);
    AudioLaneColumns lane;
    // A fresh cache has width 0 and bucket count -1, which means no waveform.
    EXPECT_EQ(lane.columnsKey(), (AudioLaneColumns::ColumnsKey{0, -1}));
    EXPECT_FALSE(lane.columns());

    // The width is truncated, so 300.7 becomes 300 columns, and the key records the waveform's
    // 1000 peaks. The duration does not enter the key.
    EXPECT_TRUE(lane.refreshColumns(&waveform, 300.7, 10));
    EXPECT_EQ(lane.columnsKey(), (AudioLaneColumns::ColumnsKey{300, 1000}));
    ASSERT_TRUE(lane.columns());
    EXPECT_EQ(lane.columns()->peaks.size(), 300u);
    EXPECT_EQ(lane.columns()->peaks.front(), 0.5f);

    EXPECT_FALSE(lane.refreshColumns(&waveform, 300.2, 10)) << "the same whole width";
    EXPECT_FALSE(lane.refreshColumns(&waveform, 300.2, 50)) << "a new duration alone";
    EXPECT_TRUE(lane.refreshColumns(&waveform, 301, 10));
    waveform.peaks.push_back(1);
    waveform.rms.push_back(1);
    EXPECT_TRUE(lane.refreshColumns(&waveform, 301, 10)) << "a new waveform";
    // Three real computations: widths 300 and 301, then the grown waveform.
    EXPECT_EQ(lane.computations(), 3);

    // Dropping the waveform changes the key to bucket count -1 and clears the columns. It still
    // reports a change.
    EXPECT_TRUE(lane.refreshColumns(nullptr, 301, 10));
    EXPECT_EQ(lane.columnsKey(), (AudioLaneColumns::ColumnsKey{301, -1}));
    EXPECT_FALSE(lane.columns());
    EXPECT_FALSE(lane.refreshColumns(nullptr, 301.9, 10));

    AudioLaneColumns zeroWidth;
    zeroWidth.refreshColumns(&waveform, 0.4, 10);
    // A width that truncates to 0 still yields one column.
    EXPECT_EQ(zeroWidth.columns()->peaks.size(), 1u) << "at least one column";
}

TEST(AudioLaneLayoutTest, WaveformBarsAreHalfHeightsFromTheMiddle) {
    AudioWaveform::Columns columns;
    columns.peaks = {0, 0.1f, 0.5f, 2};
    columns.rms = {0, 0.02f, 0.25f, 1};
    std::vector<QRectF> peaks, rms;
    // On a 46 px lane the middle is 23 and the half-height is (46 - 4) / 2 = 21 px per unit. So
    // 0.5 gives 10.5 px either side, and a peak of 2 clamps to 1, a bar from y 2 to 44.
    AudioLaneLayout::waveformBars(columns, 2, 46, peaks, rms);

    // Four columns on 2 px: each column 0.5 px wide, each bar 1 px; a bar
    // lower than 1 px is 1 px high round the middle.
    expectLaneBarsNear(peaks,
                       {QRectF(0, 22.5, 1, 1), QRectF(0.5, 23 - 2.1, 1, 4.2), QRectF(1, 23 - 10.5, 1, 21),
                        QRectF(1.5, 2, 1, 42)},
                       "peaks");
    expectLaneBarsNear(rms,
                       {QRectF(0, 22.5, 1, 1), QRectF(0.5, 22.5, 1, 1), QRectF(1, 23 - 5.25, 1, 10.5),
                        QRectF(1.5, 2, 1, 42)},
                       "rms");

    std::vector<QRectF> wide, wideRms;
    // Two columns on 5 px are 2.5 px each. On 16 px, 0.5 times the 6 px half-height gives a bar 6
    // px high from y 5.
    AudioLaneLayout::waveformBars(AudioWaveform::Columns{{0.5f, 0.5f}, {0.5f, 0.5f}}, 5, 16, wide, wideRms);
    expectLaneBarsNear(wide, {QRectF(0, 5, 2.5, 6), QRectF(2.5, 5, 2.5, 6)}, "columns wider than 1 px");
}

// A 100 s recording on 1000 px.
class AudioLaneLayoutFixture : public ::testing::Test {
protected:
    AudioLaneInputs inputs(AudioTrack track = kLaneMic) const {
        AudioLaneInputs in;
        in.track = track;
        in.duration = 100;
        in.hasWaveform = true;
        in.trim = {0, 100, 100};
        return in;
    }
    static AudioGainKeyframe keyframe(double time, double gain) {
        AudioGainKeyframe k;
        k.time = time;
        k.gainDB = gain;
        return k;
    }
    AudioLaneLayout layout(const AudioLaneInputs& in) const {
        return AudioLaneLayout::make(in, scale, columns);
    }

    // 1032 px less 16 px padding on each side leaves the 1000 px lane, at 10 px a second.
    TimelineScale scale = TimelineScale::make(1032, 100, 16);
    std::optional<AudioWaveform::Columns> columns = AudioWaveform::Columns{{0.5f, 0.5f}, {0.2f, 0.2f}};
};

TEST_F(AudioLaneLayoutFixture, RangesShadesAndSelectionFollowTheTimeline) {
    AudioLaneInputs in = inputs();
    TimelineCut manual;
    manual.start = 10;
    manual.end = 10.05;
    TimelineCut retake;
    retake.start = 40;
    retake.end = 50;
    retake.kind = TimelineCut::Kind::retake;
    in.cuts = CutTimeline({manual, retake}, 100);
    in.trim = {5, 90, 100};
    in.selectedRange = TimeRange{60, 60.01};
    const AudioLaneLayout lane = layout(in);

    ASSERT_EQ(lane.cuts.size(), 2u);
    // The manual cut is 0.05 s, only 0.5 px, so it widens to 2 px and is painted orange. The
    // retake is painted red.
    EXPECT_EQ(lane.cuts[0], (AudioLaneLayout::Fill{QRectF(100, 0, 2, 46), {Role::orange, 0.6, {}}}))
        << "at least 2 px wide";
    EXPECT_EQ(lane.cuts[1], (AudioLaneLayout::Fill{QRectF(400, 0, 100, 46), {Role::red, 0.6, {}}}));
    ASSERT_EQ(lane.trimShades.size(), 2u);
    // A trim of 5 to 90 s shades 0 to 50 px and 900 to 1000 px.
    EXPECT_EQ(lane.trimShades[0].rect, QRectF(0, 0, 50, 46));
    EXPECT_EQ(lane.trimShades[1].rect, QRectF(900, 0, 100, 46));
    EXPECT_EQ(lane.trimShades[0].paint, (TimelinePaint{Role::black, 0.4, {}}));
    ASSERT_TRUE(lane.selection);
    // 0.01 s is 0.1 px, so the selection widens to 1 px.
    EXPECT_EQ(*lane.selection, (AudioLaneLayout::Fill{QRectF(600, 0, 1, 46), {Role::accent, 0.14, {}}}))
        << "at least 1 px wide";

    in.collapsed = true;
    const AudioLaneLayout collapsed = layout(in);
    // A collapsed lane loses its ranges, waveform, envelope and handles; only the header tooltip
    // changes wording.
    EXPECT_TRUE(collapsed.cuts.empty() && collapsed.trimShades.empty() && !collapsed.selection);
    EXPECT_TRUE(collapsed.peaks.empty());
    EXPECT_FALSE(collapsed.envelope);
    EXPECT_TRUE(collapsed.handles.empty());
    EXPECT_EQ(collapsed.header.collapseTooltip, "Expand lane");
    EXPECT_EQ(layout(inputs()).header.collapseTooltip, "Collapse lane");
}

TEST_F(AudioLaneLayoutFixture, TheEnvelopeRunsFromStartToEndThroughThePointsOnTheRecording) {
    AudioLaneInputs in = inputs();
    const AudioLaneGeometry g{1000, 100, false};
    // Without keyframes the envelope is the 0 dB guide across the whole lane.
    EXPECT_EQ(layout(in).envelope->points, (QPolygonF{QPointF(0, g.guideY()), QPointF(1000, g.guideY())}))
        << "no keyframes: the 0 dB line";
    EXPECT_TRUE(layout(in).handles.empty());

    in.keyframes = {keyframe(20, -72), keyframe(50, 6), keyframe(140, 0)};
    const AudioLaneLayout lane = layout(in);
    ASSERT_TRUE(lane.envelope);
    // Before the first keyframe the line holds its -72 dB. The keyframe at 140 s lies past the
    // end, so at 100 s the line is 50/90 of the way from +6 to 0 dB.
    EXPECT_EQ(lane.envelope->points, (QPolygonF{QPointF(0, g.gainY(-72)), QPointF(200, g.gainY(-72)),
                                                QPointF(500, g.gainY(6)), QPointF(1000, g.gainY(6 - 6 * 50.0 / 90))}))
        << "the point past the end only bends the line's end";
    ASSERT_EQ(lane.handles.size(), 3u);
    // The -72 dB handle clamps to y 44, and its tooltip shows minus infinity rather than a number.
    EXPECT_EQ(lane.handles[0].centre, QPointF(200, 44));
    EXPECT_EQ(lane.handles[0].tooltip,
              QStringLiteral("\u2212\u221E at 0:20.0 — drag to change, Alt-click to delete, double-click to reset"));
    EXPECT_EQ(lane.handles[1].tooltip.left(17), QStringLiteral("+6.0 dB at 0:50.0"));
    EXPECT_EQ(lane.handles[0].diameter, 5);
    ASSERT_TRUE(lane.guide);
    EXPECT_EQ(*lane.guide, QLineF(0, g.guideY(), 1000, g.guideY()));

    in.showAutomation = false;
    const AudioLaneLayout hidden = layout(in);
    EXPECT_FALSE(hidden.envelope || hidden.guide);
    EXPECT_TRUE(hidden.handles.empty());
    EXPECT_FALSE(hidden.peaks.empty()) << "the waveform stays";
}

TEST_F(AudioLaneLayoutFixture, EmphasisAndSilenceChooseTheColours) {
    struct Case {
        const char* name;
        bool selected;
        bool hovering;
        bool muted;
        std::optional<AudioTrack> solo;
        TimelinePaint line;
        double lineWidth;
        TimelinePaint peaks;
        std::optional<QString> state;
    };
    // Muting multiplies the peak opacity by 0.35, and so does a solo on the other track. A solo on
    // this lane labels it solo even while it is muted, but the muted colours remain.
    const Case cases[] = {
        {"Plain", false, false, false, {}, {Role::primary, 0.45, {}}, 1, {Role::primary, 0.22, {}}, {}},
        {"Selected", true, false, false, {}, {Role::accent, 1, {}}, 1.5, {Role::accent, 0.22, {}}, {}},
        {"Hovered", false, true, false, {}, {Role::accent, 1, {}}, 1.5, {Role::primary, 0.22, {}}, {}},
        {"Muted", false, false, true, {}, {Role::secondary, 0.3, {}}, 1, {Role::primary, 0.22 * 0.35, {}}, "muted"},
        {"OtherSoloed", false, true, false, kLaneSystem, {Role::secondary, 0.5, {}}, 1.5,
         {Role::primary, 0.22 * 0.35, {}}, "muted"},
        {"SoloedWhileMuted", false, false, true, kLaneMic, {Role::secondary, 0.3, {}}, 1,
         {Role::primary, 0.22 * 0.35, {}}, "solo"},
        {"Soloed", false, false, false, kLaneMic, {Role::primary, 0.45, {}}, 1, {Role::primary, 0.22, {}}, "solo"},
    };
    for (const Case& c : cases) {
        AudioLaneInputs in = inputs();
        in.selected = c.selected;
        in.hovering = c.hovering;
        in.muted = c.muted;
        in.solo = c.solo;
        in.keyframes = {keyframe(10, 0)};
        const AudioLaneLayout lane = layout(in);
        EXPECT_EQ(lane.envelope->paint, c.line) << c.name;
        EXPECT_EQ(lane.envelope->width, c.lineWidth) << c.name;
        EXPECT_EQ(lane.peakPaint.role, c.peaks.role) << c.name;
        EXPECT_NEAR(lane.peakPaint.opacity, c.peaks.opacity, 1e-12) << c.name;
        EXPECT_EQ(lane.header.state, c.state) << c.name;
        // Handles grow from 5 to 7 px when the lane is selected or hovered, and only selection
        // adds a border.
        EXPECT_EQ(lane.handles[0].diameter, c.selected || c.hovering ? 7 : 5) << c.name;
        EXPECT_EQ(lane.border.has_value(), c.selected) << c.name;
        const TimelinePaint background =
            c.selected ? TimelinePaint{Role::accent, 0.10, {}} : TimelinePaint{Role::primary, 0.045, {}};
        EXPECT_EQ(lane.background, background) << c.name;
    }
    AudioLaneInputs soloed = inputs();
    soloed.solo = kLaneMic;
    // A solo state label is bold and orange.
    EXPECT_TRUE(layout(soloed).header.stateBold);
    EXPECT_EQ(layout(soloed).header.statePaint.role, Role::orange);
}

TEST_F(AudioLaneLayoutFixture, DuckingShowsOnlyOnTheExpandedSystemLaneWithDuckPoints) {
    const AudioEnvelope duck = AudioEnvelope::normalized({{10, 0}, {11, -12}, {20, -12}, {21, 0}});
    struct Case {
        const char* name;
        AudioTrack track;
        bool enabled;
        std::optional<AudioEnvelope> envelope;
        bool collapsed;
        bool curve;
        bool badge;
    };
    // The curve needs the system lane, ducking on, duck points and an expanded lane. The badge
    // needs only the system lane, ducking on and an expanded lane, so it shows without a plan or
    // points.
    for (const Case& c : {Case{"System", kLaneSystem, true, duck, false, true, true},
                          Case{"Microphone", kLaneMic, true, duck, false, false, false},
                          Case{"Off", kLaneSystem, false, duck, false, false, false},
                          Case{"NoPlan", kLaneSystem, true, std::nullopt, false, false, true},
                          Case{"NoPoints", kLaneSystem, true, AudioEnvelope{}, false, false, true},
                          Case{"Collapsed", kLaneSystem, true, duck, true, false, false}}) {
        AudioLaneInputs in = inputs(c.track);
        in.duckingEnabled = c.enabled;
        in.duckingEnvelope = c.envelope;
        in.collapsed = c.collapsed;
        in.keyframes = {keyframe(15, 6)};
        const AudioLaneLayout lane = layout(in);
        EXPECT_EQ(lane.ducking.has_value(), c.curve) << c.name;
        EXPECT_EQ(lane.header.ducking, c.badge) << c.name;
        if (lane.ducking) {
            const AudioLaneGeometry g{1000, 100, false};
            // The ducking curve is the keyframe envelope with the duck envelope added, laid out on
            // the same geometry.
            EXPECT_EQ(lane.ducking->points,
                      AudioLaneLayout::envelopeLine(AudioEnvelope::fromKeyframes(in.keyframes).adding(duck), g));
            EXPECT_EQ(lane.ducking->paint, (TimelinePaint{Role::orange, 0.4, {}}));
        }
    }
}

TEST_F(AudioLaneLayoutFixture, ALaneWithoutWaveformDrawsNoBarsAndShowsItIsBusy) {
    AudioLaneInputs in = inputs();
    in.hasWaveform = false;
    // With no waveform and no columns there are no bars, and the expanded header reports itself
    // busy.
    columns.reset();
    const AudioLaneLayout lane = layout(in);
    EXPECT_TRUE(lane.peaks.empty() && lane.rms.empty());
    EXPECT_TRUE(lane.header.busy);
    in.collapsed = true;
    EXPECT_FALSE(layout(in).header.busy) << "not on a collapsed lane";
    // The system track's header and accessible names differ from the microphone's.
    EXPECT_EQ(layout(inputs(kLaneSystem)).header.name, "System");
    EXPECT_EQ(layout(inputs(kLaneSystem)).accessibleName, "System Audio lane");
    EXPECT_EQ(layout(inputs()).accessibleName, "Microphone lane");
}

}  // namespace
}  // namespace rendivo
