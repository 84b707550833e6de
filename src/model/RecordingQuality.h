#pragma once

// The capture size of a take: stored as "hd1080" or "native".

#include "model/Json.h"

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

// hd1080: a source taller than 1080 rows is captured at 1080 rows, its width
// scaled by the same factor; native: the source's full pixel size.
enum class RecordingQuality { hd1080, native };

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<RecordingQuality> {
    static constexpr std::array<std::pair<RecordingQuality, std::string_view>, 2> values{{
        {RecordingQuality::hd1080, "hd1080"},
        {RecordingQuality::native, "native"},
    }};
};

}  // namespace rendivo::json
