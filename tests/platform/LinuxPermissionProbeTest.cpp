#include "platform/FakeInputEventSource.h"
#include "platform/LinuxPermissionProbe.h"
#include "platform/XcbScreenCaptureAccess.h"
#include "PrivateXServer.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace rendivo::test {
namespace {

// Sets an environment variable (or removes it) for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<QByteArray> value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(LinuxPermissionProbe, ScreenRecordingIsGrantedOnAnX11Display) {
    PrivateXServer server;
    const QString display = server.start({});
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    XcbScreenCaptureAccess access(display);
    FakeInputEventSource input;
    LinuxPermissionProbe probe(access, input);
    EXPECT_EQ(probe.probe(PermissionKind::screenRecording), PermissionStatus::granted);
    EXPECT_EQ(probe.request(PermissionKind::screenRecording), PermissionStatus::granted);
}

TEST(LinuxPermissionProbe, ScreenRecordingIsDeniedOnWaylandWithoutX11) {
    ScopedEnvironment display("DISPLAY", std::nullopt);
    ScopedEnvironment session("XDG_SESSION_TYPE", QByteArray("wayland"));
    XcbScreenCaptureAccess access;
    FakeInputEventSource input;
    LinuxPermissionProbe probe(access, input);
    EXPECT_EQ(probe.probe(PermissionKind::screenRecording), PermissionStatus::denied);
    EXPECT_EQ(access.deniedReason(), XcbScreenCaptureAccess::waylandText());
}

TEST(LinuxPermissionProbe, CameraIsGrantedWithoutAnyVideoNode) {
    TempDir devices;
    XcbScreenCaptureAccess access;
    FakeInputEventSource input;
    LinuxPermissionProbe probe(access, input, devices.path());
    EXPECT_EQ(probe.probe(PermissionKind::camera), PermissionStatus::granted);
}

TEST(LinuxPermissionProbe, CameraIsDeniedWhenEveryNodeRefusesUs) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "file modes do not bind the superuser";
    TempDir devices;
    QFile node(devices.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    ASSERT_TRUE(node.setPermissions(QFileDevice::Permissions()));
    XcbScreenCaptureAccess access;
    FakeInputEventSource input;
    LinuxPermissionProbe probe(access, input, devices.path());
    EXPECT_EQ(probe.probe(PermissionKind::camera), PermissionStatus::denied);
}

TEST(LinuxPermissionProbe, MicrophoneIsGrantedWithTheSoundServerAndWithout) {
    XcbScreenCaptureAccess access;
    FakeInputEventSource input;
    LinuxPermissionProbe probe(access, input);
    // The test command's server when there is one; the answer is the same
    // without any server, since the take then starts and warns.
    EXPECT_EQ(probe.probe(PermissionKind::microphone), PermissionStatus::granted);
    TempDir nowhere;
    ScopedEnvironment server("PULSE_SERVER", ("unix:" + nowhere.filePath(QStringLiteral("none"))).toLocal8Bit());
    EXPECT_EQ(probe.probe(PermissionKind::microphone), PermissionStatus::granted);
}

TEST(LinuxPermissionProbe, AccessibilityFollowsKeyCapture) {
    XcbScreenCaptureAccess access;
    FakeInputEventSource input;
    LinuxPermissionProbe probe(access, input);
    input.setKeyboardCaptureAllowed(false);
    EXPECT_EQ(probe.probe(PermissionKind::accessibility), PermissionStatus::denied);
    input.setKeyboardCaptureAllowed(true);
    EXPECT_EQ(probe.probe(PermissionKind::accessibility), PermissionStatus::granted);
}

}  // namespace
}  // namespace rendivo::test
