/*
 * Tests the two kinds of suggestion ActivitySuggestionProvider makes from a SuggestionContext.
 * Dead sections come from silences of at least 15 s with no clicks and fewer than 20 mouse samples
 * inside. Zoom suggestions come from runs of at least three clicks spanning up to 4 s, and none
 * are made when a zoom marker is near or auto zoom is on. Each parameterised suite builds a
 * context from one named case, runs suggestions and checks every field of the output; the cases
 * pin the boundaries. A last test fixes the order of the two kinds.
 */
#include "analysis/ActivitySuggestionProvider.h"

#include "SuggestionFixtures.h"
#include "support/SuggestionNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;
using namespace rendivo::testing;

namespace {

using rendivo::test::SuggestionKind;

// Spreads count samples evenly from `from` to `to`, both ends included, e.g. (10, 25, 4) gives
// times 10, 15, 20, 25. The max keeps one sample from dividing by zero and puts it at `from`; a
// count of 0 gives none.
std::vector<MouseSample> samplesBetween(double from, double to, int count) {
    std::vector<MouseSample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back({from + (to - from) * i / std::max(count - 1, 1), 0.5, 0.5});
    return samples;
}

struct DeadCase {
    const char* name;
    SilenceRegion silence;
    std::vector<double> clickTimes;
    int samplesInside;
    // Whether exactly one dead-section suggestion is expected; otherwise none at all.
    bool dead;
};

class DeadSections : public ::testing::TestWithParam<DeadCase> {};

TEST_P(DeadSections, LongSilenceWithoutInput) {
    const DeadCase& c = GetParam();
    SuggestionContext context;
    context.silences = {c.silence};
    for (double t : c.clickTimes)
        context.events.clicks.push_back(click(t));
    // Both ends of the silence get a sample, so the 19 and 20 in the cases count samples at the
    // boundaries too.
    context.events.mouseSamples = samplesBetween(c.silence.start, c.silence.end, c.samplesInside);
    // Movement outside the silence does not count.
    context.events.mouseSamples.push_back({c.silence.end + 0.01, 0.1, 0.1});

    const auto made = ActivitySuggestionProvider().suggestions(context);
    // ASSERT stops the test on a wrong count, so made[0] is never read when nothing was made.
    ASSERT_EQ(made.size(), c.dead ? 1u : 0u);
    if (!c.dead)
        return;
    EXPECT_EQ(made[0].kind, SuggestionKind::deadSection);
    EXPECT_EQ(made[0].start, c.silence.start);
    EXPECT_EQ(made[0].end, c.silence.end);
    // The length is shown in whole seconds: every dead case here, 15.4 s included, reads as 15.
    EXPECT_EQ(made[0].title, QStringLiteral("15 s with nothing happening"));
    EXPECT_EQ(made[0].detail, QStringLiteral("No speech, clicks or cursor movement. Could be removed."));
    EXPECT_EQ(made[0].confidence, 0.5);
    EXPECT_EQ(made[0].source, QStringLiteral("activity"));
}

// A click exactly at either end of the silence counts as inside it, one 0.01 s after does not; 15
// s is long enough, 14.9 s is not.
INSTANTIATE_TEST_SUITE_P(Cases, DeadSections,
                         ::testing::Values(DeadCase{"tooShort", {10, 24.9}, {}, 0, false},
                                           DeadCase{"quiet", {10, 25}, {}, 0, true},
                                           DeadCase{"clickAtTheVeryEnd", {10, 25}, {25}, 0, false},
                                           DeadCase{"clickAtTheVeryStart", {10, 25}, {10}, 0, false},
                                           DeadCase{"clickJustAfter", {10, 25}, {25.01}, 0, true},
                                           DeadCase{"nineteenSamplesTolerated", {10, 25}, {}, 19, true},
                                           DeadCase{"twentySamplesAreActivity", {10, 25}, {}, 20, false},
                                           DeadCase{"roundedLength", {0, 15.4}, {}, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClusterCase {
    const char* name;
    std::vector<double> clickTimes;
    std::vector<double> markerTimes;
    bool autoZoom;
    // (first, last, count) of each suggestion.
    std::vector<std::tuple<double, double, int>> clusters;
};

class ClickClusters : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(ClickClusters, ZoomSuggestions) {
    const ClusterCase& c = GetParam();
    SuggestionContext context;
    // Set by every case, since "autoZoomOn" expects no zoom suggestions at all.
    context.project.edit.zoom.autoZoomEnabled = c.autoZoom;
    for (double t : c.clickTimes)
        context.events.clicks.push_back(click(t));
    for (double t : c.markerTimes)
        context.project.zoomMarkers.push_back(ZoomMarker{QUuid::createUuid(), t, {0.5, 0.5}, {}, {}});

    const auto made = ActivitySuggestionProvider().suggestions(context);
    ASSERT_EQ(made.size(), c.clusters.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        const auto [first, last, count] = c.clusters[i];
        EXPECT_EQ(made[i].kind, SuggestionKind::suggestedZoom);
        EXPECT_EQ(made[i].start, first);
        EXPECT_EQ(made[i].end, last);
        EXPECT_EQ(made[i].title, QString::number(count) + QStringLiteral(" clicks close together"));
        EXPECT_EQ(made[i].detail, QStringLiteral("Zooming in here would make the clicks easier to follow."));
        EXPECT_EQ(made[i].confidence, 0.45);
    }
}

// A run of 4 s with both ends included forms one cluster, and a click used by one cluster never
// starts another. A marker 4.9 s before or after the first click suppresses it, but one exactly 5
// s after does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClickClusters,
    ::testing::Values(ClusterCase{"twoClustersOneLargeEnough", {0, 1, 2, 5, 6}, {}, false, {{0, 2, 3}}},
                      ClusterCase{"windowIsInclusive", {10, 11, 12, 13, 14}, {}, false, {{10, 14, 5}}},
                      ClusterCase{"clustersNeverOverlap", {0, 3, 4, 4.5, 5, 8.5}, {}, false, {{0, 4, 3}, {4.5, 8.5, 3}}},
                      ClusterCase{"markerJustBeforeSuppresses", {10, 11, 12, 13, 14}, {14.9}, false, {}},
                      ClusterCase{"markerEarlierSuppresses", {10, 11, 12}, {5.1}, false, {}},
                      ClusterCase{"markerFiveSecondsAwayDoesNot", {10, 11, 12, 13, 14}, {15}, false, {{10, 14, 5}}},
                      ClusterCase{"autoZoomOn", {0, 1, 2, 10, 11, 12}, {}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CentreCase {
    const char* name;
    std::vector<std::pair<double, double>> positions;
    const char* centre;
};

class ZoomCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(ZoomCentre, ShortestRoundTripMean) {
    SuggestionContext context;
    context.project.edit.zoom.autoZoomEnabled = false;
    // The clicks fall at 1, 2 and 3 s, close enough to form the single cluster the test expects.
    double t = 1;
    for (const auto& [x, y] : GetParam().positions)
        context.events.clicks.push_back(click(t++, x, y));
    const auto made = ActivitySuggestionProvider().suggestions(context);
    ASSERT_EQ(made.size(), 1u);
    // The suggested centre is written into chapterTitle as "x,y".
    EXPECT_EQ(made[0].chapterTitle, QString::fromUtf8(GetParam().centre));
}

// The centre is the mean of the click positions, each number in its shortest round-trip form with
// ".0" kept on whole values: (0 + 0 + 1) / 3 gives 0.3333333333333333.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomCentre,
    ::testing::Values(CentreCase{"plain", {{0.5, 0.25}, {0.5, 0.25}, {0.5, 0.25}}, "0.5,0.25"},
                      CentreCase{"oneThird", {{0, 1}, {0, 1}, {1, 1}}, "0.3333333333333333,1.0"},
                      CentreCase{"wholeNumbers", {{1, 1}, {1, 1}, {1, 1}}, "1.0,1.0"},
                      CentreCase{"zero", {{0, 0}, {0, 0}, {0, 0}}, "0.0,0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActivitySuggestionProvider, DeadSectionsComeBeforeZoomSuggestions) {
    SuggestionContext context;
    context.project.edit.zoom.autoZoomEnabled = false;
    // The 20 s silence has no clicks in it, while the clicks at 1, 2 and 3 s form a cluster. The
    // dead section still comes first, though it lies later in time.
    context.silences = {{30, 50}};
    context.events.clicks = {click(1), click(2), click(3)};
    const auto made = ActivitySuggestionProvider().suggestions(context);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].kind, SuggestionKind::deadSection);
    EXPECT_EQ(made[1].kind, SuggestionKind::suggestedZoom);
}

}  // namespace
