#pragma once

#include "app/WindowPlacement.h"
#include "recording/AppWindows.h"

#include <QPointer>

#include <functional>
#include <map>

class QWidget;

namespace rendivo {

// The application's top-level widgets as a take hides and restores them:
// every top-level widget except Qt::Tool windows and popups. A window that
// was deleted meanwhile is skipped. GUI thread.
//
// A hidden window comes back where it was hidden, at its size and in its
// state (maximized, full screen), even when the user placed it through the
// window manager (see WindowPlacement). Its place is remembered from its
// hide to its next raise only, so a window the take did not hide is never
// moved.
//
// A raised window comes back without taking the focus: the keys go where
// the application's activation puts them, to the main window, whatever the
// order the windows come back in and the window manager maps them.
class WidgetAppWindows : public AppWindows {
public:
    // `activate` brings the application to the front (the main window shown,
    // raised and given the focus).
    explicit WidgetAppWindows(std::function<void()> activate = {}) : m_activate(std::move(activate)) {}

    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }

    std::vector<Window> windows() override;
    void hide(WindowID id) override;
    void raise(WindowID id) override;
    void activateApplication() override;

private:
    struct Hidden {
        // Null once the widget is gone: another one may come at its address.
        QPointer<QWidget> widget;
        WindowPlacement placement;
    };

    std::function<void()> m_activate;
    std::map<WindowID, Hidden> m_placements;
};

}  // namespace rendivo
