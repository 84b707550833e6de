// The tests' private X server: a started server accepts connections at the
// display it answers, and one that cannot start fails the running test
// instead of letting it skip quietly.

#include "PrivateXServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace rendivo::test {
namespace {

TEST(PrivateXServer, AStartedServerAcceptsConnectionsAtItsDisplay) {
    if (!PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer server;
    const QString display = server.start({});
    ASSERT_TRUE(display.startsWith(QLatin1Char(':'))) << display.toStdString();
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    EXPECT_EQ(xcb_connection_has_error(connection), 0);
    xcb_disconnect(connection);
}

TEST(PrivateXServer, AServerThatEndsAtItsStartFailsTheTest) {
    if (!PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer server;
    QString display = QStringLiteral("unset");
    EXPECT_NONFATAL_FAILURE(display = server.start({QStringLiteral("-no-such-option")}), "Xvfb ended before");
    EXPECT_TRUE(display.isEmpty()) << display.toStdString();
}

}  // namespace
}  // namespace rendivo::test
