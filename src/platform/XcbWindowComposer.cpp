/*
 * Composes a frame of the captured region without the windows of excluded processes, on the server
 * with Composite and Render. The constructor redirects the root's children so that each keeps its
 * contents offscreen. It also listens for structure changes and makes an ARGB pixmap of the
 * region's size as the target picture. For each frame, readTopLevels lists the root's children
 * bottom to top, marks the excluded ones and finds the area each of them hides. hidesAny tells
 * whether composing is needed at all, and compose draws the remaining windows into the target.
 * Exclusion answers are cached per window until the window leaves the tree.
 */
#include "platform/XcbWindowComposer.h"

#include <xcb/composite.h>
#include <xcb/render.h>
#include <xcb/shape.h>

#include <algorithm>

namespace rendivo::xcb {

WindowComposer::WindowComposer(Connection& c, const RenderFormats& formats, const QRect& region,
                               std::vector<qint64> excludedProcessIDs, xcb_render_picture_t rootPicture)
    : m_connection(&c),
      m_formats(formats),
      m_region(region),
      m_excludedProcessIDs(std::move(excludedProcessIDs)),
      m_rootPicture(rootPicture) {
    xcb_connection_t* x = c.get();
    // Automatic redirection leaves the screen drawn as before, but gives each top-level a backing
    // pixmap that stays readable where the window is covered.
    xcb_composite_redirect_subwindows(x, c.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // Windows mapped or moved while a frame is taken are seen in these events.
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, c.root(), XCB_CW_EVENT_MASK, &events);
    m_pixmap = formats.makeArgbPixmap(c, region.width(), region.height(), m_picture);
    // Without SHAPE, excluded windows hide their whole rectangles and no shape events are
    // selected.
    if (const xcb_query_extension_reply_t* shape = xcb_get_extension_data(x, &xcb_shape_id); shape && shape->present) {
        m_hasShape = true;
        m_shapeEventBase = shape->first_event;
    }
    m_background.emplace(c, formats, region, m_hasShape);
}

std::optional<uint8_t> WindowComposer::shapeNotifyType() const {
    if (!m_hasShape)
        return std::nullopt;
    // Shape events arrive offset by the extension's event base: a base of 64 gives type 64 +
    // XCB_SHAPE_NOTIFY.
    return uint8_t(m_shapeEventBase + XCB_SHAPE_NOTIFY);
}

// Only a viewable excluded window whose hidden area meets the region forces composing; one outside
// the region leaves the plain read usable.
bool WindowComposer::hidesAny(const std::vector<TopLevel>& windows) const {
    return std::any_of(windows.begin(), windows.end(), [this](const TopLevel& t) {
        return t.viewable && t.excluded && t.hides.intersects(m_region);
    });
}

// Swapping empties the list before it is checked, so each recorded change is reported once.
// isExcluded may send requests for windows not yet cached.
bool WindowComposer::excludedWindowChanged() {
    std::vector<xcb_window_t> changed;
    changed.swap(m_changedTopLevels);
    return std::any_of(changed.begin(), changed.end(), [this](xcb_window_t w) { return isExcluded(w); });
}

std::vector<TopLevel> WindowComposer::readTopLevels() {
    xcb_connection_t* x = m_connection->get();
    std::vector<TopLevel> result;
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(x, m_connection->root());
    // X events carry the sequence number of the last request the server handled, so keeping this
    // one lets events be ordered against the listing.
    m_treeSequence = treeCookie.sequence;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, treeCookie, nullptr));
    if (!tree)
        return result;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    cookies.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        cookies.emplace_back(xcb_get_window_attributes(x, children[i]), xcb_get_geometry(x, children[i]));
    std::unordered_map<xcb_window_t, bool> stillThere;
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(x, cookies[size_t(i)].first, nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x, cookies[size_t(i)].second, nullptr));
        // A child destroyed after the tree was read fails its replies and is left out, and with it
        // out of stillThere, its cache entries are dropped.
        if (!a || !g)
            continue;
        // The backdrop is ours and never on screen.
        if (children[i] == m_background->backdropWindow())
            continue;
        TopLevel t;
        t.window = children[i];
        t.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        t.inputOutput = a->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
        t.visual = a->visual;
        // Geometry x and y give the outer corner, so the border is added to reach the inside; for
        // example, x 100 with border 2 gives 102.
        t.rect = QRect(g->x + g->border_width, g->y + g->border_width, g->width, g->height);
        result.push_back(t);
    }
    // Only viewable input-output windows are looked up; all others keep excluded false and cost no
    // property requests.
    for (TopLevel& t : result) {
        if (t.viewable && t.inputOutput)
            t.excluded = isExcluded(t.window);
        stillThere[t.window] = true;
    }
    readHiddenAreas(result);
    // Forget windows that are gone, so that a reused identifier is asked again.
    for (auto it = m_excludedCache.begin(); it != m_excludedCache.end();)
        it = stillThere.count(it->first) ? std::next(it) : m_excludedCache.erase(it);
    for (auto it = m_shapeWatched.begin(); it != m_shapeWatched.end();)
        it = stillThere.count(*it) ? std::next(it) : m_shapeWatched.erase(it);
    return result;
}

// Every shape request is sent before any reply is read.
void WindowComposer::readHiddenAreas(std::vector<TopLevel>& windows) {
    xcb_connection_t* x = m_connection->get();
    std::vector<std::pair<TopLevel*, xcb_shape_get_rectangles_cookie_t>> cookies;
    for (TopLevel& t : windows) {
        if (!t.viewable || !t.excluded)
            continue;
        t.hides = QRegion(t.rect);
        if (!m_hasShape)
            continue;
        // From now on a new shape arrives as an event, so that a frame read
        // while the window changed its shape is taken again.
        if (m_shapeWatched.insert(t.window).second)
            xcb_shape_select_input(x, t.window, 1);
        cookies.emplace_back(&t, xcb_shape_get_rectangles(x, t.window, XCB_SHAPE_SK_BOUNDING));
    }
    for (auto& [t, cookie] : cookies) {
        // A window without a shape of its own answers with its whole extent.
        Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(x, cookie, nullptr));
        // On a failed reply, hides stays the whole rectangle set above.
        if (!reply)
            continue;
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
        const int count = xcb_shape_get_rectangles_rectangles_length(reply.get());
        QRegion shape;
        for (int i = 0; i < count; ++i)
            shape += QRect(t->rect.x() + rects[i].x, t->rect.y() + rects[i].y, rects[i].width, rects[i].height);
        t->hides = shape.intersected(t->rect);
    }
}

// Searches for _NET_WM_PID breadth-first over three levels: the window, its children and their
// children. Each level's requests are sent together, and the first pid found, in that level's
// order, wins. Negative answers are cached too.
bool WindowComposer::isExcluded(xcb_window_t topLevel) {
    auto cached = m_excludedCache.find(topLevel);
    if (cached != m_excludedCache.end())
        return cached->second;
    // The owner's process id sits on the client window: the top-level window
    // itself, or a window inside the window manager's frame.
    xcb_connection_t* x = m_connection->get();
    const xcb_atom_t pidAtom = m_connection->atom("_NET_WM_PID");
    std::vector<xcb_window_t> level{topLevel};
    std::optional<qint64> pid;
    for (int depth = 0; depth < 3 && !pid && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> cookies;
        for (xcb_window_t w : level)
            cookies.push_back(xcb_get_property(x, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
        for (auto& cookie : cookies) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(x, cookie, nullptr));
            const std::vector<uint32_t> values = xcb::property32(reply.get());
            if (!pid && !values.empty())
                pid = values.front();
        }
        if (pid)
            break;
        std::vector<xcb_window_t> next;
        for (xcb_window_t w : level) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, w), nullptr));
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        level = std::move(next);
    }
    const bool excluded = pid && std::find(m_excludedProcessIDs.begin(), m_excludedProcessIDs.end(),
                                           *pid) != m_excludedProcessIDs.end();
    m_excludedCache[topLevel] = excluded;
    return excluded;
}

void WindowComposer::compose(const std::vector<TopLevel>& windows) {
    xcb_connection_t* x = m_connection->get();
    // Work out, from the top down, which part of each window shows once the
    // excluded windows are gone; then draw those parts from the bottom up,
    // so that translucent windows blend over what lies below them.
    QRegion covered;
    std::vector<QRegion> visible(windows.size());
    // Walks from the top of the stack down, since each opaque window hides what lies beneath it.
    for (size_t i = windows.size(); i-- > 0;) {
        const TopLevel& t = windows[i];
        if (!t.viewable || !t.inputOutput || t.excluded)
            continue;
        const QRect part = t.rect.intersected(m_region);
        if (part.isEmpty())
            continue;
        const xcb_render_pictformat_t format = m_formats.formatFor(t.visual);
        // A window whose visual has no Render format is drawn nowhere.
        if (!format)
            continue;
        const bool translucent = m_formats.hasAlpha(format);
        // An opaque window shows where no opaque window above covers it, and then covers its part
        // for those below. For example, an opaque (0,0,100,100) above an opaque (50,0,100,100)
        // leaves the lower window visible on x 100..149 only. A translucent window shows its whole
        // part and covers nothing.
        visible[i] = translucent ? QRegion(part) : QRegion(part).subtracted(covered);
        if (!translucent)
            covered += part;
    }

    // Where no window shows, the screen holds the desktop background: copy
    // it from the screen, except where an excluded or translucent window is
    // painted there; those places get the root window's background.
    QRegion painted;
    // Places where the screen does not show the desktop: the hidden area of each excluded window
    // and the whole rectangle of each translucent window that shows.
    for (size_t i = 0; i < windows.size(); ++i) {
        const TopLevel& t = windows[i];
        if (t.viewable && t.inputOutput && (t.excluded || !visible[i].isEmpty()))
            if (t.excluded || m_formats.hasAlpha(m_formats.formatFor(t.visual)))
                painted += (t.excluded ? t.hides : QRegion(t.rect)).intersected(m_region);
    }
    const QRegion background = QRegion(m_region).subtracted(covered);
    const QRegion desktop = background.subtracted(painted);
    for (const QRect& r : desktop)
        xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, m_rootPicture, XCB_NONE, m_picture, int16_t(r.x()),
                             int16_t(r.y()), 0, 0, int16_t(r.x() - m_region.x()), int16_t(r.y() - m_region.y()),
                             uint16_t(r.width()), uint16_t(r.height()));
    // Under excluded or translucent windows, the screen holds the window itself, so the root
    // window's background is painted there instead.
    const QRegion blank = background.intersected(painted);
    if (!blank.isEmpty())
        m_background->paint(blank, m_picture);

    const uint32_t mode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    // Drawn bottom to top, so that OVER blends each translucent window onto what was drawn beneath
    // it; INCLUDE_INFERIORS makes child windows part of the picture.
    for (size_t i = 0; i < windows.size(); ++i) {
        if (visible[i].isEmpty())
            continue;
        const TopLevel& t = windows[i];
        const xcb_render_pictformat_t format = m_formats.formatFor(t.visual);
        const xcb_render_picture_t picture = xcb_generate_id(x);
        xcb_render_create_picture(x, picture, t.window, format, XCB_RENDER_CP_SUBWINDOW_MODE, &mode);
        const uint8_t op = m_formats.hasAlpha(format) ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC;
        for (const QRect& r : visible[i]) {
            // The source offset is relative to the window and the destination offset is relative
            // to the region.
            xcb_render_composite(x, op, picture, XCB_NONE, m_picture, int16_t(r.x() - t.rect.x()),
                                 int16_t(r.y() - t.rect.y()), 0, 0, int16_t(r.x() - m_region.x()),
                                 int16_t(r.y() - m_region.y()), uint16_t(r.width()), uint16_t(r.height()));
        }
        xcb_render_free_picture(x, picture);
    }
}

}  // namespace rendivo::xcb
