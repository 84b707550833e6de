/*
 * Checks that decoding inside a json::QuietAttempt marks the attempt as failed instead of
 * throwing. Outside an attempt, the same decoding throws DecodingError. For each element,
 * decodeBothWays decodes once normally and once inside an attempt, and records whether each threw,
 * whether the attempt failed, and whether both gave equal values. Attempts nest, each seeing only
 * its own failures. A large hostile event document must read the same through json::decodeDocument
 * as through Qt's tree.
 */
#include "model/CaptionSegment.h"
#include "model/CaptureSourceChange.h"
#include "model/Chapter.h"
#include "model/ClickEvent.h"
#include "model/CueEvent.h"
#include "model/EditSuggestion.h"
#include "model/Json.h"
#include "model/KeyEvent.h"
#include "model/LiveAnnotationItem.h"
#include "model/MouseSample.h"
#include "model/PointerSample.h"
#include "model/RecordingEvents.h"
#include "model/RetakeMarker.h"
#include "model/SceneChangeEvent.h"
#include "model/SceneSource.h"
#include "model/TimelineCut.h"
#include "model/ToggleEvent.h"
#include "model/WebcamLayoutSample.h"
#include "model/WhiteboardFrameSample.h"
#include "model/WhiteboardItem.h"
#include "model/WhiteboardStroke.h"
#include "model/ZoomMarker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace rendivo;

namespace {

// How one element decoded outside and inside a quiet attempt.
struct QuietOutcome {
    // Whether decoding outside an attempt threw DecodingError.
    bool loudThrew = false;
    // Whether decoding inside the attempt threw anything at all; the test expects this never to
    // happen.
    bool quietThrew = false;
    // The attempt's own failure flag after the quiet decode.
    bool quietFailed = false;
    bool sameValue = false;  // the quiet value equals the loud one (when both succeeded)
};

// The loud decode catches only DecodingError, so any other exception escapes and fails the test.
// The quiet decode catches any std::exception, so it can report any throw as quietThrew.
template <class T>
QuietOutcome decodeBothWays(const QJsonValue& value) {
    QuietOutcome outcome;
    std::optional<T> loud;
    try {
        loud = T::fromJson(value);
    } catch (const DecodingError&) {
        outcome.loudThrew = true;
    }
    try {
        // The attempt lives only for this block, so failures are counted only from this decode.
        const json::QuietAttempt attempt;
        const T quiet = T::fromJson(value);
        outcome.quietFailed = attempt.failed();
        // Values are compared only when both decodes succeeded.
        outcome.sameValue = loud && !outcome.quietFailed && *loud == quiet;
    } catch (const std::exception&) {
        outcome.quietThrew = true;
    }
    return outcome;
}

// A case pairs an element's text with the decoder for its type; fails says whether the element
// must fail both ways.
struct QuietCase {
    std::string_view name;
    std::function<QuietOutcome(const QJsonValue&)> decode;
    const char* element;
    bool fails;
};

// Elements with a missing, mistyped or unknown required value fail. Keys read leniently take their
// defaults instead, such as the webcam corner and size, or the change's fractional pixel width and
// unknown kind. The whiteboard item must have exactly one case, and its image needs a non-empty
// url. The cut case fails although its other keys are lenient.
const QuietCase kQuietCases[] = {
    {"mouseMissingKey", decodeBothWays<MouseSample>, R"({"t": 1, "x": 0})", true},
    {"mouseTextForNumber", decodeBothWays<MouseSample>, R"({"t": "1", "x": 0, "y": 0})", true},
    {"mouseListForNumber", decodeBothWays<MouseSample>, R"({"t": 1, "x": 0, "y": []})", true},
    {"mouseNotAnObject", decodeBothWays<MouseSample>, "[1, 2, 3]", true},
    {"mouseValid", decodeBothWays<MouseSample>, R"({"t": 1, "x": 0.5, "y": 0.25, "other": {}})", false},
    {"clickBadId", decodeBothWays<ClickEvent>, R"({"id": "nope", "t": 1, "x": 0, "y": 0, "button": "left"})", true},
    {"clickUnknownButton", decodeBothWays<ClickEvent>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "t": 1, "x": 0, "y": 0, "button": "middle"})", true},
    {"keyDisplayNumber", decodeBothWays<KeyEvent>, R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "t": 1, "display": 4})",
     true},
    {"toggleUnknownKind", decodeBothWays<ToggleEvent>, R"({"t": 1, "kind": "lamp", "enabled": true})", true},
    {"toggleNumberForBoolean", decodeBothWays<ToggleEvent>, R"({"t": 1, "kind": "camera", "enabled": 1})", true},
    {"pointerMissingVisible", decodeBothWays<PointerSample>, R"({"t": 1, "x": 0, "y": 0})", true},
    {"frameRectMissingHeight", decodeBothWays<WhiteboardFrameSample>, R"({"t": 1, "rect": {"x": 0, "y": 0, "width": 1}})",
     true},
    {"frameBadOptionalCanvas", decodeBothWays<WhiteboardFrameSample>,
     R"({"t": 1, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}, "canvas": [1]})", true},
    {"cueMissingRaw", decodeBothWays<CueEvent>, R"({"t": 1, "kind": "pause"})", true},
    {"webcamLayoutNotAnObject", decodeBothWays<WebcamLayoutSample>, R"({"t": 1, "layout": "corner"})", true},
    {"webcamLayoutLenientCorner", decodeBothWays<WebcamLayoutSample>, R"({"t": 1, "layout": {"corner": 3, "size": "big"}})",
     false},
    {"chapterBadId", decodeBothWays<Chapter>, R"({"id": 7, "time": 1, "title": "A"})", true},
    {"zoomCenterMissingY", decodeBothWays<ZoomMarker>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "time": 1, "center": {"x": 0}})", true},
    {"captionNullText", decodeBothWays<CaptionSegment>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "start": 0, "end": 1, "text": null})", true},
    {"sourceChangeIdentifierOutOfRange", decodeBothWays<CaptureSourceChange>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "displayID": -1})", true},
    {"sourceChangeLenientSize", decodeBothWays<CaptureSourceChange>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "t": 2, "pixelWidth": 1.5, "kind": "moon", "file": "a.mov"})", false},
    {"strokeShortPoint", decodeBothWays<WhiteboardStroke>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "points": [[0, 1], [2]], "color": {"red": 1, "green": 0, "blue": 0.5}, "width": 1})", true},
    {"strokePointNotAList", decodeBothWays<WhiteboardStroke>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "points": [{"x": 0}], "color": {"red": 1, "green": 0, "blue": 0.5}, "width": 1})", true},
    {"strokeValid", decodeBothWays<WhiteboardStroke>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "points": [[0, 1], [2, 3]], "color": {"red": 1, "green": 0, "blue": 0.5},
         "width": 1})",
     false},
    {"whiteboardImageValid", decodeBothWays<WhiteboardItem>,
     R"({"image": {"_0": {"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "url": "file:///a.png", "frame": [[0, 0], [1, 1]],
         "aspectRatio": 1}}})",
     false},
    {"whiteboardItemTwoCases", decodeBothWays<WhiteboardItem>, R"({"text": {}, "arrow": {}})", true},
    {"whiteboardImageEmptyUrl", decodeBothWays<WhiteboardItem>,
     R"({"image": {"_0": {"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "url": "", "frame": [[0, 0], [1, 1]],
         "aspectRatio": 1}}})",
     true},
    {"whiteboardRectangleShortFrame", decodeBothWays<WhiteboardItem>,
     R"({"rectangle": {"_0": {"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "frame": [[0, 0]], "color": {"red": 1, "green": 0, "blue": 0.5},
         "width": 1}}})",
     true},
    // Failures inside lenient keys take their defaults and never fail the record.
    {"sceneChangeLenientKeys", decodeBothWays<SceneChangeEvent>,
     R"({"t": 1, "id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "sceneID": "3F2504E0-4F89-41D3-9A0C-0305E82C3302",
         "number": 1e12, "sceneName": [], "transitionDuration": "slow"})",
     false},
    {"annotationLenientKeys", decodeBothWays<LiveAnnotationItem>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "kind": 5, "points": [{"x": 1}], "color": [], "t": "x",
         "sourceID": null})",
     false},
    {"annotationBadOptionalEnd", decodeBothWays<LiveAnnotationItem>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "end": "later"})", true},
    {"retakeLenientKeys", decodeBothWays<RetakeMarker>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "kind": 1, "time": "a", "decision": []})", false},
    {"cutLenientKeys", decodeBothWays<TimelineCut>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "start": [], "end": 2, "kind": "x", "sourceID": "bad"})", true},
    {"suggestionLenientKeys", decodeBothWays<EditSuggestion>,
     R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "kind": 0, "status": [], "start": "s", "confidence": 0.5})", false},
    // A broken payload is the take's own source, not a failure.
    {"sceneSourceBrokenDisplay", decodeBothWays<SceneSource>, R"({"kind": "display", "display": {"displayID": "x"}})", false},
    {"sceneSourceBrokenWindow", decodeBothWays<SceneSource>, R"({"kind": "window", "window": 3})", false},
};

}  // namespace

// Each case is checked both outside and inside an attempt.
class QuietDecoding : public ::testing::TestWithParam<QuietCase> {};

// Inside a quiet attempt a bad element marks the attempt instead of
// throwing, and a good one (lenient keys with bad values included) reads as
// it does outside; outside, failures throw as ever.
TEST_P(QuietDecoding, FailsWithoutThrowingAndKeepsWhatReads) {
    const QuietCase& c = GetParam();
    // The element is wrapped in a list so Qt reads scalars and lists too. at(0) is undefined if
    // the text failed to parse, and the assert below catches that.
    const QJsonValue value = QJsonDocument::fromJson(QByteArray("[") + c.element + "]").array().at(0);
    ASSERT_FALSE(value.isUndefined()) << c.element;
    const QuietOutcome outcome = c.decode(value);
    EXPECT_EQ(outcome.loudThrew, c.fails);
    EXPECT_FALSE(outcome.quietThrew);
    EXPECT_EQ(outcome.quietFailed, c.fails);
    if (!c.fails) {
        EXPECT_TRUE(outcome.sameValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QuietDecoding, ::testing::ValuesIn(kQuietCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure inside the inner attempt is not seen by the outer one. A failure in the outer one is
// not seen by an inner attempt opened after it.
TEST(QuietDecodingScope, AnInnerAttemptLeavesTheOuterOneAsItWas) {
    const json::QuietAttempt outer;
    {
        const json::QuietAttempt inner;
        (void)MouseSample::fromJson(QJsonObject{});
        EXPECT_TRUE(inner.failed());
    }
    EXPECT_FALSE(outer.failed());
    (void)MouseSample::fromJson(QJsonObject{});
    {
        const json::QuietAttempt inner;
        EXPECT_FALSE(inner.failed());
    }
    EXPECT_TRUE(outer.failed());
}

// Outside an attempt, the error names the key that failed and what it expected.
TEST(QuietDecodingScope, OutsideAnAttemptFailuresStillNameTheKey) {
    try {
        (void)MouseSample::fromJson(QJsonObject{{"t", 1}, {"x", "left"}, {"y", 0}});
        FAIL() << "a text for a number read";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.errorDescription(), QStringLiteral("Key \"x\": Expected a number"));
    }
}

// An event file whose lists alternate different bad elements, behind more
// keys than a record asks for, some of them escaped, reads the same records
// through the streamed reader as through Qt's tree, and keeps every valid one.
TEST(HostileEventLayouts, ReadTheSameRecordsAsTheTree) {
    // Builds a document that the streamed reader and Qt's tree must both read the same way.
    QByteArray text = "{";
    for (int i = 0; i < 2000; ++i)
        text += "\"\\u006b" + QByteArray::number(i) + "\": [" + QByteArray::number(i) + "],";
    // The real mouse samples key is written with its last e escaped, so it matches only after
    // unescaping.
    text += R"("mouseSampl\u0065s": [)";
    QByteArray clicks;
    std::vector<MouseSample> expectedSamples;
    for (int i = 0; i < 300; ++i) {
        const QByteArray t = QByteArray::number(i);
        // For each i, three bad samples come first: y missing, t as text, and y as a list. Then a
        // valid sample at t = i follows, and it is the only one of the four expected back.
        text += R"({"t": 1, "x": 0}, {"t": ")" + t + R"(", "x": 0, "y": 0}, {"t": )" + t + R"(, "x": 0, "y": []}, )";
        text += R"({"t": )" + t + R"(, "x": 0.5, "y": 0.25}, )";
        expectedSamples.push_back({double(i), 0.5, 0.25});
        // Every click is bad, either by its id or by the unknown button "up", so no click is
        // expected back.
        clicks += QByteArray(i ? "," : "") + R"({"id": "bad", "t": 1, "x": 0, "y": 0, "button": "left"}, )" +
                  R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "t": )" + t + R"(, "x": 0, "y": 0, "button": "up"})";
    }
    // A final valid sample at 300 closes the list, followed by the clicks and a first
    // keyboardCaptureEnabled of true.
    text += R"({"t": 300, "x": 0.5, "y": 0.25}], "clicks": [)" + clicks + R"(], "keyboardCaptureEnabled": true, )";
    // k5 repeats one of the escaped keys, and keyboardCaptureEnabled is repeated with a value that
    // is not a boolean.
    text += R"("k5": "the last of a repeated key", "keyboardCaptureEnabled": "yes"})";
    expectedSamples.push_back({300, 0.5, 0.25});

    // Both readers must agree record for record.
    const RecordingEvents streamed = json::decodeDocument<RecordingEvents>(text);
    const RecordingEvents tree = RecordingEvents::fromJson(json::parse(text));
    EXPECT_EQ(streamed, tree);
    EXPECT_EQ(streamed.mouseSamples, expectedSamples);
    EXPECT_TRUE(streamed.clicks.empty());
    // This checks that the last of the repeated keys wins.
    EXPECT_FALSE(streamed.keyboardCaptureEnabled);  // the last value is not a boolean
}
