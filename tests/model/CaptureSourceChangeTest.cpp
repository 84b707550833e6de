// Capture-source changes, their labels and the active change, the aspect fit
// and the edit's source settings.

#include "model/CenteredFit.h"
#include "model/CaptureSourceChange.h"
#include "model/SourceSettings.h"

#include "JsonValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace rendivo;

namespace {

using rendivo::test::parseValue;

}  // namespace

// Only t and kind are given, yet decoding still yields a non-null id, leaves every optional field
// empty and leaves both pixel sizes at zero.
TEST(CaptureSourceChangeDecoding, MinimalWindowChange) {
    const CaptureSourceChange c = CaptureSourceChange::fromJson(parseValue(R"({"t":12.5,"kind":"window"})"));
    EXPECT_FALSE(c.id.isNull());
    EXPECT_EQ(c.t, 12.5);
    EXPECT_EQ(c.kind, CaptureSourceKind::window);
    EXPECT_FALSE(c.displayID || c.windowID || c.applicationName || c.windowTitle || c.displayName || c.file);
    EXPECT_EQ(c.pixelWidth, 0);
    EXPECT_EQ(c.pixelHeight, 0);
    EXPECT_EQ(c.label(), "Window");
    // QJsonObject::keys() is sorted, so this checks that writing always emits id, kind, the two
    // pixel sizes and t, and omits each absent optional.
    EXPECT_EQ(c.toJson().toObject().keys(), (QStringList{"id", "kind", "pixelHeight", "pixelWidth", "t"}));
}

TEST(CaptureSourceChangeCoding, FullChangeRoundTrips) {
    CaptureSourceChange c;
    c.t = 3.5;
    c.kind = CaptureSourceKind::window;
    // 4294967295 is the largest 32-bit unsigned value. It must be written as that exact double,
    // while the lossy-list case with 4294967296 shows that one more is refused.
    c.displayID = 4294967295u;
    c.windowID = 77;
    c.applicationName = "Editor";
    c.windowTitle = "notes.txt";
    c.pixelWidth = 1280;
    c.pixelHeight = 800;
    c.displayName = "Notes";
    c.file = "screen-02.mov";
    const QJsonObject o = c.toJson().toObject();
    // Eleven keys: the ten fields set here plus the id.
    EXPECT_EQ(o.size(), 11);
    EXPECT_EQ(o.value("displayID").toDouble(), 4294967295.0);
    // Going through json::toBytes and json::parse checks the round trip through text, not just
    // through the in-memory object.
    EXPECT_EQ(CaptureSourceChange::fromJson(json::parse(json::toBytes(o))), c);
}

// One list element under test: kept says whether json::decodeLossyList keeps it, and kind and
// pixelWidth are checked only when it is kept.
struct ChangeCase {
    const char* name;
    const char* json;
    bool kept;
    CaptureSourceKind kind;
    int pixelWidth;
};

class CaptureSourceChangeInLossyList : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CaptureSourceChangeInLossyList, KeptOrDropped) {
    const ChangeCase& c = GetParam();
    // The case sits between {"t":0} and {"t":20}, so a dropped element must remove only itself and
    // leave both neighbours in order.
    const QByteArray text = QByteArray(R"({"list":[{"t":0},)") + c.json + R"(,{"t":20}]})";
    const auto read = json::decodeLossyList<CaptureSourceChange>(json::parse(text).toObject(), "list");
    ASSERT_EQ(read.size(), c.kept ? 3u : 2u);
    EXPECT_EQ(read.front().t, 0);
    EXPECT_EQ(read.back().t, 20);
    if (c.kept) {
        EXPECT_EQ(read[1].kind, c.kind);
        EXPECT_EQ(read[1].pixelWidth, c.pixelWidth);
    }
}

using SK = CaptureSourceKind;
// A present field of the wrong type or out of range drops the whole element, as does a non-object.
// For an id that means text, a negative, a fraction or more than 32 bits; for a string field, a
// number or a list. Null counts as absent and a textual pixelWidth reads as zero. A kind that does
// not match exactly, or no kind, reads as display.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureSourceChangeInLossyList,
    ::testing::Values(ChangeCase{"displayIdAsText", R"({"displayID":"1"})", false, SK::display, 0},
                      ChangeCase{"displayIdNegative", R"({"displayID":-1})", false, SK::display, 0},
                      ChangeCase{"displayIdBeyond32Bits", R"({"displayID":4294967296})", false, SK::display, 0},
                      ChangeCase{"windowIdFractional", R"({"windowID":1.5})", false, SK::display, 0},
                      ChangeCase{"windowTitleAsNumber", R"({"windowTitle":5})", false, SK::display, 0},
                      ChangeCase{"fileAsList", R"({"file":[]})", false, SK::display, 0},
                      ChangeCase{"displayIdNullIsAbsent", R"({"displayID":null,"pixelWidth":640})", true, SK::display, 640},
                      ChangeCase{"pixelWidthAsTextIsZero", R"({"pixelWidth":"1920","kind":"window"})", true, SK::window, 0},
                      ChangeCase{"kindIsCaseSensitive", R"({"kind":"Window","pixelWidth":800})", true, SK::display, 800},
                      ChangeCase{"notAnObject", "12", false, SK::display, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each name field is optional; std::nullopt leaves it absent on the change.
struct LabelCase {
    const char* name;
    CaptureSourceKind kind;
    std::optional<QString> displayName, applicationName, windowTitle;
    const char* expected;
};

class CaptureSourceLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(CaptureSourceLabel, FirstMatchWins) {
    const LabelCase& c = GetParam();
    CaptureSourceChange change;
    change.kind = c.kind;
    change.displayName = c.displayName;
    change.applicationName = c.applicationName;
    change.windowTitle = c.windowTitle;
    EXPECT_EQ(change.label(), QString::fromUtf8(c.expected));
}

// For a window, label() takes a non-empty displayName, else applicationName even when empty, else
// windowTitle, else "Window". For a display without displayName, applicationName is ignored:
// windowTitle is used, else "Display".
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureSourceLabel,
    ::testing::Values(LabelCase{"displayNameWins", SK::window, "Mine", "App", "Title", "Mine"},
                      LabelCase{"emptyDisplayNamePassedOver", SK::window, "", "App", "Title", "App"},
                      LabelCase{"emptyApplicationNameUsed", SK::window, std::nullopt, "", "Title", ""},
                      LabelCase{"windowTitleWithoutApplication", SK::window, std::nullopt, std::nullopt, "Title", "Title"},
                      LabelCase{"bareWindow", SK::window, std::nullopt, std::nullopt, std::nullopt, "Window"},
                      LabelCase{"displayWithName", SK::display, std::nullopt, "App", "Built-in", "Built-in"},
                      LabelCase{"bareDisplay", SK::display, std::nullopt, "App", std::nullopt, "Display"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ActiveCase {
    const char* name;
    std::vector<double> times;
    double at;
    int expectedIndex;  // -1: none
};

class ActiveSourceChange : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(ActiveSourceChange, LastNotAfterTimeElseFirst) {
    const ActiveCase& c = GetParam();
    std::vector<CaptureSourceChange> changes;
    for (double t : c.times) {
        CaptureSourceChange change;
        change.t = t;
        changes.push_back(change);
    }
    const auto active = CaptureSourceChange::active(changes, c.at);
    if (c.expectedIndex < 0) {
        EXPECT_FALSE(active);
    } else {
        ASSERT_TRUE(active);
        // The returned change is identified by its id, so the check names which element was
        // chosen.
        EXPECT_EQ(active->id, changes[size_t(c.expectedIndex)].id);
    }
}

// active() returns the last change whose t is not after the time, or the first change when the
// time precedes them all. With times 0, 10 and 20, a time of 9.99 gives index 0, 10 gives 1 and
// 100 gives 2. A NaN time gives the first change and an empty list gives none.
INSTANTIATE_TEST_SUITE_P(Cases, ActiveSourceChange,
                         ::testing::Values(ActiveCase{"beforeFirst", {0, 10, 20}, -5, 0},
                                           ActiveCase{"atFirst", {0, 10, 20}, 0, 0},
                                           ActiveCase{"justBeforeSecond", {0, 10, 20}, 9.99, 0},
                                           ActiveCase{"atSecond", {0, 10, 20}, 10, 1},
                                           ActiveCase{"insideSecond", {0, 10, 20}, 15, 1},
                                           ActiveCase{"atLast", {0, 10, 20}, 20, 2},
                                           ActiveCase{"afterLast", {0, 10, 20}, 100, 2},
                                           ActiveCase{"firstLaterThanTime", {3, 10}, 1, 0},
                                           ActiveCase{"nanTimeStopsWalk", {0, 10}, std::nan(""), 0},
                                           ActiveCase{"emptyList", {}, 5, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FitCase {
    const char* name;
    QSizeF source, container;
    QRectF expected;
};

class AspectFitRect : public ::testing::TestWithParam<FitCase> {};

// aspectFitRect scales the source to fit inside the container with its aspect kept, then centres
// and rounds it. For 1000×1000 into 1920×1080 the scale is 1.08, giving 1080×1080 at x = (1920 −
// 1080) / 2 = 420.
TEST_P(AspectFitRect, CentredRoundedUncropped) {
    const FitCase& c = GetParam();
    EXPECT_EQ(aspectFitRect(c.source, c.container), c.expected);
}

// For 3×2 into 10×10 the scale is 10/3. The height is 6.67, rounded to 7, and y = (10 − 6.67) / 2
// ≈ 1.67, rounded to 2. A zero or NaN source size, or a negative container, gives the whole
// container at the origin.
INSTANTIATE_TEST_SUITE_P(
    Cases, AspectFitRect,
    ::testing::Values(FitCase{"wideIntoTaller", {1920, 1080}, {1920, 1200}, {0, 60, 1920, 1080}},
                      FitCase{"squareIntoWide", {1000, 1000}, {1920, 1080}, {420, 0, 1080, 1080}},
                      FitCase{"halvesRoundAwayFromZero", {3, 2}, {10, 10}, {0, 2, 10, 7}},
                      FitCase{"zeroSourceWidth", {0, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
                      FitCase{"negativeContainer", {100, 100}, {-5, 100}, {0, 0, -5, 100}},
                      FitCase{"nanSource", {std::nan(""), 10}, {40, 30}, {0, 0, 40, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SourceSettingsCase {
    const char* name;
    const char* json;
    SourceFitBackground background;
    SourceTransition transition;
};

class SourceSettingsReading : public ::testing::TestWithParam<SourceSettingsCase> {};

// Each key falls back on its own: an unknown or wrongly typed value reads as dark or cut while the
// other key is still read. Writing and then reading gives the same settings back.
TEST_P(SourceSettingsReading, BothKeysLenient) {
    const SourceSettingsCase& c = GetParam();
    const SourceSettings s = SourceSettings::fromJson(parseValue(c.json));
    EXPECT_EQ(s, (SourceSettings{c.background, c.transition}));
    EXPECT_EQ(SourceSettings::fromJson(s.toJson()), s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceSettingsReading,
    ::testing::Values(
        SourceSettingsCase{"empty", "{}", SourceFitBackground::dark, SourceTransition::cut},
        SourceSettingsCase{"unknownTransition", R"({"transition":"wipe"})", SourceFitBackground::dark, SourceTransition::cut},
        SourceSettingsCase{"blurred", R"({"background":"blurred","transition":"crossfade"})", SourceFitBackground::blurred,
                           SourceTransition::crossfade},
        SourceSettingsCase{"backgroundAsNumber", R"({"background":1,"transition":"crossfade"})", SourceFitBackground::dark,
                           SourceTransition::crossfade}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a non-object fails here; bad keys never make SourceSettings decoding throw.
TEST(SourceSettingsReading, NotAnObjectFails) {
    EXPECT_THROW(SourceSettings::fromJson(QJsonValue("dark")), DecodingError);
}
