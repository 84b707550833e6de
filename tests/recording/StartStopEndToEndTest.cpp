// A whole take on the synthetic devices with real clocks and the FFmpeg
// writer: start, three seconds of recording, stop, and what the library
// folder then holds.

#include "FakePermissionGate.h"

#include "model/ErrorLog.h"
#include "platform/FakeAudioSource.h"
#include "platform/FakeCameraSource.h"
#include "platform/FakeInputEventSource.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeScreenSource.h"
#include "platform/FakeShareableContent.h"
#include "platform/FakeWindowGeometrySource.h"
#include "platform/SystemTimeSource.h"
#include "recording/HeadlessTakePresentation.h"
#include "recording/RecordingCoordinator.h"
#include "storage/AppSettings.h"
#include "storage/AssetLibrary.h"
#include "storage/ProjectStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

using namespace rendivo;
using rendivo::test::TempDir;

namespace {

template <class Condition>
bool pumpUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace

TEST(StartStopEndToEnd, AWholeTakeOnTheSyntheticDevices) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    ErrorLog::shared().clear();
    TempDir dir;
    QSettings settingsStore(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    AppSettings settings(settingsStore);
    ProjectStore store(dir.filePath(QStringLiteral("Projects")));
    AssetLibrary assets(dir.filePath(QStringLiteral("Assets")));
    test::FakePermissionGate permissions;
    permissions.grantAll();
    HeadlessTakePresentation presentation;
    FakeShareableContent content;
    content.setSnapshot(ShareableContentSnapshot{{ShareableDisplay{1, QRectF(0, 0, 1280, 720)}}, {}, {}});
    content.setScreens({ShareableScreen{1, QStringLiteral("Main"), QRectF(0, 0, 1280, 720), 1.0}});
    FakeScreenCaptureAccess access;
    FakeScreenSource screen;
    FakeInputEventSource input;
    FakeWindowGeometrySource geometry;
    SystemTimeSource time;
    RecordingPlatform platform{
        .shareableContent = content,
        .screenCaptureAccess = access,
        .screenSource = screen,
        .inputEventSource = input,
        .windowGeometry = geometry,
        .makeCameraSource = [](const std::optional<QString>&) -> std::shared_ptr<CameraSource> {
            FakeCameraSource::Options options;
            options.width = 320;
            options.height = 240;
            return std::make_shared<FakeCameraSource>(options);
        },
        .makeMicrophoneSource = [](const std::optional<QString>&) -> std::shared_ptr<AudioSource> {
            return std::make_shared<FakeAudioSource>(FakeAudioSource::Options{});
        },
        .makeSystemAudioSource = []() -> std::shared_ptr<AudioSource> {
            return std::make_shared<FakeAudioSource>(FakeAudioSource::Options{});
        },
        .movieWriterFactory = {},
        .hostClock = hostTimeNowNs,
        .timeSource = time,
    };
    RecordingCoordinator coordinator(store, settings, permissions, assets, platform, presentation);

    QStringList states;
    QObject::connect(&coordinator, &CoordinatorProperties::stateChanged,
                     [&] { states << coordinator.state().description(); });
    QStringList calls;
    bool idleWhenFinished = false;
    coordinator.setOnFinished([&](const ProjectStore::Entry&) {
        calls << QStringLiteral("finished");
        idleWhenFinished = coordinator.state().is(RecordingState::Case::idle) && coordinator.elapsed() == 0 &&
                           !store.activeRecordingProjectID() && coordinator.hiddenWindows().empty();
    });
    coordinator.setOnIdle([&] { calls << QStringLiteral("idle"); });

    RecordingConfiguration configuration;
    configuration.source = CaptureSourceSelection::display(1, QStringLiteral("Main"));
    configuration.cameraEnabled = true;
    configuration.microphoneEnabled = true;
    configuration.systemAudioEnabled = true;
    QCoro::Task<> starting = coordinator.startRecording(configuration);
    ASSERT_TRUE(pumpUntil([&] { return coordinator.state().is(RecordingState::Case::recording); }))
        << states.join(QStringLiteral(", ")).toStdString();
    const QString folder = coordinator.package()->directory();
    pumpUntil([] { return false; }, std::chrono::seconds(3));
    const double clockAtStop = coordinator.clock().lock().elapsed(hostTimeNowNs());

    QCoro::Task<> stopping = coordinator.stop();
    ASSERT_TRUE(pumpUntil([&] { return stopping.isReady(); }));
    EXPECT_EQ(calls, QStringList({QStringLiteral("finished"), QStringLiteral("idle")}));
    EXPECT_TRUE(idleWhenFinished);
    EXPECT_EQ(states, QStringList({QStringLiteral("preparing"), QStringLiteral("countdown(3)"),
                                   QStringLiteral("countdown(2)"), QStringLiteral("countdown(1)"),
                                   QStringLiteral("recording"), QStringLiteral("stopping"), QStringLiteral("idle")}));

    QFile file(QDir(folder).filePath(QStringLiteral("project.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(project.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
    EXPECT_GE(project.value(QStringLiteral("duration")).toDouble(), clockAtStop);
    const QJsonObject media = project.value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
    EXPECT_EQ(media.value(QStringLiteral("camera")).toString(), QStringLiteral("camera.mov"));
    EXPECT_EQ(media.value(QStringLiteral("microphone")).toString(), QStringLiteral("microphone.mov"));
    EXPECT_EQ(media.value(QStringLiteral("systemAudio")).toString(), QStringLiteral("systemAudio.mov"));
    EXPECT_EQ(media.value(QStringLiteral("events")).toString(), QStringLiteral("events.json"));
    EXPECT_EQ(media.value(QStringLiteral("thumbnail")).toString(), QStringLiteral("thumbnail.jpg"));
    QImageReader thumbnail(QDir(folder).filePath(QStringLiteral("thumbnail.jpg")));
    EXPECT_EQ(thumbnail.size(), QSize(640, 360));

    for (const char* track : {"screen.mov", "camera.mov", "microphone.mov", "systemAudio.mov"}) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                QDir(folder).filePath(QString::fromLatin1(track))});
        ASSERT_TRUE(probe.waitForFinished(30000)) << track;
        EXPECT_EQ(probe.exitCode(), 0) << track << probe.readAllStandardError().toStdString();
    }
}
