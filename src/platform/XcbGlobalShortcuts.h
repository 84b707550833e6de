#pragma once

#include "platform/GlobalShortcuts.h"

#include <QString>

#include <memory>

namespace rendivo {

// Global shortcuts on X11: passive key grabs on the root window.
//
// Lives on the GUI thread. It has an X connection of its own, read by a
// socket notifier on the GUI thread, so presses reach the handler there
// (from the event loop) and no other thread touches its tables.
//
// A shortcut's key goes through the key position table; its modifiers
// follow Qt's convention: Command is Ctrl, Control is Super, Option is Alt,
// Shift is Shift, with Super's, Alt's and Num Lock's modifier bits read from
// the server's modifier map. Every combination is grabbed four times, with
// and without Caps Lock and Num Lock. A refused grab (BadAccess: another
// client holds the combination) answers the X error code and releases the
// variants already grabbed for that shortcut. A held key fires once.
//
// Statuses of its own: `unavailableStatus` (-1) without an X display or
// after the connection was lost; the X error BadValue (2) for a key code
// that names no key of the table; BadAccess (10) for a combination this
// service already holds under another id.
//
// The combinations it holds are published to the X11 input source, which
// leaves them out of the recorded key presses.
class XcbGlobalShortcuts : public GlobalShortcuts {
public:
    // `displayName` empty: the DISPLAY environment variable.
    explicit XcbGlobalShortcuts(const QString& displayName = {});
    ~XcbGlobalShortcuts() override;

    XcbGlobalShortcuts(const XcbGlobalShortcuts&) = delete;
    XcbGlobalShortcuts& operator=(const XcbGlobalShortcuts&) = delete;

    // True when an X display answered.
    bool isAvailable() const;

    std::optional<QString> installPressHandler(PressHandler handler) override;
    void removePressHandler() override;
    Registration registerShortcut(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id) override;
    void unregisterShortcut(Reference reference) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo
