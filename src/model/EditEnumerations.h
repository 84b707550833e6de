/*
 * Declares six small enums and, for each, a json::EnumNames table that pairs every case with the
 * exact string it is stored as. The json helpers look names up in these tables when encoding and
 * decoding. A case with no row in its table has no name to be stored under, so a new case needs a
 * new row too. isTop and isLeft split a Corner into its vertical and horizontal halves, so callers
 * can place an element without a four-way switch.
 */
#pragma once

// The string-valued enumerations shared by the edit, the application
// settings, the recording presets and the recording configuration. Each is
// stored as its name; the order of the cases is the order pickers list them.

#include "model/Json.h"

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

enum class WebcamShape { circle, roundedRectangle };

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

enum class WhiteboardLayout { fill, onScreen };

enum class ExportCodec { h264, hevc };

enum class ExportResolution { p1080, source };

enum class ExportFrameRate { source, fps30, fps60 };

// For example, topRight gives isTop true and isLeft false; bottomLeft gives isTop false and isLeft
// true.
constexpr bool isTop(Corner corner) { return corner == Corner::topLeft || corner == Corner::topRight; }
constexpr bool isLeft(Corner corner) { return corner == Corner::topLeft || corner == Corner::bottomLeft; }

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<WebcamShape> {
    // The strings are written to storage as they are, so renaming one stops values stored under
    // the old name from matching.
    static constexpr std::array<std::pair<WebcamShape, std::string_view>, 2> values{{
        {WebcamShape::circle, "circle"},
        {WebcamShape::roundedRectangle, "roundedRectangle"},
    }};
};

template <>
struct EnumNames<Corner> {
    static constexpr std::array<std::pair<Corner, std::string_view>, 4> values{{
        {Corner::topLeft, "topLeft"},
        {Corner::topRight, "topRight"},
        {Corner::bottomLeft, "bottomLeft"},
        {Corner::bottomRight, "bottomRight"},
    }};
};

template <>
struct EnumNames<WhiteboardLayout> {
    static constexpr std::array<std::pair<WhiteboardLayout, std::string_view>, 2> values{{
        {WhiteboardLayout::fill, "fill"},
        {WhiteboardLayout::onScreen, "onScreen"},
    }};
};

template <>
struct EnumNames<ExportCodec> {
    static constexpr std::array<std::pair<ExportCodec, std::string_view>, 2> values{{
        {ExportCodec::h264, "h264"},
        {ExportCodec::hevc, "hevc"},
    }};
};

template <>
struct EnumNames<ExportResolution> {
    static constexpr std::array<std::pair<ExportResolution, std::string_view>, 2> values{{
        {ExportResolution::p1080, "p1080"},
        {ExportResolution::source, "source"},
    }};
};

template <>
struct EnumNames<ExportFrameRate> {
    static constexpr std::array<std::pair<ExportFrameRate, std::string_view>, 3> values{{
        {ExportFrameRate::source, "source"},
        {ExportFrameRate::fps30, "fps30"},
        {ExportFrameRate::fps60, "fps60"},
    }};
};

}  // namespace rendivo::json
