#pragma once

// The current keyboard layout, asked for the character a key position gives.
// Shortcut texts name keys that have no fixed name (letters, punctuation) by
// what the user's layout prints on them.

#include "model/HotKey.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace rendivo {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The unshifted character of the key at the position of a macOS virtual
    // key code in the current layout; nothing when there is no layout, the
    // position is unknown or the key gives no printable character.
    virtual std::optional<QString> layoutKeyName(std::uint32_t keyCode) const = 0;

    // This layout as the lookup HotKey::displayString and HotKey::keyName take.
    // The layout must outlive the returned function.
    HotKey::LayoutKeyName keyNamer() const {
        return [this](std::uint32_t keyCode) { return layoutKeyName(keyCode); };
    }
};

}  // namespace rendivo
