#pragma once

// Internal to src/platform (and its tests): a display's picture composed
// without the windows of some processes (ours), so that a take never shows
// the program recording it.
//
// Owns the redirection of the root's top-level windows (Composite,
// automatic: the screen stays painted as before and every window keeps a
// complete picture of its own), the ARGB pixmap the frame is composed into,
// and which windows are excluded (by _NET_WM_PID, cached per window). A
// frame is composed in the server with Render from the other windows'
// contents, bottom to top, each drawn only where it shows; where an excluded
// window stood, the desktop's background. Also keeps the top-level windows
// mapped, moved, restacked or reshaped after the window list was read, as
// the stream's events tell, so that a frame that may show an excluded
// window is taken again.
//
// Lives on the stream's thread. Its server resources live until the
// connection closes. Windows that vanish meanwhile only drop out of the
// frame: their errors arrive as events, which the stream drops.

#include "platform/XcbConnection.h"
#include "platform/XcbDesktopBackground.h"
#include "platform/XcbRenderFormats.h"

#include <QRect>
#include <QRegion>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rendivo::xcb {

struct TopLevel {
    xcb_window_t window = 0;
    QRect rect;  // interior, root pixels
    bool viewable = false;
    bool inputOutput = true;
    xcb_visualid_t visual = 0;
    bool excluded = false;
    // What an excluded window hides (root pixels): its bounding shape within
    // its rectangle, so that a window drawing only a few marks hides only
    // those; its rectangle when it has no shape or the server cannot say.
    QRegion hides;
};

class WindowComposer {
public:
    // Composes the display at `region` (root pixels) without the windows of
    // `excludedProcessIDs`; `rootPicture` shows the screen with its windows.
    // Redirects the top-level windows and selects the root's structure events.
    WindowComposer(Connection& c, const RenderFormats& formats, const QRect& region,
                   std::vector<qint64> excludedProcessIDs, xcb_render_picture_t rootPicture);

    // The top-level windows, bottom to top, with which are excluded and
    // what they hide. Windows mapped or moved from the query on are the
    // ones events after `treeSequence()` tell of.
    std::vector<TopLevel> readTopLevels();
    uint32_t treeSequence() const { return m_treeSequence; }
    // True when an excluded window shows on the display.
    bool hidesAny(const std::vector<TopLevel>& windows) const;
    // Composes the display without the excluded windows into `picture()`.
    void compose(const std::vector<TopLevel>& windows);
    xcb_pixmap_t pixmap() const { return m_pixmap; }
    xcb_render_picture_t picture() const { return m_picture; }

    bool isExcluded(xcb_window_t topLevel);

    // The event type of a shape change, when the server has SHAPE.
    std::optional<uint8_t> shapeNotifyType() const;
    // A top-level window changed after the window list was read.
    void noteChange(xcb_window_t window) { m_changedTopLevels.push_back(window); }
    void forgetChanges() { m_changedTopLevels.clear(); }
    // True when one of the windows changed since is excluded; forgets them.
    bool excludedWindowChanged();

private:
    // Fills `hides` of the excluded windows.
    void readHiddenAreas(std::vector<TopLevel>& windows);

    Connection* m_connection;
    const RenderFormats& m_formats;
    QRect m_region;
    std::vector<qint64> m_excludedProcessIDs;
    xcb_render_picture_t m_rootPicture = 0;
    xcb_pixmap_t m_pixmap = 0;  // region size, ARGB32
    xcb_render_picture_t m_picture = 0;
    bool m_hasShape = false;
    uint8_t m_shapeEventBase = 0;
    std::optional<DesktopBackground> m_background;
    std::unordered_map<xcb_window_t, bool> m_excludedCache;
    // Excluded windows whose shape changes we are told of.
    std::unordered_set<xcb_window_t> m_shapeWatched;
    uint32_t m_treeSequence = 0;
    std::vector<xcb_window_t> m_changedTopLevels;
};

}  // namespace rendivo::xcb
