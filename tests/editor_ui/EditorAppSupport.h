#pragma once

// The steps the editor's real-application tests share: the application
// started on its library, and the first take of the grid opened in the
// editor, as a user would with a click on its card.

#include "app/RunningApp.h"

#include <QPoint>

#include <gtest/gtest.h>

namespace rendivo::test {

// The first card of the library's grid right of the sidebar, in the
// default window with the default fonts.
inline constexpr QPoint kFirstTakeCard{360, 200};

// The inspector's tabs, left to right, centred on their segments.
inline constexpr int kInspectorTabsY = 84;
inline constexpr int kVideoTabX = 882;
inline constexpr int kCaptionsTabX = 955;
inline constexpr int kChaptersTabX = 1026;

// Launches the application, opens the take named `name` from the grid and
// waits until the editor has loaded it and drawn its first frame; answers
// the main window, 0 (with a failure recorded) when that did not happen.
inline xcb_window_t openFirstTake(RunningApp& app, QProcess& run, const QString& name) {
    const xcb_window_t window = app.waitForWindow(run);
    if (window == 0) {
        ADD_FAILURE() << "no window: " << app.output(run).toStdString();
        return 0;
    }
    // The library scan (logged) lists the take, and the grid shows its card.
    if (!app.waitForOutput(run, "Loaded 1 projects from ", 30000)) {
        ADD_FAILURE() << "the library did not list the take: " << app.output(run).toStdString();
        return 0;
    }
    app.waitForStill();
    app.clickAt(window, kFirstTakeCard);
    const QByteArray loaded = "Editor loaded " + name.toUtf8();
    if (!app.waitForOutput(run, loaded, 30000)) {
        ADD_FAILURE() << "the editor did not load " << name.toStdString() << ": " << app.output(run).toStdString();
        return 0;
    }
    // Loaded once its first frame is decoded; then drawn.
    app.waitForStill();
    return window;
}

}  // namespace rendivo::test
