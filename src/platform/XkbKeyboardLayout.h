#pragma once

#include "platform/KeyboardLayout.h"

#include <memory>

namespace rendivo {

// The keyboard layout through xkbcommon. By default it follows the X
// server's keymap and its active group at every lookup, so a layout switch
// shows at once; without a reachable X display it uses the system's default
// keymap (the XKB_DEFAULT_* settings or the compiled-in defaults). A layout
// can also be named ("us", "de"), which gives fixed answers.
class XkbKeyboardLayout : public KeyboardLayout {
public:
    XkbKeyboardLayout();
    explicit XkbKeyboardLayout(const QString& layout, const QString& variant = {});
    ~XkbKeyboardLayout() override;

    XkbKeyboardLayout(const XkbKeyboardLayout&) = delete;
    XkbKeyboardLayout& operator=(const XkbKeyboardLayout&) = delete;

    std::optional<QString> layoutKeyName(std::uint32_t keyCode) const override;

    // True when lookups follow a live X server rather than a fixed keymap.
    bool followsDisplay() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo
