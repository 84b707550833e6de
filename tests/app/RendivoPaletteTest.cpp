/*
 * Tests RendivoPalette. Each named colour must resolve to its light or dark variant according to
 * the palette it is given, and widget colours must follow a palette change. The signal colours are
 * the same in both appearances. applyAccentTint writes the accent into a palette's highlight
 * roles.
 */
#include "StyleTestSupport.h"

#include "app/RendivoPalette.h"

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Takes channels as fractions from 0 to 1, opaque unless an alpha is given.
QColor rgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

struct PaletteCase {
    std::string_view name;
    Name colour;
    QColor light;
    QColor dark;
};

// The system roles' light variants come from the light test palette.
const PaletteCase kPaletteCases[] = {
    {"accent", Name::accent, rgb(0.157, 0.498, 0.459), rgb(0.435, 0.812, 0.757)},
    {"accentSoft", Name::accentSoft, rgb(0.157, 0.498, 0.459, 0.13), rgb(0.655, 0.89, 0.855, 0.2)},
    {"onAccent", Name::onAccent, Qt::white, rgb(0.055, 0.149, 0.137)},
    {"background", Name::background, QColor(0xef, 0xef, 0xef), rgb(0.129, 0.129, 0.129)},
    {"surface", Name::surface, rgb(0, 0, 0, 0.035), rgb(1, 1, 1, 0.045)},
    {"controlFill", Name::controlFill, rgb(0, 0, 0, 0.06), rgb(1, 1, 1, 0.08)},
    {"elevatedFill", Name::elevatedFill, Qt::white, rgb(0.17, 0.17, 0.17)},
    {"hairline", Name::hairline, rgb(0, 0, 0, 0.09), rgb(1, 1, 1, 0.09)},
    {"primaryText", Name::primaryText, Qt::black, rgb(0.949, 0.941, 0.922)},
    {"secondaryText", Name::secondaryText, rgb(0, 0, 0, 0.5), rgb(0.655, 0.647, 0.627)},
    {"tertiaryText", Name::tertiaryText, rgb(0, 0, 0, 0.26), rgb(0.655, 0.647, 0.627, 0.55)},
    {"previewInk", Name::previewInk, rgb(0.137, 0.137, 0.137), rgb(0.137, 0.137, 0.137)},
    {"previewPaper", Name::previewPaper, rgb(0.949, 0.941, 0.922), rgb(0.949, 0.941, 0.922)},
};

class RendivoPaletteTest : public ::testing::TestWithParam<PaletteCase> {};

// The same name is resolved under both test palettes and each result is compared with its expected
// variant.
TEST_P(RendivoPaletteTest, ResolvesTheVariantOfThePalettesAppearance) {
    const PaletteCase& c = GetParam();
    const QColor light = RendivoPalette::color(c.colour, lightPalette());
    const QColor dark = RendivoPalette::color(c.colour, darkPalette());
    EXPECT_TRUE(sameColour(light, c.light, 1)) << describe(light) << " vs " << describe(c.light);
    EXPECT_TRUE(sameColour(dark, c.dark, 1)) << describe(dark) << " vs " << describe(c.dark);
}

INSTANTIATE_TEST_SUITE_P(Names, RendivoPaletteTest, ::testing::ValuesIn(kPaletteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The appearance is taken from the palette given: the light test palette reads as light and the
// dark one as dark.
TEST(RendivoPaletteAppearance, DarkWhenTheWindowBackgroundIsDark) {
    EXPECT_EQ(RendivoPalette::appearance(lightPalette()), RendivoPalette::Appearance::light);
    EXPECT_EQ(RendivoPalette::appearance(darkPalette()), RendivoPalette::Appearance::dark);
}

// accent reads the widget's current palette on every call, so no widget needs rebuilding after
// setPalette.
TEST(RendivoPaletteAppearance, WidgetColoursFollowAPaletteChangeWithoutRecreation) {
    QWidget widget;
    widget.setPalette(lightPalette());
    EXPECT_EQ(RendivoPalette::accent(&widget), RendivoPalette::color(Name::accent, lightPalette()));
    widget.setPalette(darkPalette());
    EXPECT_EQ(RendivoPalette::accent(&widget), RendivoPalette::color(Name::accent, darkPalette()));
}

// Recording, destructive, success and warning do not change with the appearance, and recording is
// the same colour as destructive.
TEST(RendivoPaletteAppearance, SignalColoursAreTheSameInBothAppearances) {
    for (Name name : {Name::recording, Name::destructive, Name::success, Name::warning})
        EXPECT_EQ(RendivoPalette::color(name, lightPalette()), RendivoPalette::color(name, darkPalette()));
    EXPECT_EQ(RendivoPalette::color(Name::recording, lightPalette()),
              RendivoPalette::color(Name::destructive, lightPalette()));
}

// The tint must match the base palette's appearance. It writes the accent as the active Highlight
// and onAccent as the inactive HighlightedText.
TEST(RendivoPaletteAppearance, AccentTintSetsTheHighlightOfTheAppearance) {
    for (const QPalette& base : {lightPalette(), darkPalette()}) {
        QPalette tinted = base;
        RendivoPalette::applyAccentTint(tinted);
        EXPECT_EQ(tinted.color(QPalette::Active, QPalette::Highlight), RendivoPalette::color(Name::accent, base));
        EXPECT_EQ(tinted.color(QPalette::Inactive, QPalette::HighlightedText),
                  RendivoPalette::color(Name::onAccent, base));
    }
}

}  // namespace
}  // namespace rendivo::test
