#pragma once

// The editor screen over an application model on the doubles: takes are
// written into the model's temporary library, the screen's editor models
// get the player double, the manual clock, a temporary settings store and
// the real export service, and the export's save dialog is a double that
// answers what the test sets.

#include "app/AppFixture.h"
#include "editor/EditorModel.h"
#include "editor_ui/EditorContent.h"
#include "editor_ui/EditorView.h"
#include "platform/ManualTimeSource.h"
#include "projectfixture/ProjectFixture.h"
#include "render/FakeMediaPlayer.h"

#include <QAccessible>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace rendivo::test {

// Answers with a fixed choice and keeps what it was asked.
class SaveDialogDouble final : public SaveDialogService {
public:
    std::optional<QString> chooseSaveFile(const SaveDialogRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    std::optional<QString> answer;
    std::vector<SaveDialogRequest> requests;
};

// What assistive technology reads as the widget's name.
inline QString accessibleNameOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

class EditorScreenFixture : public ::testing::Test {
protected:
    EditorScreenFixture()
        : app(fixture.build()), editorSettings(fixture.dir.filePath(QStringLiteral("editor.ini")), QSettings::IniFormat) {
    }

    ~EditorScreenFixture() override { screen.reset(); }

    QString libraryPath() const { return app.settings().libraryDirectoryPath(); }

    // Writes a take (H.264, so that no encoder keeps buffers) into the
    // library's "Projects" folder and waits until the store lists it.
    ProjectStore::Entry writeLibraryTake(TakeLayout layout = {}, const QString& name = QStringLiteral("Take")) {
        layout.codec = VideoCodec::H264;
        const QString folder = QDir(libraryPath()).filePath(QStringLiteral("Projects/") + name);
        const RecordingProject project = writeProject(folder, layout);
        QCoro::waitFor(app.projectStore().reload());
        const std::optional<ProjectStore::Entry> entry = app.projectStore().entry(project.id);
        EXPECT_TRUE(entry) << "the store lists the take";
        return entry.value_or(ProjectStore::Entry{project, ProjectPackage(folder)});
    }

    EditorScreenServices services() {
        EditorScreenServices made;
        made.editorServices = [this] {
            auto fake = std::make_unique<FakeMediaPlayer>();
            player = fake.get();
            EditorServices editor;
            editor.player = std::move(fake);
            editor.exporter = std::make_shared<ExportService>();
            editor.settings = &editorSettings;
            editor.timeSource = &time;
            editor.probe = probe;
            return editor;
        };
        made.saveDialog = [this](QWidget*) -> std::unique_ptr<SaveDialogService> {
            auto dialog = std::make_unique<SaveDialogDouble>();
            saveDialog = dialog.get();
            dialog->answer = saveAnswer;
            return dialog;
        };
        return made;
    }

    // A take of 3 s with a microphone (`tone`) and the scene "Demo" applied at 1 s.
    static TakeLayout takeWithScene(const ToneLayout& tone = {}) {
        TakeLayout layout;
        layout.duration = 3;
        layout.microphone = tone;
        SceneChangeEvent scene;
        scene.id = QUuid::createUuid();
        scene.t = 1;
        scene.number = 2;
        scene.sceneName = QStringLiteral("Demo");
        layout.events.sceneChanges = {scene};
        return layout;
    }

    // Shows the screen of `entry` and waits until it made its model.
    EditorView& showScreen(const ProjectStore::Entry& entry) {
        screen = std::make_unique<EditorView>(app, entry, services());
        screen->resize(1180, 760);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->editor() != nullptr; }, 20000));
        return *screen;
    }

    // Shows the screen and waits until the model is ready.
    EditorContent& openReady(const ProjectStore::Entry& entry) {
        showScreen(entry);
        EXPECT_TRUE(eventually([&] { return screen->editor() && screen->editor()->isReady(); }));
        return *screen->content();
    }

    EditorModel& editor() const { return *screen->editor(); }
    EditorContent& content() const { return *screen->content(); }

    template <class Condition>
    static bool eventually(Condition condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    AppFixture fixture;
    AppModel& app;
    QSettings editorSettings;
    ManualTimeSource time;
    const TrackProbe* probe = nullptr;  // none: the process's probe
    FakeMediaPlayer* player = nullptr;
    SaveDialogDouble* saveDialog = nullptr;
    std::optional<QString> saveAnswer;
    std::unique_ptr<EditorView> screen;
};

}  // namespace rendivo::test
