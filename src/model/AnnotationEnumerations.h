#pragma once

// The string-valued enumerations of live annotation and hand controls. They
// are held by the recording configuration, the project record, the settings,
// the presets and the edit, so they live with the other records here.

#include "model/Json.h"

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

enum class AnnotationTool { pointer, pen, highlighter, arrow, rectangle, ellipse, text, eraser };

// interact: the overlay lets the mouse through to the screen;
// annotate: the overlay takes the mouse and draws.
enum class AnnotationMode { interact, annotate };

enum class PointerStyle { dot, laser, spotlight };

enum class HandControlMode { off, pointer, pointerDraw };

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<AnnotationTool> {
    static constexpr std::array<std::pair<AnnotationTool, std::string_view>, 8> values{{
        {AnnotationTool::pointer, "pointer"},
        {AnnotationTool::pen, "pen"},
        {AnnotationTool::highlighter, "highlighter"},
        {AnnotationTool::arrow, "arrow"},
        {AnnotationTool::rectangle, "rectangle"},
        {AnnotationTool::ellipse, "ellipse"},
        {AnnotationTool::text, "text"},
        {AnnotationTool::eraser, "eraser"},
    }};
};

template <>
struct EnumNames<AnnotationMode> {
    static constexpr std::array<std::pair<AnnotationMode, std::string_view>, 2> values{{
        {AnnotationMode::interact, "interact"},
        {AnnotationMode::annotate, "annotate"},
    }};
};

template <>
struct EnumNames<PointerStyle> {
    static constexpr std::array<std::pair<PointerStyle, std::string_view>, 3> values{{
        {PointerStyle::dot, "dot"},
        {PointerStyle::laser, "laser"},
        {PointerStyle::spotlight, "spotlight"},
    }};
};

template <>
struct EnumNames<HandControlMode> {
    static constexpr std::array<std::pair<HandControlMode, std::string_view>, 3> values{{
        {HandControlMode::off, "off"},
        {HandControlMode::pointer, "pointer"},
        {HandControlMode::pointerDraw, "pointerDraw"},
    }};
};

}  // namespace rendivo::json
