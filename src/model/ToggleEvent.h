#pragma once

#include "model/Json.h"

#include <QJsonValue>

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

// A switch of the camera, the cursor highlight or the whiteboard during a
// take; `enabled` is the state from `t` on. Every key required; a kind
// that is not one of the three drops the element.
struct ToggleEvent {
    enum class Kind { camera, cursorHighlight, whiteboard };

    double t = 0;
    Kind kind = Kind::camera;
    bool enabled = false;

    bool operator==(const ToggleEvent&) const = default;

    static ToggleEvent fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<ToggleEvent::Kind> {
    static constexpr std::array<std::pair<ToggleEvent::Kind, std::string_view>, 3> values{{
        {ToggleEvent::Kind::camera, "camera"},
        {ToggleEvent::Kind::cursorHighlight, "cursorHighlight"},
        {ToggleEvent::Kind::whiteboard, "whiteboard"},
    }};
};

}  // namespace rendivo::json
