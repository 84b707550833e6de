// Qt's screens and the display identifiers of the shareable content, both
// ways: on a real X server in a child process that opens Qt on it (this
// process runs offscreen, where no screen has an output name).

#include "capture/ScreenDisplayLookup.h"

#include "platform/PrivateXServer.h"
#include "platform/XcbShareableContent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

using namespace rendivo;

namespace {

ShareableScreen screenNamed(const QString& name, std::optional<uint32_t> id) {
    return ShareableScreen{id, name, QRectF(0, 0, 800, 600), 1.0};
}

}  // namespace

TEST(ScreenDisplayLookup, NoNameMatchGivesNoScreenAndNoIdentifier) {
    // The offscreen platform's screen has no output name: nothing matches it,
    // not even a window-system screen without a name.
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const std::vector<ShareableScreen> screens{screenNamed(QStringLiteral("HDMI-1"), 3),
                                               screenNamed(QString(), 7)};
    EXPECT_EQ(ScreenDisplayLookup::screen(3, screens), nullptr);
    EXPECT_EQ(ScreenDisplayLookup::screen(7, screens), nullptr);
    EXPECT_EQ(ScreenDisplayLookup::screen(99, screens), nullptr);
    EXPECT_EQ(ScreenDisplayLookup::displayID(primary, screens), std::nullopt);
    EXPECT_EQ(ScreenDisplayLookup::displayID(primary, {}), std::nullopt);
    EXPECT_EQ(ScreenDisplayLookup::displayID(nullptr, screens), std::nullopt);
}

// Runs only in the child started below, with Qt on the private X server.
TEST(ScreenDisplayLookupX11, ChildFindsTheScreenOfTheXOutput) {
    if (qEnvironmentVariableIsEmpty("RENDIVO_SCREEN_LOOKUP_CHILD"))
        GTEST_SKIP() << "runs inside ScreenDisplayLookupX11.XOutputIdGivesItsQtScreen";
    XcbShareableContent content;
    const std::vector<ShareableScreen> screens = content.screens();
    ASSERT_FALSE(screens.empty());
    ASSERT_TRUE(screens.front().screenNumber);
    const uint32_t id = *screens.front().screenNumber;

    QScreen* screen = ScreenDisplayLookup::screen(id, screens);
    ASSERT_NE(screen, nullptr) << "no Qt screen named " << screens.front().localizedName.toStdString();
    EXPECT_EQ(screen, QGuiApplication::primaryScreen());
    EXPECT_EQ(ScreenDisplayLookup::displayID(screen, screens), id);
    // A display that no screen shows, and a screen without an identifier.
    EXPECT_EQ(ScreenDisplayLookup::screen(id + 1000, screens), nullptr);
    std::vector<ShareableScreen> unnumbered = screens;
    unnumbered.front().screenNumber.reset();
    EXPECT_EQ(ScreenDisplayLookup::displayID(screen, unnumbered), std::nullopt);
}

TEST(ScreenDisplayLookupX11, XOutputIdGivesItsQtScreen) {
    if (!qEnvironmentVariableIsEmpty("RENDIVO_SCREEN_LOOKUP_CHILD"))
        GTEST_SKIP() << "the parent's test";
    test::PrivateXServer server;
    const QString display = server.start({QStringLiteral("-terminate")});
    if (display.isEmpty() && !test::PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display.isEmpty()) << "the private X server did not start";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("RENDIVO_SCREEN_LOOKUP_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ScreenDisplayLookupX11.ChildFindsTheScreenOfTheXOutput")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
