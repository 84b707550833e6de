#pragma once

// Internal to src/platform: the key combinations this process holds as
// global shortcuts on the X server. XInput2 raw events report a grabbed key
// like any other, so the input source asks here to leave our own shortcuts
// out of the recorded key presses. Thread-safe.

#include <cstdint>

namespace rendivo::xcb {

class OwnShortcutGrabs {
public:
    // A grab of `keyCode` with the core modifiers `modifiers`, whatever the
    // state of the lock modifiers in `ignoredModifiers`. Counted: two holds
    // of one combination need two releases.
    static void hold(std::uint8_t keyCode, std::uint16_t modifiers, std::uint16_t ignoredModifiers);
    static void release(std::uint8_t keyCode, std::uint16_t modifiers, std::uint16_t ignoredModifiers);

    // Whether a press of `keyCode` with the core modifier state `state`
    // (the eight core modifier bits; others are ignored) is one of ours.
    static bool holds(std::uint8_t keyCode, std::uint16_t state);
};

}  // namespace rendivo::xcb
