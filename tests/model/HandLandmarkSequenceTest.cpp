/*
 * Tests reading and writing a hand landmark file: a JSON list of entries, each with a time t and a
 * map from joint name to an [x, y, confidence] triple. Entries stay in file order and joints with
 * confidence 0 are left out, so a round trip compares equal to what was read. Malformed text must
 * throw a DecodingError whose description names the failing entry by zero-based index, and a
 * missing file must throw FileError.
 */
#include "model/Error.h"
#include "model/HandLandmarkSequence.h"

#include <gtest/gtest.h>


#include <string>
#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

TEST(HandLandmarkSequenceTest, RoundTripsAndLeavesOutUnseenJoints) {
    const QByteArray text = R"([
        {"t": 0.5, "joints": {"wrist": [0.5, 0.2, 0.9], "indexTip": [0.25, 0.75, 1], "thumbTip": [0.1, 0.1, 0]}},
        {"t": 0.25, "joints": {}}
    ])";
    const HandLandmarkSequence sequence = HandLandmarkSequence::fromJson(text);
    ASSERT_EQ(sequence.entries.size(), 2u);
    EXPECT_EQ(sequence.entries[0].t, 0.5);
    // Three joints are written but thumbTip has confidence 0, so two are kept.
    EXPECT_EQ(sequence.entries[0].joints.size(), 2u);
    // The first two numbers become the point and the third the float confidence.
    EXPECT_EQ(sequence.entries[0].joints.at(HandJointName::indexTip), (HandJoint{QPointF(0.25, 0.75), 1.0f}));
    EXPECT_EQ(sequence.entries[1].t, 0.25);  // file order is kept
    EXPECT_EQ(HandLandmarkSequence::fromJson(sequence.toJson()), sequence);
}

struct MalformedLandmarksCase {
    std::string_view name;
    QByteArray json;
    QString expectedInMessage;
};

class HandLandmarkSequenceMalformedTest : public testing::TestWithParam<MalformedLandmarksCase> {};

TEST_P(HandLandmarkSequenceMalformedTest, IsRefusedNamingTheEntry) {
    try {
        HandLandmarkSequence::fromJson(GetParam().json);
        FAIL() << "accepted";
    } catch (const DecodingError& error) {
        EXPECT_TRUE(error.errorDescription().contains(GetParam().expectedInMessage)) << error.errorDescription().toStdString();
    }
}

// A valid entry placed before a bad one shifts the bad entry's index, so those messages must cite
// entry 1 or entry 2 rather than 0.
const QByteArray kGoodLandmarkEntry = R"({"t": 0, "joints": {"wrist": [0.5, 0.5, 0.9]}})";

// Refused: text that is not JSON or not a list, entries that are not objects or lack a numeric t
// or a joints object, joint names outside the known set, triples with two numbers or a non-numeric
// confidence, and a coordinate or confidence above 1.
const std::vector<MalformedLandmarksCase> kMalformedLandmarkCases{
    {"NotJson", "[{", "not JSON"},
    {"NotAList", R"({"t": 0})", "not a list"},
    {"EntryNotAnObject", "[" + kGoodLandmarkEntry + ", 3]", "entry 1"},
    {"MissingTime", "[" + kGoodLandmarkEntry + R"(, {"joints": {}}])", "entry 1"},
    {"TimeAsText", R"([{"t": "0", "joints": {}}])", "entry 0"},
    {"MissingJoints", R"([{"t": 0}])", "entry 0"},
    {"UnknownJoint", R"([{"t": 0, "joints": {"pinkyTip": [0.5, 0.5, 1]}}])", "entry 0: unknown joint \"pinkyTip\""},
    {"TwoNumbers", "[" + kGoodLandmarkEntry + "," + kGoodLandmarkEntry +
                       R"(, {"t": 1, "joints": {"wrist": [0.5, 0.5]}}])",
     "entry 2"},
    {"CoordinateOutsideUnit", R"([{"t": 0, "joints": {"wrist": [1.5, 0.5, 1]}}])", "entry 0"},
    {"ConfidenceAboveOne", R"([{"t": 0, "joints": {"wrist": [0.5, 0.5, 2]}}])", "entry 0"},
    {"ConfidenceAsText", R"([{"t": 0, "joints": {"wrist": [0.5, 0.5, "x"]}}])", "entry 0"},
};

INSTANTIATE_TEST_SUITE_P(Files, HandLandmarkSequenceMalformedTest, testing::ValuesIn(kMalformedLandmarkCases),
                         [](const testing::TestParamInfo<MalformedLandmarksCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HandLandmarkSequenceTest, MissingFileIsAFileError) {
    EXPECT_THROW(HandLandmarkSequence::read(QStringLiteral("/nonexistent/hands.json")), FileError);
}

}  // namespace
