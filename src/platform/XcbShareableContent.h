#pragma once

#include "platform/ShareableContent.h"

namespace rendivo {

// Shareable content of an X11 display: displays and screens from the RandR
// outputs that drive a CRTC (the primary output first), windows from the
// window manager's client list (_NET_CLIENT_LIST), or the root window's
// children when no window manager runs. The scale factor is Xft.dpi / 96
// (1 when the resource is not set); X11 has one scale for all screens.
class XcbShareableContent : public ShareableContent {
public:
    // `displayName` empty: $DISPLAY.
    explicit XcbShareableContent(QString displayName = {});

    ShareableContentSnapshot current() override;
    std::vector<ShareableScreen> screens() override;

private:
    QString m_displayName;
};

}  // namespace rendivo
