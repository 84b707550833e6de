#pragma once

// One wipe of every annotation mark during a take.

#include "model/Json.h"
#include "model/NewUuid.h"

#include <QJsonValue>
#include <QUuid>

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

struct LiveAnnotationClear {
    // Who cleared: the presenter (or the editor), or a capture-source switch.
    enum class Reason { manual, sourceSwitch };

    QUuid id = newUuid();
    double t = 0;  // media time of the clear
    Reason reason = Reason::manual;

    bool operator==(const LiveAnnotationClear&) const = default;

    // Every key lenient; fails only when the value is not an object.
    static LiveAnnotationClear fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<LiveAnnotationClear::Reason> {
    using R = LiveAnnotationClear::Reason;
    static constexpr std::array<std::pair<R, std::string_view>, 2> values{{
        {R::manual, "manual"},
        {R::sourceSwitch, "sourceSwitch"},
    }};
};

}  // namespace rendivo::json
