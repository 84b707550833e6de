// Key positions and the keyboard layout that names them.

#include "platform/FakeKeyboardLayout.h"
#include "platform/KeyPositionTable.h"
#include "platform/XkbKeyboardLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

struct PositionCase {
    const char* name;
    std::uint32_t macKeyCode;
    std::optional<std::uint32_t> evdev;
};

class KeyPositions : public ::testing::TestWithParam<PositionCase> {};

// The xkb code is the evdev code plus 8, the fixed offset between the two numberings. For example,
// letterA has Mac 0 and evdev 30, so xkb 38. A position with no evdev code must have no xkb code
// either.
TEST_P(KeyPositions, MapToTheSamePhysicalKey) {
    const PositionCase& c = GetParam();
    EXPECT_EQ(evdevKeyCodeForMacKeyCode(c.macKeyCode), c.evdev);
    if (c.evdev)
        EXPECT_EQ(xkbKeyCodeForMacKeyCode(c.macKeyCode), *c.evdev + 8);
    else
        EXPECT_FALSE(xkbKeyCodeForMacKeyCode(c.macKeyCode));
}

// Mac codes do not follow digit order: 22 gives evdev 7 and 23 gives evdev 6. Codes 52, 127 and
// 70000 all give no position. Each test is named after its case's name field, so every name must
// be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Cases, KeyPositions,
                         ::testing::Values(PositionCase{"letterA", 0, 30}, PositionCase{"letterR", 15, 19},
                                           PositionCase{"digitOne", 18, 2}, PositionCase{"sixBeforeFive", 22, 7},
                                           PositionCase{"five", 23, 6}, PositionCase{"zero", 29, 11},
                                           PositionCase{"letterM", 46, 50}, PositionCase{"escape", 53, 1},
                                           PositionCase{"f1", 122, 59}, PositionCase{"upArrow", 126, 103},
                                           PositionCase{"keypadEnter", 76, 96}, PositionCase{"unused52", 52, std::nullopt},
                                           PositionCase{"beyondTable", 127, std::nullopt},
                                           PositionCase{"huge", 70000, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// One xkb layout name, a Mac key position, and the unshifted character expected there.
struct LayoutCase {
    const char* name;
    const char* layout;
    std::uint32_t macKeyCode;
    const char* expected;  // nullptr: no character
};

class NamedXkbLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NamedXkbLayout, GivesTheUnshiftedCharacterAtThePosition) {
    const LayoutCase& c = GetParam();
    const XkbKeyboardLayout layout{QString::fromUtf8(c.layout)};
    // A layout built from a name keeps that keymap instead of the display's.
    EXPECT_FALSE(layout.followsDisplay());
    const std::optional<QString> character = layout.layoutKeyName(c.macKeyCode);
    if (c.expected) {
        ASSERT_TRUE(character);
        EXPECT_EQ(*character, QString::fromUtf8(c.expected));
    } else {
        // gtest evaluates the streamed message only when the check fails, so the dereference runs
        // only when a character came back.
        EXPECT_FALSE(character) << character->toStdString();
    }
}

// The same position names different characters per layout: Mac 16 is z on de, and Mac 0 is q on
// fr. Return, an unmapped position and an unknown layout name give no character.
INSTANTIATE_TEST_SUITE_P(Cases, NamedXkbLayout,
                         ::testing::Values(LayoutCase{"usR", "us", 15, "r"}, LayoutCase{"usA", "us", 0, "a"},
                                           LayoutCase{"usBackslash", "us", 42, "\\"},
                                           LayoutCase{"germanZAtYPosition", "de", 16, "z"},
                                           LayoutCase{"frenchQAtAPosition", "fr", 0, "q"},
                                           LayoutCase{"returnIsNoCharacter", "us", 36, nullptr},
                                           LayoutCase{"unknownPosition", "us", 52, nullptr},
                                           LayoutCase{"noSuchLayout", "no-such-layout", 15, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mask 0x1200 shows as Super+Shift and 0x0100 as Ctrl. The key shows uppercase ("R") even though
// the layout gives "r" for position 15.
TEST(XkbKeyboardLayout, NamesShortcutsThroughHotKey) {
    const XkbKeyboardLayout us{QStringLiteral("us")};
    EXPECT_EQ((HotKey{15, 0x1200}).displayString(us.keyNamer()), "Super+Shift+R");
    EXPECT_EQ((HotKey{0, 0x0100}).displayString(us.keyNamer()), "Ctrl+A");
}

// A default-built layout reads the running server's keymap. Since that layout is unknown here,
// only a single character is required at position 15, not which one.
TEST(XkbKeyboardLayout, FollowsTheDisplayWhenOneIsReachable) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const XkbKeyboardLayout live;
    ASSERT_TRUE(live.followsDisplay());
    const std::optional<QString> r = live.layoutKeyName(15);
    ASSERT_TRUE(r) << "the server's keymap names a letter key";
    EXPECT_EQ(r->size(), 1);
}

// An empty fake falls back to "Key15". The azerty fake gets 0 as q from its constructor and 12 as
// a through setCharacter. After naming positions 12 and 18 through it, the expected count is 1, so
// only one of those two namings counts as a lookup.
TEST(FakeKeyboardLayout, AnswersFromItsTableAndCountsLookups) {
    FakeKeyboardLayout empty;
    EXPECT_EQ((HotKey{15, 0}).displayString(empty.keyNamer()), "Key15");
    FakeKeyboardLayout azerty({{0, "q"}});
    azerty.setCharacter(12, "a");
    EXPECT_EQ((HotKey{12, 0x0100}).displayString(azerty.keyNamer()), "Ctrl+A");
    EXPECT_EQ((HotKey{18, 0x0100}).displayString(azerty.keyNamer()), "Ctrl+1");
    EXPECT_EQ(azerty.lookupCount(), 1);
}
