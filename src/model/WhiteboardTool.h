#pragma once

// The drawing tools of the whiteboard, in the order the toolbar shows them.
// Not part of any file; the raw value of a tool is its name.

#include "model/Json.h"

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

enum class WhiteboardTool { select, pen, eraser, text, arrow, rectangle };

inline constexpr std::array<WhiteboardTool, 6> kAllWhiteboardTools{WhiteboardTool::select, WhiteboardTool::pen,
                                                                    WhiteboardTool::eraser, WhiteboardTool::text,
                                                                    WhiteboardTool::arrow, WhiteboardTool::rectangle};

// Whether the tool draws with the chosen line width.
constexpr bool usesLineWidth(WhiteboardTool tool) {
    return tool == WhiteboardTool::pen || tool == WhiteboardTool::arrow || tool == WhiteboardTool::rectangle;
}

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<WhiteboardTool> {
    static constexpr std::array<std::pair<WhiteboardTool, std::string_view>, 6> values{{
        {WhiteboardTool::select, "select"},
        {WhiteboardTool::pen, "pen"},
        {WhiteboardTool::eraser, "eraser"},
        {WhiteboardTool::text, "text"},
        {WhiteboardTool::arrow, "arrow"},
        {WhiteboardTool::rectangle, "rectangle"},
    }};
};

}  // namespace rendivo::json
