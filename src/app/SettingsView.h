#pragma once

#include "app/AppRoute.h"

#include <QWidget>

class QTabWidget;

namespace rendivo {

class AppModel;
class DesktopServices;

// The settings window ("settings"): seven pages as tabs, in the order of
// SettingsTab. Every control writes its setting the moment it changes and
// follows changes made elsewhere; there is no Apply or Cancel. A page asked
// for through AppModel::requestedSettingsTab is shown when the window
// shows, and at once while it is on screen; the request is then cleared.
//
// Every page scrolls inside the window. The window is as high as the page
// shown wants, and never higher than the room its screen leaves for it: it
// follows the page when another one is shown, when the page's content
// changes and when it moves to another screen, and it moves up rather than
// reach past the screen's bottom.
//
// A top-level window of its own, hidden by closing it; GUI thread. The
// model and the desktop services must outlive it.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(AppModel& model, DesktopServices& desktop, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    SettingsTab selection() const;
    void setSelection(SettingsTab tab);

    // Shows the requested page, if any, and clears the request.
    void applyRequestedTab();

    // Shows the window, raised and active.
    void open();

    static constexpr int kWidth = 540;
    // What a window manager's frame is taken to add to the height until it
    // has framed the window.
    static constexpr int kAssumedFrameHeight = 32;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitToPage();
    // The height the window's content may take on its screen.
    int roomOnScreen() const;

    AppModel& m_model;
    QTabWidget* m_tabs;
};

}  // namespace rendivo
