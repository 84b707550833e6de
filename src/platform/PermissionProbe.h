#pragma once

#include "model/Permission.h"

#include <functional>

namespace rendivo {

// Reads what the session lets the program do now, one permission at a
// time. Linux desktops never prompt for these, so asking again is reading
// again. Never answers notDetermined for screen recording or accessibility.
class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;

    virtual PermissionStatus probe(PermissionKind kind) = 0;
    // Asks for `kind`, where the desktop lets a program ask, and answers the
    // status afterwards. Nothing on Linux prompts, so this reads again.
    virtual PermissionStatus request(PermissionKind kind) { return probe(kind); }

    // Called, on any thread, when a probe that ran in the background read
    // an answer for `kind` other than the one `probe` gave so far. A probe
    // that answers at once never calls it. Empty to stop the calls; the
    // setter waits for a call under way.
    using ChangeHandler = std::function<void(PermissionKind kind, PermissionStatus status)>;
    virtual void setOnChange(ChangeHandler handler) { (void)handler; }
};

}  // namespace rendivo
