#pragma once

#include <QString>

#include <cstdint>

namespace rendivo {

// A live display offered to scene-source resolution.
struct SceneDisplayCandidate {
    std::uint32_t id = 0;
    QString name;

    bool operator==(const SceneDisplayCandidate&) const = default;
};

}  // namespace rendivo
