/*
 * Pins the annotation presets table: the names and values of the colour, stroke width and opacity
 * presets in their order, how every tool is split between the toolbar row and the menu, each
 * tool's title and symbol name, the pointer style labels, and how an opacity becomes a percentage
 * label. Each test reads the presets namespace directly and shares no state with the others, so a
 * reordered or renamed entry fails only the test that covers it.
 */
#include "model/AnnotationPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace rendivo::test {
namespace {

namespace presets = AnnotationPresets;

// Entries are compared by position, so two swapped presets fail even when the set of colours is
// unchanged; index 1 is the red that other code picks by index.
TEST(AnnotationPresetsTest, ColoursWidthsAndOpacitiesInOrder) {
    const std::vector<std::pair<QString, WhiteboardColor>> colours{
        {"Ink", {0.12, 0.12, 0.14}},  {"Red", {0.9, 0.22, 0.21}},  {"Orange", {0.98, 0.6, 0.11}},
        {"Green", {0.2, 0.66, 0.33}}, {"Blue", {0.16, 0.47, 0.96}}, {"Purple", {0.58, 0.33, 0.86}},
    };
    // ASSERT rather than EXPECT, because the loop below indexes colorPresets up to the expected
    // size and would read past the end of a shorter table.
    ASSERT_EQ(presets::colorPresets.size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_EQ(QString::fromUtf8(presets::colorPresets[i].name), colours[i].first);
        // Streaming i names the preset that differs, since the colour itself may print poorly.
        EXPECT_EQ(presets::colorPresets[i].color, colours[i].second) << i;
    }

    const std::vector<std::pair<QString, double>> widths{
        {"Thin", 0.0025}, {"Regular", 0.004}, {"Bold", 0.007}, {"Heavy", 0.012}};
    ASSERT_EQ(presets::strokeWidthPresets.size(), widths.size());
    for (size_t i = 0; i < widths.size(); ++i) {
        EXPECT_EQ(QString::fromUtf8(presets::strokeWidthPresets[i].name), widths[i].first);
        // EXPECT_EQ compares the doubles exactly, so each width must be stored as this very
        // literal.
        EXPECT_EQ(presets::strokeWidthPresets[i].width, widths[i].second);
    }

    // The parentheses keep the commas of the braced array from splitting the macro's arguments.
    EXPECT_EQ(presets::opacityPresets, (std::array<double, 3>{1.0, 0.75, 0.5}));
}

TEST(AnnotationPresetsTest, RowAndMenuToolsHoldEveryToolOnce) {
    // A multiset counts duplicates, so a tool placed in both the row and the menu counts twice and
    // makes the size check below fail.
    std::multiset<AnnotationTool> listed(presets::rowTools.begin(), presets::rowTools.end());
    listed.insert(presets::menuTools.begin(), presets::menuTools.end());
    // Equal sizes plus a count of one for each entry of tools means no tool is missing or doubled,
    // and none is listed that tools lacks.
    ASSERT_EQ(listed.size(), presets::tools.size());
    for (const auto& info : presets::tools)
        EXPECT_EQ(listed.count(info.tool), 1u) << info.title;
    EXPECT_EQ(presets::rowTools.front(), AnnotationTool::pointer);
    EXPECT_EQ(presets::menuTools.front(), AnnotationTool::highlighter);
}

TEST(AnnotationPresetsTest, TitlesSymbolsAndLabels) {
    struct Case {
        AnnotationTool tool;
        const char* title;
        const char* symbol;
    };
    // The ellipse tool is titled Circle, so titles are not derived from the enum names.
    const Case cases[] = {
        {AnnotationTool::pointer, "Pointer", "cursorarrow.rays"}, {AnnotationTool::pen, "Pen", "pencil.tip"},
        {AnnotationTool::highlighter, "Highlighter", "highlighter"},
        {AnnotationTool::arrow, "Arrow", "arrow.up.right"},      {AnnotationTool::rectangle, "Rectangle", "rectangle"},
        {AnnotationTool::ellipse, "Circle", "circle"},           {AnnotationTool::text, "Text", "textformat"},
        {AnnotationTool::eraser, "Eraser", "eraser"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presets::title(c.tool), QString::fromUtf8(c.title));
        EXPECT_EQ(presets::symbol(c.tool), QString::fromUtf8(c.symbol));
    }
    EXPECT_EQ(presets::pointerStyleLabel(PointerStyle::dot), "Dot");
    EXPECT_EQ(presets::pointerStyleLabel(PointerStyle::laser), "Laser");
    EXPECT_EQ(presets::pointerStyleLabel(PointerStyle::spotlight), "Spotlight");
}

TEST(AnnotationPresetsTest, OpacityLabelTruncatesThePercentage) {
    EXPECT_EQ(presets::opacityLabel(1.0), "100%");
    EXPECT_EQ(presets::opacityLabel(0.75), "75%");
    EXPECT_EQ(presets::opacityLabel(0.5), "50%");
    // 0.755 and 0.999 show that the percentage is truncated, not rounded: 0.999 × 100 is 99.9,
    // which is shown as 99%.
    EXPECT_EQ(presets::opacityLabel(0.755), "75%");
    EXPECT_EQ(presets::opacityLabel(0.999), "99%");
}

}  // namespace
}  // namespace rendivo::test
