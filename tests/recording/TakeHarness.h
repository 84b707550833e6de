#pragma once

// A coordinator on the doubles with one 320 × 240 display, driven step by
// step: a start runs as a task the harness keeps, the manual time source
// moves only when told, and the GUI thread's events are handled while the
// harness waits for a condition.

#include "CoordinatorFixture.h"

#include "platform/FakeAudioSource.h"
#include "platform/FakeCameraSource.h"
#include "support/AsyncTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace rendivo::test {

class TakeHarness {
public:
    static constexpr std::int64_t kSecond = 1'000'000'000;

    TakeHarness() {
        parts.content.setSnapshot(ShareableContentSnapshot{{ShareableDisplay{1, QRectF(0, 0, 320, 240)}}, {}, {}});
        parts.content.setScreens({ShareableScreen{1, QStringLiteral("Main"), QRectF(0, 0, 320, 240), 1.0}});
        coordinator = parts.makeCoordinator();
    }
    ~TakeHarness() {
        // Ends a take that still runs by releasing it.
        coordinator.reset();
        QCoreApplication::processEvents();
    }

    // Display 1, nothing but the screen (tests add devices).
    static RecordingConfiguration configuration() {
        RecordingConfiguration configuration;
        configuration.source = CaptureSourceSelection::display(1, QStringLiteral("Main"));
        configuration.cameraEnabled = false;
        configuration.microphoneEnabled = false;
        configuration.systemAudioEnabled = false;
        return configuration;
    }

    // Cameras and microphones that deliver only when told.
    void addCamera(const QString& id = QStringLiteral("generated-camera"), bool available = true) {
        parts.cameraSource = [this, id, available](const std::optional<QString>&) {
            FakeCameraSource::Options options;
            options.pacing = FakeCameraSource::Pacing::Manual;
            options.width = 64;
            options.height = 48;
            options.id = id;
            options.deviceAvailable = available;
            camera = std::make_shared<FakeCameraSource>(options);
            return camera;
        };
    }
    void addMicrophone(bool available = true) {
        parts.microphoneSource = [available](const std::optional<QString>&) {
            FakeAudioSource::Options options;
            options.pacing = FakeAudioSource::Pacing::Manual;
            options.deviceAvailable = available;
            return std::make_shared<FakeAudioSource>(options);
        };
    }
    void addSystemAudio(std::optional<Error> startError = std::nullopt) {
        parts.systemAudioSource = [startError] {
            FakeAudioSource::Options options;
            options.pacing = FakeAudioSource::Pacing::Manual;
            options.startError = startError;
            return std::make_shared<FakeAudioSource>(options);
        };
    }

    // Begins a start and handles events until its preparation, which runs
    // beside the countdown, has ended: the take's last object, its event
    // capture, exists, or the start has ended.
    void start(const RecordingConfiguration& configuration = TakeHarness::configuration()) {
        running.emplace(coordinator->startRecording(configuration));
        pumpUntil([this] { return coordinator->eventService() || running->isReady(); });
    }

    // Handles the GUI thread's events until `condition` holds (or 10 s pass).
    template <class Condition>
    bool pumpUntil(Condition condition) {
        return processEventsUntil(condition, std::chrono::seconds(10));
    }

    void advance(std::int64_t ns) {
        parts.time.advance(ns);
        QCoreApplication::processEvents();
    }

    // From countdown(1): waits until the streams have started and the
    // settle delay waits on the time source.
    bool waitForSettle() {
        return pumpUntil([this] {
            return parts.time.pendingTimers() > 0 || coordinator->state().is(RecordingState::Case::idle);
        });
    }

    // A start through the countdown into recording.
    bool startRecording(const RecordingConfiguration& configuration = TakeHarness::configuration()) {
        start(configuration);
        if (!coordinator->state().is(RecordingState::Case::countdown))
            return false;
        advance(kSecond);
        advance(kSecond);
        if (!waitForSettle())
            return false;
        advance(650'000'000);
        return pumpUntil([this] { return coordinator->state().is(RecordingState::Case::recording); });
    }

    // Hands the camera `count` frames one at a time, each once the previous
    // one has reached `delivered` (the camera drops frames that queue up).
    template <class Delivered>
    bool emitCameraFrames(int count, Delivered delivered) {
        for (int i = 0; i < count; ++i) {
            const auto before = delivered();
            camera->emitFrames(1);
            if (!pumpUntil([&] { return delivered() > before; }))
                return false;
        }
        return true;
    }

    QString projectFolder() const { return coordinator->package() ? coordinator->package()->directory() : QString(); }
    // The project folders in the library.
    int projectFolderCount() {
        return QDir(parts.store().projectsDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }
    static QJsonObject readProject(const QString& folder) {
        QFile file(QDir(folder).filePath(QStringLiteral("project.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    CoordinatorParts parts;
    std::unique_ptr<RecordingCoordinator> coordinator;
    std::optional<QCoro::Task<>> running;
    std::shared_ptr<FakeCameraSource> camera;  // the last camera made
};

}  // namespace rendivo::test
