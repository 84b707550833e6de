#pragma once

// Stored shortcuts name a key by its position as a macOS virtual key code
// (18 is the key labelled 1, 0 the key labelled A on an ANSI keyboard). This
// table maps such a position to the Linux input key code of the same
// position; the X11/xkb key code is that number plus 8.

#include <cstdint>
#include <optional>

namespace rendivo {

// The Linux input (evdev) key code at the position of a macOS virtual key
// code, or nothing for a code that names no key we know.
std::optional<std::uint32_t> evdevKeyCodeForMacKeyCode(std::uint32_t macKeyCode);

// The X11 key code (evdev + 8) at that position.
std::optional<std::uint32_t> xkbKeyCodeForMacKeyCode(std::uint32_t macKeyCode);

// The reverse: the macOS virtual key code at the position of an X11 key
// code, or nothing for a key the table does not hold.
std::optional<std::uint32_t> macKeyCodeForXkbKeyCode(std::uint32_t xkbKeyCode);

}  // namespace rendivo
