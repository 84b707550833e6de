/*
 * Tests XcbShareableContent against a test X display. Each test creates windows through a
 * TestClient and either lists them in the root's client list or leaves that list out. It then
 * builds a fresh XcbShareableContent on the same display name and checks the displays, screens,
 * windows and applications it reads. One display is opened for the whole suite and shared by every
 * test. Tests that change root properties run only when that display is private, and TearDown
 * clears those properties again so the next test starts from a bare root.
 */
#include "model/Error.h"
#include "platform/XcbShareableContent.h"

#include "ScreenTestDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rendivo;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;

namespace {

class XcbShareableContentTest : public ::testing::Test {
protected:
    // Opens the display once for the suite; open() answers with a reason to skip, and an empty
    // reason means the display can be used.
    static void SetUpTestSuite() {
        s_display = new ScreenTestDisplay;
        s_skip = s_display->open();
    }
    static void TearDownTestSuite() {
        delete s_display;
        s_display = nullptr;
    }
    // When the display could not be opened, every test is skipped with the reason from
    // SetUpTestSuite, so none of them reaches a closed or null display.
    void SetUp() override {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << qPrintable(s_skip);
        client = std::make_unique<TestClient>(s_display->name());
        ASSERT_TRUE(client->ok());
    }
    void TearDown() override {
        // Root properties are cleared only on a private server, matching the tests that set them
        // only there. The client check covers a SetUp that skipped before creating a client.
        if (client && s_display && s_display->isPrivate()) {
            client->removeClientList();
            client->removeRootResources();
        }
    }

    // Linear search by window id. It answers null when the snapshot lacks the window, which the
    // tests use to show that a window was left out.
    const ShareableWindow* find(const ShareableContentSnapshot& s, xcb_window_t w) {
        auto it = std::find_if(s.windows.begin(), s.windows.end(),
                               [w](const ShareableWindow& x) { return x.windowID == w; });
        return it == s.windows.end() ? nullptr : &*it;
    }

    static inline ScreenTestDisplay* s_display = nullptr;
    static inline QString s_skip;
    std::unique_ptr<TestClient> client;
};

TEST_F(XcbShareableContentTest, DisplaysAndScreensComeFromTheRandROutputs) {
    XcbShareableContent content(s_display->name());
    const ShareableContentSnapshot snapshot = content.current();
    ASSERT_FALSE(snapshot.displays.empty());
    const std::vector<ShareableScreen> screens = content.screens();
    // One screen per display in the same order, because the loop below pairs screens and displays
    // by index.
    ASSERT_EQ(screens.size(), snapshot.displays.size());
    // The primary display sits at the origin, and every display has a screen
    // that answers to its identifier.
    EXPECT_EQ(snapshot.displays.front().frame.topLeft(), QPointF(0, 0));
    for (size_t i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(screens[i].screenNumber, snapshot.displays[i].displayID);
        EXPECT_FALSE(screens[i].localizedName.isEmpty());
        EXPECT_EQ(screens[i].frame.size(), snapshot.displays[i].frame.size());
    }
    // The exact 1920x1080 frame and the scale of 1 hold only for the private server's known setup.
    if (s_display->isPrivate()) {
        EXPECT_EQ(snapshot.displays.front().frame, QRectF(0, 0, 1920, 1080));
        EXPECT_DOUBLE_EQ(screens.front().backingScaleFactor, 1.0);
    }
}

TEST_F(XcbShareableContentTest, XftDpiSetsTheScaleAndFramesAreInPoints) {
    if (!s_display->isPrivate())
        GTEST_SKIP() << "changes root properties; needs a private X server";
    // The test expects Xft.dpi 192 to give a scale of 2, so pixel geometry is halved into points:
    // the 1920x1080 display becomes 960x540, and the window at (200,100) sized 400x300 becomes
    // (100,50) sized 200x150.
    client->setRootResources("Xcursor.size:\t24\nXft.dpi:\t192\n");
    const xcb_window_t w = client->createWindow(
        {QRect(200, 100, 400, 300), 0x00ff00, "Scaled", "scaled", "Scaled", 4242, {}, true});
    client->setClientList({w});
    XcbShareableContent content(s_display->name());
    const ShareableContentSnapshot snapshot = content.current();
    EXPECT_EQ(snapshot.displays.front().frame, QRectF(0, 0, 960, 540));
    EXPECT_DOUBLE_EQ(content.screens().front().backingScaleFactor, 2.0);
    const ShareableWindow* window = find(snapshot, w);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frame, QRectF(100, 50, 200, 150));
    client->destroy(w);
}

TEST_F(XcbShareableContentTest, ReadsTitleClassProcessAndLayerFromTheClientList) {
    const xcb_window_t normal = client->createWindow({QRect(10, 20, 300, 200), 0xff0000,
                                                      "Notes — café", "notes", "Notes", 31337, {}, true});
    const xcb_window_t dock = client->createWindow({QRect(0, 0, 1920, 40), 0x333333, "Panel", "panel", "Panel",
                                                    31338, "_NET_WM_WINDOW_TYPE_DOCK", true});
    const xcb_window_t desktop = client->createWindow({QRect(0, 0, 1920, 1080), 0x000000, "Desktop", "desk", "Desk",
                                                       31339, "_NET_WM_WINDOW_TYPE_DESKTOP", true});
    const xcb_window_t hidden = client->createWindow({QRect(50, 50, 300, 200), 0xff0000, "Hidden", "h", "Hidden",
                                                      31340, {}, false});
    const xcb_window_t bare = client->createWindow({QRect(60, 60, 300, 200), 0xff0000, {}, {}, {}, {}, {}, true});
    // All five windows are in the client list, so the desktop and hidden windows must be dropped
    // because of their type and state, not because they are unlisted.
    client->setClientList({normal, dock, desktop, hidden, bare});

    XcbShareableContent content(s_display->name());
    const ShareableContentSnapshot snapshot = content.current();

    const ShareableWindow* w = find(snapshot, normal);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, QString::fromUtf8("Notes — café"));
    ASSERT_TRUE(w->owningApplication.has_value());
    EXPECT_EQ(w->owningApplication->applicationName, "Notes");
    EXPECT_EQ(w->owningApplication->processID, 31337);
    EXPECT_EQ(w->owningApplication->instanceName, "notes");
    // A normal window is expected on layer 0, and the dock window below on layer 1.
    EXPECT_EQ(w->windowLayer, 0);
    EXPECT_TRUE(w->isOnScreen);
    EXPECT_EQ(w->frame, QRectF(10, 20, 300, 200));

    const ShareableWindow* d = find(snapshot, dock);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowLayer, 1);

    EXPECT_EQ(find(snapshot, desktop), nullptr) << "desktop windows are left out";
    EXPECT_EQ(find(snapshot, hidden), nullptr) << "only windows on screen";

    // The bare window has no title, class or process id; it is still listed, but with no owning
    // application.
    const ShareableWindow* b = find(snapshot, bare);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->owningApplication.has_value());
    EXPECT_TRUE(b->title.isEmpty());

    // The applications list must hold an entry for the normal window's process id 31337.
    const auto app = std::find_if(snapshot.applications.begin(), snapshot.applications.end(),
                                  [](const ShareableApplication& a) { return a.processID == 31337; });
    EXPECT_NE(app, snapshot.applications.end());

    for (xcb_window_t x : {normal, dock, desktop, hidden, bare})
        client->destroy(x);
}

TEST_F(XcbShareableContentTest, WithoutAWindowManagerTheRootChildrenAreListed) {
    if (!s_display->isPrivate())
        GTEST_SKIP() << "needs a display without a window manager's client list";
    // Without a client list the root's children are expected to be read instead; the list is
    // removed only on a private server, as the skip above requires.
    client->removeClientList();
    const xcb_window_t w = client->createWindow(
        {QRect(100, 100, 320, 240), 0x0000ff, "Unmanaged", "u", "Unmanaged", 777, {}, true});
    XcbShareableContent content(s_display->name());
    const ShareableContentSnapshot snapshot = content.current();
    const ShareableWindow* found = find(snapshot, w);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->title, "Unmanaged");
    client->destroy(w);
    // A second current() call on the same object reads the server again, so the destroyed window
    // no longer appears.
    EXPECT_EQ(find(content.current(), w), nullptr);
}

TEST_F(XcbShareableContentTest, WindowIconsComeFromTheIconPropertyAndMalformedOnesGiveNone) {
    const auto window = [&](const char* title) {
        return client->createWindow({QRect(10, 20, 300, 200), 0x808080, title, "iconic", "Iconic", 5150, {}, true});
    };
    // Builds an icon property for a square picture: width, height, then side*side ARGB pixels; a
    // side of 32 gives 2 + 1024 values.
    const auto picture = [](uint32_t side, uint32_t argb) {
        std::vector<uint32_t> values{side, side};
        values.insert(values.end(), size_t(side) * side, argb);
        return values;
    };
    const xcb_window_t withIcon = window("Two sizes");
    std::vector<uint32_t> twoSizes = picture(32, 0xff00ff00);
    const std::vector<uint32_t> small = picture(16, 0xffff0000);
    // Two pictures back to back in one property: a 32x32 green one followed by a 16x16 red one.
    twoSizes.insert(twoSizes.end(), small.begin(), small.end());
    client->setIconProperty(withIcon, twoSizes);
    const xcb_window_t claimsTooMuch = window("Claims a huge picture");
    // The header claims 1000x1000, that is 1,000,000 pixels, while only two pixel values follow.
    client->setIconProperty(claimsTooMuch, {1000, 1000, 0xffffffff, 0xffffffff});
    const xcb_window_t longerThanTheBound = window("Property beyond the bound");
    // A well-formed 600x600 picture of 360,002 values, which the test expects to lie beyond the
    // bound on the property read.
    client->setIconProperty(longerThanTheBound, picture(600, 0xff0000ff));
    const xcb_window_t without = window("No icon");
    // An id 1000 above a created window, standing for a window this test did not create.
    const uint32_t missing = withIcon + 1000;

    XcbShareableContent content(s_display->name());
    const std::map<uint32_t, QImage> icons =
        content.windowIcons({withIcon, claimsTooMuch, longerThanTheBound, without, missing}, 18);
    ASSERT_EQ(icons.count(withIcon), 1u);
    EXPECT_EQ(icons.at(withIcon).size(), QSize(16, 16));
    EXPECT_EQ(icons.at(withIcon).pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(icons.count(claimsTooMuch), 0u);
    EXPECT_EQ(icons.count(longerThanTheBound), 0u);
    EXPECT_EQ(icons.count(without), 0u);
    EXPECT_EQ(icons.count(missing), 0u);
    EXPECT_EQ(content.windowIcons({withIcon}, 40).at(withIcon).size(), QSize(32, 32));

    for (xcb_window_t w : {withIcon, claimsTooMuch, longerThanTheBound, without})
        client->destroy(w);
}

TEST(XcbShareableContentFailure, AnUnreachableDisplayThrowsAnX11Error) {
    // No server is expected at display 4999. Construction does not throw; current() does.
    XcbShareableContent content(QStringLiteral(":4999"));
    try {
        content.current();
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.errorDomain(), "X11");
        EXPECT_TRUE(e.errorDescription().contains(":4999"));
    }
    // After the failed read, screens() answers an empty list instead of throwing.
    EXPECT_TRUE(content.screens().empty());
}

}  // namespace
