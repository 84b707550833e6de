/*
 * Tests CutTimeline, which takes cuts and a recording duration and orders and clamps each cut to
 * the recording. It drops cuts that are too short or wholly outside, then sorts and merges
 * overlapping or nearly touching ones. From the result it derives the kept ranges, the output
 * duration and mappings between source and output time. Table-driven cases check these together,
 * separate tests cover which cut a merge keeps and how the mappings round-trip, and the rest
 * checks TimelineCut's JSON decoding and the order of the kind names.
 */
#include "model/CutTimeline.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendivo;
using CutKind = TimelineCut::Kind;
using Range = CutTimeline::Range;

namespace {

using rendivo::test::kNaN;

// Builds a cut with the given span, manual unless a kind is given; other fields keep TimelineCut's
// defaults.
TimelineCut cut(double start, double end, CutKind kind = CutKind::manual) {
    TimelineCut c;
    c.start = start;
    c.end = end;
    c.kind = kind;
    return c;
}

struct Span {
    double start;
    double end;
};

struct MapCase {
    double from;
    double to;
};

// One scenario: raw cuts and duration go in, then the expected normalised cuts, kept ranges and
// output duration, plus time pairs checked in each mapping direction within 1e-12.
struct TimelineCase {
    const char* name;
    std::vector<Span> cuts;
    double duration;
    std::vector<Span> normalised;
    std::vector<Range> kept;
    double outputDuration;
    std::vector<MapCase> sourceToOutput;
    std::vector<MapCase> outputToSource;
};

class CutTimelineCases : public ::testing::TestWithParam<TimelineCase> {};

// Within the recording, outputTime subtracts the cut time before a source time, so any time inside
// a cut lands on the join. sourceTime maps an output time at a join to the end of that cut. In
// middleCut (3–5 cut from 10 s), source 6 maps to 4, source 4 maps to 3, and output 3 maps back to
// 5.
TEST_P(CutTimelineCases, NormalisesAndMaps) {
    const TimelineCase& c = GetParam();
    std::vector<TimelineCut> input;
    for (const Span& s : c.cuts)
        input.push_back(cut(s.start, s.end));
    const CutTimeline timeline(input, c.duration);

    ASSERT_EQ(timeline.cuts().size(), c.normalised.size());
    for (size_t i = 0; i < c.normalised.size(); ++i) {
        EXPECT_DOUBLE_EQ(timeline.cuts()[i].start, c.normalised[i].start) << "cut " << i;
        EXPECT_DOUBLE_EQ(timeline.cuts()[i].end, c.normalised[i].end) << "cut " << i;
    }
    EXPECT_EQ(timeline.keptRanges(), c.kept);
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), c.outputDuration);
    for (const MapCase& m : c.sourceToOutput)
        EXPECT_NEAR(timeline.outputTime(m.from), m.to, 1e-12) << "source " << m.from;
    for (const MapCase& m : c.outputToSource)
        EXPECT_NEAR(timeline.sourceTime(m.from), m.to, 1e-12) << "output " << m.from;
}

// Past the end, a source time is shifted rather than clamped: 12 stays 12 with no cuts and becomes
// 10 after cutting 8–10. An output time is clamped to 0 and the duration, and NaN maps to 0 either
// way. A 0.0005 s cut is dropped but a 0.0006 s cut is kept. NaN ends become 0 and the duration,
// and a negative or NaN duration leaves no cuts, no kept ranges and zero output.
const TimelineCase kTimelineCases[] = {
    {"noCuts", {}, 10, {}, {{0, 10}}, 10, {{-3, 0}, {12, 12}, {kNaN, 0}}, {{12, 10}, {-1, 0}, {kNaN, 0}}},
    {"noCutsZeroDuration", {}, 0, {}, {}, 0, {}, {{5, 0}}},
    {"middleCut",
     {{3, 5}},
     10,
     {{3, 5}},
     {{0, 3}, {5, 10}},
     8,
     {{2.9, 2.9}, {3, 3}, {4, 3}, {5, 3}, {6, 4}},
     {{2.999, 2.999}, {3, 5}, {4, 6}}},
    {"cutAtStart", {{0, 2}}, 10, {{0, 2}}, {{2, 10}}, 8, {{1, 0}, {2, 0}}, {{0, 2}}},
    {"cutAtEnd", {{8, 10}}, 10, {{8, 10}}, {{0, 8}}, 8, {{9, 8}, {12, 10}}, {{8, 10}}},
    {"reversed", {{5, 3}}, 10, {{3, 5}}, {{0, 3}, {5, 10}}, 8, {}, {}},
    {"beforeZeroClamped", {{-1, 2}}, 10, {{0, 2}}, {{2, 10}}, 8, {}, {}},
    {"pastEndClamped", {{8, 12}}, 10, {{8, 10}}, {{0, 8}}, 8, {}, {}},
    {"reversedPastEndClamped", {{12, 8}}, 10, {{8, 10}}, {{0, 8}}, 8, {}, {}},
    {"reversedBeforeZeroClamped", {{2, -1}}, 10, {{0, 2}}, {{2, 10}}, 8, {}, {}},
    // Wholly outside the recording: removes nothing, so it must not shorten the output.
    {"whollyAfterEndDropped", {{12, 15}}, 10, {}, {{0, 10}}, 10, {{11, 11}}, {{9, 9}}},
    {"whollyBeforeZeroDropped", {{-5, -2}}, 10, {}, {{0, 10}}, 10, {{1, 1}}, {{1, 1}}},
    {"exactlyHalfMillisecondDropped", {{1, 1.0005}}, 10, {}, {{0, 10}}, 10, {}, {}},
    {"justOverHalfMillisecondKept", {{2, 2.0006}}, 10, {{2, 2.0006}}, {{0, 2}, {2.0006, 10}}, 10 - 0.0006, {}, {}},
    {"nestedMerged", {{1, 4}, {2, 3}}, 10, {{1, 4}}, {{0, 1}, {4, 10}}, 7, {}, {}},
    {"separatedByMoreThanGap", {{1, 2}, {2.001, 3}}, 10, {{1, 2}, {2.001, 3}}, {{0, 1}, {2, 2.001}, {3, 10}}, 8.001, {}, {}},
    {"unsortedInput", {{6, 7}, {1, 2}}, 10, {{1, 2}, {6, 7}}, {{0, 1}, {2, 6}, {7, 10}}, 8, {{6.5, 5}, {8, 6}}, {{5, 7}}},
    {"nanEndsTakeDefaults", {{kNaN, 1}, {9, kNaN}}, 10, {{0, 1}, {9, 10}}, {{1, 9}}, 8, {}, {}},
    {"negativeDuration", {{1, 2}}, -4, {}, {}, 0, {}, {{3, 0}}},
    {"nanDuration", {}, kNaN, {}, {}, 0, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CutTimelineCases, ::testing::ValuesIn(kTimelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 0.0004 s gap between 2 and 2.0004 is small enough to merge, unlike the 0.001 s gap in
// separatedByMoreThanGap. The merged cut spans both, but its id, kind and sourceID come from the
// cut with the earliest start, whatever the input order.
TEST(CutTimelineMerging, EarliestCutGivesIdentityKindAndSource) {
    TimelineCut pause = cut(1, 2, CutKind::pause);
    pause.sourceID = QUuid::createUuid();
    TimelineCut filler = cut(2.0004, 3, CutKind::filler);
    filler.sourceID = QUuid::createUuid();
    const CutTimeline timeline({filler, pause}, 10);
    ASSERT_EQ(timeline.cuts().size(), 1u);
    const TimelineCut& merged = timeline.cuts()[0];
    EXPECT_EQ(merged.start, 1);
    EXPECT_EQ(merged.end, 3);
    EXPECT_EQ(merged.id, pause.id);
    EXPECT_EQ(merged.kind, CutKind::pause);
    EXPECT_EQ(merged.sourceID, pause.sourceID);
}

// With equal starts the cut listed first supplies id and kind, while the end is the later of the
// two.
TEST(CutTimelineMerging, EqualStartsKeepInputOrder) {
    const TimelineCut first = cut(2, 3, CutKind::restart);
    const TimelineCut second = cut(2, 4, CutKind::retake);
    const CutTimeline timeline({first, second}, 10);
    ASSERT_EQ(timeline.cuts().size(), 1u);
    EXPECT_EQ(timeline.cuts()[0].id, first.id);
    EXPECT_EQ(timeline.cuts()[0].kind, CutKind::restart);
    EXPECT_EQ(timeline.cuts()[0].end, 4);
}

// Cut 0–1 removes the first second, so every source time in 3–5, both ends included, lands on
// output 2, and output 2 maps forward to 5.
TEST(CutTimelineMapping, KeptMaterialRoundTripsAndCutsLandOnTheJoin) {
    const CutTimeline timeline({cut(3, 5), cut(7, 7.5), cut(0, 1)}, 20);
    for (double s : {1.25, 2.0, 5.5, 6.9, 7.75, 19.0}) {
        EXPECT_NEAR(timeline.sourceTime(timeline.outputTime(s)), s, 1e-9) << s;
    }
    for (double s : {3.0, 3.5, 4.99, 5.0}) {
        EXPECT_DOUBLE_EQ(timeline.outputTime(s), 2) << s;
    }
    EXPECT_DOUBLE_EQ(timeline.sourceTime(2), 5);
}

struct CutJsonCase {
    const char* name;
    const char* json;
    bool decodes;
    double start;
    double end;
    CutKind kind;
    bool hasSource;
};

class TimelineCutDecoding : public ::testing::TestWithParam<CutJsonCase> {};

// Only sourceID is strict: a non-UUID string or a number throws, and null counts as absent. Other
// bad values fall back to a fresh id, manual kind or a start of 0. Reversed ends stay as written;
// only CutTimeline orders them.
TEST_P(TimelineCutDecoding, LenientExceptSourceID) {
    const CutJsonCase& c = GetParam();
    const QJsonValue v = json::parse(QByteArray(c.json));
    if (!c.decodes) {
        EXPECT_THROW(TimelineCut::fromJson(v), DecodingError);
        return;
    }
    const TimelineCut decoded = TimelineCut::fromJson(v);
    EXPECT_FALSE(decoded.id.isNull());
    EXPECT_EQ(decoded.start, c.start);
    EXPECT_EQ(decoded.end, c.end);
    EXPECT_EQ(decoded.kind, c.kind);
    EXPECT_EQ(decoded.sourceID.has_value(), c.hasSource);
    // Writes the four keys always and sourceID only when present, and reads back equal.
    const QJsonObject written = decoded.toJson().toObject();
    EXPECT_EQ(written.contains("sourceID"), c.hasSource);
    EXPECT_TRUE(written.contains("id") && written.contains("start") && written.contains("end") && written.contains("kind"));
    EXPECT_EQ(TimelineCut::fromJson(written), decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineCutDecoding,
    ::testing::Values(
        CutJsonCase{"onlyStartEnd", R"({"start": 1, "end": 2})", true, 1, 2, CutKind::manual, false},
        CutJsonCase{"full",
                    R"({"id": "3f2504e0-4f89-41d3-9a0c-0305e82c3301", "start": 1, "end": 2, "kind": "deadSection",
                        "sourceID": "3F2504E0-4F89-41D3-9A0C-0305E82C3302"})",
                    true, 1, 2, CutKind::deadSection, true},
        CutJsonCase{"capitalKindIsManual", R"({"start": 1, "end": 2, "kind": "Pause"})", true, 1, 2, CutKind::manual, false},
        CutJsonCase{"numericKindIsManual", R"({"start": 1, "end": 2, "kind": 3})", true, 1, 2, CutKind::manual, false},
        CutJsonCase{"badIdGetsNewOne", R"({"id": "nope", "start": 1, "end": 2})", true, 1, 2, CutKind::manual, false},
        CutJsonCase{"startStringIsZero", R"({"start": "1", "end": 2})", true, 0, 2, CutKind::manual, false},
        CutJsonCase{"reversedKeptAsWritten", R"({"start": 5, "end": 3})", true, 5, 3, CutKind::manual, false},
        CutJsonCase{"nullSourceKept", R"({"start": 1, "end": 2, "sourceID": null})", true, 1, 2, CutKind::manual, false},
        CutJsonCase{"badSourceFails", R"({"start": 1, "end": 2, "sourceID": "not-a-uuid"})", false, 0, 0, CutKind::manual, false},
        CutJsonCase{"numericSourceFails", R"({"start": 1, "end": 2, "sourceID": 7})", false, 0, 0, CutKind::manual, false},
        CutJsonCase{"notObjectFails", R"([1, 2])", false, 0, 0, CutKind::manual, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored names follow the enum's declaration order from 0 to 5, and enumName and enumFromName
// invert each other over them.
TEST(TimelineCutKind, StoredStringsInOrder) {
    const char* names[] = {"pause", "retake", "filler", "restart", "deadSection", "manual"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(json::enumName(CutKind(i)), names[i]);
        EXPECT_EQ(json::enumFromName<CutKind>(names[i]), CutKind(i));
    }
}

}  // namespace
