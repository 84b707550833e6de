#pragma once

// Internal to src/platform: the monitors of an X11 display as RandR reports
// them, and the conversions between X11 pixels and the points that the
// shareable content speaks.

#include "platform/ShareableContent.h"

#include <QPoint>
#include <QRect>

#include <vector>

namespace rendivo::xcb {

class Connection;

struct Output {
    uint32_t id = 0;  // the RandR output XID: the display identifier
    QString name;     // e.g. "HDMI-1"
    QRect pixels;     // root-window pixels
    bool primary = false;
};

struct ScreenLayout {
    std::vector<Output> outputs;  // primary first, then RandR's order
    double scale = 1.0;           // Xft.dpi / 96, or 1
    QPoint origin;                // top left of the primary output, root pixels

    // Root pixels to points with the origin at the primary display's top left.
    QRectF toPoints(const QRect& pixels) const;
    std::vector<ShareableScreen> screens() const;
    const Output* find(uint32_t id) const;
};

// Reads the outputs that drive a CRTC. Without RandR (or with no active
// output) the whole root window is one output with identifier 0.
ScreenLayout readScreenLayout(Connection& c);

// Xft.dpi / 96 from the RESOURCE_MANAGER property of the root window; 1 when
// it is absent or not a positive number.
double readScaleFactor(Connection& c);

}  // namespace rendivo::xcb
