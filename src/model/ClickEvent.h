#pragma once

#include "model/Json.h"

#include <QJsonValue>
#include <QUuid>

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

// A mouse-button press during a take. Every key required; a button name
// that is not one of the three drops the element.
struct ClickEvent {
    enum class Button { left, right, other };

    QUuid id;  // given at capture
    double t = 0;
    double x = 0;
    double y = 0;
    Button button = Button::left;

    bool operator==(const ClickEvent&) const = default;

    static ClickEvent fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<ClickEvent::Button> {
    static constexpr std::array<std::pair<ClickEvent::Button, std::string_view>, 3> values{{
        {ClickEvent::Button::left, "left"},
        {ClickEvent::Button::right, "right"},
        {ClickEvent::Button::other, "other"},
    }};
};

}  // namespace rendivo::json
