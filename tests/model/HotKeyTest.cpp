// Shortcut bindings: the default table, their stored form and the text shown
// for them on this desktop.

#include "model/HotKey.h"

#include "JsonValueText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace rendivo;

namespace {

using rendivo::test::parseValue;

// A stand-in layout: letters of a US keyboard at their positions.
HotKey::LayoutKeyName usLetters() {
    // Returns a key-name lookup that names only the five codes in its table and answers nullopt
    // for any other. The display cases can then show both a layout hit and a fall-through to the
    // "Key<n>" form.
    return [](std::uint32_t code) -> std::optional<QString> {
        // The map is static, so it is built once on first use and read by every lambda that
        // usLetters returns.
        static const std::map<std::uint32_t, QString> letters{{0, "a"}, {15, "r"}, {17, "t"}, {46, "m"}, {42, "\\"}};
        if (auto it = letters.find(code); it != letters.end())
            return it->second;
        return std::nullopt;
    };
}

}  // namespace

// Checks the default table as a whole: exactly one entry per action in allHotKeyActions, ten in
// all, no two actions sharing a shortcut, one shared object, and a few fixed entries.
TEST(HotKeyDefaults, EveryActionHasADistinctDefaultInTheFixedOrder) {
    const HotKeyBindings& defaults = HotKey::defaultBindings();
    ASSERT_EQ(defaults.size(), 10u);
    // std::set needs HotKey to be ordered. insert's second member is false when an equal shortcut
    // was already seen, which flags a duplicate default.
    std::set<HotKey> seen;
    for (HotKeyAction action : allHotKeyActions()) {
        ASSERT_TRUE(defaults.count(action)) << json::enumName(action).toStdString();
        EXPECT_TRUE(seen.insert(defaults.at(action)).second) << "duplicate default for " << json::enumName(action).toStdString();
    }
    // Comparing addresses shows that a second call returns the same table object, not a newly
    // built one.
    EXPECT_EQ(&HotKey::defaultBindings(), &defaults) << "built once and shared";
    EXPECT_EQ(defaults.at(HotKeyAction::toggleRecording), (HotKey{18, 0x0300}));
    // 4608 equals 0x1200, the same modifiers as the retake default, so these two defaults differ
    // only in key code (0 against 15).
    EXPECT_EQ(defaults.at(HotKeyAction::toggleAnnotate), (HotKey{0, 4608}));
    EXPECT_EQ(defaults.at(HotKeyAction::retakeLastSection), (HotKey{15, 0x1200}));
    // Indexes 0 and 9 pin the first and last of the ten actions, so the order of allHotKeyActions
    // is fixed at both ends.
    EXPECT_EQ(json::enumName(allHotKeyActions()[0]), "toggleRecording");
    EXPECT_EQ(json::enumName(allHotKeyActions()[9]), "toggleAnnotate");
    EXPECT_EQ(hotKeyActionTitle(HotKeyAction::toggleAnnotate), QStringLiteral("Interact ↔ Annotate"));
    EXPECT_EQ(hotKeyActionTitle(HotKeyAction::toggleCamera), "Toggle Webcam");
}

// One display expectation. withLayout chooses between the usLetters lookup and an empty
// LayoutKeyName, in which case keys fall back to fixed names or "Key<n>".
struct DisplayCase {
    const char* name;
    HotKey hotKey;
    bool withLayout;
    const char* expected;
};

class HotKeyDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(HotKeyDisplay, ShowsLinuxModifierWordsAndKeyName) {
    const DisplayCase& c = GetParam();
    EXPECT_EQ(c.hotKey.displayString(c.withLayout ? usLetters() : HotKey::LayoutKeyName{}), QString::fromUtf8(c.expected));
}

// Read together, the cases give the modifier bits: 0x0100 shows as Ctrl, 0x0200 as Shift, 0x0800
// as Alt, 0x1000 as Super, and 0x0400 adds nothing. Words come in the order Super, Ctrl, Alt,
// Shift. Key codes 22 and 23 show as 6 and 5, against their numeric order. Letters such as 15 need
// the layout, or they show as Key15. Codes the layout does not answer, even ones past 65535, also
// show as Key<n>.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotKeyDisplay,
    ::testing::Values(DisplayCase{"defaultStartStop", {18, 0x0300}, true, "Ctrl+Shift+1"},
                      DisplayCase{"defaultRetakeThroughLayout", {15, 0x1200}, true, "Super+Shift+R"},
                      DisplayCase{"allFourInQtOrder", {49, 0x1B00}, false, "Super+Ctrl+Alt+Shift+Space"},
                      DisplayCase{"controlOptionCommandSpace", {49, 0x1900}, false, "Super+Ctrl+Alt+Space"},
                      DisplayCase{"optionEscape", {53, 0x0800}, false, "Alt+Esc"},
                      DisplayCase{"bareDigit", {18, 0}, false, "1"},
                      DisplayCase{"capsLockBitNotShown", {18, 0x0400 | 0x0100}, false, "Ctrl+1"},
                      DisplayCase{"sixBeforeFive", {22, 0}, false, "6"},
                      DisplayCase{"fiveAfterSix", {23, 0}, false, "5"},
                      DisplayCase{"returnGlyphIsAWord", {36, 0}, false, "Return"},
                      DisplayCase{"forwardDelete", {117, 0}, false, "Del"},
                      DisplayCase{"pageDown", {121, 0}, false, "PgDn"},
                      DisplayCase{"arrow", {126, 0}, false, "Up"},
                      DisplayCase{"functionKey", {99, 0}, false, "F3"},
                      DisplayCase{"letterWithoutLayout", {15, 0x1200}, false, "Super+Shift+Key15"},
                      DisplayCase{"layoutPunctuation", {42, 0}, true, "\\"},
                      DisplayCase{"layoutGivesNothing", {42 + 1, 0}, true, "Key43"},
                      DisplayCase{"codeBeyondSixteenBits", {70000, 0}, true, "Key70000"}),
    [](const auto& info) { return std::string(info.param.name); });

// keyName consults the layout only for codes without a fixed name: digit 18 never reaches it,
// while code 0 does. An empty QString answer is treated like nullopt, so code 0 falls through to
// Key0.
TEST(HotKeyName, FixedNamesWinOverTheLayoutAndEmptyLayoutAnswersFallThrough) {
    int asked = 0;
    const HotKey::LayoutKeyName counting = [&](std::uint32_t) -> std::optional<QString> {
        ++asked;
        return QString();
    };
    EXPECT_EQ(HotKey::keyName(18, counting), "1");
    EXPECT_EQ(asked, 0) << "digits never consult the layout";
    EXPECT_EQ(HotKey::keyName(0, counting), "Key0") << "an empty character is no name";
    EXPECT_EQ(asked, 1);
    // Layout text is upper-cased with full Unicode rules, so one character can become two, as ß
    // becomes SS.
    const HotKey::LayoutKeyName german = [](std::uint32_t) -> std::optional<QString> { return QStringLiteral("ß"); };
    EXPECT_EQ(HotKey::keyName(27, german), QStringLiteral("SS")) << "full Unicode upper-casing";
}

// expected is read only when ok is true. Failing cases leave it value-initialised.
struct HotKeyJsonCase {
    const char* name;
    const char* json;
    bool ok;
    HotKey expected;
};

class HotKeyJson : public ::testing::TestWithParam<HotKeyJsonCase> {};

// Accepted input must also survive toJson then fromJson unchanged. Refused input must throw
// DecodingError rather than return some default.
TEST_P(HotKeyJson, ReadsStrictly) {
    const HotKeyJsonCase& c = GetParam();
    if (c.ok) {
        const HotKey hotKey = HotKey::fromJson(parseValue(c.json));
        EXPECT_EQ(hotKey, c.expected);
        EXPECT_EQ(HotKey::fromJson(hotKey.toJson()), hotKey);
    } else {
        EXPECT_THROW(HotKey::fromJson(parseValue(c.json)), DecodingError);
    }
}

// Both keys are required. keyCode must be a whole number from 0 to 4294967295 (2^32 − 1): text,
// fractions, negatives, 4294967296 and null are refused, as is a missing modifier key or an array
// in place of an object. Unknown extra keys are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotKeyJson,
    ::testing::Values(HotKeyJsonCase{"both", R"({"keyCode":18,"carbonModifiers":768})", true, {18, 768}},
                      HotKeyJsonCase{"extraKeyIgnored", R"({"keyCode":0,"carbonModifiers":4608,"x":1})", true, {0, 4608}},
                      HotKeyJsonCase{"largestUnsigned", R"({"keyCode":4294967295,"carbonModifiers":0})", true, {4294967295u, 0}},
                      HotKeyJsonCase{"keyCodeOnly", R"({"keyCode":18})", false, {}},
                      HotKeyJsonCase{"negative", R"({"keyCode":-1,"carbonModifiers":0})", false, {}},
                      HotKeyJsonCase{"text", R"({"keyCode":"18","carbonModifiers":0})", false, {}},
                      HotKeyJsonCase{"tooLarge", R"({"keyCode":4294967296,"carbonModifiers":0})", false, {}},
                      HotKeyJsonCase{"fraction", R"({"keyCode":1.5,"carbonModifiers":0})", false, {}},
                      HotKeyJsonCase{"nullModifiers", R"({"keyCode":1,"carbonModifiers":null})", false, {}},
                      HotKeyJsonCase{"notAnObject", R"([18,768])", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BindingsCase {
    const char* name;
    const char* json;
    bool ok;
    // count is the number of bindings expected after a successful decode; failing cases leave it
    // 0.
    size_t count;
};

class HotKeyBindingsJson : public ::testing::TestWithParam<BindingsCase> {};

// Bindings decode all or nothing. One bad action name, shortcut or pair throws DecodingError
// instead of giving a partial table.
TEST_P(HotKeyBindingsJson, ReadsAsAWhole) {
    const BindingsCase& c = GetParam();
    if (c.ok)
        EXPECT_EQ(json::decode<HotKeyBindings>(parseValue(c.json)).size(), c.count);
    else
        EXPECT_THROW(json::decode<HotKeyBindings>(parseValue(c.json)), DecodingError);
}

// The stored form is a flat array alternating action name and shortcut object. An odd length, a
// number in an action slot, an unknown name, or a JSON object keyed by action is refused; an empty
// array gives an empty table.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotKeyBindingsJson,
    ::testing::Values(
        BindingsCase{"empty", "[]", true, 0},
        BindingsCase{"onePair", R"(["togglePause",{"keyCode":19,"carbonModifiers":768}])", true, 1},
        BindingsCase{"twoPairs", R"(["togglePause",{"keyCode":19,"carbonModifiers":768},"markMistake",{"keyCode":1,"carbonModifiers":0}])", true, 2},
        BindingsCase{"unknownAction", R"(["togglePause",{"keyCode":19,"carbonModifiers":768},"launchRocket",{"keyCode":1,"carbonModifiers":0}])", false, 0},
        BindingsCase{"oddLength", R"(["togglePause",{"keyCode":19,"carbonModifiers":768},"markMistake"])", false, 0},
        BindingsCase{"badShortcut", R"(["togglePause",{"keyCode":19}])", false, 0},
        BindingsCase{"actionNotText", R"([3,{"keyCode":19,"carbonModifiers":768}])", false, 0},
        BindingsCase{"object", R"({"togglePause":{"keyCode":19,"carbonModifiers":768}})", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten defaults encode as 20 elements. Even indexes hold action names and odd ones hold shortcut
// objects, and decoding gives back an equal table.
TEST(HotKeyBindingsJson, DefaultTableRoundTripsAsAlternatingList) {
    const QJsonValue encoded = json::encode(HotKey::defaultBindings());
    ASSERT_TRUE(encoded.isArray());
    const QJsonArray array = encoded.toArray();
    ASSERT_EQ(array.size(), 20);
    for (qsizetype i = 0; i < array.size(); i += 2) {
        EXPECT_TRUE(array.at(i).isString());
        EXPECT_TRUE(array.at(i + 1).isObject());
    }
    EXPECT_EQ(json::decode<HotKeyBindings>(encoded), HotKey::defaultBindings());
}
