#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace rendivo {

// One display of the shareable content: what a display capture names.
// `frame` is in points (pixels divided by the screen scale), global
// coordinates with the origin at the top left of the primary display.
struct ShareableDisplay {
    uint32_t displayID = 0;
    QRectF frame;
};

// One screen of the window system (the monitors the desktop shows), in the
// window system's order, primary first. `screenNumber` is the display
// identifier it answers to; `frame` is in points with the origin at the
// bottom left of the primary screen and y growing upwards.
struct ShareableScreen {
    std::optional<uint32_t> screenNumber;
    QString localizedName;
    QRectF frame;
    double backingScaleFactor = 1.0;
};

// The process that owns windows. On Linux the process id stands where a
// bundle identifier would: it is what keeps the program's own windows apart.
struct ShareableApplication {
    qint64 processID = 0;
    QString applicationName;  // WM_CLASS class name
    // The WM_CLASS instance name: unlike the process id it survives a
    // relaunch, so saved choices (scenes) match the program by it.
    QString instanceName;

    bool operator==(const ShareableApplication&) const = default;
};

// One window of the shareable content. `frame` is in points, global
// coordinates, origin at the top left of the primary display. `windowLayer`
// is 0 for normal application windows and 1 for every other kind (docks,
// menus, tooltips, override-redirect windows).
struct ShareableWindow {
    uint32_t windowID = 0;
    QString title;
    std::optional<ShareableApplication> owningApplication;
    QRectF frame;
    int windowLayer = 0;
    bool isOnScreen = false;
};

// The answer of one shareable-content request: desktop windows left out,
// on-screen windows only, in the window manager's order.
struct ShareableContentSnapshot {
    std::vector<ShareableDisplay> displays;
    std::vector<ShareableWindow> windows;
    std::vector<ShareableApplication> applications;  // distinct owners, first-seen order
};

// The platform's list of what can be captured (displays, windows and their
// applications) and of its screens. Implementations open their own
// connection; every call reads the current state (nothing is cached).
class ShareableContent {
public:
    virtual ~ShareableContent() = default;

    // Throws `Error` (domain "X11" on Linux) when the list cannot be read.
    virtual ShareableContentSnapshot current() = 0;
    // The window system's screens; empty when none can be read.
    virtual std::vector<ShareableScreen> screens() = 0;
    // The icons the windows `windowIDs` carry, each in the size nearest a
    // square of `side` pixels, keyed by window id; a window without a
    // readable icon is left out. Never throws: a platform without window
    // icons, or one that cannot be asked, answers none.
    virtual std::map<uint32_t, QImage> windowIcons(const std::vector<uint32_t>& windowIDs, int side) {
        Q_UNUSED(windowIDs);
        Q_UNUSED(side);
        return {};
    }
};

}  // namespace rendivo
