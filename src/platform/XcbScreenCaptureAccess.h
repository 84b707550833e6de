#pragma once

#include "platform/ScreenCaptureAccess.h"

namespace rendivo {

// Screen capture is allowed when an X11 display opens and its root window
// can be read (a one-pixel GetImage succeeds). A Wayland session without an
// X11 display is denied with a text that says so.
class XcbScreenCaptureAccess : public ScreenCaptureAccess {
public:
    explicit XcbScreenCaptureAccess(QString displayName = {});

    bool preflight() override;
    QString deniedReason() override;

    // The text given when the session runs Wayland without an X11 display.
    static QString waylandText();

private:
    QString m_displayName;
};

}  // namespace rendivo
