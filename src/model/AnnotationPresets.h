#pragma once

// The names, symbols and preset values of the annotation tools, shared by
// the live palette and the editor's annotation inspector so that both offer
// the same choices under the same names. Plain data: no widgets, no GUI.

#include "model/AnnotationEnumerations.h"
#include "model/WhiteboardColor.h"

#include <QString>

#include <array>

namespace rendivo::AnnotationPresets {

struct ToolInfo {
    AnnotationTool tool;
    const char* title;   // tooltip and menu label
    const char* symbol;  // name in the style's symbol table
};

// Every tool, in the enumeration's order.
inline constexpr std::array<ToolInfo, 8> tools{{
    {AnnotationTool::pointer, "Pointer", "cursorarrow.rays"},
    {AnnotationTool::pen, "Pen", "pencil.tip"},
    {AnnotationTool::highlighter, "Highlighter", "highlighter"},
    {AnnotationTool::arrow, "Arrow", "arrow.up.right"},
    {AnnotationTool::rectangle, "Rectangle", "rectangle"},
    {AnnotationTool::ellipse, "Circle", "circle"},
    {AnnotationTool::text, "Text", "textformat"},
    {AnnotationTool::eraser, "Eraser", "eraser"},
}};

// The tools the palette shows as buttons, and the rarer ones in its menu;
// together they hold every tool once.
inline constexpr std::array rowTools{AnnotationTool::pointer, AnnotationTool::pen, AnnotationTool::arrow,
                                     AnnotationTool::ellipse, AnnotationTool::text};
inline constexpr std::array menuTools{AnnotationTool::highlighter, AnnotationTool::rectangle, AnnotationTool::eraser};

struct ColorPreset {
    const char* name;
    WhiteboardColor color;
};

inline constexpr std::array<ColorPreset, 6> colorPresets{{
    {"Ink", {0.12, 0.12, 0.14}},
    {"Red", {0.9, 0.22, 0.21}},
    {"Orange", {0.98, 0.6, 0.11}},
    {"Green", {0.2, 0.66, 0.33}},
    {"Blue", {0.16, 0.47, 0.96}},
    {"Purple", {0.58, 0.33, 0.86}},
}};

// Widths are fractions of the picture's height.
struct WidthPreset {
    const char* name;
    double width;
};

inline constexpr std::array<WidthPreset, 4> strokeWidthPresets{{
    {"Thin", 0.0025},
    {"Regular", 0.004},
    {"Bold", 0.007},
    {"Heavy", 0.012},
}};

inline constexpr std::array<double, 3> opacityPresets{1.0, 0.75, 0.5};

struct PointerStyleInfo {
    PointerStyle style;
    const char* label;
};

inline constexpr std::array<PointerStyleInfo, 3> pointerStyles{{
    {PointerStyle::dot, "Dot"},
    {PointerStyle::laser, "Laser"},
    {PointerStyle::spotlight, "Spotlight"},
}};

QString title(AnnotationTool tool);
QString symbol(AnnotationTool tool);
QString pointerStyleLabel(PointerStyle style);
// The whole percentage, truncated: 0.755 reads "75%".
QString opacityLabel(double opacity);

}  // namespace rendivo::AnnotationPresets
