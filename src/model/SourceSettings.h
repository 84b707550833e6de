#pragma once

// How the edit presents sources whose aspect ratio differs from the screen
// track's, and the switch between two sources.

#include "model/Json.h"

#include <QJsonValue>

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

enum class SourceFitBackground { dark, blurred };

enum class SourceTransition { cut, crossfade };

struct SourceSettings {
    SourceFitBackground background = SourceFitBackground::dark;
    SourceTransition transition = SourceTransition::cut;

    bool operator==(const SourceSettings&) const = default;

    // Fails only when the value is not an object; both keys are lenient.
    static SourceSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<SourceFitBackground> {
    static constexpr std::array<std::pair<SourceFitBackground, std::string_view>, 2> values{{
        {SourceFitBackground::dark, "dark"},
        {SourceFitBackground::blurred, "blurred"},
    }};
};

template <>
struct EnumNames<SourceTransition> {
    static constexpr std::array<std::pair<SourceTransition, std::string_view>, 2> values{{
        {SourceTransition::cut, "cut"},
        {SourceTransition::crossfade, "crossfade"},
    }};
};

}  // namespace rendivo::json
