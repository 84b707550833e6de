#pragma once

// A model on the player double, a temporary settings store and the manual
// time source, over a project folder of its own; the store counts every
// write of "project.json".

#include "editor/EditorModel.h"
#include "platform/ManualTimeSource.h"
#include "projectfixture/ProjectFixture.h"
#include "render/FakeMediaPlayer.h"
#include "storage/ProjectRecovery.h"
#include "storage/ProjectStore.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace rendivo::test {

class EditorFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t kMs = kMillisecond;

    EditorFixture()
        : settings(std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat)),
          folder(dir.filePath("Projects/Take")) {}

    ~EditorFixture() override {
        model.reset();
        store.reset();
    }

    // A small real take (H.264, so that no encoder keeps buffers) in the folder.
    RecordingProject writeTake(TakeLayout layout = {}) {
        layout.codec = VideoCodec::H264;
        return writeProject(folder, layout);
    }

    // A project that exists only in memory: `duration` seconds recorded at 30 fps.
    static RecordingProject memoryProject(double duration) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Memory");
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.duration = duration;
        project.source.pixelWidth = 1920;
        project.source.pixelHeight = 1080;
        project.source.frameRate = 30;
        project.media.screen = QStringLiteral("screen.mov");
        return project;
    }

    // The same bytes on every run: some random files happen to probe as a
    // text format without audio, which reads as a silent file, not a broken one.
    static QByteArray randomBytes(int size) {
        QRandomGenerator generator(0x5eed);
        QByteArray bytes(size, '\0');
        for (char& byte : bytes)
            byte = char(generator.bounded(256));
        return bytes;
    }

    static TimelineCut cut(double start, double end) {
        TimelineCut c;
        c.start = start;
        c.end = end;
        return c;
    }

    EditorModel& open(const RecordingProject& project) {
        ProjectStore::Services services;
        auto writes = projectWrites;
        const ProjectFileWriter write = defaultProjectFileWriter();
        services.writer = [writes, write](const QString& path, const QByteArray& data) {
            if (path.endsWith(QStringLiteral("project.json")))
                ++*writes;
            write(path, data);
        };
        store = std::make_unique<ProjectStore>(dir.filePath("Projects"), std::move(services));
        auto fake = std::make_unique<FakeMediaPlayer>();
        player = fake.get();
        EditorServices editorServices;
        editorServices.player = std::move(fake);
        editorServices.exporter = exporter ? exporter : std::make_shared<ExportService>();
        editorServices.settings = settings.get();
        editorServices.timeSource = &time;
        editorServices.probe = probe;
        editorServices.transcription = transcription;
        editorServices.watchExport = watchExport;
        model = std::make_unique<EditorModel>(ProjectStore::Entry{project, ProjectPackage(folder)}, *store,
                                              std::move(editorServices));
        return *model;
    }

    // Opens and loads; true when the model became ready.
    bool openAndLoad(const RecordingProject& project) {
        open(project);
        QCoro::waitFor(model->load());
        return model->isReady();
    }

    void advanceMs(int ms) { time.advance(ms * kMs); }

    // Runs the event loop until `condition` holds (a build on the pool).
    template <class Condition>
    static bool eventually(Condition condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    int writes() const { return *projectWrites; }

    TempDir dir;
    std::unique_ptr<QSettings> settings;
    QString folder;
    ManualTimeSource time;
    std::shared_ptr<int> projectWrites = std::make_shared<int>(0);
    std::unique_ptr<ProjectStore> store;
    FakeMediaPlayer* player = nullptr;
    const TrackProbe* probe = nullptr;  // none: the process's probe
    std::shared_ptr<TranscriptionService> transcription;  // none: pocketsphinx
    std::shared_ptr<ExportService> exporter;  // none: a service on the real encoders
    ExportWatchFactory watchExport;           // none: nobody follows the exports
    std::unique_ptr<EditorModel> model;
};

}  // namespace rendivo::test
