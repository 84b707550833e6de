#include "model/Error.h"
#include "platform/SerialQueue.h"
#include "platform/XcbScreenSource.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"

#include "ScreenTestDisplay.h"
#include "ThreadScheduling.h"

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace rendivo;
using namespace std::chrono_literals;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;

namespace {

constexpr uint32_t kRed = 0xff0000;
constexpr uint32_t kGreen = 0x00ff00;
constexpr uint32_t kOtherPid = 4242;

// Collects what a stream delivers.
struct Collector {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ScreenFrame> frames;  // complete ones
    int idleFrames = 0;
    std::vector<Error> stops;

    void onFrame(ScreenFrame f) {
        std::lock_guard lock(mutex);
        if (f.status == ScreenFrameStatus::complete)
            frames.push_back(std::move(f));
        else
            ++idleFrames;
        changed.notify_all();
    }
    int idle() {
        std::lock_guard lock(mutex);
        return idleFrames;
    }
    void onStop(const Error& e) {
        std::lock_guard lock(mutex);
        stops.push_back(e);
        changed.notify_all();
    }
    bool waitForFrames(size_t count, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return frames.size() >= count; });
    }
    // Waits until more than `ticks` ticks, complete or idle, have arrived.
    bool waitForTicksAfter(size_t ticks, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return frames.size() + size_t(idleFrames) > ticks; });
    }
    size_t ticks() {
        std::lock_guard lock(mutex);
        return frames.size() + size_t(idleFrames);
    }
    bool waitForStop(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return !stops.empty(); });
    }
    // The newest frame.
    VideoFrame last() {
        std::lock_guard lock(mutex);
        return frames.back().frame;
    }
    // Frames that arrive from now on.
    size_t count() {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

// Polls `condition` until it holds or the timeout passes.
template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

uint32_t rgbAt(const VideoFrame& f, int x, int y) {
    const uint8_t* p = f.planes[0].data + std::ptrdiff_t(y) * f.planes[0].stride + x * 4;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

class XcbScreenStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_display = new ScreenTestDisplay;
        s_skip = s_display->open();
    }
    static void TearDownTestSuite() {
        delete s_display;
        s_display = nullptr;
    }
    void SetUp() override {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << qPrintable(s_skip);
        ours = std::make_unique<TestClient>(s_display->name());
        other = std::make_unique<TestClient>(s_display->name());
        ASSERT_TRUE(ours->ok()) << xcb_connection_has_error(ours->connection());
        ASSERT_TRUE(other->ok()) << xcb_connection_has_error(other->connection());
        XcbShareableContent content(s_display->name());
        const auto snapshot = content.current();
        ASSERT_FALSE(snapshot.displays.empty());
        displayID = snapshot.displays.front().displayID;
        // Keep the pointer away from the sampled places.
        other->movePointer(1900, 1060);
    }
    void TearDown() override {
        if (stream)
            stream->stop();
        stream.reset();
        queue.reset();
        for (xcb_window_t w : ownWindows)
            ours->destroy(w);
        for (xcb_window_t w : otherWindows)
            other->destroy(w);
    }

    xcb_window_t ownWindow(QRect rect, uint32_t rgb, xcb_window_t parent = XCB_NONE) {
        const xcb_window_t w = ours->createWindow({rect, rgb, "Ours", "rendivo", "Rendivo", uint32_t(getpid()), {},
                                                   true, parent});
        if (!parent)
            ownWindows.push_back(w);
        return w;
    }
    xcb_window_t otherWindow(QRect rect, uint32_t rgb) {
        const xcb_window_t w =
            other->createWindow({rect, rgb, "Theirs", "other", "Other", kOtherPid, {}, true, XCB_NONE});
        otherWindows.push_back(w);
        return w;
    }

    void start(const ScreenCaptureFilter& filter, ScreenStreamConfiguration config) {
        queue = std::make_unique<SerialQueue>(QStringLiteral("com.rendivo.test.screen"));
        stream = std::make_unique<XcbScreenStream>(s_display->name(), filter, config);
        stream->start(
            *queue, [this](ScreenFrame f) { collector.onFrame(std::move(f)); },
            [this](const Error& e) { collector.onStop(e); });
    }

    // A frame captured after everything drawn so far is on screen: the
    // second one taken after now (the server may paint the screen a little
    // after it answered). Older frames are let go, so that their buffers
    // return to the stream however many frames a loaded machine delivered.
    VideoFrame freshFrame() {
        const HostTimeNs drawn = hostTimeNowNs();
        std::unique_lock lock(collector.mutex);
        auto isStale = [drawn](const ScreenFrame& f) { return f.frame.presentationTimeNs <= drawn; };
        auto& frames = collector.frames;
        frames.erase(std::remove_if(frames.begin(), frames.end(), isStale), frames.end());
        EXPECT_TRUE(collector.changed.wait_for(lock, 10s, [&] {
            return std::count_if(frames.begin(), frames.end(), [&](const ScreenFrame& f) { return !isStale(f); }) >= 2;
        }));
        return frames.empty() ? VideoFrame{} : frames.back().frame;
    }

    // The stream has started dropping ticks for want of room.
    bool waitUntilBusy() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (stream->statistics().busyDrops == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    static ScreenStreamConfiguration config(int w, int h, int rate = 30) {
        ScreenStreamConfiguration c;
        c.width = w;
        c.height = h;
        c.frameRate = rate;
        return c;
    }

    static inline ScreenTestDisplay* s_display = nullptr;
    static inline QString s_skip;
    std::unique_ptr<TestClient> ours, other;
    std::vector<xcb_window_t> ownWindows, otherWindows;
    uint32_t displayID = 0;
    Collector collector;
    std::unique_ptr<SerialQueue> queue;
    std::unique_ptr<XcbScreenStream> stream;
};

// The id of this process's thread named `name`, if one is.
std::optional<pid_t> streamThreadNamed(const std::string& name) {
    std::optional<pid_t> found;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::string comm;
            std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
            if (comm == name)
                found = pid_t(std::stoi(entry->d_name));
        }
        closedir(dir);
    }
    return found;
}

// Its ticks and the server's replies wake it for short work beside busy
// encoder threads: it asks for a shorter slice than a thread has by default
// (so that it preempts them), and no other change.
TEST_F(XcbScreenStreamTest, TheStreamsThreadRunsWithAShorterSliceAndTheSamePriority) {
    start(ScreenCaptureFilter::display(displayID), config(1920, 1080));
    ASSERT_TRUE(collector.waitForFrames(1));
    const std::optional<pid_t> thread = streamThreadNamed("rendivo.screen");
    ASSERT_TRUE(thread);
    const std::optional<rendivo::test::ThreadScheduling> plain = rendivo::test::schedulingOf();
    const std::optional<rendivo::test::ThreadScheduling> streams = rendivo::test::schedulingOf(*thread);
    ASSERT_TRUE(plain && streams);
    EXPECT_EQ(streams->policy, plain->policy);
    EXPECT_EQ(streams->nice, plain->nice);
    if (plain->sliceNs == 0)
        GTEST_SKIP() << "this kernel has no custom time slices (Linux 6.12 and later)";
    EXPECT_LT(streams->sliceNs, plain->sliceNs);
}

TEST_F(XcbScreenStreamTest, DeliversOpaqueBgraFramesAtTheRequestedSizeWithMonotonicHostTimes) {
    const HostTimeNs before = hostTimeNowNs();
    start(ScreenCaptureFilter::display(displayID), config(1920, 1080));
    ASSERT_TRUE(collector.waitForFrames(4));
    stream->stop();
    const HostTimeNs after = hostTimeNowNs();
    std::lock_guard lock(collector.mutex);
    HostTimeNs previous = before;
    for (const ScreenFrame& f : collector.frames) {
        EXPECT_EQ(f.status, ScreenFrameStatus::complete);
        EXPECT_EQ(f.frame.format, PixelFormat::BGRA);
        EXPECT_EQ(f.frame.width, 1920);
        EXPECT_EQ(f.frame.height, 1080);
        EXPECT_GE(f.frame.planes[0].stride, 1920 * 4);
        EXPECT_GT(f.frame.presentationTimeNs, previous);
        EXPECT_LE(f.frame.presentationTimeNs, after);
        previous = f.frame.presentationTimeNs;
        EXPECT_EQ(f.frame.planes[0].data[3], 0xff) << "alpha is opaque";
    }
    // At 30 frames per second frame k is taken no earlier than k periods
    // after the start, however late the thread was scheduled.
    const auto& fs = collector.frames;
    EXPECT_GE(fs.back().frame.presentationTimeNs - before, HostTimeNs(fs.size() - 1) * (kNanosecondsPerSecond / 30));
}

// A stream opened ahead of its start (while a countdown shows) delivers
// nothing until it starts, and then what the screen shows by then; one
// opened and never started stops cleanly.
TEST_F(XcbScreenStreamTest, APreparedStreamDeliversOnlyOnceStartedAndWhatIsShownThen) {
    queue = std::make_unique<SerialQueue>(QStringLiteral("com.rendivo.test.screen"));
    stream = std::make_unique<XcbScreenStream>(s_display->name(), ScreenCaptureFilter::display(displayID),
                                               config(1920, 1080));
    stream->prepare();
    stream->prepare();  // a second prepare changes nothing
    otherWindow(QRect(400, 300, 300, 200), kGreen);
    other->sync();
    const HostTimeNs before = hostTimeNowNs();
    stream->start(
        *queue, [this](ScreenFrame f) { collector.onFrame(std::move(f)); },
        [this](const Error& e) { collector.onStop(e); });
    ASSERT_TRUE(collector.waitForFrames(1));
    {
        std::lock_guard lock(collector.mutex);
        EXPECT_GE(collector.frames.front().frame.presentationTimeNs, before);
    }
    EXPECT_EQ(rgbAt(freshFrame(), 550, 350), kGreen);
    EXPECT_THROW(stream->prepare(), Error) << "a started stream is not prepared again";

    XcbScreenStream unused(s_display->name(), ScreenCaptureFilter::display(displayID), config(320, 200));
    unused.prepare();
    EXPECT_FALSE(unused.stop().has_value());
}

struct ExclusionCase {
    const char* name;
    bool excludeOwnProcess;
    bool ownWindowInsideAFrame;  // as under a reparenting window manager
    int outWidth;
    uint32_t expectedUnderOwnWindow;
};

class XcbScreenStreamExclusion : public XcbScreenStreamTest, public ::testing::WithParamInterface<ExclusionCase> {};

TEST_P(XcbScreenStreamExclusion, OwnWindowsAreLeftOutAndOtherClientsStay) {
    const ExclusionCase& c = GetParam();
    otherWindow(QRect(200, 200, 800, 600), kGreen);
    if (c.ownWindowInsideAFrame) {
        // A frame without a process id around the client that has ours.
        const xcb_window_t frame = ours->createWindow({QRect(300, 300, 400, 300), 0x202020, {}, {}, {}, {}, {},
                                                       true, XCB_NONE});
        ownWindows.push_back(frame);
        ownWindow(QRect(0, 0, 400, 300), kRed, frame);
    } else {
        ownWindow(QRect(300, 300, 400, 300), kRed);
    }
    std::vector<qint64> excluded;
    if (c.excludeOwnProcess)
        excluded.push_back(getpid());
    const double scale = c.outWidth / 1920.0;
    start(ScreenCaptureFilter::display(displayID, excluded), config(c.outWidth, int(1080 * scale)));
    const VideoFrame frame = freshFrame();
    auto at = [&](int x, int y) { return rgbAt(frame, int(x * scale), int(y * scale)); };
    EXPECT_EQ(at(500, 450), c.expectedUnderOwnWindow) << "under the red window";
    EXPECT_EQ(at(250, 250), kGreen) << "the other client's window where nothing covers it";
    EXPECT_EQ(at(900, 700), kGreen);
    if (c.excludeOwnProcess)
        EXPECT_GT(stream->statistics().composedFrames, 0);
    else
        EXPECT_EQ(stream->statistics().composedFrames, 0);
}

const ExclusionCase kExclusionCases[] = {
    {"OwnWindowExcluded", true, false, 1920, kGreen},
    {"OwnClientInsideFrameExcluded", true, true, 1920, kGreen},
    {"OwnWindowExcludedAndScaled", true, false, 960, kGreen},
    {"NothingExcluded", false, false, 1920, kRed},
    {"NothingExcludedScaled", false, false, 960, kRed},
};

INSTANTIATE_TEST_SUITE_P(Cases, XcbScreenStreamExclusion, ::testing::ValuesIn(kExclusionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The root window's background, set the three ways desktops set it: a
// tiled pixmap named by _XROOTPMAP_ID (wallpaper setters), the same pixmap
// with no name (a window manager's own background setting), or a colour.
// Put back to a plain colour at the end, as the display is shared.
enum class RootBackgroundKind { namedPixmap, pixmap, colour };

class RootBackground {
public:
    static constexpr int kTile = 64;
    static constexpr uint32_t kLight = 0x3080c0;
    static constexpr uint32_t kDark = 0x102030;
    static constexpr uint32_t kColour = 0x705030;

    RootBackground(TestClient& client, RootBackgroundKind kind) : m_client(client), m_kind(kind) {
        xcb_connection_t* c = client.connection();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_root = screen->root;
        if (kind == RootBackgroundKind::colour) {
            xcb_change_window_attributes(c, m_root, XCB_CW_BACK_PIXEL, &kColour);
        } else {
            m_pixmap = xcb_generate_id(c);
            xcb_create_pixmap(c, screen->root_depth, m_pixmap, m_root, kTile, kTile);
            const xcb_gcontext_t gc = xcb_generate_id(c);
            xcb_create_gc(c, gc, m_pixmap, XCB_GC_FOREGROUND, &kLight);
            const xcb_rectangle_t whole{0, 0, kTile, kTile};
            xcb_poly_fill_rectangle(c, m_pixmap, gc, 1, &whole);
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &kDark);
            const xcb_rectangle_t quarters[] = {{0, 0, kTile / 2, kTile / 2},
                                                {kTile / 2, kTile / 2, kTile / 2, kTile / 2}};
            xcb_poly_fill_rectangle(c, m_pixmap, gc, 2, quarters);
            xcb_free_gc(c, gc);
            xcb_change_window_attributes(c, m_root, XCB_CW_BACK_PIXMAP, &m_pixmap);
            if (kind == RootBackgroundKind::namedPixmap)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_root, client.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP,
                                    32, 1, &m_pixmap);
        }
        xcb_clear_area(c, 0, m_root, 0, 0, 0, 0);
        client.sync();
    }
    ~RootBackground() {
        xcb_connection_t* c = m_client.connection();
        xcb_delete_property(c, m_root, m_client.atom("_XROOTPMAP_ID"));
        const uint32_t black = 0;
        xcb_change_window_attributes(c, m_root, XCB_CW_BACK_PIXEL, &black);
        xcb_clear_area(c, 0, m_root, 0, 0, 0, 0);
        if (m_pixmap)
            xcb_free_pixmap(c, m_pixmap);
        m_client.sync();
    }

    // The background's colour at a root position.
    uint32_t at(int x, int y) const {
        if (m_kind == RootBackgroundKind::colour)
            return kColour;
        return ((x % kTile < kTile / 2) == (y % kTile < kTile / 2)) ? kDark : kLight;
    }

private:
    TestClient& m_client;
    RootBackgroundKind m_kind;
    xcb_window_t m_root = 0;
    xcb_pixmap_t m_pixmap = 0;
};

struct RootBackgroundCase {
    const char* name;
    RootBackgroundKind kind;
};

class XcbScreenStreamBackground : public XcbScreenStreamTest,
                                  public ::testing::WithParamInterface<RootBackgroundCase> {};

TEST_P(XcbScreenStreamBackground, UnderAnOwnWindowOverTheBareDesktopTheRootBackgroundShows) {
    const RootBackground background(*other, GetParam().kind);
    otherWindow(QRect(200, 200, 400, 300), kGreen);
    // Half over the other window, half over the bare desktop.
    ownWindow(QRect(500, 300, 400, 200), kRed);
    start(ScreenCaptureFilter::display(displayID, {qint64(getpid())}), config(1920, 1080));
    const VideoFrame frame = freshFrame();
    ASSERT_NE(frame.planes[0].data, nullptr);
    EXPECT_EQ(rgbAt(frame, 550, 350), kGreen) << "the other window under ours";
    for (const QPoint p : {QPoint(650, 350), QPoint(700, 420), QPoint(880, 490), QPoint(620, 310), QPoint(899, 499)})
        EXPECT_EQ(rgbAt(frame, p.x(), p.y()), background.at(p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_EQ(rgbAt(frame, 1000, 600), background.at(1000, 600)) << "the bare desktop itself";
    // Clicks on the bare desktop still reach the root window (a window
    // manager's desktop menu), not anything the capture put there.
    other->movePointer(700, 420);
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> pointer(
        xcb_query_pointer_reply(other->connection(), xcb_query_pointer(other->connection(), other->root()), nullptr),
        &free);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->child, ownWindows.front());
    other->movePointer(1100, 700);
    pointer.reset(
        xcb_query_pointer_reply(other->connection(), xcb_query_pointer(other->connection(), other->root()), nullptr));
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->child, xcb_window_t(XCB_WINDOW_NONE)) << "the bare desktop is the root's";
}

const RootBackgroundCase kRootBackgroundCases[] = {
    {"WallpaperNamedOnTheRoot", RootBackgroundKind::namedPixmap},
    {"RootBackgroundPixmap", RootBackgroundKind::pixmap},
    {"RootBackgroundColour", RootBackgroundKind::colour},
};

INSTANTIATE_TEST_SUITE_P(Cases, XcbScreenStreamBackground, ::testing::ValuesIn(kRootBackgroundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An own window over the bare desktop and, on its left, over another
// program's window. Only what its bounding shape keeps counts as hidden:
// there the root's background shows, which here differs from what was
// drawn on the root, so the hidden part can be told.
struct ShapeCase {
    const char* name;
    std::optional<std::vector<QRect>> shape;  // window pixels; none: never shaped
    QRect backgroundOnDesktop;                // root pixels; empty: none
};

class XcbScreenStreamShape : public XcbScreenStreamTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(XcbScreenStreamShape, OnlyTheShapeOfAnOwnWindowIsHidden) {
    const ShapeCase& c = GetParam();
    const QRect own(500, 300, 400, 200);
    otherWindow(QRect(200, 200, 400, 300), kGreen);
    const xcb_window_t window = ownWindow(own, kRed);
    ours->unmap(window);
    const RootBackground background(*other, RootBackgroundKind::colour);
    // Drawn on the root over its background, where no window covers it.
    const uint32_t drawn = 0x404040;
    const xcb_gcontext_t gc = xcb_generate_id(other->connection());
    xcb_create_gc(other->connection(), gc, other->root(), XCB_GC_FOREGROUND, &drawn);
    const xcb_rectangle_t everywhere{0, 0, 1920, 1080};
    xcb_poly_fill_rectangle(other->connection(), other->root(), gc, 1, &everywhere);
    xcb_free_gc(other->connection(), gc);
    other->sync();
    start(ScreenCaptureFilter::display(displayID, {qint64(getpid())}), config(1920, 1080));
    const VideoFrame without = freshFrame();
    ASSERT_NE(without.planes[0].data, nullptr);
    const std::vector<uint32_t> before = [&] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                pixels.push_back(rgbAt(without, x, y));
        return pixels;
    }();

    if (c.shape) {
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : *c.shape)
            rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        xcb_shape_rectangles(ours->connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                             window, 0, 0, uint32_t(rects.size()), rects.data());
    }
    ours->map(window);
    const VideoFrame with = freshFrame();
    ASSERT_NE(with.planes[0].data, nullptr);
    int differing = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const uint32_t expected = c.backgroundOnDesktop.contains(x, y) ? RootBackground::kColour
                                                                           : before[size_t(y) * 1920 + size_t(x)];
            if (rgbAt(with, x, y) != expected && ++differing <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << rgbAt(with, x, y) << " not "
                              << expected;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(rgbAt(with, 550, 350), kGreen) << "the other window under ours";
    if (c.shape && c.shape->empty()) {
        EXPECT_EQ(stream->statistics().composedFrames, 0) << "nothing hidden, nothing to compose";
    }
}

const ShapeCase kShapeCases[] = {
    {"EmptyShapeHidesNothing", std::vector<QRect>{}, QRect()},
    // A stroke's shape: a band across the window, over both what lies below.
    {"ShapedBandHidesOnlyTheBand", std::vector<QRect>{QRect(0, 90, 400, 20)}, QRect(600, 390, 300, 20)},
    {"ShapeBeyondTheWindowCountsOnlyWithin", std::vector<QRect>{QRect(-50, -50, 200, 100)}, QRect(600, 300, 50, 50)},
    {"WindowWithoutShapeHidesItsRectangle", std::nullopt, QRect(600, 300, 300, 200)},
};

INSTANTIATE_TEST_SUITE_P(Cases, XcbScreenStreamShape, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XcbScreenStreamTest, FastPathReturnsOnceTheOwnWindowIsUnmapped) {
    otherWindow(QRect(200, 200, 800, 600), kGreen);
    const xcb_window_t own = ownWindow(QRect(300, 300, 400, 300), kRed);
    start(ScreenCaptureFilter::display(displayID, {qint64(getpid())}), config(1920, 1080));
    EXPECT_EQ(rgbAt(freshFrame(), 500, 450), kGreen);
    ours->unmap(own);
    freshFrame();
    const int64_t composed = stream->statistics().composedFrames;
    EXPECT_EQ(rgbAt(freshFrame(), 500, 450), kGreen);
    EXPECT_EQ(stream->statistics().composedFrames, composed) << "no composition while no own window shows";
}

TEST_F(XcbScreenStreamTest, AnOwnWindowMappedOrMovedWhileAFrameIsTakenNeverShows) {
    // Our window appears, moves and disappears all the time while frames are
    // taken: a frame must never show it, whichever path read it.
    otherWindow(QRect(200, 200, 800, 600), kGreen);
    const xcb_window_t own = ownWindow(QRect(300, 300, 400, 300), kRed);
    ours->unmap(own);
    std::atomic<int64_t> frames{0}, redFrames{0};
    SerialQueue q(QStringLiteral("com.rendivo.test.race"));
    XcbScreenStream s(s_display->name(), ScreenCaptureFilter::display(displayID, {qint64(getpid())}),
                      config(1920, 1080, 120));
    s.start(
        q,
        [&](ScreenFrame f) {
            if (f.status != ScreenFrameStatus::complete)
                return;
            ++frames;
            // Anywhere the window has been: its corners and centre.
            for (const QPoint p : {QPoint(310, 310), QPoint(500, 450), QPoint(690, 590), QPoint(1110, 310),
                                   QPoint(1300, 450), QPoint(1490, 590)}) {
                if (rgbAt(f.frame, p.x(), p.y()) == kRed) {
                    ++redFrames;
                    break;
                }
            }
        },
        [](const Error&) {});
    // Three seconds, or longer until 60 frames came on a slow machine.
    const auto end = std::chrono::steady_clock::now() + 3s;
    const auto giveUp = end + 30s;
    auto goOn = [&] {
        const auto now = std::chrono::steady_clock::now();
        return (now < end || frames < 60) && now < giveUp;
    };
    for (int i = 0; goOn(); ++i) {
        if (i % 3 == 2) {
            const uint32_t position[] = {uint32_t(i % 2 ? 300 : 1100), 300};
            xcb_configure_window(ours->connection(), own, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
            ours->sync();
        } else if (i % 3 == 0) {
            ours->map(own);
        } else {
            ours->unmap(own);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300 + (i * 7919) % 1500));
    }
    s.stop();
    q.sync([] {});
    EXPECT_GE(frames.load(), 60);
    EXPECT_EQ(redFrames.load(), 0) << "of " << frames.load() << " frames";
}

TEST_F(XcbScreenStreamTest, TheCursorIsDrawnIn) {
    otherWindow(QRect(200, 200, 800, 600), kGreen);
    other->movePointer(600, 500);
    auto sampleAround = [&](bool showsCursor) {
        Collector local;
        SerialQueue q(QStringLiteral("com.rendivo.test.cursor"));
        ScreenStreamConfiguration c = config(1920, 1080);
        c.showsCursor = showsCursor;
        XcbScreenStream s(s_display->name(), ScreenCaptureFilter::display(displayID), c);
        s.start(q, [&](ScreenFrame f) { local.onFrame(std::move(f)); }, [](const Error&) {});
        EXPECT_TRUE(local.waitForFrames(2));
        s.stop();
        q.sync([] {});
        const VideoFrame f = local.last();
        int notGreen = 0;
        for (int y = 480; y < 520; ++y)
            for (int x = 580; x < 620; ++x)
                notGreen += rgbAt(f, x, y) != kGreen;
        return notGreen;
    };
    EXPECT_EQ(sampleAround(false), 0);
    EXPECT_GT(sampleAround(true), 0);
}

TEST_F(XcbScreenStreamTest, WindowCaptureFitsTheWindowIntoTheFrame) {
    const xcb_window_t w = otherWindow(QRect(100, 100, 400, 300), kGreen);
    // A red window of another client on top: the capture still sees the green window whole.
    otherWindow(QRect(250, 200, 100, 100), kRed);
    start(ScreenCaptureFilter::window(w), config(800, 400));
    const VideoFrame frame = freshFrame();
    EXPECT_EQ(frame.width, 800);
    EXPECT_EQ(frame.height, 400);
    // 400×300 fitted into 800×400 is 533×400, centred.
    EXPECT_EQ(rgbAt(frame, 400, 200), kGreen);
    EXPECT_EQ(rgbAt(frame, 140, 10), kGreen);
    EXPECT_EQ(rgbAt(frame, 10, 200), 0x000000u);
    EXPECT_EQ(rgbAt(frame, 790, 200), 0x000000u);
}

struct LossCase {
    const char* name;
    bool destroy;  // else unmap
};

class XcbScreenStreamWindowLoss : public XcbScreenStreamTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(XcbScreenStreamWindowLoss, EndsTheStreamOnceWithAnError) {
    const xcb_window_t w = otherWindow(QRect(100, 100, 400, 300), kGreen);
    start(ScreenCaptureFilter::window(w), config(400, 300));
    ASSERT_TRUE(collector.waitForFrames(2));
    if (GetParam().destroy) {
        other->destroy(w);
        otherWindows.clear();
    } else {
        other->unmap(w);
    }
    ASSERT_TRUE(collector.waitForStop());
    const size_t frames = collector.count();
    std::this_thread::sleep_for(200ms);
    std::lock_guard lock(collector.mutex);
    EXPECT_EQ(collector.stops.size(), 1u);
    EXPECT_EQ(collector.stops.front().errorDomain(), "X11");
    EXPECT_EQ(collector.frames.size(), frames) << "no frame after the stream ended";
}

INSTANTIATE_TEST_SUITE_P(Cases, XcbScreenStreamWindowLoss,
                         ::testing::Values(LossCase{"Destroyed", true}, LossCase{"Unmapped", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XcbScreenStreamTest, AWindowThatGoesAwayWhileAFrameIsReadGivesNoEmptyFrame) {
    // The window goes away at all sorts of moments of the frame being read;
    // every delivered frame still shows it.
    for (int round = 0; round < 96; ++round) {
        const xcb_window_t w = otherWindow(QRect(100, 100, 320, 200), kGreen);
        std::atomic<int64_t> frames{0}, emptyFrames{0};
        std::atomic<bool> stopped{false};
        SerialQueue q(QStringLiteral("com.rendivo.test.loss"));
        XcbScreenStream s(s_display->name(), ScreenCaptureFilter::window(w), config(320, 200, 240));
        s.start(
            q,
            [&](ScreenFrame f) {
                if (f.status != ScreenFrameStatus::complete)
                    return;
                ++frames;
                emptyFrames += rgbAt(f.frame, 160, 100) != kGreen;
            },
            [&](const Error&) { stopped = true; });
        ASSERT_TRUE(waitFor([&] { return frames >= 1; }));
        std::this_thread::sleep_for(std::chrono::microseconds((round * 7919) % 4000));
        if (round % 2)
            other->destroy(w);
        else
            other->unmap(w);
        ASSERT_TRUE(waitFor([&] { return stopped.load(); })) << "round " << round;
        s.stop();
        q.sync([] {});
        EXPECT_EQ(emptyFrames.load(), 0) << "round " << round << " of " << frames.load() << " frames";
        if (round % 2)
            otherWindows.pop_back();
    }
}

TEST_F(XcbScreenStreamTest, StartFailsForWhatCannotBeCaptured) {
    const xcb_window_t unmapped =
        other->createWindow({QRect(0, 0, 300, 200), kGreen, "Off", "off", "Off", kOtherPid, {}, false, XCB_NONE});
    otherWindows.push_back(unmapped);
    const std::pair<const char*, ScreenCaptureFilter> cases[] = {
        {"unknown display", ScreenCaptureFilter::display(0x7ffffff0)},
        {"unknown window", ScreenCaptureFilter::window(0x7ffffff0)},
        {"unmapped window", ScreenCaptureFilter::window(unmapped)},
    };
    for (const auto& [name, filter] : cases) {
        SerialQueue q(QStringLiteral("com.rendivo.test.fail"));
        XcbScreenStream s(s_display->name(), filter, config(320, 200));
        bool called = false;
        EXPECT_THROW(s.start(q, [&](ScreenFrame) { called = true; }, [&](const Error&) { called = true; }), Error)
            << name;
        EXPECT_FALSE(s.stop().has_value()) << name;
        EXPECT_FALSE(called) << name;
        // Opened ahead of the start, it fails the same way.
        XcbScreenStream prepared(s_display->name(), filter, config(320, 200));
        EXPECT_THROW(prepared.prepare(), Error) << name;
        EXPECT_FALSE(prepared.stop().has_value()) << name;
    }
    XcbScreenStream bad(s_display->name(), ScreenCaptureFilter::display(displayID), config(0, 200));
    SerialQueue q(QStringLiteral("com.rendivo.test.fail"));
    EXPECT_THROW(bad.start(q, [](ScreenFrame) {}, [](const Error&) {}), Error);
}

// Moves the pointer while it lives, so that every tick has a change to
// capture: every few milliseconds, or, given the stream's collector, once
// after every tick it delivers, so that each tick finds the pointer
// somewhere new however the machine schedules this thread and the stream's
// (a mover on its own clock falls behind the ticks when its thread waits for
// a busy core).
class KeepMoving {
public:
    explicit KeepMoving(TestClient& client, Collector* everyTickOf = nullptr)
        : m_thread([&client, everyTickOf, this] {
              // A new place at every step: a tick compares the pointer's
              // place with the last picture's, so two places taken in turn
              // would look still to every other tick.
              for (int i = 0; !m_stop; ++i) {
                  const size_t ticks = everyTickOf ? everyTickOf->ticks() : 0;
                  client.movePointer(1500 + i % 400, 1000);
                  if (everyTickOf)
                      everyTickOf->waitForTicksAfter(ticks, 1s);
                  else
                      std::this_thread::sleep_for(5ms);
              }
          }) {}
    ~KeepMoving() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An unchanged screen costs no reads: its ticks are idle, with one complete
// frame a second so that the track keeps up with the clock.
TEST_F(XcbScreenStreamTest, AStillScreenGivesIdleTicksAndAPictureEverySecond) {
    otherWindow(QRect(100, 100, 300, 200), kGreen);
    other->sync();
    start(ScreenCaptureFilter::display(displayID), config(640, 360, 30));
    ASSERT_TRUE(collector.waitForFrames(1));
    std::this_thread::sleep_for(2500ms);
    stream->stop();
    queue->sync([] {});
    const int complete = int(collector.count());
    const int idle = collector.idle();
    EXPECT_GE(complete, 2) << "one picture at least every second";
    EXPECT_LE(complete, 6);
    EXPECT_GE(idle, 30);
    EXPECT_EQ(stream->statistics().idleTicks, idle);
}

// With every DAMAGE notification lost, windows drawn on a still pointer
// still reach the frames: idle ticks read and compare the picture a few
// times a second, and the damage is emptied so that nothing stays silent.
TEST_F(XcbScreenStreamTest, LostDamageNotificationsNeverFreezeThePicture) {
    start(ScreenCaptureFilter::display(displayID), config(640, 360, 30));
    ASSERT_TRUE(collector.waitForFrames(1));
    stream->loseDamageNotifications();
    std::this_thread::sleep_for(300ms);
    const uint32_t colours[] = {kRed, kGreen, 0x0000ff, kRed, kGreen, 0x0000ff};
    for (uint32_t colour : colours) {
        // 640x360 of a 1920x1080 display: the window covers (100, 100) to (200, 200).
        otherWindow(QRect(300, 300, 300, 300), colour);
        other->sync();
        ASSERT_TRUE(waitFor([&] { return rgbAt(collector.last(), 150, 150) == colour; }, 10s))
            << std::hex << colour << " never reached a frame";
    }
    EXPECT_GE(stream->statistics().missedChanges, 1) << "found by the checks, not only by the picture every second";
}

// A window drawn, or the pointer moved, gives complete frames again.
TEST_F(XcbScreenStreamTest, DrawingOrMovingThePointerGivesCompleteFrames) {
    start(ScreenCaptureFilter::display(displayID), config(1920, 1080, 30));
    ASSERT_TRUE(collector.waitForFrames(1));
    std::this_thread::sleep_for(300ms);
    otherWindow(QRect(600, 400, 200, 100), kRed);
    other->sync();
    // The window's picture arrives well before the once-a-second frame would.
    ASSERT_TRUE(waitFor([&] { return rgbAt(collector.last(), 700, 450) == kRed; }, 10s));
    // A still screen gives one frame a second and about 29 idle ticks; a
    // loaded machine may tick far fewer than 30 times a second, so the ticks
    // are compared with each other, not with the clock: while the pointer
    // moves, most ticks give a frame. A tick that comes before the mover has
    // had its turn is idle, so a busy machine's count allows some.
    const size_t beforeMoving = collector.count();
    const int idleBefore = collector.idle();
    {
        KeepMoving moving(*other, &collector);
        waitFor([&] { return collector.count() - beforeMoving >= 10; }, 30s);
    }
    const size_t whileMoving = collector.count() - beforeMoving;
    const int idleWhileMoving = collector.idle() - idleBefore;
    EXPECT_GE(whileMoving, 10u) << "the moving pointer is drawn into the frames";
    EXPECT_LE(idleWhileMoving, 2 * int(whileMoving)) << "a still screen has about 29 idle ticks a frame";
}

// A consumer that holds its frames (the writer's queue) gets copies once the
// buffers run low, up to a second of frames; only then are ticks dropped.
TEST_F(XcbScreenStreamTest, AConsumerHoldingFramesGetsCopiesUpToASecondOfFrames) {
    ScreenStreamConfiguration c = config(320, 200, 30);
    c.queueDepth = 3;
    KeepMoving moving(*other);
    start(ScreenCaptureFilter::display(displayID), c);
    // Two shared buffers, then 30 copies; the last buffer is grabbed into.
    ASSERT_TRUE(collector.waitForFrames(32));
    EXPECT_EQ(stream->statistics().busyDrops, 0);
    EXPECT_GE(stream->statistics().copiedFrames, 30);
    ASSERT_TRUE(waitUntilBusy());
    const size_t held = collector.count();
    EXPECT_LE(held, 33u);
    {
        std::lock_guard lock(collector.mutex);
        collector.frames.clear();  // releases the buffers and the copies
    }
    EXPECT_TRUE(collector.waitForFrames(2));
}

}  // namespace
