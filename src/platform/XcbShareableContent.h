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
    // From each window's _NET_WM_ICON, read one window at a time and at most
    // NetWmIcon::kMaxValues values each, so that a hostile client's property
    // cannot make us hold more.
    std::map<uint32_t, QImage> windowIcons(const std::vector<uint32_t>& windowIDs, int side) override;

private:
    QString m_displayName;
};

}  // namespace rendivo
