// The pure rules of the prompter's editor and wheel: where an appended cue
// goes and how far one wheel event scrolls.

#include "teleprompter/PrompterRules.h"

#include <gtest/gtest.h>

using namespace rendivo;

namespace {

// One insertCue case: the text before, the cue appended and the text expected after.
struct InsertCueCase {
    const char* name;
    QString text;
    QString cue;
    QString expected;
};

// The cue always goes at the end on a line of its own, with a line feed after it; a line feed is
// added before it only when the text does not already end in one, so blank lines stay and trailing
// spaces do not count as a line end.
const InsertCueCase kInsertCueCases[] = {
    {"IntoEmptyText", QString(), QStringLiteral("[ZOOM]"), QStringLiteral("[ZOOM]\n")},
    {"AfterTextWithoutLineFeed", QStringLiteral("Intro"), QStringLiteral("[CAMERA]"),
     QStringLiteral("Intro\n[CAMERA]\n")},
    {"AfterAnInsertedCueNoBlankLine", QStringLiteral("Intro\n[CAMERA]\n"), QStringLiteral("[PAUSE]"),
     QStringLiteral("Intro\n[CAMERA]\n[PAUSE]\n")},
    {"AfterABlankLineKeepsIt", QStringLiteral("Intro\n\n"), QStringLiteral("[ZOOM]"),
     QStringLiteral("Intro\n\n[ZOOM]\n")},
    {"AfterTrailingSpacesStillBreaks", QStringLiteral("Intro  "), QStringLiteral("[ZOOM]"),
     QStringLiteral("Intro  \n[ZOOM]\n")},
};

class PrompterRulesInsertCue : public ::testing::TestWithParam<InsertCueCase> {};

TEST_P(PrompterRulesInsertCue, AppendsOnALineOfItsOwn) {
    const InsertCueCase& c = GetParam();
    EXPECT_EQ(insertCue(c.text, c.cue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrompterRulesInsertCue, ::testing::ValuesIn(kInsertCueCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WheelCase {
    const char* name;
    QPoint pixelDelta;
    QPoint angleDelta;
    double expected;
};

// One notch of angle delta is 120 and scrolls 10, so the angle counts in twelfths; a non-zero
// pixel delta is used as it is instead. Either way only the vertical part counts, negated: a pixel
// y of 3 gives −3 and a half notch of 60 gives −5.
const WheelCase kWheelCases[] = {
    {"OneNotchDown", {}, {0, -120}, 10},
    {"OneNotchUp", {}, {0, 120}, -10},
    {"HalfNotch", {}, {0, 60}, -5},
    {"PixelDeltaWinsOverAngle", {0, 3}, {0, 120}, -3},
    {"NegativePixelDelta", {0, -3}, {0, -36}, 3},
    {"HorizontalPixelsOnly", {7, 0}, {56, 0}, 0},
    {"HorizontalNotchOnly", {}, {120, 0}, 0},
    {"Nothing", {}, {}, 0},
};

class PrompterRulesWheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(PrompterRulesWheel, ScrollsByTheVerticalPartNegated) {
    const WheelCase& c = GetParam();
    EXPECT_DOUBLE_EQ(wheelScrollAmount(c.pixelDelta, c.angleDelta), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrompterRulesWheel, ::testing::ValuesIn(kWheelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Seven templates, in the order the editor's buttons follow.
TEST(PrompterRules, TheSevenTemplatesInOrder) {
    EXPECT_EQ(scriptCueTemplates(), QStringList({"[CAMERA]", "[SHOW CHART]", "[WHITEBOARD]", "[CHAPTER: Name]",
                                                 "[ZOOM]", "[PAUSE]", "[BACK TO CAMERA]"}));
}

}  // namespace
