#pragma once

#include <QString>

namespace rendivo {

// Whether this session lets the program read the screen: the stand-in for
// the platform's screen-capture access check.
class ScreenCaptureAccess {
public:
    virtual ~ScreenCaptureAccess() = default;

    // True when the screen can be captured now.
    virtual bool preflight() = 0;
    // Why capture is not possible, in the user's words; empty when it is.
    virtual QString deniedReason() = 0;
};

}  // namespace rendivo
