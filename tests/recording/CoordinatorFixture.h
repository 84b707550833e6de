#pragma once

// A coordinator on the platform doubles, the headless presentation, a
// manual clock and a temporary library and settings store.

#include "FakePermissionGate.h"

#include "platform/FakeInputEventSource.h"
#include "platform/FakeMovieWriter.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeScreenSource.h"
#include "platform/FakeShareableContent.h"
#include "platform/FakeVideoFrameReader.h"
#include "platform/FakeWindowGeometrySource.h"
#include "platform/ManualTimeSource.h"
#include "platform/WorkPools.h"
#include "recording/HeadlessTakePresentation.h"
#include "recording/RecordingCoordinator.h"
#include "storage/AppSettings.h"
#include "storage/AssetLibrary.h"
#include "storage/ProjectStore.h"
#include "support/TempDir.h"

#include <QSettings>

#include <atomic>
#include <memory>

namespace rendivo::test {

class CoordinatorParts {
public:
    CoordinatorParts()
        : m_store(m_dir.filePath(QStringLiteral("Projects")),
                  ProjectStore::Services{.timing = {},
                                         .writer =
                                             [this](const QString& path, const QByteArray& data) {
                                                 (storeWriter ? storeWriter : defaultProjectFileWriter())(path, data);
                                             },
                                         .moveToTrash = {}}),
          m_assets(m_dir.filePath(QStringLiteral("Assets"))) {
        permissions.grantAll();
    }
    // A listing or an icon read that a closed picker left running on a pool
    // still reads the doubles: they go only once it has returned.
    ~CoordinatorParts() { waitForWorkPools(); }

    RecordingPlatform platform() {
        return RecordingPlatform{
            .shareableContent = content,
            .screenCaptureAccess = access,
            .screenSource = screen,
            .inputEventSource = input,
            .windowGeometry = geometry,
            .makeCameraSource = [this](const std::optional<QString>& id) -> std::shared_ptr<CameraSource> {
                return cameraSource ? cameraSource(id) : nullptr;
            },
            .makeMicrophoneSource = [this](const std::optional<QString>& id) -> std::shared_ptr<AudioSource> {
                return microphoneSource ? microphoneSource(id) : nullptr;
            },
            .makeSystemAudioSource = [this]() -> std::shared_ptr<AudioSource> {
                return systemAudioSource ? systemAudioSource() : nullptr;
            },
            .movieWriterFactory = [this](const QString& path, const auto& options) {
                return FakeMovieWriter::factory(writerScript, writers)(path, options);
            },
            .encoderCosts = encoderCosts,
            .hostClock = [this] { return hostTimeNs.load(); },
            .timeSource = time,
            .projectFileWriter = [this](const QString& path, const QByteArray& data) { projectFileWriter(path, data); },
            .videoFrameReader = frameReader,
        };
    }

    std::unique_ptr<RecordingCoordinator> makeCoordinator() { return makeCoordinator(presentation); }
    // With the presentation of a later library; it must outlive the coordinator.
    std::unique_ptr<RecordingCoordinator> makeCoordinator(TakePresentation& takePresentation) {
        return std::make_unique<RecordingCoordinator>(m_store, sharedSettings(), permissions, m_assets, platform(),
                                                      presentationOverride ? *presentationOverride : takePresentation);
    }

    const TempDir& dir() const { return m_dir; }

    FakeShareableContent content;
    FakeScreenCaptureAccess access;
    FakeScreenSource screen;
    FakeInputEventSource input;
    FakeWindowGeometrySource geometry;
    ManualTimeSource time;
    std::atomic<HostTimeNs> hostTimeNs{1'000'000'000};
    // How the segments' writers behave (set before the start).
    FakeMovieWriter::Script writerScript;
    // What the segments' writers did (no file is encoded).
    std::shared_ptr<FakeMovieWriter::Record> writers = std::make_shared<FakeMovieWriter::Record>();
    FakePermissionGate permissions;
    HeadlessTakePresentation presentation;
    // Given to coordinators made from now on in place of `presentation`.
    TakePresentation* presentationOverride = nullptr;
    // The encoder cost cache the codec rule reads and calibrations fill;
    // none by default (set before the coordinator is made).
    std::shared_ptr<EncoderCostCache> encoderCosts;
    // The take's devices; none by default.
    RecordingPlatform::CameraSourceFactory cameraSource;
    RecordingPlatform::MicrophoneSourceFactory microphoneSource;
    RecordingPlatform::SystemAudioSourceFactory systemAudioSource;
    // The thumbnail's frame: a grey 1280 × 720 picture.
    std::shared_ptr<FakeVideoFrameReader> frameReader = std::make_shared<FakeVideoFrameReader>();
    // Checkpoints write through it.
    ProjectFileWriter projectFileWriter = defaultProjectFileWriter();
    // The store's saves write through it; empty: the atomic write.
    ProjectFileWriter storeWriter;

    ProjectStore& store() { return m_store; }
    static AppSettings& settings() { return sharedSettings(); }

private:
    // Seeding a new settings store writes every default shortcut, which
    // takes long; no test changes the settings, so the tests of one program
    // share one store in its own folder.
    static AppSettings& sharedSettings() {
        static TempDir folder;
        static const bool removedAtEnd = (removeAtProgramEnd(folder.path()), true);
        (void)removedAtEnd;
        static QSettings store(folder.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
        static AppSettings settings(store);
        return settings;
    }

    TempDir m_dir;
    ProjectStore m_store;
    AssetLibrary m_assets;
};

}  // namespace rendivo::test
