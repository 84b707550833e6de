#pragma once

// System-wide shortcuts: a stored key combination (a macOS virtual key code
// and a Carbon modifier mask, see HotKey) registered under a numeric id, whose
// presses are reported whichever application has the focus.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace rendivo {

class GlobalShortcuts {
public:
    // The handle of one registered shortcut; only meaningful to the service
    // that gave it.
    using Reference = std::uint64_t;

    // The answer to a registration: status 0 and a reference on success; a
    // non-zero status (the platform's error) and no reference on failure.
    // A service may also answer 0 without a reference.
    struct Registration {
        std::int32_t status = 0;
        std::optional<Reference> reference;
    };

    // Called with the id of a pressed shortcut, on whatever thread the
    // service reads presses on: it must only schedule work.
    using PressHandler = std::function<void(std::uint32_t id)>;

    // The status of every registration when the service has no display to
    // register with (a Wayland session without X11, the offscreen platform).
    static constexpr std::int32_t unavailableStatus = -1;

    virtual ~GlobalShortcuts() = default;

    // Installs the one press handler, replacing an earlier one. Answers
    // nothing on success, else why no press can be delivered.
    virtual std::optional<QString> installPressHandler(PressHandler handler) = 0;
    // After it returns the handler is neither running nor called again.
    virtual void removePressHandler() = 0;

    virtual Registration registerShortcut(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id) = 0;
    // An unknown reference is ignored.
    virtual void unregisterShortcut(Reference reference) = 0;
};

}  // namespace rendivo
