/*
 * Checks that XcbWindowGeometrySource reports a window's bounds on a test display as the window is
 * created and reconfigured. It also checks that the source answers nothing once the window is
 * destroyed, for window 0, and when no display can be reached.
 */
#include "platform/XcbWindowGeometrySource.h"

#include "XTestDisplay.h"

#include <gtest/gtest.h>

using namespace rendivo;

TEST(XcbWindowGeometrySource, FollowsAWindowUntilItIsDestroyed) {
    test::XTestDisplay display;
    if (const QString skip = display.open(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    XcbWindowGeometrySource source(display.name());

    const xcb_window_t window = display.createWindow(30, 40, 200, 100);
    EXPECT_EQ(source.windowBounds(window), QRectF(30, 40, 200, 100));

    const std::uint32_t moved[] = {300, 400, 640, 480};
    xcb_configure_window(display.connection(), window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         moved);
    // The sync makes the configure request reach the server before the source queries it.
    display.sync();
    EXPECT_EQ(source.windowBounds(window), QRectF(300, 400, 640, 480));

    display.destroyWindow(window);
    EXPECT_FALSE(source.windowBounds(window));
    EXPECT_FALSE(source.windowBounds(0));
}

TEST(XcbWindowGeometrySource, AnswersNothingWithoutADisplay) {
    // No server is expected at display 99999; the source still constructs, and windowBounds
    // answers a value that tests false.
    XcbWindowGeometrySource source(QStringLiteral(":99999"));
    EXPECT_FALSE(source.windowBounds(0x200001));
}
