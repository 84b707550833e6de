#pragma once

// What the real-application tests of a take look at from outside: the one
// project folder of the library, its JSON files, and the run's windows that
// the toolkit may title with or without the application's name.

#include "app/RunningApp.h"
#include "platform/PrivateWindowManager.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace rendivo::test {

// Opens the run's private display and, with a manager given, starts it
// there (openbox); answers why the test is skipped, empty when it runs. A
// window manager that does not come up fails the test.
inline QString openDisplay(RunningApp& app, PrivateWindowManager* manager = nullptr) {
    if (QString why = app.open(); !why.isEmpty())
        return why;
    return manager ? manager->start(app.display().name()) : QString();
}

// The one project folder under the library, once there is one.
inline QString onlyProjectFolder(const RunningApp& app) {
    QDirIterator found(app.libraryPath() + QStringLiteral("/Projects"), {QStringLiteral("project.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    return found.hasNext() ? QFileInfo(found.next()).absolutePath() : QString();
}

// A JSON file of that folder ("project.json", "events.json"); empty when
// missing or unreadable.
inline QJsonObject onlyProjectFile(const RunningApp& app, const QString& name) {
    QFile file(onlyProjectFolder(app) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QString onlyProjectStatus(const RunningApp& app) {
    return onlyProjectFile(app, QStringLiteral("project.json")).value(QStringLiteral("status")).toString();
}

// One of the run's windows titled `title`, with or without the
// application's name after it; 0 when none came within the timeout.
inline xcb_window_t waitForTitledWindow(RunningApp& app, QProcess& run, const QString& title, int timeoutMs) {
    xcb_window_t found = 0;
    RunningApp::waitFor(
        [&] {
            found = app.waitForWindow(run, title + QStringLiteral(" — Rendivo"), 0);
            if (!found)
                found = app.waitForWindow(run, title, 0);
            return found != 0 || run.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

// Opens New Recording with Ctrl+N in the run's main window, drawn and
// still, and waits until the screen has listed the sources a take starts
// from (it says so in the log, once per run); false when it did not.
inline bool openNewRecording(RunningApp& app, QProcess& run, xcb_window_t window) {
    app.waitForStill();
    app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_n});
    return app.waitForOutput(run, "Capture sources listed: ");
}

// Waits until the take records and its screen track holds its first
// fragment (the encoder may take a while to start on a loaded machine).
inline bool waitUntilRecording(RunningApp& app) {
    return RunningApp::waitFor(
        [&] {
            return onlyProjectStatus(app) == QStringLiteral("recording") &&
                   QFileInfo(onlyProjectFolder(app) + QStringLiteral("/screen.mov")).size() > 0;
        },
        120000);
}

}  // namespace rendivo::test
