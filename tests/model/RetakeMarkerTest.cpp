// Retake markers: lenient coding, the section-start search, the end of the
// new take and the cuts made from the decisions.

#include "model/RetakeMarker.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

using B = RetakeMarker::BoundarySource;
using D = RetakeMarker::Decision;
using K = RetakeMarker::Kind;

namespace {

// Builds a marker with only these four fields set; the id, boundary source and any other fields
// keep their default-constructed values. The cut tests compare against `m.id` as it comes from
// here.
RetakeMarker marker(K kind, double time, double sectionStart, D decision) {
    RetakeMarker m;
    m.kind = kind;
    m.time = time;
    m.sectionStart = sectionStart;
    m.decision = decision;
    return m;
}

// Each chapter gets a fresh id and a fixed title. Only its time matters to these tests.
Chapter chapterAt(double t) { return Chapter{QUuid::createUuid(), t, QStringLiteral("Chapter")}; }

}  // namespace

// One JSON input paired with the five values expected after lenient decoding.
struct MarkerReadCase {
    const char* name;
    const char* json;
    K kind;
    double time;
    double sectionStart;
    B source;
    D decision;
};

class RetakeMarkerReading : public ::testing::TestWithParam<MarkerReadCase> {};

// A missing, mistyped or unknown value falls back to a default instead of throwing. For example,
// "badSectionStartTakesTime" gives sectionStart as the text "8", which is rejected, so
// sectionStart copies time 9. The capitalised "Chapter" is not a known source, so the source
// becomes fallback. The number 7 for kind gives mistake, but a valid decision beside it is still
// read.
TEST_P(RetakeMarkerReading, EveryKeyLenient) {
    const MarkerReadCase& c = GetParam();
    const RetakeMarker m = RetakeMarker::fromJson(json::parse(c.json));
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.time, c.time);
    EXPECT_EQ(m.sectionStart, c.sectionStart);
    EXPECT_EQ(m.boundarySource, c.source);
    EXPECT_EQ(m.decision, c.decision);
    // Whatever the input held, the encoded form always has six keys, so even a one-key record is
    // written back in full.
    EXPECT_EQ(m.toJson().toObject().size(), 6);
    // Decoding the encoded marker must give an equal marker, so every defaulted value survives a
    // round trip.
    EXPECT_EQ(RetakeMarker::fromJson(m.toJson()), m);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetakeMarkerReading,
    ::testing::Values(
        MarkerReadCase{"onlyId", R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301"})", K::mistake, 0, 0, B::fallback, D::pending},
        MarkerReadCase{"timeWithoutSectionStart", R"({"time":12.5})", K::mistake, 12.5, 12.5, B::fallback, D::pending},
        MarkerReadCase{"unknownDecision", R"({"decision":"redo","kind":"retake"})", K::retake, 0, 0, B::fallback, D::pending},
        MarkerReadCase{"kindAsNumber", R"({"kind":7,"decision":"keepBoth"})", K::mistake, 0, 0, B::fallback, D::keepBoth},
        MarkerReadCase{"complete",
                       R"({"kind":"retake","time":30,"sectionStart":22,"boundarySource":"speechBoundary","decision":"useNewTake"})",
                       K::retake, 30, 22, B::speechBoundary, D::useNewTake},
        MarkerReadCase{"badSectionStartTakesTime", R"({"time":9,"sectionStart":"8","boundarySource":"Chapter"})", K::mistake,
                       9, 9, B::fallback, D::pending}),
    [](const auto& info) { return std::string(info.param.name); });

// Leniency applies only to keys inside an object. A value that is not an object at all throws
// DecodingError.
TEST(RetakeMarkerReading, NotAnObjectFails) {
    EXPECT_THROW(RetakeMarker::fromJson(QJsonValue(3)), DecodingError);
}

// The time t, the chapter, marker and speech-boundary candidate times, and the expected source and
// start.
struct SectionCase {
    const char* name;
    double t;
    std::vector<double> chapters, markers, boundaries;
    RetakeMarker::SectionStart expected;
};

class FindSectionStart : public ::testing::TestWithParam<SectionCase> {};

// With the arguments 8 and 2, the cases show the following rules. A candidate counts only at or
// before t − 2 (28 is accepted, 28.5 is not). Chapters beat markers, and markers beat speech
// boundaries, however far back they lie. Within one kind the latest valid time wins, and input
// order does not matter. With no candidate, the result is fallback at t − 8, floored at 0. NaN
// candidates are skipped, and a NaN time gives fallback 0.
TEST_P(FindSectionStart, StrictPriorityAtOrBeforeLimit) {
    const SectionCase& c = GetParam();
    EXPECT_EQ(RetakeMarker::findSectionStart(c.t, c.chapters, c.markers, c.boundaries, 8, 2), c.expected);
}

// Worked example for "chapterFarBackWins": chapter 29 is too close to 30, so chapter 5 wins over
// the nearer speech boundary 27.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindSectionStart,
    ::testing::Values(SectionCase{"chapterFarBackWins", 30, {5, 29}, {}, {27.5}, {B::chapter, 5}},
                      SectionCase{"markerWithoutChapter", 30, {}, {20}, {27.5}, {B::retakeMarker, 20}},
                      SectionCase{"latestMarkerWins", 30, {}, {10, 20, 15}, {}, {B::retakeMarker, 20}},
                      SectionCase{"speechBoundary", 30, {}, {}, {27.5, 12}, {B::speechBoundary, 27.5}},
                      SectionCase{"nothingAtAll", 30, {}, {}, {}, {B::fallback, 22}},
                      SectionCase{"fallbackNeverNegative", 5, {}, {}, {}, {B::fallback, 0}},
                      SectionCase{"candidateExactlyAtLimit", 30, {28}, {}, {}, {B::chapter, 28}},
                      SectionCase{"allTooClose", 30, {29}, {28.5}, {29.9}, {B::fallback, 22}},
                      SectionCase{"nanCandidateIgnored", 30, {std::nan("")}, {}, {}, {B::fallback, 22}},
                      SectionCase{"nanTimeStartsAtZero", std::nan(""), {5}, {}, {}, {B::fallback, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NewTakeEndCase {
    const char* name;
    std::vector<double> otherMarkers;
    std::vector<double> chapters;
    double duration;
    double expected;
};

class NewTakeEnd : public ::testing::TestWithParam<NewTakeEndCase> {};

// The marker under test (time 40) is itself in the list but is never taken as its own end. The
// result is the earliest marker or chapter time after it, or the duration if there is none. The
// result is capped at the duration. A marker only 0.4 s later is skipped, so 55 wins in that case.
// In "nearestOfMarkersAndChapters", the unsorted times {50, 58} and {55, 45} give 45.
TEST_P(NewTakeEnd, FirstLaterBoundaryCappedAtDuration) {
    const NewTakeEndCase& c = GetParam();
    const RetakeMarker m = marker(K::retake, 40, 30, D::keepOriginal);
    std::vector<RetakeMarker> retakes{m};
    for (double t : c.otherMarkers)
        retakes.push_back(marker(K::mistake, t, t, D::pending));
    std::vector<Chapter> chapters;
    for (double t : c.chapters)
        chapters.push_back(chapterAt(t));
    EXPECT_EQ(RetakeMarker::newTakeEnd(m, retakes, chapters, c.duration), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewTakeEnd,
                         ::testing::Values(NewTakeEndCase{"markerWithinHalfSecondIgnored", {40.4}, {55}, 60, 55},
                                           NewTakeEndCase{"nearestOfMarkersAndChapters", {50, 58}, {55, 45}, 60, 45},
                                           NewTakeEndCase{"earlierOnesIgnored", {10}, {20}, 60, 60},
                                           NewTakeEndCase{"nothingLater", {}, {}, 60, 60},
                                           NewTakeEndCase{"chapterBeyondDuration", {}, {70}, 60, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// A nullopt expected value means the decision produces no cut.
struct CutsCase {
    const char* name;
    K kind;
    D decision;
    double sectionStart;
    std::vector<double> chapters;
    std::optional<std::pair<double, double>> expected;
};

class RetakeCuts : public ::testing::TestWithParam<CutsCase> {};

// Each case uses a single marker at time 30 and a duration of 60. useNewTake cuts between
// sectionStart and time, lower value first: 35 gives 30..35, and equal values still give a
// zero-length cut. keepOriginal cuts from time to the new take's end, which is chapter 45 or else
// 60. Pending, keepBoth and any mistake marker give nothing.
TEST_P(RetakeCuts, DecisionGivesRange) {
    const CutsCase& c = GetParam();
    const RetakeMarker m = marker(c.kind, 30, c.sectionStart, c.decision);
    std::vector<Chapter> chapters;
    for (double t : c.chapters)
        chapters.push_back(chapterAt(t));
    const std::vector<TimelineCut> cuts = RetakeMarker::retakeCuts({m}, chapters, 60);
    if (!c.expected) {
        EXPECT_TRUE(cuts.empty());
        return;
    }
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].start, c.expected->first);
    EXPECT_EQ(cuts[0].end, c.expected->second);
    EXPECT_EQ(cuts[0].kind, TimelineCut::Kind::retake);
    EXPECT_EQ(cuts[0].sourceID, m.id);
    // The cut carries the marker's id as its source but has an id of its own.
    EXPECT_NE(cuts[0].id, m.id);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetakeCuts,
    ::testing::Values(CutsCase{"useNewTakeRemovesOriginal", K::retake, D::useNewTake, 22, {}, std::pair{22.0, 30.0}},
                      CutsCase{"useNewTakeReversedStart", K::retake, D::useNewTake, 35, {}, std::pair{30.0, 35.0}},
                      CutsCase{"useNewTakeZeroLength", K::retake, D::useNewTake, 30, {}, std::pair{30.0, 30.0}},
                      CutsCase{"keepOriginalRemovesNewTake", K::retake, D::keepOriginal, 22, {45}, std::pair{30.0, 45.0}},
                      CutsCase{"keepOriginalToEnd", K::retake, D::keepOriginal, 22, {}, std::pair{30.0, 60.0}},
                      CutsCase{"pendingNothing", K::retake, D::pending, 22, {}, std::nullopt},
                      CutsCase{"keepBothNothing", K::retake, D::keepBoth, 22, {}, std::nullopt},
                      CutsCase{"mistakeUseNewTakeNothing", K::mistake, D::useNewTake, 22, {}, std::nullopt},
                      CutsCase{"mistakeKeepOriginalNothing", K::mistake, D::keepOriginal, 22, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Cuts follow the input order of the markers, not time order. So the marker at 50 (section 45)
// comes before the one at 30 (section 22). The pending mistake marker contributes nothing. Calling
// twice gives the same ranges but new cut ids.
TEST(RetakeCutsOrder, MarkerOrderAndFreshIdsEachCall) {
    const std::vector<RetakeMarker> retakes{marker(K::retake, 50, 45, D::useNewTake),
                                            marker(K::mistake, 40, 40, D::pending),
                                            marker(K::retake, 30, 22, D::useNewTake)};
    const auto first = RetakeMarker::retakeCuts(retakes, {}, 60);
    const auto second = RetakeMarker::retakeCuts(retakes, {}, 60);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].start, 45);
    EXPECT_EQ(first[1].start, 22);
    EXPECT_EQ(first[0].sourceID, retakes[0].id);
    EXPECT_EQ(first[1].sourceID, retakes[2].id);
    EXPECT_NE(first[0].id, second[0].id);
}
