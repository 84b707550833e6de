#pragma once

// What a take captured: a whole display or one window. Shared by the source
// changes of a take and the project record's source description.

#include "model/Json.h"

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

enum class CaptureSourceKind { display, window };

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<CaptureSourceKind> {
    static constexpr std::array<std::pair<CaptureSourceKind, std::string_view>, 2> values{{
        {CaptureSourceKind::display, "display"},
        {CaptureSourceKind::window, "window"},
    }};
};

}  // namespace rendivo::json
