#include "app/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, HasItsIdentityAndSizes) {
    rendivo::MainWindow window;
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "Rendivo");
    EXPECT_EQ(window.minimumSize(), QSize(960, 640));
    EXPECT_EQ(window.size(), QSize(1180, 760));
}
