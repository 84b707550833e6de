// The scene record, its parts and the webcam layout: lenient reading with
// per-key defaults, strict payloads absorbed into the recording source, and
// round trips.

#include "model/RecordingScene.h"
#include "model/WebcamLayout.h"

#include "JsonValueText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace rendivo;

namespace {

using rendivo::test::parseValue;

// Every field except id differs from the default scene read from an empty object, so a round trip
// or equality check notices any field that gets lost.
RecordingScene fullScene() {
    RecordingScene scene;
    scene.name = "Slides";
    scene.hotkey = HotKey{18, 0x1000};
    scene.source = SceneSource::window(SavedWindowSource{QStringLiteral("org.example.Slides"), "Slides", "Deck", 77});
    scene.camera = SceneCamera{false, Corner::topLeft, SceneCameraSize::large};
    scene.whiteboardVisible = true;
    scene.annotation = SceneAnnotationMode::annotate;
    scene.transition = SceneTransition::fade;
    return scene;
}

}  // namespace

TEST(RecordingSceneJson, EmptyObjectReadsAsTheDefaultSceneWithAFreshId) {
    // Every key is missing, so each field takes its default.
    const RecordingScene a = RecordingScene::fromJson(parseValue("{}"));
    const RecordingScene b = RecordingScene::fromJson(parseValue("{}"));
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id) << "a scene without a readable id gets a new one on every read";
    EXPECT_EQ(a.name, "Scene");
    EXPECT_FALSE(a.hotkey);
    EXPECT_EQ(a.source.kind(), SceneSource::Kind::recording);
    EXPECT_EQ(a.camera, (SceneCamera{true, Corner::bottomRight, SceneCameraSize::medium}));
    EXPECT_FALSE(a.whiteboardVisible);
    EXPECT_EQ(a.annotation, SceneAnnotationMode::interact);
    EXPECT_EQ(a.transition, SceneTransition::cut);
    // Only a JSON object is accepted at the top level. Arrays and strings throw, whereas a bad
    // value inside the object only falls back.
    EXPECT_THROW(RecordingScene::fromJson(parseValue("[]")), DecodingError);
    EXPECT_THROW(RecordingScene::fromJson(parseValue("\"scene\"")), DecodingError);
}

TEST(RecordingSceneJson, RoundTripsAndLeavesOutAMissingShortcut) {
    const RecordingScene scene = fullScene();
    // Encodes to bytes and parses them back, so the text form is tested and not just toJson.
    EXPECT_EQ(RecordingScene::fromJson(json::parse(json::encodeDocument(scene))), scene);

    RecordingScene plain = scene;
    // Clearing hotkey checks that a missing shortcut is omitted from the output rather than
    // written as null.
    plain.hotkey.reset();
    plain.source = SceneSource::display(SavedDisplaySource{69733378u, "Built-in"});
    const QJsonObject written = plain.toJson().toObject();
    EXPECT_FALSE(written.contains("hotkey"));
    // The id is compared with json::uuidToText's output instead of assuming a particular UUID text
    // format.
    EXPECT_EQ(written.value("id").toString(), json::uuidToText(plain.id));
    EXPECT_EQ(written.value("source").toObject().value("kind").toString(), "display");
    EXPECT_EQ(RecordingScene::fromJson(written), plain);

    // A recording source has no payload, so its object holds only the kind.
    EXPECT_EQ(SceneSource::recording().toJson().toObject(), (QJsonObject{{"kind", "recording"}}));
}

// Every json text also sets name to Kept next to the key under test.
struct SceneKeyCase {
    const char* name;
    const char* json;
    // What must hold of the scene read; every other key is checked to be kept.
    std::function<bool(const RecordingScene&)> holds;
};

class RecordingSceneKeys : public ::testing::TestWithParam<SceneKeyCase> {};

TEST_P(RecordingSceneKeys, BadKeyTakesItsDefaultAndKeepsTheOthers) {
    const SceneKeyCase& c = GetParam();
    const RecordingScene scene = RecordingScene::fromJson(parseValue(c.json));
    EXPECT_TRUE(c.holds(scene));
    // Because name is read alongside the bad key, this shows that one bad key falls back alone
    // without failing the other keys or the whole scene.
    EXPECT_EQ(scene.name, "Kept");
}

// The cases show enum texts must match exactly, including case, and unknown texts take the
// default. A source with a bad kind, a missing payload or a bad payload field becomes the
// recording source as a whole. A camera object with a bad size keeps its other readable fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingSceneKeys,
    ::testing::Values(
        SceneKeyCase{"hotkeyMissingModifiers", R"({"name":"Kept","hotkey":{"keyCode":18}})",
                     [](const RecordingScene& s) { return !s.hotkey; }},
        SceneKeyCase{"hotkeyValid", R"({"name":"Kept","hotkey":{"keyCode":18,"carbonModifiers":4096}})",
                     [](const RecordingScene& s) { return s.hotkey == HotKey{18, 4096}; }},
        SceneKeyCase{"annotationDraw", R"({"name":"Kept","annotation":"draw"})",
                     [](const RecordingScene& s) { return s.annotation == SceneAnnotationMode::interact; }},
        SceneKeyCase{"annotationPointer", R"({"name":"Kept","annotation":"pointer"})",
                     [](const RecordingScene& s) { return s.annotation == SceneAnnotationMode::pointer; }},
        SceneKeyCase{"transitionCapitalFade", R"({"name":"Kept","transition":"Fade"})",
                     [](const RecordingScene& s) { return s.transition == SceneTransition::cut; }},
        SceneKeyCase{"transitionFade", R"({"name":"Kept","transition":"fade"})",
                     [](const RecordingScene& s) { return s.transition == SceneTransition::fade; }},
        SceneKeyCase{"idNotUuid", R"({"name":"Kept","id":"scene-1"})", [](const RecordingScene& s) { return !s.id.isNull(); }},
        SceneKeyCase{"idLowerCase", R"({"name":"Kept","id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301"})",
                     [](const RecordingScene& s) { return s.id == QUuid("3F2504E0-4F89-41D3-9A0C-0305E82C3301"); }},
        SceneKeyCase{"whiteboardAsText", R"({"name":"Kept","whiteboardVisible":"yes"})",
                     [](const RecordingScene& s) { return !s.whiteboardVisible; }},
        SceneKeyCase{"cameraNotObject", R"({"name":"Kept","camera":true})",
                     [](const RecordingScene& s) { return s.camera == SceneCamera{}; }},
        SceneKeyCase{"cameraOnlyBadSize", R"({"name":"Kept","camera":{"size":"huge"}})",
                     [](const RecordingScene& s) { return s.camera == SceneCamera{}; }},
        SceneKeyCase{"cameraBadSizeKeepsVisible", R"({"name":"Kept","camera":{"size":"huge","visible":false}})",
                     [](const RecordingScene& s) { return s.camera == SceneCamera{false, Corner::bottomRight, SceneCameraSize::medium}; }},
        SceneKeyCase{"sourceNotObject", R"({"name":"Kept","source":"display"})",
                     [](const RecordingScene& s) { return s.source == SceneSource::recording(); }},
        SceneKeyCase{"displayWithoutPayload", R"({"name":"Kept","source":{"kind":"display"}})",
                     [](const RecordingScene& s) { return s.source == SceneSource::recording(); }},
        SceneKeyCase{"displayIdNegative", R"({"name":"Kept","source":{"kind":"display","display":{"displayID":-1,"name":"A"}}})",
                     [](const RecordingScene& s) { return s.source == SceneSource::recording(); }},
        SceneKeyCase{"displayValid", R"({"name":"Kept","source":{"kind":"display","display":{"displayID":2,"name":"A"}}})",
                     [](const RecordingScene& s) { return s.source == SceneSource::display({2, "A"}); }},
        SceneKeyCase{"windowWithoutTitleHint", R"({"name":"Kept","source":{"kind":"window","window":{"applicationName":"App"}}})",
                     [](const RecordingScene& s) { return s.source == SceneSource::recording(); }},
        SceneKeyCase{"windowNullLastId", R"({"name":"Kept","source":{"kind":"window","window":{"applicationName":"App","titleHint":"","lastWindowID":null}}})",
                     [](const RecordingScene& s) {
                         // An empty titleHint and a null lastWindowID are accepted, whereas the
                         // earlier case without titleHint fell back to recording.
                         return s.source == SceneSource::window({std::nullopt, "App", "", std::nullopt});
                     }},
        SceneKeyCase{"windowBundleNotText", R"({"name":"Kept","source":{"kind":"window","window":{"bundleIdentifier":5,"applicationName":"App","titleHint":""}}})",
                     [](const RecordingScene& s) { return s.source == SceneSource::recording(); }},
        SceneKeyCase{"unknownKind", R"({"name":"Kept","source":{"kind":"screen","display":{"displayID":2,"name":"A"}}})",
                     [](const RecordingScene& s) { return s.source == SceneSource::recording(); }},
        SceneKeyCase{"kindNotText", R"({"name":"Kept","source":{"kind":1}})",
                     [](const RecordingScene& s) { return s.source == SceneSource::recording(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingSceneEquality, ComparesEveryFieldIncludingTheSourceCase) {
    const RecordingScene a = fullScene();
    RecordingScene b = a;
    EXPECT_EQ(a, b);
    // A display source reusing the window source's text and number must still compare unequal, so
    // equality has to look at the source case and not just the payload values.
    b.source = SceneSource::display({77, "Deck"});
    EXPECT_NE(a, b);
    b = a;
    b.camera.size = SceneCameraSize::small;
    EXPECT_NE(a, b);
}

// When ok is false, fromJson must throw and expected is not used.
struct LayoutCase {
    const char* name;
    const char* json;
    bool ok;
    WebcamLayout expected;
};

class WebcamLayoutJson : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WebcamLayoutJson, ReadsEachKeyLeniently) {
    const LayoutCase& c = GetParam();
    if (!c.ok) {
        EXPECT_THROW(WebcamLayout::fromJson(parseValue(c.json)), DecodingError);
        return;
    }
    const WebcamLayout layout = WebcamLayout::fromJson(parseValue(c.json));
    EXPECT_EQ(layout, c.expected);
    // Also checks that what toJson writes reads back as the same layout.
    EXPECT_EQ(WebcamLayout::fromJson(layout.toJson()), layout);
}

// The defaults are bottomRight and 0.24. A size given as text is not converted, and a bad corner
// does not discard a valid size.
INSTANTIATE_TEST_SUITE_P(Cases, WebcamLayoutJson,
                         ::testing::Values(LayoutCase{"empty", "{}", true, {Corner::bottomRight, 0.24}},
                                           LayoutCase{"sizeAsText", R"({"size":"0.3"})", true, {Corner::bottomRight, 0.24}},
                                           LayoutCase{"badCorner", R"({"corner":"middle","size":0.3})", true, {Corner::bottomRight, 0.3}},
                                           LayoutCase{"both", R"({"corner":"topLeft","size":0.18})", true, {Corner::topLeft, 0.18}},
                                           LayoutCase{"notObject", "0.24", false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneWithID, FindsTheFirstSceneWithTheIdAndNothingWithoutOne) {
    RecordingScene first;
    first.name = QStringLiteral("First");
    // The copy shares first's id, so two scenes in the list carry the same id.
    RecordingScene twin = first;
    twin.name = QStringLiteral("Same id, later");
    RecordingScene other;
    // other comes first, so a lookup for first.id has to skip it, and twin follows first with the
    // same id.
    const std::vector<RecordingScene> scenes{other, first, twin};

    // Of the two scenes with that id, the earlier one is returned.
    EXPECT_EQ(sceneWithID(first.id, scenes)->name, QStringLiteral("First"));
    EXPECT_EQ(sceneWithID(other.id, scenes), other);
    EXPECT_FALSE(sceneWithID(QUuid::createUuid(), scenes));
    // A null optional id finds nothing, even in a non-empty list.
    EXPECT_FALSE(sceneWithID(std::nullopt, scenes));
    EXPECT_FALSE(sceneWithID(first.id, {}));
}
