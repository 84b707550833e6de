#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace rendivo {

// A live window offered to scene-source resolution. `bundleIdentifier` is a
// name of the owning program that survives a relaunch (on Linux the
// instance part of WM_CLASS), so that a saved scene finds the window again.
struct SceneWindowCandidate {
    std::uint32_t id = 0;
    std::optional<QString> bundleIdentifier;
    QString applicationName;
    QString title;

    bool operator==(const SceneWindowCandidate&) const = default;
};

}  // namespace rendivo
