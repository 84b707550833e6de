/*
 * Tests LinuxDeviceDiscovery for cameras found under a device folder and for microphones read from
 * a PulseAudio server. The camera tests use a temporary folder of plain files to show that only
 * nodes answering as video devices are listed, then check this machine's own cameras when there
 * are any. The microphone tests start a private pulseaudio through PrivatePulse and point
 * PULSE_SERVER at it, so the default source can be changed freely. They check that sink monitors
 * are left out, that the default source comes first, and that an unreachable server gives nothing.
 */
#include "platform/LinuxDeviceDiscovery.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace rendivo;

namespace {

// Names and a by-id link alone are not enough; each node must be a real device.
TEST(LinuxDeviceDiscoveryCameras, NodesThatAreNotVideoDevicesAreNotListed) {
    test::TempDir dir;
    // Plain files named like nodes, and a by-id link to one of them: none answers V4L2.
    dir.write("video0", "not a device");
    dir.write("video1", "");
    QDir().mkpath(dir.filePath("v4l/by-id"));
    QFile::link(dir.filePath("video0"), dir.filePath("v4l/by-id/usb-Fake_Camera-video-index0"));
    LinuxDeviceDiscovery discovery(dir.path());
    EXPECT_TRUE(discovery.videoDevices().empty());
    EXPECT_FALSE(discovery.defaultVideoDeviceID().has_value());
    // A device folder that does not exist gives an empty list as well.
    LinuxDeviceDiscovery missing(dir.filePath("no-such-folder"));
    EXPECT_TRUE(missing.videoDevices().empty());
}

TEST(LinuxDeviceDiscoveryCameras, RealDevicesListCaptureNodesWithStableNames) {
    LinuxDeviceDiscovery discovery;
    const std::vector<CaptureDevice> cameras = discovery.videoDevices();
    if (cameras.empty())
        GTEST_SKIP() << "no camera on this machine";
    for (const CaptureDevice& camera : cameras) {
        EXPECT_FALSE(camera.localizedName.isEmpty());
        // uniqueID is the stable by-id path when one exists, otherwise the plain /dev/video node.
        EXPECT_TRUE(camera.uniqueID.startsWith("/dev/v4l/by-id/") || camera.uniqueID.startsWith("/dev/video"));
    }
    // The default camera is the first one listed.
    EXPECT_EQ(discovery.defaultVideoDeviceID(), cameras.front().uniqueID);
}

// A private PulseAudio server with two microphones and a sink (whose monitor
// is a source too), so that the default can be changed without touching the
// server that other tests share.
class PrivatePulse {
public:
    // Returns the reason to skip, or an empty string once the server answers. Runtime and state
    // paths point into the temporary folder. With -n, only the listed modules load: the socket
    // with anonymous access, a null sink, and two null sources with descriptions. The readiness
    // check polls pactl info up to 100 times, 50 ms apart, about 5 s in all.
    QString open() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            return QStringLiteral("no sound server (PULSE_SERVER is not set)");
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            return QStringLiteral("pulseaudio is not installed");
        const QString socket = m_dir.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("PULSE_RUNTIME_PATH", m_dir.filePath("runtime"));
        env.insert("PULSE_STATE_PATH", m_dir.filePath("state"));
        QDir().mkpath(m_dir.filePath("runtime"));
        QDir().mkpath(m_dir.filePath("state"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                        "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                        "module-null-sink sink_name=speakers", "-L",
                        "module-null-source source_name=mic_a description=Headset",
                        "-L", "module-null-source source_name=mic_b description=Desk"});
        if (!m_server.waitForStarted(5000))
            return QStringLiteral("pulseaudio did not start");
        m_address = "unix:" + socket;
        for (int i = 0; i < 100; ++i) {
            if (pactl({"info"}))
                return {};
            QThread::msleep(50);
        }
        return QStringLiteral("the private pulseaudio did not answer");
    }
    ~PrivatePulse() {
        // Terminates the server first, and kills it only if it has not exited within 5 s.
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    bool pactl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), QStringList{"-s", m_address} + args);
        // Counts as success only when pactl ends on its own within 5 s with exit code 0.
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    const QString& address() const { return m_address; }

private:
    test::TempDir m_dir;
    QProcess m_server;
    QString m_address;
};

TEST(LinuxDeviceDiscoveryMicrophones, SourcesWithoutMonitorsAndTheDefaultFirst) {
    PrivatePulse pulse;
    const QString skip = pulse.open();
    if (!skip.isEmpty())
        GTEST_SKIP() << qPrintable(skip);
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", pulse.address().toUtf8());
    LinuxDeviceDiscovery discovery;

    // mic_b is made the default so the expected order differs from load order: Desk comes before
    // Headset.
    ASSERT_TRUE(pulse.pactl({"set-default-source", "mic_b"}));
    std::vector<CaptureDevice> microphones = discovery.audioDevices();
    // Three sources exist (mic_a, mic_b and speakers.monitor), and only the two microphones are
    // expected.
    ASSERT_EQ(microphones.size(), 2u) << "the sink's monitor is left out";
    EXPECT_EQ(microphones[0], (CaptureDevice{"mic_b", "Desk"}));
    EXPECT_EQ(microphones[1], (CaptureDevice{"mic_a", "Headset"}));
    EXPECT_EQ(discovery.defaultAudioDeviceID(), QString("mic_b"));

    // A monitor as the default source: listed microphones stay, none is the default.
    ASSERT_TRUE(pulse.pactl({"set-default-source", "speakers.monitor"}));
    // The list is read again from the server, not cached, after the default changes.
    microphones = discovery.audioDevices();
    EXPECT_EQ(microphones.size(), 2u);
    EXPECT_FALSE(discovery.defaultAudioDeviceID().has_value());

    qputenv("PULSE_SERVER", saved);
}

TEST(LinuxDeviceDiscoveryMicrophones, NoServerGivesAnEmptyList) {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // The socket path does not exist, so discovery finds no server at all.
    qputenv("PULSE_SERVER", "unix:/nonexistent/rendivo-test/native");
    LinuxDeviceDiscovery discovery;
    EXPECT_TRUE(discovery.audioDevices().empty());
    EXPECT_FALSE(discovery.defaultAudioDeviceID().has_value());
    qputenv("PULSE_SERVER", saved);
}

}  // namespace
