/*
 * Checks that TeleprompterScript reads JSON one key at a time, falling back on each key
 * separately, and writes every key back. Each table case pairs a JSON text with a change applied
 * to a default script. The parameterized test decodes the text, compares it with the changed
 * default, and then round-trips the result through toJson and fromJson. The remaining tests check
 * that non-object input throws DecodingError, check the written key set and two defaults, and
 * check that infinity makes encoding throw EncodingError.
 */
#include "model/TeleprompterScript.h"

#include "model/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace rendivo;

namespace {

// Expectations are written as edits to a default-constructed script, so any key the JSON lacks or
// gets wrong must keep its default value.
struct ScriptJsonCase {
    std::string_view name;
    const char* json;
    std::function<void(TeleprompterScript&)> expectedChange;  // applied to the default script
};

// Within one object, a wrong type, a null, a fractional formatVersion or a 1 where a bool belongs
// each fall back on their own. Valid neighbours such as opacity 0.5 still apply, and unknown keys
// are ignored.
const ScriptJsonCase kScriptJsonCases[] = {
    {"emptyObjectIsDefault", "{}", [](TeleprompterScript&) {}},
    {"wrongTypesAndNullFallBackOneByOne", R"({"text":5,"fontSize":null,"scrollSpeed":"fast","opacity":0.5})",
     [](TeleprompterScript& s) { s.opacity = 0.5; }},
    {"fractionalVersionFallsBack", R"({"formatVersion":1.5,"alwaysOnTop":false})",
     [](TeleprompterScript& s) { s.alwaysOnTop = false; }},
    {"laterVersionKept", R"({"formatVersion":7,"text":"Hi [CAMERA]"})",
     [](TeleprompterScript& s) {
         // A formatVersion above 1 is kept as given, and bracketed markers in the text are stored
         // unchanged.
         s.formatVersion = 7;
         s.text = "Hi [CAMERA]";
     }},
    {"boolAsNumberFallsBack", R"({"presenterView":1,"autoTriggerCues":true,"unknown":3})",
     [](TeleprompterScript& s) { s.autoTriggerCues = true; }},
    {"rangesNotEnforced", R"({"width":-10,"height":0,"lastScrollOffset":1e9})",
     [](TeleprompterScript& s) {
         // No ranges are checked: a negative width, a zero height and an offset of 1e9 are all
         // read exactly as given.
         s.width = -10;
         s.height = 0;
         s.lastScrollOffset = 1e9;
     }},
};

class TeleprompterScriptJson : public ::testing::TestWithParam<ScriptJsonCase> {};

TEST_P(TeleprompterScriptJson, ReadsEachKeyLeniently) {
    const ScriptJsonCase& c = GetParam();
    TeleprompterScript expected;
    c.expectedChange(expected);
    const TeleprompterScript script = TeleprompterScript::fromJson(json::parse(c.json));
    EXPECT_EQ(script, expected);
    // Whatever fromJson accepted must encode back to an equal script.
    EXPECT_EQ(TeleprompterScript::fromJson(script.toJson()), script);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleprompterScriptJson, ::testing::ValuesIn(kScriptJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// keys() returns names sorted, which is why the list is alphabetical; 30 and 1 are the default
// fontSize and formatVersion.
TEST(TeleprompterScriptJsonShape, NonObjectFailsAndAllElevenKeysAreWritten) {
    EXPECT_THROW(TeleprompterScript::fromJson(json::parse("[]")), DecodingError);
    EXPECT_THROW(TeleprompterScript::fromJson(QJsonValue("script")), DecodingError);
    const QJsonObject o = TeleprompterScript{}.toJson().toObject();
    EXPECT_EQ(o.keys(), (QStringList{"alwaysOnTop", "autoTriggerCues", "fontSize", "formatVersion", "height",
                                     "lastScrollOffset", "opacity", "presenterView", "scrollSpeed", "text", "width"}));
    EXPECT_EQ(o.value("fontSize").toDouble(), 30);
    EXPECT_EQ(o.value("formatVersion").toInt(), 1);
}

// JSON has no infinity, so toJson throws instead of writing the offset.
TEST(TeleprompterScriptJsonShape, NonFiniteNumberFailsEncoding) {
    TeleprompterScript script;
    script.lastScrollOffset = std::numeric_limits<double>::infinity();
    EXPECT_THROW(script.toJson(), EncodingError);
}

}  // namespace
