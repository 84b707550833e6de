#include "platform/XcbScreenStream.h"

#include "model/LogCategories.h"
#include "platform/SerialQueue.h"
#include "platform/XcbConnection.h"
#include "platform/XcbScreenLayout.h"

#include <QRegion>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace rendivo {

namespace {

// Idle ticks read a picture to compare about this often a second.
constexpr int kChecksPerSecond = 5;

// FNV-1a over 64-bit words: cheap, and any changed pixel changes it.
uint64_t pictureChecksum(const uint8_t* data, std::size_t bytes) {
    uint64_t hash = 14695981039346656037ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    for (; i < bytes; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

template <typename T>
using Reply = xcb::Reply<T>;

xcb_render_fixed_t toFixed(double value) { return xcb_render_fixed_t(std::lround(value * 65536.0)); }

// Frame buffers shared with the X server (MIT-SHM), or plain memory when the
// server has no MIT-SHM. A delivered frame holds its buffer until its last
// copy is released; the pool outlives the stream while frames are out.
class BufferPool {
public:
    struct Buffer {
        uint8_t* data = nullptr;
        int shmID = -1;
        uint32_t segment = 0;  // XCB shm segment, 0 without MIT-SHM
        bool busy = false;
    };

    ~BufferPool() {
        for (Buffer& b : m_buffers) {
            if (b.shmID >= 0)
                shmdt(b.data);
            else
                std::free(b.data);
        }
    }

    // Makes `count` buffers of `bytes`; attaches them to the server when `shm`.
    void create(xcb::Connection& c, int count, size_t bytes, bool shm) {
        for (int i = 0; i < count; ++i) {
            Buffer b;
            if (shm) {
                b.shmID = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
                if (b.shmID < 0)
                    throw xcb::x11Error(errno, QStringLiteral("Cannot create a shared-memory frame buffer."));
                void* address = shmat(b.shmID, nullptr, 0);
                if (address == reinterpret_cast<void*>(-1)) {
                    shmctl(b.shmID, IPC_RMID, nullptr);
                    throw xcb::x11Error(errno, QStringLiteral("Cannot map a shared-memory frame buffer."));
                }
                b.data = static_cast<uint8_t*>(address);
                b.segment = xcb_generate_id(c.get());
                xcb_generic_error_t* error =
                    xcb_request_check(c.get(), xcb_shm_attach_checked(c.get(), b.segment, uint32_t(b.shmID), 0));
                // Once the server holds it (or refused it), the segment needs no name.
                shmctl(b.shmID, IPC_RMID, nullptr);
                if (error) {
                    const int code = error->error_code;
                    std::free(error);
                    shmdt(b.data);
                    throw xcb::x11Error(code, QStringLiteral("The X server cannot attach a shared-memory buffer."));
                }
            } else {
                b.data = static_cast<uint8_t*>(std::calloc(1, bytes));
                if (!b.data)
                    throw std::bad_alloc();
            }
            m_buffers.push_back(b);
        }
    }

    int acquire() {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < m_buffers.size(); ++i) {
            if (!m_buffers[i].busy) {
                m_buffers[i].busy = true;
                return int(i);
            }
        }
        return -1;
    }
    void release(int index) {
        std::lock_guard lock(m_mutex);
        m_buffers[size_t(index)].busy = false;
    }
    int freeCount() {
        std::lock_guard lock(m_mutex);
        return int(std::count_if(m_buffers.begin(), m_buffers.end(), [](const Buffer& b) { return !b.busy; }));
    }
    const Buffer& at(int index) const { return m_buffers[size_t(index)]; }

private:
    std::mutex m_mutex;
    std::vector<Buffer> m_buffers;
};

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

}  // namespace

struct XcbScreenStream::Impl {
    QString displayName;
    ScreenCaptureFilter filter;
    ScreenStreamConfiguration configuration;

    std::unique_ptr<xcb::Connection> connection;
    std::shared_ptr<BufferPool> pool;
    bool hasShm = false;
    bool hasRender = false;
    bool hasComposite = false;
    bool hasXfixes = false;
    bool hasShape = false;
    uint8_t shapeEventBase = 0;
    // Excluded windows whose shape changes we are told of.
    std::unordered_set<xcb_window_t> shapeWatched;

    // Change tracking: with DAMAGE, a tick on which nothing was drawn in the
    // captured area and the pointer neither moved nor changed its shape is
    // delivered idle, without reading a picture; a complete frame still comes
    // at least every second.
    bool hasDamage = false;
    xcb_damage_damage_t damage = 0;
    uint8_t damageEventBase = 0;
    uint8_t xfixesEventBase = 0;
    bool changed = true;  // drawn into, or the cursor's shape changed, since the last picture
    std::optional<std::pair<int, int>> lastPointer;
    HostTimeNs lastPictureNs = 0;
    // A notification the server or the connection lost would leave the
    // damage non-empty and silent, and the picture frozen. So the damage is
    // emptied at every picture, and every few idle ticks a picture is read
    // anyway and compared (by checksum) with the one read at the check
    // before: a difference is delivered as a change.
    int idleTicksSinceCheck = 0;
    std::optional<uint64_t> checkedChecksum;  // none after a picture taken for a change
    bool keepalivePicture = false;  // this tick's picture is the once-a-second one of a still screen
    std::atomic<bool> dropDamageEvents{false};

    // Render formats.
    xcb_render_pictformat_t argbFormat = 0;
    std::unordered_map<xcb_visualid_t, xcb_render_pictformat_t> visualFormats;
    std::unordered_map<xcb_render_pictformat_t, bool> formatHasAlpha;

    // Display capture.
    QRect region;  // root pixels of the display
    xcb_render_picture_t rootPicture = 0;
    xcb_pixmap_t composePixmap = 0;  // region size, ARGB32
    xcb_render_picture_t composePicture = 0;
    bool redirected = false;
    std::unordered_map<xcb_window_t, bool> excludedCache;
    // The desktop's wallpaper pixmap and a picture of it, made once per pixmap.
    xcb_atom_t wallpaperAtoms[2] = {XCB_ATOM_NONE, XCB_ATOM_NONE};
    xcb_pixmap_t wallpaperPixmap = 0;
    xcb_render_picture_t wallpaperPicture = 0;
    // Without a wallpaper property, a window of ours over the display that
    // inherits the root's background (pixmap or colour) and is redirected
    // off screen, never drawn there and never in the way of the pointer:
    // cleared, its pixmap holds what the bare desktop shows. Made on first
    // need; `backdropFailed` once it could not be.
    xcb_window_t backdropWindow = 0;
    xcb_pixmap_t backdropPixmap = 0;
    xcb_render_picture_t backdropPicture = 0;
    bool backdropFailed = false;
    // Request number of the window-tree query of the frame being taken, and
    // the top-level windows mapped, moved or restacked from then on.
    uint32_t treeSequence = 0;
    std::vector<xcb_window_t> changedTopLevels;

    // Window capture.
    xcb_render_picture_t windowPicture = 0;
    double windowScale = 0;
    std::optional<QString> windowLost;  // why the captured window is gone
    bool windowUnmapped = false;        // an unmap of the captured window was seen
    bool frameUnusable = false;         // set by grab: the picture may be wrong, drop it

    // Output at the configured size (used when scaling or for windows).
    xcb_pixmap_t outputPixmap = 0;
    xcb_render_picture_t outputPicture = 0;

    // Delivery. Frames copied out of the pool while it runs low, at most a
    // second of them (the writer's queue holds half a second).
    std::shared_ptr<std::atomic<int>> copiesInFlight = std::make_shared<std::atomic<int>>(0);
    int maxCopiesInFlight = 0;
    SerialQueue* queue = nullptr;
    FrameHandler onFrame;
    StopHandler onStop;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool started = false;

    mutable std::mutex statsMutex;
    Statistics stats;

    void setUp();
    void loadRenderFormats();
    xcb_render_pictformat_t formatFor(xcb_visualid_t visual) const {
        auto it = visualFormats.find(visual);
        return it == visualFormats.end() ? 0 : it->second;
    }
    xcb_pixmap_t makeArgbPixmap(int width, int height, xcb_render_picture_t& picture);
    void run();
    // Fills the buffer; an error ends the stream (window lost, connection broken).
    std::optional<Error> grab(const BufferPool::Buffer& buffer);
    std::optional<Error> grabDisplay(const BufferPool::Buffer& buffer);
    std::optional<Error> grabWindow(const BufferPool::Buffer& buffer);
    std::vector<TopLevel> readTopLevels();
    // Fills `hides` of the excluded windows.
    void readHiddenAreas(std::vector<TopLevel>& windows);
    bool isExcluded(xcb_window_t topLevel);
    void compose(const std::vector<TopLevel>& windows);
    // A repeating picture of the root window's background as desktops set
    // it (_XROOTPMAP_ID, else ESETROOT_PMAP_ID); none when neither names a
    // pixmap we can draw.
    xcb_render_picture_t wallpaper();
    // A picture of the root window's own background over the display,
    // freshly painted; none where the server cannot make one.
    xcb_render_picture_t rootBackground();
    // Paints `area` (root pixels) of the compose picture with the root
    // window's background: the wallpaper, else the root's own background,
    // black only when neither can be had.
    void paintBackground(const QRegion& area);
    void scaleInto(xcb_render_picture_t source, const QRect& sourceRect, int outWidth, int outHeight);
    bool readImage(xcb_drawable_t drawable, int x, int y, int width, int height, const BufferPool::Buffer& buffer);
    void drawCursor(xcb_xfixes_get_cursor_image_cookie_t cookie, const QRect& sourceRect, const QRect& outRect,
                    const BufferPool::Buffer& buffer);
    void scanEvents(std::optional<uint32_t> changesSince);
    void watchChanges();
    bool isIdleTick(HostTimeNs now);
    bool isCheckTick();
    bool excludedWindowChanged();
    void tearDown();
};

XcbScreenStream::XcbScreenStream(QString displayName, ScreenCaptureFilter filter,
                                 ScreenStreamConfiguration configuration)
    : d(std::make_unique<Impl>()) {
    d->displayName = std::move(displayName);
    d->filter = std::move(filter);
    d->configuration = configuration;
}

XcbScreenStream::~XcbScreenStream() { stop(); }

XcbScreenStream::Statistics XcbScreenStream::statistics() const {
    std::lock_guard lock(d->statsMutex);
    return d->stats;
}

void XcbScreenStream::start(SerialQueue& deliveryQueue, FrameHandler onFrame, StopHandler onStop) {
    if (d->started)
        throw xcb::x11Error(0, QStringLiteral("The screen stream was already started."));
    const ScreenStreamConfiguration& config = d->configuration;
    if (config.width <= 0 || config.height <= 0 || config.width > 16384 || config.height > 16384 ||
        config.frameRate <= 0 || config.frameRate > 240 || config.pixelFormat != PixelFormat::BGRA)
        throw xcb::x11Error(0, QStringLiteral("Unsupported screen stream configuration %1x%2@%3.")
                                   .arg(config.width)
                                   .arg(config.height)
                                   .arg(config.frameRate));
    try {
        d->setUp();
    } catch (...) {
        d->tearDown();
        throw;
    }
    d->queue = &deliveryQueue;
    d->onFrame = std::move(onFrame);
    d->onStop = std::move(onStop);
    d->started = true;
    d->thread = std::thread([impl = d.get()] { impl->run(); });
}

void XcbScreenStream::loseDamageNotifications() { d->dropDamageEvents.store(true); }

std::optional<Error> XcbScreenStream::stop() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable())
        d->thread.join();
    std::optional<Error> result;
    if (d->connection && d->connection->hasFailed())
        result = xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
    d->tearDown();
    return result;
}

void XcbScreenStream::Impl::loadRenderFormats() {
    xcb_connection_t* x = connection->get();
    Reply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(x, xcb_render_query_pict_formats(x), nullptr));
    if (!formats)
        throw xcb::x11Error(0, QStringLiteral("The X server did not list its picture formats."));
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& f = *it.data;
        formatHasAlpha[f.id] = f.direct.alpha_mask != 0;
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && f.direct.alpha_mask == 0xff &&
            f.direct.alpha_shift == 24 && f.direct.red_mask == 0xff && f.direct.red_shift == 16 &&
            f.direct.green_mask == 0xff && f.direct.green_shift == 8 && f.direct.blue_mask == 0xff &&
            f.direct.blue_shift == 0)
            argbFormat = f.id;
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual))
                visualFormats[visual.data->visual] = visual.data->format;
        }
    }
    if (!argbFormat)
        throw xcb::x11Error(0, QStringLiteral("The X server has no 32-bit ARGB picture format."));
}

xcb_pixmap_t XcbScreenStream::Impl::makeArgbPixmap(int width, int height, xcb_render_picture_t& picture) {
    xcb_connection_t* x = connection->get();
    const xcb_pixmap_t pixmap = xcb_generate_id(x);
    xcb_create_pixmap(x, 32, pixmap, connection->root(), uint16_t(width), uint16_t(height));
    picture = xcb_generate_id(x);
    xcb_render_create_picture(x, picture, pixmap, argbFormat, 0, nullptr);
    return pixmap;
}

void XcbScreenStream::Impl::setUp() {
    connection = std::make_unique<xcb::Connection>(displayName);
    xcb_connection_t* x = connection->get();

    auto present = [x](xcb_extension_t* extension) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(x, extension);
        return data && data->present;
    };
    hasShm = present(&xcb_shm_id);
    hasRender = present(&xcb_render_id);
    hasComposite = present(&xcb_composite_id);
    hasXfixes = present(&xcb_xfixes_id);
    if (hasShm) {
        Reply<xcb_shm_query_version_reply_t> v(xcb_shm_query_version_reply(x, xcb_shm_query_version(x), nullptr));
        hasShm = v != nullptr;
    }
    if (hasRender) {
        Reply<xcb_render_query_version_reply_t> v(
            xcb_render_query_version_reply(x, xcb_render_query_version(x, 0, 11), nullptr));
        hasRender = v != nullptr;
    }
    if (hasComposite) {
        Reply<xcb_composite_query_version_reply_t> v(
            xcb_composite_query_version_reply(x, xcb_composite_query_version(x, 0, 4), nullptr));
        hasComposite = v && (v->major_version > 0 || v->minor_version >= 2);
    }
    if (hasXfixes) {
        Reply<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(x, xcb_xfixes_query_version(x, 4, 0), nullptr));
        hasXfixes = v && v->major_version >= 1;
    }
    if (hasRender)
        loadRenderFormats();

    const int outWidth = configuration.width;
    const int outHeight = configuration.height;

    if (filter.kind == ScreenCaptureFilter::Kind::display) {
        const xcb::ScreenLayout layout = xcb::readScreenLayout(*connection);
        const xcb::Output* output = layout.find(filter.id);
        if (!output)
            throw xcb::x11Error(0, QStringLiteral("Display %1 is not connected.").arg(filter.id));
        region = output->pixels.intersected(
            QRect(0, 0, connection->screen()->width_in_pixels, connection->screen()->height_in_pixels));
        if (region.isEmpty())
            throw xcb::x11Error(0, QStringLiteral("Display %1 lies outside the screen.").arg(filter.id));
        const bool scaling = region.size() != QSize(outWidth, outHeight);
        if (scaling && !hasRender)
            throw xcb::x11Error(0, QStringLiteral("Scaling the screen needs the X Render extension."));
        if (hasRender) {
            const xcb_render_pictformat_t rootFormat = formatFor(connection->screen()->root_visual);
            if (!rootFormat)
                throw xcb::x11Error(0, QStringLiteral("The root window has no picture format."));
            rootPicture = xcb_generate_id(x);
            const uint32_t mode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
            xcb_render_create_picture(x, rootPicture, connection->root(), rootFormat, XCB_RENDER_CP_SUBWINDOW_MODE,
                                      &mode);
        }
        if (!filter.excludedProcessIDs.empty()) {
            if (hasComposite && hasRender) {
                // Automatic redirection keeps the screen painted as before and
                // gives every top-level window a complete picture of its own.
                xcb_composite_redirect_subwindows(x, connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
                redirected = true;
                // Windows mapped or moved while a frame is taken are seen in these events.
                const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
                xcb_change_window_attributes(x, connection->root(), XCB_CW_EVENT_MASK, &events);
                composePixmap = makeArgbPixmap(region.width(), region.height(), composePicture);
                if (const xcb_query_extension_reply_t* shape = xcb_get_extension_data(x, &xcb_shape_id);
                    shape && shape->present) {
                    hasShape = true;
                    shapeEventBase = shape->first_event;
                }
                wallpaperAtoms[0] = connection->atom("_XROOTPMAP_ID");
                wallpaperAtoms[1] = connection->atom("ESETROOT_PMAP_ID");
            } else {
                qCWarning(rendivo::log::capture,
                          "X server lacks Composite or Render: the program's own windows stay in the capture");
            }
        }
        if (scaling)
            outputPixmap = makeArgbPixmap(outWidth, outHeight, outputPicture);
    } else {
        if (!hasRender)
            throw xcb::x11Error(0, QStringLiteral("Window capture needs the X Render extension."));
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, filter.id), &error));
        Reply<xcb_generic_error_t> errorHolder(error);
        if (!attributes || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            throw xcb::x11Error(error ? error->error_code : 0,
                                QStringLiteral("Window %1 does not exist.").arg(filter.id));
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            throw xcb::x11Error(0, QStringLiteral("Window %1 is not shown.").arg(filter.id));
        const xcb_render_pictformat_t format = formatFor(attributes->visual);
        if (!format)
            throw xcb::x11Error(0, QStringLiteral("Window %1 has no picture format.").arg(filter.id));
        if (hasComposite)
            xcb_composite_redirect_window(x, filter.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        // An unmap or destroy that lands while a frame is read shows in these events.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, filter.id, XCB_CW_EVENT_MASK, &events);
        windowPicture = xcb_generate_id(x);
        const uint32_t mode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
        xcb_render_create_picture(x, windowPicture, filter.id, format, XCB_RENDER_CP_SUBWINDOW_MODE, &mode);
        static const char bilinear[] = "bilinear";
        xcb_render_set_picture_filter(x, windowPicture, uint16_t(sizeof bilinear - 1), bilinear, 0, nullptr);
        outputPixmap = makeArgbPixmap(outWidth, outHeight, outputPicture);
    }

    const int buffers = std::max(1, configuration.queueDepth);
    maxCopiesInFlight = std::max(buffers, configuration.frameRate);
    const size_t bytes = size_t(outWidth) * size_t(outHeight) * 4;
    pool = std::make_shared<BufferPool>();
    try {
        pool->create(*connection, buffers, bytes, hasShm);
    } catch (const Error& e) {
        if (!hasShm)
            throw;
        // Shared memory can be refused (a remote server, small shm limits):
        // plain GetImage replies are slower but work everywhere.
        qCWarning(rendivo::log::capture, "MIT-SHM unavailable (%s); reading frames without shared memory",
                  qUtf8Printable(e.errorDescription()));
        hasShm = false;
        pool = std::make_shared<BufferPool>();
        pool->create(*connection, buffers, bytes, false);
    }
    watchChanges();
    // Surface any asynchronous error of the set-up requests now, not as a dead stream later.
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    if (connection->hasFailed())
        throw xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
    scanEvents(std::nullopt);
}

void XcbScreenStream::Impl::watchChanges() {
    xcb_connection_t* x = connection->get();
    const xcb_query_extension_reply_t* damageData = xcb_get_extension_data(x, &xcb_damage_id);
    if (damageData && damageData->present) {
        Reply<xcb_damage_query_version_reply_t> v(
            xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
        hasDamage = v != nullptr;
    }
    if (!hasDamage) {
        qCInfo(rendivo::log::capture, "X server lacks DAMAGE: every tick reads a complete frame");
        return;
    }
    damageEventBase = damageData->first_event;
    // The root window's damage covers every window drawn on it (composed
    // ones included); a captured window's covers its own contents.
    const xcb_window_t watched = filter.kind == ScreenCaptureFilter::Kind::window ? filter.id : connection->root();
    damage = xcb_generate_id(x);
    xcb_damage_create(x, damage, watched, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    if (hasXfixes && configuration.showsCursor) {
        xfixesEventBase = xcb_get_extension_data(x, &xcb_xfixes_id)->first_event;
        xcb_xfixes_select_cursor_input(x, connection->root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    }
}

// Called after the events were read. True when this tick needs no picture;
// otherwise the damage so far is cleared, so that drawing from now on
// (during the read included) marks the next tick.
bool XcbScreenStream::Impl::isIdleTick(HostTimeNs now) {
    if (!hasDamage)
        return false;
    xcb_connection_t* x = connection->get();
    std::optional<std::pair<int, int>> pointer;
    if (configuration.showsCursor) {
        Reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(x, xcb_query_pointer(x, connection->root()), nullptr));
        if (p)
            pointer = std::make_pair(int(p->root_x), int(p->root_y));
    }
    const bool pointerMoved = pointer != lastPointer;
    // A captured window that went away is found out by reading it.
    const bool windowGone = windowLost || windowUnmapped;
    if (!changed && !pointerMoved && now - lastPictureNs < kNanosecondsPerSecond && !windowGone)
        return true;
    // Emptied even when no notification came: one that was lost leaves the
    // damage non-empty, and the server reports nothing more until it is empty.
    xcb_damage_subtract(x, damage, XCB_NONE, XCB_NONE);
    keepalivePicture = !changed && !pointerMoved && !windowGone;
    changed = false;
    lastPointer = pointer;
    lastPictureNs = now;
    idleTicksSinceCheck = 0;
    if (!keepalivePicture)
        checkedChecksum.reset();
    return false;
}

// Called on an idle tick: true when this one reads a picture to compare.
bool XcbScreenStream::Impl::isCheckTick() {
    const int every = std::max(1, configuration.frameRate / kChecksPerSecond);
    if (++idleTicksSinceCheck < every)
        return false;
    idleTicksSinceCheck = 0;
    // Drawing from now on marks a later tick, even after a lost notification.
    xcb_damage_subtract(connection->get(), damage, XCB_NONE, XCB_NONE);
    return true;
}

void XcbScreenStream::Impl::tearDown() {
    // Closing the connection frees every server-side resource and ends the
    // redirection; buffers still held by frames stay mapped in the pool.
    connection.reset();
    rootPicture = composePicture = outputPicture = windowPicture = wallpaperPicture = backdropPicture = 0;
    composePixmap = outputPixmap = wallpaperPixmap = backdropPixmap = 0;
    backdropWindow = 0;
    backdropFailed = false;
    redirected = false;
}

void XcbScreenStream::Impl::scanEvents(std::optional<uint32_t> changesSince) {
    // Errors of requests on windows that vanished meanwhile arrive as events
    // and are dropped: the next frame simply no longer sees those windows.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection->get())) {
        Reply<xcb_generic_event_t> event(raw);
        const uint8_t type = event->response_type & 0x7f;
        if (hasShape && type == shapeEventBase + XCB_SHAPE_NOTIFY) {
            const xcb_window_t shaped = reinterpret_cast<xcb_shape_notify_event_t*>(raw)->affected_window;
            if (changesSince && int32_t(event->full_sequence - *changesSince) >= 0)
                changedTopLevels.push_back(shaped);
            continue;
        }
        if (hasDamage && type == damageEventBase + XCB_DAMAGE_NOTIFY && dropDamageEvents.load())
            continue;
        if ((hasDamage && type == damageEventBase + XCB_DAMAGE_NOTIFY) ||
            (xfixesEventBase && type == xfixesEventBase + XCB_XFIXES_CURSOR_NOTIFY)) {
            changed = true;
            continue;
        }
        xcb_window_t window = XCB_NONE;
        switch (type) {
        case XCB_MAP_NOTIFY: window = reinterpret_cast<xcb_map_notify_event_t*>(raw)->window; break;
        case XCB_CONFIGURE_NOTIFY: window = reinterpret_cast<xcb_configure_notify_event_t*>(raw)->window; break;
        case XCB_REPARENT_NOTIFY: window = reinterpret_cast<xcb_reparent_notify_event_t*>(raw)->window; break;
        case XCB_CIRCULATE_NOTIFY: window = reinterpret_cast<xcb_circulate_notify_event_t*>(raw)->window; break;
        case XCB_GRAVITY_NOTIFY: window = reinterpret_cast<xcb_gravity_notify_event_t*>(raw)->window; break;
        case XCB_UNMAP_NOTIFY:
            if (filter.kind == ScreenCaptureFilter::Kind::window &&
                reinterpret_cast<xcb_unmap_notify_event_t*>(raw)->window == filter.id)
                windowUnmapped = true;
            continue;
        case XCB_DESTROY_NOTIFY:
            if (filter.kind == ScreenCaptureFilter::Kind::window &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window == filter.id)
                windowLost = QStringLiteral("The captured window was closed.");
            continue;
        default: continue;
        }
        // An event carries the number of our last request the server had
        // handled when it happened.
        if (changesSince && int32_t(event->full_sequence - *changesSince) >= 0)
            changedTopLevels.push_back(window);
    }
}

bool XcbScreenStream::Impl::excludedWindowChanged() {
    std::vector<xcb_window_t> changed;
    changed.swap(changedTopLevels);
    return std::any_of(changed.begin(), changed.end(), [this](xcb_window_t w) { return isExcluded(w); });
}

void XcbScreenStream::Impl::run() {
    const HostTimeNs periodNs = kNanosecondsPerSecond / configuration.frameRate;
    HostTimeNs deadline = hostTimeNowNs();
    for (;;) {
        {
            std::unique_lock lock(mutex);
            const auto wait = std::chrono::nanoseconds(std::max<HostTimeNs>(0, deadline - hostTimeNowNs()));
            wake.wait_for(lock, wait, [this] { return stopping; });
            if (stopping)
                return;
            if (hostTimeNowNs() < deadline)
                continue;
        }
        deadline += periodNs;
        int64_t late = 0;
        const HostTimeNs now = hostTimeNowNs();
        if (now - deadline > periodNs) {
            // Fell more than a frame behind: skip the missed frame times.
            late = (now - deadline) / periodNs;
            deadline += late * periodNs;
        }
        {
            std::lock_guard lock(statsMutex);
            stats.ticks += 1 + late;
            stats.lateTicks += late;
        }

        scanEvents(std::nullopt);
        const auto deliverIdle = [&] {
            {
                std::lock_guard lock(statsMutex);
                ++stats.idleTicks;
            }
            ScreenFrame idle;
            idle.status = ScreenFrameStatus::idle;
            idle.frame.presentationTimeNs = now;
            FrameHandler handler = onFrame;
            queue->async([handler, idle]() mutable { handler(std::move(idle)); });
        };
        const bool idleTick = isIdleTick(now);
        const bool checking = idleTick && isCheckTick();
        if (idleTick && !checking) {
            deliverIdle();
            continue;
        }

        const int index = pool->acquire();
        if (index < 0) {
            changed = true;  // the change still needs its picture
            std::lock_guard lock(statsMutex);
            ++stats.busyDrops;
            continue;
        }
        const BufferPool::Buffer& buffer = pool->at(index);
        const HostTimeNs captureTime = hostTimeNowNs();
        std::optional<Error> failure = grab(buffer);
        if (!failure && connection->hasFailed())
            failure = xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
        if (failure) {
            pool->release(index);
            qCWarning(rendivo::log::capture, "X11 screen stream ended: %s", qUtf8Printable(failure->errorDescription()));
            if (onStop)
                onStop(*failure);
            return;
        }
        if (frameUnusable) {
            changed = true;
            pool->release(index);
            continue;
        }
        const std::size_t pictureBytes = std::size_t(configuration.width) * std::size_t(configuration.height) * 4;
        if (!checking && keepalivePicture)
            checkedChecksum = pictureChecksum(buffer.data, pictureBytes);  // the next check compares with it
        if (checking) {
            const uint64_t sum = pictureChecksum(buffer.data, pictureBytes);
            const bool same = checkedChecksum == sum;
            const bool missed = checkedChecksum && !same;
            checkedChecksum = sum;
            if (same) {
                pool->release(index);
                deliverIdle();
                continue;
            }
            // A change no notification told of, or the first check since the
            // last picture (whose checksum is not known): deliver it.
            lastPictureNs = now;
            if (missed) {
                std::lock_guard lock(statsMutex);
                ++stats.missedChanges;
            }
        }

        ScreenFrame delivered;
        delivered.status = ScreenFrameStatus::complete;
        VideoFrame& frame = delivered.frame;
        frame.format = PixelFormat::BGRA;
        frame.width = configuration.width;
        frame.height = configuration.height;
        frame.presentationTimeNs = captureTime;
        const size_t bytes = size_t(configuration.width) * size_t(configuration.height) * 4;
        if (pool->freeCount() == 0 && copiesInFlight->load() < maxCopiesInFlight) {
            // The consumer (the writer's queue) holds every other buffer:
            // this frame leaves the pool as a copy, so that the next tick
            // still has a buffer to grab into.
            std::shared_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[bytes]);
            if (copy) {
                std::memcpy(copy.get(), buffer.data, bytes);
                pool->release(index);
                copiesInFlight->fetch_add(1);
                frame.planes[0] = {copy.get(), configuration.width * 4};
                std::shared_ptr<std::atomic<int>> count = copiesInFlight;
                frame.storage = std::shared_ptr<void>(copy.get(), [copy, count](void*) { count->fetch_sub(1); });
                std::lock_guard lock(statsMutex);
                ++stats.copiedFrames;
            }
        }
        if (!frame.storage) {
            frame.planes[0] = {buffer.data, configuration.width * 4};
            std::shared_ptr<BufferPool> keep = pool;
            frame.storage = std::shared_ptr<void>(buffer.data, [keep, index](void*) { keep->release(index); });
        }
        {
            std::lock_guard lock(statsMutex);
            ++stats.framesDelivered;
        }
        FrameHandler handler = onFrame;
        queue->async([handler, delivered]() mutable { handler(std::move(delivered)); });
    }
}

std::optional<Error> XcbScreenStream::Impl::grab(const BufferPool::Buffer& buffer) {
    frameUnusable = false;
    scanEvents(std::nullopt);
    if (filter.kind == ScreenCaptureFilter::Kind::window) {
        if (windowLost)
            return xcb::x11Error(0, *windowLost);
        // An earlier unmap is judged by the window's state, read next.
        windowUnmapped = false;
        std::optional<Error> failure = grabWindow(buffer);
        // The window went away while it was read: the picture may be empty.
        // A destroyed window ends the stream; an unmapped one is dropped
        // from this frame and the next one finds whether it came back.
        scanEvents(std::nullopt);
        if (!failure && windowLost)
            failure = xcb::x11Error(0, *windowLost);
        frameUnusable = windowUnmapped;
        return failure;
    }
    changedTopLevels.clear();
    std::optional<Error> failure = grabDisplay(buffer);
    if (failure || !redirected)
        return failure;
    // Every event that happened before the image was read has arrived with
    // its reply. If one of our windows was mapped or moved after the window
    // list was read, the picture may show it: take the frame again with the
    // other clients held still, which only happens while our window changes.
    scanEvents(treeSequence);
    if (!excludedWindowChanged())
        return std::nullopt;
    xcb_connection_t* x = connection->get();
    xcb_grab_server(x);
    failure = grabDisplay(buffer);
    xcb_ungrab_server(x);
    xcb_flush(x);
    {
        std::lock_guard lock(statsMutex);
        ++stats.retakenFrames;
    }
    return failure;
}

std::vector<TopLevel> XcbScreenStream::Impl::readTopLevels() {
    xcb_connection_t* x = connection->get();
    std::vector<TopLevel> result;
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(x, connection->root());
    treeSequence = treeCookie.sequence;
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
        if (!a || !g)
            continue;
        // The backdrop is ours and never on screen.
        if (children[i] == backdropWindow)
            continue;
        TopLevel t;
        t.window = children[i];
        t.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        t.inputOutput = a->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
        t.visual = a->visual;
        t.rect = QRect(g->x + g->border_width, g->y + g->border_width, g->width, g->height);
        result.push_back(t);
    }
    for (TopLevel& t : result) {
        if (t.viewable && t.inputOutput)
            t.excluded = isExcluded(t.window);
        stillThere[t.window] = true;
    }
    readHiddenAreas(result);
    // Forget windows that are gone, so that a reused identifier is asked again.
    for (auto it = excludedCache.begin(); it != excludedCache.end();)
        it = stillThere.count(it->first) ? std::next(it) : excludedCache.erase(it);
    for (auto it = shapeWatched.begin(); it != shapeWatched.end();)
        it = stillThere.count(*it) ? std::next(it) : shapeWatched.erase(it);
    return result;
}

void XcbScreenStream::Impl::readHiddenAreas(std::vector<TopLevel>& windows) {
    xcb_connection_t* x = connection->get();
    std::vector<std::pair<TopLevel*, xcb_shape_get_rectangles_cookie_t>> cookies;
    for (TopLevel& t : windows) {
        if (!t.viewable || !t.excluded)
            continue;
        t.hides = QRegion(t.rect);
        if (!hasShape)
            continue;
        // From now on a new shape arrives as an event, so that a frame read
        // while the window changed its shape is taken again.
        if (shapeWatched.insert(t.window).second)
            xcb_shape_select_input(x, t.window, 1);
        cookies.emplace_back(&t, xcb_shape_get_rectangles(x, t.window, XCB_SHAPE_SK_BOUNDING));
    }
    for (auto& [t, cookie] : cookies) {
        // A window without a shape of its own answers with its whole extent.
        Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(x, cookie, nullptr));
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

bool XcbScreenStream::Impl::isExcluded(xcb_window_t topLevel) {
    auto cached = excludedCache.find(topLevel);
    if (cached != excludedCache.end())
        return cached->second;
    // The owner's process id sits on the client window: the top-level window
    // itself, or a window inside the window manager's frame.
    xcb_connection_t* x = connection->get();
    const xcb_atom_t pidAtom = connection->atom("_NET_WM_PID");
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
    const bool excluded = pid && std::find(filter.excludedProcessIDs.begin(), filter.excludedProcessIDs.end(),
                                           *pid) != filter.excludedProcessIDs.end();
    excludedCache[topLevel] = excluded;
    return excluded;
}

void XcbScreenStream::Impl::compose(const std::vector<TopLevel>& windows) {
    xcb_connection_t* x = connection->get();
    // Work out, from the top down, which part of each window shows once the
    // excluded windows are gone; then draw those parts from the bottom up,
    // so that translucent windows blend over what lies below them.
    QRegion covered;
    std::vector<QRegion> visible(windows.size());
    for (size_t i = windows.size(); i-- > 0;) {
        const TopLevel& t = windows[i];
        if (!t.viewable || !t.inputOutput || t.excluded)
            continue;
        const QRect part = t.rect.intersected(region);
        if (part.isEmpty())
            continue;
        const xcb_render_pictformat_t format = formatFor(t.visual);
        if (!format)
            continue;
        const bool translucent = formatHasAlpha[format];
        visible[i] = translucent ? QRegion(part) : QRegion(part).subtracted(covered);
        if (!translucent)
            covered += part;
    }

    // Where no window shows, the screen holds the desktop background: copy
    // it from the screen, except where an excluded or translucent window is
    // painted there; those places get the root window's background.
    QRegion painted;
    for (size_t i = 0; i < windows.size(); ++i) {
        const TopLevel& t = windows[i];
        if (t.viewable && t.inputOutput && (t.excluded || !visible[i].isEmpty()))
            if (t.excluded || formatHasAlpha[formatFor(t.visual)])
                painted += (t.excluded ? t.hides : QRegion(t.rect)).intersected(region);
    }
    const QRegion background = QRegion(region).subtracted(covered);
    const QRegion desktop = background.subtracted(painted);
    for (const QRect& r : desktop)
        xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, rootPicture, XCB_NONE, composePicture, int16_t(r.x()),
                             int16_t(r.y()), 0, 0, int16_t(r.x() - region.x()), int16_t(r.y() - region.y()),
                             uint16_t(r.width()), uint16_t(r.height()));
    const QRegion blank = background.intersected(painted);
    if (!blank.isEmpty())
        paintBackground(blank);

    const uint32_t mode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (visible[i].isEmpty())
            continue;
        const TopLevel& t = windows[i];
        const xcb_render_pictformat_t format = formatFor(t.visual);
        const xcb_render_picture_t picture = xcb_generate_id(x);
        xcb_render_create_picture(x, picture, t.window, format, XCB_RENDER_CP_SUBWINDOW_MODE, &mode);
        const uint8_t op = formatHasAlpha[format] ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC;
        for (const QRect& r : visible[i]) {
            xcb_render_composite(x, op, picture, XCB_NONE, composePicture, int16_t(r.x() - t.rect.x()),
                                 int16_t(r.y() - t.rect.y()), 0, 0, int16_t(r.x() - region.x()),
                                 int16_t(r.y() - region.y()), uint16_t(r.width()), uint16_t(r.height()));
        }
        xcb_render_free_picture(x, picture);
    }
}

xcb_render_picture_t XcbScreenStream::Impl::wallpaper() {
    xcb_connection_t* x = connection->get();
    xcb_pixmap_t pixmap = 0;
    for (const xcb_atom_t name : wallpaperAtoms) {
        if (name == XCB_ATOM_NONE)
            continue;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x, xcb_get_property(x, 0, connection->root(), name, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4) {
            pixmap = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
            if (pixmap)
                break;
        }
    }
    if (pixmap == wallpaperPixmap)
        return wallpaperPicture;
    if (wallpaperPicture)
        xcb_render_free_picture(x, wallpaperPicture);
    wallpaperPixmap = pixmap;
    wallpaperPicture = 0;
    if (!pixmap)
        return 0;
    // The property may name a pixmap that is gone, or one of a depth other
    // than the screen's.
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, pixmap), nullptr));
    if (!geometry)
        return 0;
    const xcb_render_pictformat_t format = geometry->depth == connection->screen()->root_depth
                                               ? formatFor(connection->screen()->root_visual)
                                               : geometry->depth == 32 ? argbFormat : 0;
    if (!format)
        return 0;
    wallpaperPicture = xcb_generate_id(x);
    const uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    if (Reply<xcb_generic_error_t> error(xcb_request_check(
            x, xcb_render_create_picture_checked(x, wallpaperPicture, pixmap, format, XCB_RENDER_CP_REPEAT, &repeat)));
        error) {
        wallpaperPicture = 0;
    }
    return wallpaperPicture;
}

xcb_render_picture_t XcbScreenStream::Impl::rootBackground() {
    xcb_connection_t* x = connection->get();
    if (!backdropWindow && !backdropFailed) {
        // Without an input shape the backdrop would take the clicks meant
        // for the desktop; without a format it cannot be read.
        const xcb_render_pictformat_t format = formatFor(connection->screen()->root_visual);
        backdropFailed = true;
        if (!hasShape || !format)
            return 0;
        const xcb_window_t window = xcb_generate_id(x);
        const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, connection->root(), int16_t(region.x()),
                          int16_t(region.y()), uint16_t(region.width()), uint16_t(region.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, connection->screen()->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        // A compositing manager that redirects every window itself refuses
        // this; the window must then never be mapped, or it would show.
        if (Reply<xcb_generic_error_t> refused(xcb_request_check(
                x, xcb_composite_redirect_window_checked(x, window, XCB_COMPOSITE_REDIRECT_MANUAL)));
            refused) {
            qCWarning(rendivo::log::capture, "The desktop's background cannot be read: redirection refused");
            xcb_destroy_window(x, window);
            return 0;
        }
        // Ours, and no window a person could pick as a source.
        const uint32_t pid = uint32_t(::getpid());
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, connection->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        const xcb_atom_t desktop = connection->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, connection->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &desktop);
        xcb_shape_rectangles(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                             nullptr);
        const uint32_t bottom = XCB_STACK_MODE_BELOW;
        xcb_configure_window(x, window, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
        xcb_map_window(x, window);
        const xcb_pixmap_t pixmap = xcb_generate_id(x);
        xcb_composite_name_window_pixmap(x, window, pixmap);
        const xcb_render_picture_t picture = xcb_generate_id(x);
        if (Reply<xcb_generic_error_t> error(
                xcb_request_check(x, xcb_render_create_picture_checked(x, picture, pixmap, format, 0, nullptr)));
            error) {
            qCWarning(rendivo::log::capture, "The desktop's background cannot be read: error %d", int(error->error_code));
            xcb_destroy_window(x, window);
            return 0;
        }
        backdropWindow = window;
        backdropPixmap = pixmap;
        backdropPicture = picture;
        backdropFailed = false;
    }
    if (!backdropPicture)
        return 0;
    // Painted again each time, so that a background set during the take
    // shows. The server has been seen to leave the window's pixmap as it
    // was for a picture read right after the clear; the round trip lets the
    // clear land first.
    xcb_clear_area(x, 0, backdropWindow, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    return backdropPicture;
}

void XcbScreenStream::Impl::paintBackground(const QRegion& area) {
    xcb_connection_t* x = connection->get();
    if (const xcb_render_picture_t picture = wallpaper()) {
        // The wallpaper tiles the root from its origin, as the server paints it.
        for (const QRect& r : area)
            xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, picture, XCB_NONE, composePicture, int16_t(r.x()),
                                 int16_t(r.y()), 0, 0, int16_t(r.x() - region.x()), int16_t(r.y() - region.y()),
                                 uint16_t(r.width()), uint16_t(r.height()));
        return;
    }
    if (const xcb_render_picture_t picture = rootBackground()) {
        // The backdrop covers the display from its origin.
        for (const QRect& r : area)
            xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, picture, XCB_NONE, composePicture,
                                 int16_t(r.x() - region.x()), int16_t(r.y() - region.y()), 0, 0,
                                 int16_t(r.x() - region.x()), int16_t(r.y() - region.y()), uint16_t(r.width()),
                                 uint16_t(r.height()));
        return;
    }
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : area)
        rects.push_back(
            {int16_t(r.x() - region.x()), int16_t(r.y() - region.y()), uint16_t(r.width()), uint16_t(r.height())});
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    xcb_render_fill_rectangles(x, XCB_RENDER_PICT_OP_SRC, composePicture, black, uint32_t(rects.size()), rects.data());
}

void XcbScreenStream::Impl::scaleInto(xcb_render_picture_t source, const QRect& sourceRect, int outWidth,
                                      int outHeight) {
    xcb_connection_t* x = connection->get();
    const double sx = double(sourceRect.width()) / outWidth;
    const double sy = double(sourceRect.height()) / outHeight;
    const xcb_render_transform_t transform{toFixed(sx), 0, toFixed(sourceRect.x()),
                                           0, toFixed(sy), toFixed(sourceRect.y()),
                                           0, 0, toFixed(1)};
    xcb_render_set_picture_transform(x, source, transform);
    static const char bilinear[] = "bilinear";
    xcb_render_set_picture_filter(x, source, uint16_t(sizeof bilinear - 1), bilinear, 0, nullptr);
    xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, source, XCB_NONE, outputPicture, 0, 0, 0, 0, 0, 0,
                         uint16_t(outWidth), uint16_t(outHeight));
    const xcb_render_transform_t identity{toFixed(1), 0, 0, 0, toFixed(1), 0, 0, 0, toFixed(1)};
    xcb_render_set_picture_transform(x, source, identity);
}

bool XcbScreenStream::Impl::readImage(xcb_drawable_t drawable, int px, int py, int width, int height,
                                      const BufferPool::Buffer& buffer) {
    xcb_connection_t* x = connection->get();
    if (hasShm) {
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            x,
            xcb_shm_get_image(x, drawable, int16_t(px), int16_t(py), uint16_t(width), uint16_t(height), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, buffer.segment, 0),
            nullptr));
        return reply != nullptr;
    }
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(px), int16_t(py), uint16_t(width),
                      uint16_t(height), ~0u),
        nullptr));
    if (!reply)
        return false;
    const size_t bytes = std::min<size_t>(size_t(xcb_get_image_data_length(reply.get())), size_t(width) * height * 4);
    std::memcpy(buffer.data, xcb_get_image_data(reply.get()), bytes);
    return true;
}

std::optional<Error> XcbScreenStream::Impl::grabDisplay(const BufferPool::Buffer& buffer) {
    xcb_connection_t* x = connection->get();
    const int outWidth = configuration.width;
    const int outHeight = configuration.height;
    xcb_xfixes_get_cursor_image_cookie_t cursor{};
    bool composed = false;

    if (redirected) {
        const std::vector<TopLevel> windows = readTopLevels();
        const bool anyExcluded = std::any_of(windows.begin(), windows.end(), [this](const TopLevel& t) {
            return t.viewable && t.excluded && t.hides.intersects(region);
        });
        if (anyExcluded) {
            compose(windows);
            composed = true;
        }
    }
    if (hasXfixes && configuration.showsCursor)
        cursor = xcb_xfixes_get_cursor_image(x);

    const bool scaling = outputPicture != 0;
    bool ok = false;
    if (composed) {
        if (scaling) {
            scaleInto(composePicture, QRect(0, 0, region.width(), region.height()), outWidth, outHeight);
            ok = readImage(outputPixmap, 0, 0, outWidth, outHeight, buffer);
        } else {
            ok = readImage(composePixmap, 0, 0, outWidth, outHeight, buffer);
        }
        std::lock_guard lock(statsMutex);
        ++stats.composedFrames;
    } else if (scaling) {
        scaleInto(rootPicture, region, outWidth, outHeight);
        ok = readImage(outputPixmap, 0, 0, outWidth, outHeight, buffer);
    } else {
        // The fast path: the screen as the server shows it, one read.
        ok = readImage(connection->root(), region.x(), region.y(), outWidth, outHeight, buffer);
        if (ok) {
            // A depth-24 root leaves the fourth byte undefined: make it opaque.
            auto* pixels = reinterpret_cast<uint32_t*>(buffer.data);
            const size_t count = size_t(outWidth) * size_t(outHeight);
            for (size_t i = 0; i < count; ++i)
                pixels[i] |= 0xff000000u;
        }
    }
    if (hasXfixes && configuration.showsCursor)
        drawCursor(cursor, region, QRect(0, 0, outWidth, outHeight), buffer);
    if (!ok && connection->hasFailed())
        return xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
    if (!ok)
        return xcb::x11Error(0, QStringLiteral("The screen of display %1 could not be read.").arg(filter.id));
    return std::nullopt;
}

std::optional<Error> XcbScreenStream::Impl::grabWindow(const BufferPool::Buffer& buffer) {
    xcb_connection_t* x = connection->get();
    const xcb_window_t window = filter.id;
    auto attributesCookie = xcb_get_window_attributes(x, window);
    auto geometryCookie = xcb_get_geometry(x, window);
    auto positionCookie = xcb_translate_coordinates(x, window, connection->root(), 0, 0);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(x, attributesCookie, &error));
    Reply<xcb_generic_error_t> errorHolder(error);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(x, positionCookie, nullptr));
    if (!attributes || !geometry || !position) {
        if (connection->hasFailed())
            return xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
        return xcb::x11Error(error ? error->error_code : 0, QStringLiteral("The captured window was closed."));
    }
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return xcb::x11Error(0, QStringLiteral("The captured window is no longer shown."));

    const int outWidth = configuration.width;
    const int outHeight = configuration.height;
    const QRect windowRect(position->dst_x, position->dst_y, std::max<int>(1, geometry->width),
                           std::max<int>(1, geometry->height));
    xcb_xfixes_get_cursor_image_cookie_t cursor{};
    if (hasXfixes && configuration.showsCursor)
        cursor = xcb_xfixes_get_cursor_image(x);

    // Fit the window into the frame, keeping its shape; the rest is black.
    const double scale = std::min(double(outWidth) / windowRect.width(), double(outHeight) / windowRect.height());
    const int drawWidth = std::clamp(int(std::lround(windowRect.width() * scale)), 1, outWidth);
    const int drawHeight = std::clamp(int(std::lround(windowRect.height() * scale)), 1, outHeight);
    const QRect target((outWidth - drawWidth) / 2, (outHeight - drawHeight) / 2, drawWidth, drawHeight);
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    const xcb_rectangle_t whole{0, 0, uint16_t(outWidth), uint16_t(outHeight)};
    xcb_render_fill_rectangles(x, XCB_RENDER_PICT_OP_SRC, outputPicture, black, 1, &whole);
    if (scale != windowScale) {
        const xcb_render_transform_t transform{toFixed(1 / scale), 0, 0, 0, toFixed(1 / scale), 0, 0, 0, toFixed(1)};
        xcb_render_set_picture_transform(x, windowPicture, transform);
        windowScale = scale;
    }
    const bool alpha = formatHasAlpha[formatFor(attributes->visual)];
    xcb_render_composite(x, alpha ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC, windowPicture, XCB_NONE,
                         outputPicture, 0, 0, 0, 0, int16_t(target.x()), int16_t(target.y()),
                         uint16_t(target.width()), uint16_t(target.height()));
    const bool ok = readImage(outputPixmap, 0, 0, outWidth, outHeight, buffer);
    if (hasXfixes && configuration.showsCursor)
        drawCursor(cursor, windowRect, target, buffer);
    if (!ok) {
        if (connection->hasFailed())
            return xcb::x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
        return xcb::x11Error(0, QStringLiteral("The captured window was closed."));
    }
    return std::nullopt;
}

void XcbScreenStream::Impl::drawCursor(xcb_xfixes_get_cursor_image_cookie_t cookie, const QRect& sourceRect,
                                       const QRect& outRect, const BufferPool::Buffer& buffer) {
    Reply<xcb_xfixes_get_cursor_image_reply_t> image(
        xcb_xfixes_get_cursor_image_reply(connection->get(), cookie, nullptr));
    if (!image || image->width == 0 || image->height == 0)
        return;
    // The hot spot lands where the pointer is; the image keeps its own size.
    const double sx = double(outRect.width()) / sourceRect.width();
    const double sy = double(outRect.height()) / sourceRect.height();
    const int left = outRect.x() + int(std::lround((image->x - sourceRect.x()) * sx)) - image->xhot;
    const int top = outRect.y() + int(std::lround((image->y - sourceRect.y()) * sy)) - image->yhot;
    const uint32_t* cursor = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    const int width = configuration.width;
    const int height = configuration.height;
    auto* pixels = reinterpret_cast<uint32_t*>(buffer.data);
    for (int cy = 0; cy < image->height; ++cy) {
        const int y = top + cy;
        if (y < 0 || y >= height)
            continue;
        for (int cx = 0; cx < image->width; ++cx) {
            const int x = left + cx;
            if (x < 0 || x >= width)
                continue;
            // Premultiplied ARGB over an opaque pixel.
            const uint32_t src = cursor[cy * image->width + cx];
            const uint32_t alpha = src >> 24;
            if (alpha == 0)
                continue;
            uint32_t& dst = pixels[size_t(y) * size_t(width) + size_t(x)];
            const uint32_t inverse = 255 - alpha;
            uint32_t out = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t s = (src >> shift) & 0xff;
                const uint32_t d = (dst >> shift) & 0xff;
                out |= std::min<uint32_t>(255, s + (d * inverse + 127) / 255) << shift;
            }
            dst = out;
        }
    }
}

}  // namespace rendivo
