/*
 * Tests xcb::WindowComposer, which lists top-level windows bottom to top and marks those belonging
 * to the excluded processes, here this test process. It also composes the screen into a pixmap in
 * which excluded windows are replaced by what lies below them. Each test creates windows with a
 * TestClient. makeComposer then opens its own connection, loads render formats, makes a root
 * picture that includes child windows, and builds the composer over the 1920x1080 screen. TearDown
 * resets the composer before the connection it was built on, then destroys the recorded top-level
 * windows.
 */
#include "platform/XcbConnection.h"
#include "platform/XcbRenderFormats.h"
#include "platform/XcbShmGrab.h"
#include "platform/XcbWindowComposer.h"

#include "ScreenTestDisplay.h"

#include <gtest/gtest.h>

#include <xcb/render.h>
#include <xcb/shape.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace rendivo;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;

namespace {

constexpr uint32_t kComposeRed = 0xff0000;
constexpr uint32_t kComposeGreen = 0x00ff00;
constexpr uint32_t kComposeBlue = 0x0000ff;
constexpr uint32_t kComposeOtherPid = 4444;
// The private server's screen size; both the composer and the readback buffer use it.
const QRect kComposedScreen(0, 0, 1920, 1080);

// The root window's background set to a colour, black again at the end.
class ComposerRootColour {
public:
    // The tests expect this colour wherever only the desktop shows, so none of the windows uses
    // it.
    static constexpr uint32_t kColour = 0x6a4a2a;
    explicit ComposerRootColour(TestClient& client) : m_client(client) { set(kColour); }
    ~ComposerRootColour() { set(0); }

private:
    // Setting the background pixel alone does not repaint. Clearing with zero width and height
    // clears to the window's edges, and the sync makes the repaint finish before anything reads
    // the screen.
    void set(uint32_t colour) {
        xcb_change_window_attributes(m_client.connection(), m_client.root(), XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(m_client.connection(), 0, m_client.root(), 0, 0, 0, 0);
        m_client.sync();
    }
    TestClient& m_client;
};

class XcbWindowComposerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_composeDisplay = new ScreenTestDisplay;
        s_composeSkip = s_composeDisplay->open();
    }
    static void TearDownTestSuite() {
        delete s_composeDisplay;
        s_composeDisplay = nullptr;
    }
    void SetUp() override {
        if (!s_composeSkip.isEmpty())
            GTEST_SKIP() << qPrintable(s_composeSkip);
        client = std::make_unique<TestClient>(s_composeDisplay->name());
        ASSERT_TRUE(client->ok());
        // Parks the pointer at (1900,1060), away from every pixel the tests read.
        client->movePointer(1900, 1060);
    }
    void TearDown() override {
        // The composer was built from *connection, so it must go before the connection does.
        composer.reset();
        connection.reset();
        for (xcb_window_t w : windows)
            client->destroy(w);
    }

    xcb_window_t window(QRect rect, uint32_t rgb, std::optional<uint32_t> pid, xcb_window_t parent = XCB_NONE) {
        const xcb_window_t w = client->createWindow({rect, rgb, "Composed", "composed", "Composed", pid, {}, true, parent});
        // Child windows are not recorded, because X destroys them together with their parent.
        if (!parent)
            windows.push_back(w);
        return w;
    }

    // A composer of the whole screen leaving out this process's windows.
    void makeComposer() {
        connection = std::make_unique<xcb::Connection>(s_composeDisplay->name());
        formats.load(*connection);
        xcb_connection_t* x = connection->get();
        const xcb_render_picture_t root = xcb_generate_id(x);
        // IncludeInferiors makes the root picture carry the contents of the windows over the root,
        // not only its background.
        const uint32_t mode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
        xcb_render_create_picture(x, root, connection->root(), formats.formatFor(connection->screen()->root_visual),
                                  XCB_RENDER_CP_SUBWINDOW_MODE, &mode);
        // The process list holds only this test's id, so windows created with getpid() count as
        // ours.
        composer = std::make_unique<xcb::WindowComposer>(*connection, formats, kComposedScreen,
                                                         std::vector<qint64>{getpid()}, root);
    }

    // Returns a pointer into the list. Because a vector is contiguous, comparing two such pointers
    // compares their positions.
    const xcb::TopLevel* find(const std::vector<xcb::TopLevel>& list, xcb_window_t w) {
        for (const xcb::TopLevel& t : list)
            if (t.window == w)
                return &t;
        return nullptr;
    }

    static inline ScreenTestDisplay* s_composeDisplay = nullptr;
    static inline QString s_composeSkip;
    std::unique_ptr<TestClient> client;
    std::vector<xcb_window_t> windows;
    std::unique_ptr<xcb::Connection> connection;
    xcb::RenderFormats formats;
    std::unique_ptr<xcb::WindowComposer> composer;
};

TEST_F(XcbWindowComposerTest, FindsTheExcludedWindowsByTheirProcessBottomToTop) {
    const xcb_window_t theirs = window(QRect(100, 100, 300, 200), kComposeRed, kComposeOtherPid);
    const xcb_window_t ours = window(QRect(500, 100, 200, 200), kComposeGreen, uint32_t(getpid()));
    // As under a reparenting window manager: a frame with no process id around our client.
    const xcb_window_t frame = window(QRect(800, 100, 200, 200), 0x202020, std::nullopt);
    // Our client sits inside the frame, so the frame itself carries no process id and must be
    // excluded because of this child.
    window(QRect(0, 0, 200, 200), kComposeGreen, uint32_t(getpid()), frame);
    const xcb_window_t hidden = window(QRect(1100, 100, 200, 200), kComposeGreen, uint32_t(getpid()));
    // Unmapped after creation, so it is still listed but not viewable.
    client->unmap(hidden);
    makeComposer();

    const std::vector<xcb::TopLevel> list = composer->readTopLevels();
    const xcb::TopLevel* a = find(list, theirs);
    const xcb::TopLevel* b = find(list, ours);
    const xcb::TopLevel* f = find(list, frame);
    const xcb::TopLevel* h = find(list, hidden);
    ASSERT_TRUE(a && b && f && h);
    // Windows created later stack higher, so a lower pointer means a lower position in
    // bottom-to-top order.
    EXPECT_LT(a, b) << "bottom to top";
    EXPECT_LT(b, f);
    EXPECT_FALSE(a->excluded);
    EXPECT_TRUE(b->excluded);
    EXPECT_TRUE(f->excluded) << "our client inside the frame";
    EXPECT_FALSE(h->viewable);
    EXPECT_EQ(b->rect, QRect(500, 100, 200, 200));
    EXPECT_EQ(b->hides, QRegion(b->rect)) << "an unshaped window hides its rectangle";
    // True while a viewable excluded window shows. After ours and the frame are unmapped, only the
    // already unmapped window remains, so the answer turns false.
    EXPECT_TRUE(composer->hidesAny(list));

    client->unmap(ours);
    client->unmap(frame);
    EXPECT_FALSE(composer->hidesAny(composer->readTopLevels())) << "nothing of ours shows";
}

TEST_F(XcbWindowComposerTest, AnExcludedWindowHidesOnlyWhatItsShapeKeepsWithinIt) {
    struct ShapeOfOurs {
        const char* name;
        QRect shape;  // window pixels
        QRegion hidden;
    };
    const QRect rect(500, 300, 400, 200);
    // Shapes are in window coordinates. The band (0,90,400,20) moved by the origin (500,300) gives
    // (500,390,400,20). The shape (-50,-50,200,100) is first clipped to the window's own
    // (0,0,400,200), leaving (0,0,150,50), and then moved to (500,300,150,50).
    const ShapeOfOurs cases[] = {
        {"band", QRect(0, 90, 400, 20), QRegion(500, 390, 400, 20)},
        {"beyond the window", QRect(-50, -50, 200, 100), QRegion(500, 300, 150, 50)},
    };
    for (const ShapeOfOurs& c : cases) {
        const xcb_window_t ours = window(rect, kComposeGreen, uint32_t(getpid()));
        // The shape request takes 16-bit signed positions and unsigned sizes.
        const xcb_rectangle_t r{int16_t(c.shape.x()), int16_t(c.shape.y()), uint16_t(c.shape.width()),
                                uint16_t(c.shape.height())};
        xcb_shape_rectangles(client->connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, ours, 0, 0, 1, &r);
        client->sync();
        // The composer is made after the sync, so it reads the shape already set.
        makeComposer();
        const std::vector<xcb::TopLevel> list = composer->readTopLevels();
        const xcb::TopLevel* t = find(list, ours);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->hides, c.hidden) << c.name;
        composer.reset();
        connection.reset();
        client->destroy(ours);
        // ours was the last window pushed, so popping it keeps TearDown from destroying it a
        // second time.
        windows.pop_back();
    }
}

TEST_F(XcbWindowComposerTest, ComposesTheScreenWithTheDesktopWhereOurWindowStood) {
    if (!s_composeDisplay->isPrivate())
        GTEST_SKIP() << "changes the root window's background";
    const ComposerRootColour background(*client);
    window(QRect(200, 200, 400, 300), kComposeRed, kComposeOtherPid);
    window(QRect(500, 300, 300, 200), kComposeGreen, uint32_t(getpid()));
    // Stacking follows creation order: red at the bottom, our green window in the middle, blue on
    // top.
    window(QRect(700, 250, 100, 100), kComposeBlue, kComposeOtherPid);  // above ours
    makeComposer();
    composer->compose(composer->readTopLevels());

    bool shm = false;
    // One buffer of 1920*1080*4 = 8,294,400 bytes, four bytes per pixel; shm tells whether shared
    // memory was used.
    auto pool = xcb::createFrameBuffers(*connection, 1, std::size_t(kComposedScreen.width()) * kComposedScreen.height() * 4,
                                        shm);
    const xcb::FrameBufferPool::Buffer& buffer = pool->at(pool->acquire());
    ASSERT_TRUE(xcb::readImage(*connection, false, composer->pixmap(), kComposedScreen, buffer));
    auto at = [&](int x, int y) {
        uint32_t pixel;
        // The offset is (y*width + x)*4. memcpy reads the pixel without relying on alignment, and
        // the mask drops the top byte so only the colour is compared.
        std::memcpy(&pixel, buffer.data + (std::size_t(y) * kComposedScreen.width() + x) * 4, 4);
        return pixel & 0xffffffu;
    };
    // (550,350) lies inside both red (200..599, 200..499) and green; with green excluded, red
    // shows through.
    EXPECT_EQ(at(550, 350), kComposeRed) << "their window under ours";
    EXPECT_EQ(at(300, 300), kComposeRed) << "their window where nothing covered it";
    // (750,450) lies inside green but under neither red nor blue, so the root colour shows.
    EXPECT_EQ(at(750, 450), ComposerRootColour::kColour) << "the desktop under ours";
    EXPECT_EQ(at(750, 300), kComposeBlue) << "a window above ours stays";
    EXPECT_EQ(at(1500, 900), ComposerRootColour::kColour) << "the desktop nothing covered";
    // The helper window that gives the desktop's background is never one of the windows.
    for (const xcb::TopLevel& t : composer->readTopLevels())
        EXPECT_FALSE(t.viewable && t.rect == kComposedScreen) << "window " << t.window;
}

TEST_F(XcbWindowComposerTest, TellsWhetherAWindowThatChangedMeanwhileIsExcluded) {
    const xcb_window_t theirs = window(QRect(100, 100, 100, 100), kComposeRed, kComposeOtherPid);
    const xcb_window_t ours = window(QRect(300, 100, 100, 100), kComposeGreen, uint32_t(getpid()));
    makeComposer();
    // A noted change to a window that is not excluded alone does not count.
    composer->noteChange(theirs);
    EXPECT_FALSE(composer->excludedWindowChanged());
    composer->noteChange(theirs);
    composer->noteChange(ours);
    EXPECT_TRUE(composer->excludedWindowChanged());
    // The earlier call consumed the noted changes, so nothing is left to report.
    EXPECT_FALSE(composer->excludedWindowChanged()) << "the changes were taken";
    composer->noteChange(ours);
    // Drops the noted change to ours without reporting it.
    composer->forgetChanges();
    EXPECT_FALSE(composer->excludedWindowChanged());
}

}  // namespace
