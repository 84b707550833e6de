#pragma once

// A coordinator on the synthetic devices with real clocks and the FFmpeg
// writer, in its own temporary library: the setting of the whole-take tests.

#include "FakePermissionGate.h"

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
#include "support/AsyncTestSupport.h"
#include "support/PoolsDrained.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <chrono>
#include <optional>

namespace rendivo::test {

class RealClockTake {
public:
    // `displaySize`: display 1 ("Main") and, when `twoDisplays`, display 2
    // ("Second") to its right. The library lies in `root` when one is given
    // (a folder that outlives a killed process), else in a temporary folder.
    // The take's windows and recorders come from `takePresentation` when one
    // is given (it must outlive the take), else from the headless one. The
    // track files are written by `writerFactory`'s writers (empty: FFmpeg).
    explicit RealClockTake(const QSizeF& displaySize, bool twoDisplays = false, const QString& root = {},
                           TakePresentation* takePresentation = nullptr, MovieWriterFactory writerFactory = {})
        : base(root.isEmpty() ? dir.emplace().path() : root),
          writerFactory(std::move(writerFactory)),
          settingsStore(base + QStringLiteral("/settings.conf"), QSettings::IniFormat),
          settings(settingsStore),
          store(base + QStringLiteral("/Projects")),
          assets(base + QStringLiteral("/Assets")),
          coordinator(store, settings, permissions, assets, platform(),
                      takePresentation ? *takePresentation : presentation) {
        permissions.grantAll();
        if (twoDisplays) {
            content.offerTwoDisplays(displaySize);
        } else {
            const QRectF frame(QPointF(0, 0), displaySize);
            content.setSnapshot(ShareableContentSnapshot{{ShareableDisplay{1, frame}}, {}, {}});
            content.setScreens({ShareableScreen{1, QStringLiteral("Main"), frame, 1.0}});
        }
    }

    // Display 1 with camera, microphone and system audio.
    static RecordingConfiguration configuration() {
        RecordingConfiguration configuration;
        configuration.source = CaptureSourceSelection::display(1, QStringLiteral("Main"));
        configuration.cameraEnabled = true;
        configuration.microphoneEnabled = true;
        configuration.systemAudioEnabled = true;
        return configuration;
    }

    // Handles the GUI thread's events until `condition` holds or `limit` passes.
    template <class Condition>
    static bool pumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        return processEventsUntil(condition, limit);
    }
    // Handles events for `duration` of real time.
    static void run(std::chrono::milliseconds duration) { pumpUntil([] { return false; }, duration); }

    double clockNow() { return coordinator.clock().lock().elapsed(hostTimeNowNs()); }

    static QJsonObject readProject(const QString& folder) {
        QFile file(QDir(folder).filePath(QStringLiteral("project.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // ffprobe's complaint about a track file; empty when it reads it.
    static QString probeFailure(const QString& path) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), path});
        if (!probe.waitForFinished(30000))
            return QStringLiteral("ffprobe did not finish");
        if (probe.exitCode() != 0)
            return QString::fromUtf8(probe.readAllStandardError());
        return {};
    }

    // Made only without a root: a killed process leaves nothing behind.
    std::optional<TempDir> dir;
    QString base;
    MovieWriterFactory writerFactory;
    QSettings settingsStore;
    AppSettings settings;
    ProjectStore store;
    AssetLibrary assets;
    FakePermissionGate permissions;
    HeadlessTakePresentation presentation;
    FakeShareableContent content;
    FakeScreenCaptureAccess access;
    FakeScreenSource screen;
    FakeInputEventSource input;
    FakeWindowGeometrySource geometry;
    SystemTimeSource time;
    // The last microphone a take made.
    std::shared_ptr<FakeAudioSource> microphone;
    // Destroyed after the coordinator and before the doubles, which a job it
    // left on a pool may still read.
    PoolsDrained poolsDrained;
    RecordingCoordinator coordinator;

private:
    RecordingPlatform platform() {
        return RecordingPlatform{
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
            .makeMicrophoneSource = [this](const std::optional<QString>&) -> std::shared_ptr<AudioSource> {
                microphone = std::make_shared<FakeAudioSource>(FakeAudioSource::Options{});
                return microphone;
            },
            .makeSystemAudioSource = []() -> std::shared_ptr<AudioSource> {
                return std::make_shared<FakeAudioSource>(FakeAudioSource::Options{});
            },
            .movieWriterFactory = writerFactory,
            .hostClock = hostTimeNowNs,
            .timeSource = time,
        };
    }
};

}  // namespace rendivo::test
