#include "platform/FakeInputEventSource.h"
#include "platform/LinuxPermissionProbe.h"
#include "platform/XcbScreenCaptureAccess.h"
#include "PrivateXServer.h"
#include "support/AsyncTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TickGapMeter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rendivo::test {
namespace {

// A sound server that takes connections and never answers: the kernel
// queues them on the listening socket, nobody accepts or replies.
class SilentSoundServer {
public:
    explicit SilentSoundServer(const QString& path) : m_path(path.toLocal8Bit()) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.constData(), sizeof(address.sun_path) - 1);
        m_listening = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      ::listen(m_fd, 16) == 0;
    }
    ~SilentSoundServer() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isListening() const { return m_listening; }
    QByteArray address() const { return "unix:" + m_path; }
    // Takes every connection made so far and answers how many there were.
    int takeConnections() {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        int count = 0;
        for (int client; (client = ::accept(m_fd, nullptr, nullptr)) >= 0; ++count)
            ::close(client);
        return count;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_listening = false;
};

// Counts the openings of a folder and of the files in it.
class OpenCounter {
public:
    explicit OpenCounter(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, folder.toLocal8Bit().constData(), IN_OPEN) >= 0;
    }
    ~OpenCounter() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isWatching() const { return m_watching; }
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < length; at += ssize_t(sizeof(inotify_event)) +
                                                 reinterpret_cast<const inotify_event*>(buffer + at)->len)
                ++m_count;
        return m_count;
    }

private:
    int m_fd;
    bool m_watching = false;
    int m_count = 0;
};

// The window asks on every activation: with a sound server that never
// answers, a 50 ms timer on the asking thread still ticks on time, and the
// one reading under way is not started again.
TEST(LinuxPermissionProbe, ASilentSoundServerNeverHoldsTheAskingThread) {
    TempDir folder;
    SilentSoundServer silent(folder.filePath(QStringLiteral("silent")));
    ASSERT_TRUE(silent.isListening());
    ScopedEnvironment server("PULSE_SERVER", silent.address());
    XcbScreenCaptureAccess access;
    FakeInputEventSource input;
    LinuxPermissionProbe probe(access, input, folder.path());

    TickGapMeter meter;
    std::vector<PermissionStatus> answers;
    QTimer asking;  // the window's activations
    asking.setInterval(20);
    QObject::connect(&asking, &QTimer::timeout, [&] {
        answers.push_back(probe.probe(PermissionKind::microphone));
        answers.push_back(probe.request(PermissionKind::camera));
    });
    asking.start();
    QEventLoop loop;
    QTimer::singleShot(700, &loop, &QEventLoop::quit);
    loop.exec();
    asking.stop();

    // A probe on this thread would hold it for the sound server's whole
    // time-out, seconds.
    EXPECT_LT(meter.largestGapMs(), 500);
    ASSERT_GE(answers.size(), 8u);
    // Until a reading is in, both count as with no server and no camera.
    for (PermissionStatus answer : answers)
        EXPECT_EQ(answer, PermissionStatus::granted);
    // The server gives up its reading after 2 s, well after the ticks.
    EXPECT_EQ(silent.takeConnections(), 1);
}

// A probe that holds its first reading reads no video node (nor the sound
// server) until it is resumed, however often it is asked: a probe made after
// it without holding has read its own nodes meanwhile.
TEST(LinuxPermissionProbe, AHeldProbeReadsNothingUntilResumed) {
    TempDir held;
    TempDir control;
    for (const TempDir* devices : {&held, &control}) {
        QFile node(devices->filePath(QStringLiteral("video0")));
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    }
    OpenCounter heldOpenings(held.path());
    OpenCounter controlOpenings(control.path());
    ASSERT_TRUE(heldOpenings.isWatching() && controlOpenings.isWatching());
    TempDir nowhere;
    ScopedEnvironment server("PULSE_SERVER", ("unix:" + nowhere.filePath(QStringLiteral("none"))).toLocal8Bit());
    XcbScreenCaptureAccess access;
    FakeInputEventSource input;

    LinuxPermissionProbe waiting(access, input, held.path(), LinuxPermissionProbe::FirstReading::onResume);
    EXPECT_EQ(waiting.probe(PermissionKind::camera), PermissionStatus::granted);
    EXPECT_EQ(waiting.request(PermissionKind::microphone), PermissionStatus::granted);
    LinuxPermissionProbe reading(access, input, control.path());
    // The folder listed, then the node opened.
    ASSERT_TRUE(waitUntil([&] { return controlOpenings.count() >= 2; }));
    EXPECT_EQ(heldOpenings.count(), 0);

    waiting.resume();
    EXPECT_TRUE(waitUntil([&] { return heldOpenings.count() >= 2; }));
}

TEST(LinuxPermissionProbe, ScreenRecordingIsGrantedOnAnX11Display) {
    PrivateXServer server;
    const QString display = server.start({});
    if (display.isEmpty() && !PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display.isEmpty()) << "the private X server did not start";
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
    // The answer comes from a reading in the background.
    EXPECT_TRUE(waitUntil([&] { return probe.probe(PermissionKind::camera) == PermissionStatus::denied; }));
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
