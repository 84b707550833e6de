/*
 * Tests of grouping capture-source changes into timeline markers and of a marker's tooltip.
 * clusterSourceChanges is given a pixel threshold and a time-to-x mapping, so clustering depends
 * on distances on screen, not on seconds. The tests check that the input is sorted stably and that
 * a cluster's id and time come from its changes. A last test checks which early scene changes
 * sceneChangesForTrack drops.
 */
#include "editor_ui/SourceMarkerCluster.h"
#include "editor_ui/TimelineLayout.h"

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// A display change with fixed size and title, so that only its time varies between cases.
CaptureSourceChange displayChangeAt(double t) {
    CaptureSourceChange change;
    change.t = t;
    change.kind = CaptureSourceKind::display;
    change.windowTitle = QStringLiteral("Built-in Display");
    change.pixelWidth = 1920;
    change.pixelHeight = 1080;
    return change;
}

// One px per second, so that times are distances on screen.
double pixelPerSecond(double t) { return t; }

// Input times and the expected number of changes in each cluster.
struct ClusterCase {
    const char* name;
    std::vector<double> times;
    std::vector<std::size_t> sizes;  // changes per cluster, in order
};

// The threshold is 16 px measured to the previous change, not the first: in 100, 115, 131, 300 the
// 16 px gap from 115 to 131 starts a new marker.
TEST(SourceMarkerClusterTest, ChangesJoinWhileCloserThanTheThresholdToThePrevious) {
    const ClusterCase cases[] = {
        {"10 px apart", {100, 110}, {2}},
        {"a chain 15 px apart spans 30 px", {100, 115, 130}, {3}},
        {"exactly 16 px starts a new marker", {100, 116}, {1, 1}},
        {"chain then a gap", {100, 115, 131, 300}, {2, 1, 1}},
        {"unsorted input is sorted first", {130, 100, 115}, {3}},
        {"none", {}, {}},
    };
    for (const ClusterCase& c : cases) {
        std::vector<CaptureSourceChange> changes;
        for (double t : c.times)
            changes.push_back(displayChangeAt(t));
        const std::vector<SourceMarkerCluster> clusters = clusterSourceChanges(changes, 16, pixelPerSecond);
        std::vector<std::size_t> sizes;
        // `previous` carries on across clusters, so the check covers time order over the whole
        // result.
        double previous = -1;
        for (const SourceMarkerCluster& cluster : clusters) {
            sizes.push_back(cluster.changes.size());
            // A cluster takes the id of its first change after sorting.
            EXPECT_EQ(cluster.id, cluster.changes.front().id) << c.name;
            for (const CaptureSourceChange& change : cluster.changes) {
                EXPECT_GT(change.t, previous) << c.name << ": in time order";
                previous = change.t;
            }
        }
        EXPECT_EQ(sizes, c.sizes) << c.name;
    }
}

// The comments' figures fit 16 px taken from each side: (532 − 32) / 100 s gives 5 px per s, so 2
// s is 10 px, and at 1032 wide it is 20 px.
TEST(SourceMarkerClusterTest, AWiderTimelineSplitsWhatANarrowerOneJoins) {
    const std::vector<CaptureSourceChange> changes{displayChangeAt(10), displayChangeAt(12)};
    const auto scaleOf = [](double viewWidth) {
        const TimelineScale scale = TimelineScale::make(viewWidth, 100, 16);
        return [scale](double t) { return scale.x(t); };
    };
    EXPECT_EQ(clusterSourceChanges(changes, 16, scaleOf(532)).size(), 1u);   // 10 px apart
    EXPECT_EQ(clusterSourceChanges(changes, 16, scaleOf(1032)).size(), 2u);  // 20 px apart
}

// The sort is stable: equal times keep their input order, and time() is the middle of the span,
// (20 + 30) / 2 = 25, or 0 for an empty cluster.
TEST(SourceMarkerClusterTest, EqualTimesKeepTheirStoredOrderAndTheClusterTimeIsTheMiddle) {
    CaptureSourceChange first = displayChangeAt(20);
    CaptureSourceChange second = displayChangeAt(20);
    CaptureSourceChange last = displayChangeAt(30);
    const std::vector<SourceMarkerCluster> clusters =
        clusterSourceChanges({last, first, second}, 16, pixelPerSecond);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].changes, (std::vector<CaptureSourceChange>{first, second, last}));
    EXPECT_EQ(clusters[0].id, first.id);
    EXPECT_DOUBLE_EQ(clusters[0].time(), 25);
    EXPECT_EQ(SourceMarkerCluster{}.time(), 0);
}

// 3725.4 s prints as 1:02:05 (3600 + 120 + 5). The name is the display name, else the application,
// else the window title. The title follows after a dash unless it is the name already, and each
// change gets a line in cluster order.
TEST(SourceMarkerClusterTest, TooltipLines) {
    CaptureSourceChange window;
    window.kind = CaptureSourceKind::window;
    window.t = 3725.4;
    window.applicationName = QStringLiteral("Keynote");
    window.windowTitle = QStringLiteral("Quarterly.key");
    CaptureSourceChange sameTitle = window;
    sameTitle.t = 61;
    sameTitle.displayName = QStringLiteral("Quarterly.key");
    CaptureSourceChange renamed = window;
    renamed.t = 5;
    renamed.displayName = QStringLiteral("Slides");
    CaptureSourceChange titleOnly;
    titleOnly.kind = CaptureSourceKind::window;
    titleOnly.t = 2;
    titleOnly.windowTitle = QStringLiteral("Terminal");

    EXPECT_EQ((SourceMarkerCluster{window.id, {window}}.tooltip()),
              QStringLiteral("Keynote · 1:02:05 — Quarterly.key"));
    SourceMarkerCluster several{titleOnly.id, {titleOnly, renamed, sameTitle}};
    EXPECT_EQ(several.tooltip(), QStringLiteral("Terminal · 0:02\n"
                                                "Slides · 0:05 — Quarterly.key\n"
                                                "Quarterly.key · 1:01"));
    EXPECT_EQ(SourceMarkerCluster{}.tooltip(), QString());
}

TEST(SceneChangesForTrackTest, OnlyAnEarliestChangeInTheFirstHalfSecondIsDropped) {
    const auto scene = [](double t, const char* name) {
        SceneChangeEvent change;
        change.t = t;
        change.sceneName = QString::fromUtf8(name);
        return change;
    };
    struct Case {
        const char* name;
        std::vector<SceneChangeEvent> changes;
        std::vector<QString> kept;
    };
    const Case cases[] = {
        {"0.4 s dropped, 0.45 s kept", {scene(0.45, "B"), scene(0.4, "A")}, {QStringLiteral("B")}},
        {"a single one at 0.2 s", {scene(0.2, "A")}, {}},
        {"from 0.5 s all kept", {scene(3, "B"), scene(0.5, "A")}, {QStringLiteral("A"), QStringLiteral("B")}},
        {"equal times keep their order", {scene(2, "A"), scene(2, "B")}, {QStringLiteral("A"), QStringLiteral("B")}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<QString> kept;
        for (const SceneChangeEvent& change : TimelineLayout::sceneChangesForTrack(c.changes))
            kept.push_back(change.sceneName);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

}  // namespace
}  // namespace rendivo::test
