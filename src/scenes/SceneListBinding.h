#pragma once

#include "scenes/SceneListRules.h"

#include <functional>

namespace rendivo {

// A scene list owned elsewhere (a take's configuration), read and written
// as a whole, so that everything showing it redraws from the one value.
struct SceneListBinding {
    std::function<SceneList()> get;
    std::function<void(const SceneList&)> set;
};

}  // namespace rendivo
