#pragma once

// The webcam overlay of a scene.

#include "model/EditEnumerations.h"
#include "model/Json.h"

#include <QJsonValue>

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

enum class SceneCameraSize { small, medium, large };

// The webcam size (a fraction of the frame, as a WebcamLayout's `size`) that
// a scene's camera size stands for: 0.18, 0.26 or 0.42. The one table of
// these fractions; the director and the layout preview both read it.
double sceneCameraSizeFraction(SceneCameraSize size);

struct SceneCamera {
    bool visible = true;
    Corner corner = Corner::bottomRight;
    SceneCameraSize size = SceneCameraSize::medium;

    bool operator==(const SceneCamera&) const = default;

    // The object is required; each key is read leniently, so one bad key
    // keeps the other two.
    static SceneCamera fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<SceneCameraSize> {
    static constexpr std::array<std::pair<SceneCameraSize, std::string_view>, 3> values{{
        {SceneCameraSize::small, "small"},
        {SceneCameraSize::medium, "medium"},
        {SceneCameraSize::large, "large"},
    }};
};

}  // namespace rendivo::json
