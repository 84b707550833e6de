/*
 * Tests reading the X11 screen: ScreenGrab of a whole display or of one window into pooled frame
 * buffers, the buffer pool's lending, and readImage through shared memory or plain replies. One
 * ScreenTestDisplay serves the whole suite; each test makes a TestClient to draw coloured windows,
 * parks the pointer in a corner, and opens its own xcb::Connection. TearDown closes that
 * connection before destroying the windows it recorded. Results are checked by reading single BGRA
 * pixels back as 0xAARRGGBB and comparing them with the window colours.
 */
#include "platform/XcbConnection.h"
#include "platform/XcbScreenGrab.h"
#include "platform/XcbShareableContent.h"
#include "platform/XcbShmGrab.h"

#include "ScreenTestDisplay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace rendivo;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;

namespace {

// Colours as 0xRRGGBB; the pid is not this process's, so windows made with it are never left out
// as ours.
constexpr uint32_t kGrabRed = 0xff0000;
constexpr uint32_t kGrabBlue = 0x0000ff;
constexpr uint32_t kGrabOtherPid = 4343;

// The pixel of a BGRA buffer of `width` columns, as 0xAARRGGBB.
uint32_t grabbedPixel(const xcb::FrameBufferPool::Buffer& buffer, int width, int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, buffer.data + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4, 4);
    return pixel;
}

class XcbScreenGrabTest : public ::testing::Test {
protected:
    // Opened once for the suite; the skip reason is kept and checked by every SetUp.
    static void SetUpTestSuite() {
        s_grabDisplay = new ScreenTestDisplay;
        s_grabSkip = s_grabDisplay->open();
    }
    static void TearDownTestSuite() {
        delete s_grabDisplay;
        s_grabDisplay = nullptr;
    }
    void SetUp() override {
        if (!s_grabSkip.isEmpty())
            GTEST_SKIP() << qPrintable(s_grabSkip);
        client = std::make_unique<TestClient>(s_grabDisplay->name());
        ASSERT_TRUE(client->ok());
        // The display id comes from the current content snapshot, first display.
        const auto snapshot = XcbShareableContent(s_grabDisplay->name()).current();
        ASSERT_FALSE(snapshot.displays.empty());
        displayID = snapshot.displays.front().displayID;
        // Keep the pointer away from the sampled places.
        client->movePointer(1900, 1060);
        connection = std::make_unique<xcb::Connection>(s_grabDisplay->name());
    }
    void TearDown() override {
        // The connection closes before the windows go, so no grab is pending on windows being
        // destroyed.
        connection.reset();
        for (xcb_window_t w : windows)
            client->destroy(w);
    }

    // Records the window for TearDown; by default it belongs to another process.
    xcb_window_t window(QRect rect, uint32_t rgb, uint32_t pid = kGrabOtherPid) {
        const xcb_window_t w = client->createWindow({rect, rgb, "Grabbed", "grabbed", "Grabbed", pid, {}, true, XCB_NONE});
        windows.push_back(w);
        return w;
    }

    static inline ScreenTestDisplay* s_grabDisplay = nullptr;
    static inline QString s_grabSkip;
    std::unique_ptr<TestClient> client;
    std::unique_ptr<xcb::Connection> connection;
    std::vector<xcb_window_t> windows;
    uint32_t displayID = 0;
};

// One display grab: the frame width, whether this process's windows are left out, whether the own
// window is mapped, the colour expected under it, and whether the grab must report composing the
// picture.
struct DisplayGrabCase {
    const char* name;
    int width;  // of the frame; the display is 1920 wide
    bool excludeOwnProcess;
    bool ownWindowShown;
    uint32_t expectedUnderOwnWindow;
    bool expectComposed;
};

class XcbScreenGrabDisplay : public XcbScreenGrabTest, public ::testing::WithParamInterface<DisplayGrabCase> {};

TEST_P(XcbScreenGrabDisplay, ReadsTheDisplayOpaqueAtTheFrameSize) {
    const DisplayGrabCase& c = GetParam();
    window(QRect(200, 200, 400, 300), kGrabRed);
    const xcb_window_t own = window(QRect(300, 300, 200, 100), kGrabBlue, uint32_t(getpid()));
    if (!c.ownWindowShown)
        client->unmap(own);
    std::vector<qint64> excluded;
    if (c.excludeOwnProcess)
        excluded.push_back(getpid());
    // E.g. width 960 gives scale 0.5 and a 540-row frame.
    const double scale = c.width / 1920.0;
    const int height = int(1080 * scale);
    xcb::ScreenGrab grab(*connection, ScreenCaptureFilter::display(displayID, excluded), c.width, height, false);
    auto buffers = grab.createBuffers(1);
    const xcb::FrameBufferPool::Buffer& buffer = buffers->at(buffers->acquire());
    xcb::PictureRead read;
    // Preset to the opposite of what is expected, so the check below proves grabDisplay set the
    // flag.
    read.composed = !c.expectComposed;
    const std::optional<Error> failure = grab.grabDisplay(buffer, read);
    ASSERT_FALSE(failure) << qPrintable(failure->errorDescription());
    EXPECT_EQ(read.composed, c.expectComposed);
    // Maps display points to frame points; at scale 0.5, (400, 350) reads frame pixel (200, 175).
    auto at = [&](int x, int y) { return grabbedPixel(buffer, c.width, int(x * scale), int(y * scale)); };
    // (400, 350) lies inside both the blue own window (300–500 × 300–400) and the red one: blue
    // while shown and kept, red once left out or hidden.
    EXPECT_EQ(at(400, 350), 0xff000000u | c.expectedUnderOwnWindow) << "under the own window";
    EXPECT_EQ(at(250, 250), 0xff000000u | kGrabRed) << "the other window where nothing covers it";
    EXPECT_EQ(at(1000, 800) >> 24, 0xffu) << "the desktop is opaque too";
}

// Leaving a shown own window out is what makes the grab compose; a hidden one gives nothing to
// leave out, so the plain read stays.
const DisplayGrabCase kDisplayGrabCases[] = {
    {"FastPath", 1920, false, true, kGrabBlue, false},
    {"Scaled", 960, false, true, kGrabBlue, false},
    {"OwnWindowLeftOut", 1920, true, true, kGrabRed, true},
    {"OwnWindowLeftOutAndScaled", 960, true, true, kGrabRed, true},
    {"NothingToLeaveOutWhileTheOwnWindowIsHidden", 1920, true, false, kGrabRed, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, XcbScreenGrabDisplay, ::testing::ValuesIn(kDisplayGrabCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XcbScreenGrabTest, SharedAndPlainBuffersReadTheSamePictureAndOutliveTheConnection) {
    window(QRect(100, 100, 300, 200), kGrabRed);
    const QRect rect(50, 50, 400, 300);
    const std::size_t bytes = std::size_t(rect.width()) * std::size_t(rect.height()) * 4;
    bool shm = true;
    // The flag asks for shared memory going in and tells whether it was granted coming out.
    auto shared = xcb::createFrameBuffers(*connection, 2, bytes, shm);
    ASSERT_TRUE(shm) << "the test server takes shared memory";
    bool plainShm = false;
    auto plain = xcb::createFrameBuffers(*connection, 1, bytes, plainShm);
    const xcb::FrameBufferPool::Buffer& a = shared->at(shared->acquire());
    const xcb::FrameBufferPool::Buffer& b = plain->at(plain->acquire());
    EXPECT_NE(a.segment, 0u);
    // A plain buffer has no shared segment; segment 0 marks it.
    EXPECT_EQ(b.segment, 0u);
    ASSERT_TRUE(xcb::readImage(*connection, true, connection->root(), rect, a));
    ASSERT_TRUE(xcb::readImage(*connection, false, connection->root(), rect, b));
    // Both are made opaque before comparing, so only the colours are compared.
    xcb::makeOpaque(a.data, std::size_t(rect.width()) * std::size_t(rect.height()));
    xcb::makeOpaque(b.data, std::size_t(rect.width()) * std::size_t(rect.height()));
    EXPECT_EQ(std::memcmp(a.data, b.data, bytes), 0);
    // Rect-relative (100, 100) is root (150, 150), inside the red window (100–400 × 100–300).
    EXPECT_EQ(grabbedPixel(a, rect.width(), 100, 100), 0xff000000u | kGrabRed);

    // A frame still out when the stream closes its connection keeps its picture.
    const std::vector<uint8_t> before(a.data, a.data + bytes);
    connection.reset();
    // The shared buffer's bytes are unchanged after its connection is gone.
    EXPECT_EQ(std::memcmp(a.data, before.data(), bytes), 0);
}

// The server's first write into a buffer costs a page fault per page, so
// every buffer is written once when made, before a frame needs it: each
// already holds the screen (its corner, at the frame's size).
TEST_F(XcbScreenGrabTest, EveryNewBufferIsWrittenByTheServerBeforeItsFirstFrame) {
    window(QRect(100, 100, 300, 200), kGrabRed);
    for (const int width : {1920, 960}) {
        SCOPED_TRACE(width);
        // 960 gives 540 rows.
        const int height = width * 1080 / 1920;
        xcb::ScreenGrab grab(*connection, ScreenCaptureFilter::display(displayID), width, height, false);
        auto buffers = grab.createBuffers(3);
        for (int i = 0; i < 3; ++i) {
            const xcb::FrameBufferPool::Buffer& buffer = buffers->at(buffers->acquire());
            ASSERT_NE(buffer.segment, 0u) << "the test server takes shared memory";
            // The buffer holds the screen's top-left corner at frame size, unscaled, so (150, 150)
            // is the red window at either width.
            EXPECT_EQ(grabbedPixel(buffer, width, 150, 150) & 0xffffffu, kGrabRed) << "buffer " << i;
        }
    }
}

TEST_F(XcbScreenGrabTest, APoolLendsEachBufferToOneFrameAtATime) {
    bool shm = true;
    auto pool = xcb::createFrameBuffers(*connection, 3, 64, shm);
    std::vector<int> lent;
    for (int i = 0; i < 3; ++i)
        lent.push_back(pool->acquire());
    // -1 answers when no buffer is free.
    EXPECT_EQ(pool->acquire(), -1) << "every buffer is out";
    EXPECT_EQ(pool->freeCount(), 0);
    std::sort(lent.begin(), lent.end());
    EXPECT_EQ(lent, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(pool->at(0).data, pool->at(1).data);
    pool->release(1);
    EXPECT_EQ(pool->freeCount(), 1);
    // The only free buffer is the one just released.
    EXPECT_EQ(pool->acquire(), 1);
}

TEST_F(XcbScreenGrabTest, ReadingAWindowThatIsGoneAnswersFalseAndKeepsTheConnection) {
    const xcb_window_t w = window(QRect(100, 100, 64, 64), kGrabRed);
    client->destroy(w);
    // Cleared so TearDown does not destroy the window a second time.
    windows.clear();
    bool shm = true;
    auto pool = xcb::createFrameBuffers(*connection, 1, 64 * 64 * 4, shm);
    const xcb::FrameBufferPool::Buffer& buffer = pool->at(pool->acquire());
    for (const bool useShm : {true, false}) {
        // Shared memory is tried only when the pool actually got it; both paths must fail without
        // breaking the connection.
        EXPECT_FALSE(xcb::readImage(*connection, useShm && shm, w, QRect(0, 0, 64, 64), buffer));
        EXPECT_FALSE(connection->hasFailed());
    }
    // Outside the root window, too.
    EXPECT_FALSE(xcb::readImage(*connection, shm, connection->root(), QRect(1900, 1060, 64, 64), buffer));
    EXPECT_FALSE(connection->hasFailed());
}

TEST_F(XcbScreenGrabTest, WindowCaptureFitsTheWindowAndTellsWhenItIsGone) {
    const xcb_window_t w = window(QRect(100, 100, 400, 200), kGrabRed);
    // Another window on top: the capture still sees the whole window.
    window(QRect(200, 150, 100, 100), kGrabBlue);
    xcb::ScreenGrab grab(*connection, ScreenCaptureFilter::window(w), 200, 200, false);
    auto buffers = grab.createBuffers(1);
    const xcb::FrameBufferPool::Buffer& buffer = buffers->at(buffers->acquire());
    xcb::PictureRead read;
    std::optional<Error> failure = grab.grabWindow(buffer, read);
    ASSERT_FALSE(failure) << qPrintable(failure->errorDescription());
    // 400×200 fitted into 200×200 is 200×100, centred: black above and below.
    EXPECT_EQ(grabbedPixel(buffer, 200, 100, 100), 0xff000000u | kGrabRed);
    // Frame (75, 100) is window (150, 100), root (250, 200), under the blue window (200–300 ×
    // 150–250), yet still red.
    EXPECT_EQ(grabbedPixel(buffer, 200, 75, 100) & 0xffffffu, kGrabRed) << "the covered part too";
    EXPECT_EQ(grabbedPixel(buffer, 200, 100, 20) & 0xffffffu, 0u);
    EXPECT_EQ(grabbedPixel(buffer, 200, 100, 180) & 0xffffffu, 0u);

    // Unmapped but still existing: the failure says it is not shown.
    client->unmap(w);
    failure = grab.grabWindow(buffer, read);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorDescription(), QStringLiteral("The captured window is no longer shown."));
    client->destroy(w);
    // Drops w, the first recorded window, so TearDown skips it.
    windows.erase(windows.begin());
    failure = grab.grabWindow(buffer, read);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorDescription(), QStringLiteral("The captured window was closed."));
    EXPECT_FALSE(connection->hasFailed());
}

}  // namespace
