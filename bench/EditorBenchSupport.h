#pragma once

// An editor model over a project in a temporary library, on the player
// double and the manual clock, for the benchmarks of the editor's views;
// and one typed key as a user gives it.

#include "editor/EditorModel.h"
#include "platform/ManualTimeSource.h"
#include "render/FakeMediaPlayer.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectStore.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace rendivo::bench {

struct BenchEditor {
    QTemporaryDir dir;
    QSettings settings{QDir(dir.path()).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    ManualTimeSource time;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<EditorModel> editor;

    // `project` in the folder "Projects/<folderName>".
    BenchEditor(const RecordingProject& project, const QString& folderName) {
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("Projects/") + folderName);
        QDir().mkpath(folder);
        store = std::make_unique<ProjectStore>(QDir(dir.path()).filePath(QStringLiteral("Projects")));
        EditorServices services;
        services.player = std::make_unique<FakeMediaPlayer>();
        services.exporter = std::make_shared<ExportService>();
        services.settings = &settings;
        services.timeSource = &time;
        editor = std::make_unique<EditorModel>(ProjectStore::Entry{project, ProjectPackage(folder)}, *store,
                                               std::move(services));
    }
};

// One key press and release in `field`.
inline void sendKeystroke(QWidget* field, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

// One key press and release in `field`, then the repaint of `window` it asks for.
inline void typeAndRepaint(QWidget* field, QWidget* window, Qt::Key key, const QString& text) {
    sendKeystroke(field, key, text);
    window->repaint();
}

// Steps that type a letter and remove it again in turn, so that the text
// keeps its length; `view.type(key, text)` types.
template <class View>
std::function<void()> letterThenBackspace(View& view) {
    return [&view, typed = false]() mutable {
        if (typed)
            view.type(Qt::Key_Backspace, QString());
        else
            view.type(Qt::Key_A, QStringLiteral("a"));
        typed = !typed;
    };
}

// The view of one size, made at its first use and kept in `made`, which
// the program clears before its application goes.
template <class View>
View& madeOnce(std::map<int, std::unique_ptr<View>>& made, int size) {
    auto& kept = made[size];
    if (!kept)
        kept = std::make_unique<View>(size);
    return *kept;
}

// Runs the benchmarks under a widget application: `prepare` makes what
// they share before the first one, `release` drops it before the
// application goes.
template <class Prepare, class Release>
int runWidgetBenchmarks(int argc, char** argv, Prepare prepare, Release release) {
    QApplication app(argc, argv);
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release();
    return 0;
}

}  // namespace rendivo::bench
