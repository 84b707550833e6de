// The edit of a project: lenient settings records, the lossy cut list and the
// rule by which a damaged edit is replaced whole.

#include "model/EditDecisions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace rendivo;

namespace {

// How the project record reads its `edit`: any failure gives the default edit.
EditDecisions readAsProject(const QByteArray& editJson) {
    // The edit text is spliced under the key edit so the test goes through the same keyed decode
    // with a default that a project record uses, rather than calling fromJson directly.
    const QJsonObject project = json::parse("{\"edit\":" + editJson + "}").toObject();
    return json::decode(project, QStringLiteral("edit"), EditDecisions{});
}

// Shared fixture: trimStart 1.5 and two cuts, [2, 3] with the default kind and [5, 6] marked as a
// pause, so a round trip or a reordering has two distinguishable cuts to work with.
EditDecisions editWithCuts() {
    EditDecisions e;
    e.trimStart = 1.5;
    TimelineCut a;
    a.start = 2;
    a.end = 3;
    TimelineCut b;
    b.start = 5;
    b.end = 6;
    b.kind = TimelineCut::Kind::pause;
    e.cuts = {a, b};
    return e;
}

}  // namespace

// Decoding an empty object must give exactly the default edit, and writing it must give 13
// top-level keys with the sub-object sizes checked below. trimEnd is left out while unset, but
// export is written even at its defaults. Adding or removing a stored setting changes these
// counts, so they have to move with it.
TEST(EditDecisionsCoding, DefaultEditWritesThirteenKeysAndRoundTrips) {
    const EditDecisions e = EditDecisions::fromJson(QJsonObject{});
    EXPECT_EQ(e, EditDecisions{});
    const QJsonObject o = e.toJson().toObject();
    EXPECT_EQ(o.size(), 13);
    EXPECT_FALSE(o.contains("trimEnd"));
    EXPECT_TRUE(o.contains("export"));
    EXPECT_EQ(o.value("webcam").toObject().size(), 8);
    EXPECT_EQ(o.value("cursor").toObject().size(), 5);
    EXPECT_EQ(o.value("zoom").toObject().size(), 7);
    EXPECT_EQ(o.value("captions").toObject().size(), 3);
    EXPECT_EQ(o.value("keyboardOverlay").toObject().size(), 2);
    EXPECT_EQ(o.value("whiteboard").toObject().size(), 7);
    EXPECT_EQ(o.value("export").toObject(),
              (QJsonObject{{"codec", "h264"}, {"resolution", "p1080"}, {"frameRate", "source"}}));
}

// One field is changed in each settings group, plus trimEnd and the cuts, so any group whose
// written and read keys disagree breaks equality after encodeDocument and decodeDocument.
TEST(EditDecisionsCoding, ChangedEditRoundTripsThroughTheFileForm) {
    EditDecisions e = editWithCuts();
    e.trimEnd = 42.25;
    e.webcam.shape = WebcamShape::roundedRectangle;
    e.webcam.corner = Corner::topLeft;
    e.cursor.highlightOpacity = 0.5;
    e.zoom.dwellEnabled = true;
    e.captions.enabled = true;
    e.keyboardOverlay.displayDuration = 2;
    e.whiteboard.layout = WhiteboardLayout::onScreen;
    e.exportSettings = {ExportCodec::hevc, ExportResolution::source, ExportFrameRate::fps60};
    e.pauseDetection.sensitivity = 0.8;
    e.sources.transition = SourceTransition::crossfade;
    e.annotations.pointerStyle = PointerStyle::dot;
    EXPECT_EQ(json::decodeDocument<EditDecisions>(json::encodeDocument(e)), e);
}

// One reading case: the raw edit text, whether it must be refused as a whole, and an optional
// extra check on the decoded edit; the replaced-whole cases leave check empty.
struct DecisionsReadCase {
    const char* name;
    const char* json;
    bool replacedWhole;  // the project falls back to the default edit
    std::function<void(const EditDecisions&)> check;
};

class EditDecisionsReading : public ::testing::TestWithParam<DecisionsReadCase> {};

TEST_P(EditDecisionsReading, KeyRules) {
    const DecisionsReadCase& c = GetParam();
    const QByteArray text(c.json);
    // A refused edit must fail both ways: fromJson throws DecodingError and the project-style read
    // yields EditDecisions{}, dropping any valid parts too, such as the cuts in trimStartAsText.
    if (c.replacedWhole) {
        EXPECT_THROW(EditDecisions::fromJson(json::parse(text)), DecodingError);
        EXPECT_EQ(readAsProject(text), EditDecisions{});
        return;
    }
    // For accepted text the project-style read must equal a direct fromJson, so the wrapper adds
    // no leniency of its own and the per-key rules all sit in fromJson.
    const EditDecisions e = EditDecisions::fromJson(json::parse(text));
    EXPECT_EQ(readAsProject(text), e);
    if (c.check)
        c.check(e);
}

// The first six cases are the strict keys: trimStart or trimEnd of the wrong type, webcam, audio
// or export that is not an object, or a top level that is not an object, each replace the whole
// edit. In the remaining cases a bad value inside a settings group falls back per key, and the
// other keys keep what was read.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditDecisionsReading,
    ::testing::Values(
        DecisionsReadCase{"trimStartAsText", R"({"trimStart":"5","cuts":[{"start":1,"end":2}]})", true, {}},
        DecisionsReadCase{"trimEndAsText", R"({"trimEnd":"12"})", true, {}},
        DecisionsReadCase{"webcamAsNumber", R"({"webcam":5,"trimStart":3})", true, {}},
        DecisionsReadCase{"audioAsList", R"({"audio":[]})", true, {}},
        DecisionsReadCase{"exportAsText", R"({"export":"h264"})", true, {}},
        DecisionsReadCase{"notAnObject", R"([])", true, {}},
        DecisionsReadCase{"trimEndNull", R"({"trimEnd":null,"trimStart":null})", false,
                 [](const EditDecisions& e) {
                     // Null counts as absent rather than as a wrong type: trimEnd stays unset and
                     // trimStart takes its default 0, whereas the same keys given as text refuse
                     // the edit.
                     EXPECT_FALSE(e.trimEnd);
                     EXPECT_EQ(e.trimStart, 0);
                 }},
        DecisionsReadCase{"trimEndNumber", R"({"trimEnd":12.5,"trimStart":1})", false,
                 [](const EditDecisions& e) {
                     // A number for trimEnd fills the optional, and trimStart is read as given.
                     EXPECT_EQ(e.trimEnd, 12.5);
                     EXPECT_EQ(e.trimStart, 1);
                 }},
        DecisionsReadCase{"webcamSizeAsText", R"({"webcam":{"size":"big","corner":"topLeft","mirrored":false,"margin":0.1}})", false,
                 [](const EditDecisions& e) {
                     // Only the bad size falls back, to its default 0.24; corner, mirrored and
                     // margin from the same object are kept.
                     EXPECT_EQ(e.webcam.size, 0.24);
                     EXPECT_EQ(e.webcam.corner, Corner::topLeft);
                     EXPECT_FALSE(e.webcam.mirrored);
                     EXPECT_EQ(e.webcam.margin, 0.1);
                 }},
        DecisionsReadCase{"webcamUnknownCorner", R"({"webcam":{"corner":"middle","shape":"roundedRectangle"}})", false,
                 [](const EditDecisions& e) {
                     // An unknown corner name gives bottomRight, while the shape beside it is
                     // still read.
                     EXPECT_EQ(e.webcam.corner, Corner::bottomRight);
                     EXPECT_EQ(e.webcam.shape, WebcamShape::roundedRectangle);
                 }},
        DecisionsReadCase{"exportUnknownCodec", R"({"export":{"codec":"av1","resolution":"source","frameRate":"fps30"}})", false,
                 [](const EditDecisions& e) {
                     // An unknown codec falls back to h264 on its own; resolution and frame rate
                     // are still read from the text.
                     EXPECT_EQ(e.exportSettings,
                               (ExportSettings{ExportCodec::h264, ExportResolution::source, ExportFrameRate::fps30}));
                 }},
        DecisionsReadCase{"lenientTailAsNumbers",
                 R"({"pauseDetection":3,"sources":4,"annotations":5,"trimStart":2,"zoom":{"strength":100}})", false,
                 [](const EditDecisions& e) {
                     // Unlike webcam, audio and export, these three groups given as numbers just
                     // take their defaults without refusing the edit, and trimStart is still read;
                     // a zoom strength of 100 passes through unchanged.
                     EXPECT_EQ(e.pauseDetection, PauseDetectionSettings{});
                     EXPECT_EQ(e.sources, SourceSettings{});
                     EXPECT_EQ(e.annotations, AnnotationSettings{});
                     EXPECT_EQ(e.trimStart, 2);
                     EXPECT_EQ(e.zoom.strength, 100) << "nothing is clamped";
                 }},
        DecisionsReadCase{"cutsAsText", R"({"cuts":"none","trimStart":4})", false,
                 [](const EditDecisions& e) {
                     // A cuts value that is not a list gives no cuts, not a refused edit.
                     EXPECT_TRUE(e.cuts.empty());
                     EXPECT_EQ(e.trimStart, 4);
                 }},
        DecisionsReadCase{"oneMalformedCut",
                 R"({"cuts":[{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","start":1,"end":2},{"start":3,"end":4,"sourceID":"nope"},
                      {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3303","start":5,"end":6}]})", false,
                 [](const EditDecisions& e) {
                     // The middle cut fails on its sourceID and is dropped alone; the two good
                     // cuts keep their file order, so indices 0 and 1 hold starts 1 and 5.
                     ASSERT_EQ(e.cuts.size(), 2u);
                     EXPECT_EQ(e.cuts[0].start, 1);
                     EXPECT_EQ(e.cuts[1].start, 5);
                 }},
        DecisionsReadCase{"zoomOnlyDwell", R"({"zoom":{"dwellEnabled":true}})", false,
                 [](const EditDecisions& e) {
                     // Keys missing from zoom take their defaults, so the result equals a default
                     // ZoomSettings with only dwellEnabled set.
                     ZoomSettings expected;
                     expected.dwellEnabled = true;
                     EXPECT_EQ(e.zoom, expected);
                 }},
        DecisionsReadCase{"captionsEmpty", R"({"captions":{}})", false,
                 [](const EditDecisions& e) {
                     // An empty captions object gives the defaults: disabled, burned in, font
                     // scale 0.036.
                     EXPECT_FALSE(e.captions.enabled);
                     EXPECT_TRUE(e.captions.burnIn);
                     EXPECT_EQ(e.captions.fontScale, 0.036);
                 }},
        DecisionsReadCase{"settingsWithWrongTypes",
                 R"({"cursor":{"highlightEnabled":"yes","clickRippleDuration":1},
                     "whiteboard":{"layout":"Fill","fillFraction":0.5,"showChrome":1},
                     "keyboardOverlay":{"enabled":false,"displayDuration":null}})",
                 false,
                 [](const EditDecisions& e) {
                     // Values of the wrong JSON type are not coerced: the text yes leaves
                     // highlightEnabled true, the number 1 leaves showChrome false and a null
                     // displayDuration gives 1.2, while correctly typed neighbours such as
                     // clickRippleDuration and fillFraction are read.
                     EXPECT_TRUE(e.cursor.highlightEnabled);
                     EXPECT_EQ(e.cursor.clickRippleDuration, 1);
                     EXPECT_EQ(e.whiteboard.layout, WhiteboardLayout::fill);
                     EXPECT_EQ(e.whiteboard.fillFraction, 0.5);
                     EXPECT_FALSE(e.whiteboard.showChrome);
                     EXPECT_FALSE(e.keyboardOverlay.enabled);
                     EXPECT_EQ(e.keyboardOverlay.displayDuration, 1.2);
                 }},
        DecisionsReadCase{"unknownKeysIgnored", R"({"future":{"x":1},"trimStart":0.5})", false,
                 [](const EditDecisions& e) { EXPECT_EQ(e.trimStart, 0.5); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Equality compares cuts as an ordered list, so the same two cuts swapped make the edits differ.
TEST(EditDecisionsEquality, CutOrderMatters) {
    const EditDecisions a = editWithCuts();
    EditDecisions b = a;
    std::swap(b.cuts[0], b.cuts[1]);
    EXPECT_NE(a, b);
}

// JSON has no form for a non-finite number, so encoding throws EncodingError instead of producing
// a document.
TEST(EditDecisionsEncoding, NonFiniteValueFailsEncoding) {
    EditDecisions e;
    e.webcam.size = std::numeric_limits<double>::infinity();
    EXPECT_THROW(json::encodeDocument(e), EncodingError);
}
