#pragma once

#include "recording/AppWindows.h"

#include <functional>

namespace rendivo {

// The application's top-level widgets as a take hides and restores them:
// every top-level widget except Qt::Tool windows and popups. A window that
// was deleted meanwhile is skipped. GUI thread.
class WidgetAppWindows : public AppWindows {
public:
    // `activate` brings the application to the front (the main window shown,
    // raised and activated).
    explicit WidgetAppWindows(std::function<void()> activate = {}) : m_activate(std::move(activate)) {}

    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }

    std::vector<Window> windows() override;
    void hide(WindowID id) override;
    void raise(WindowID id) override;
    void activateApplication() override;

private:
    std::function<void()> m_activate;
};

}  // namespace rendivo
