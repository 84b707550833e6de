#pragma once

#include "app/WidgetAppWindows.h"
#include "recording/HeadlessTakePresentation.h"

#include <functional>
#include <memory>
#include <utility>

namespace rendivo {

// The application's presentation of a take: the application's own windows
// are the real top-level widgets and the countdown window comes from the
// factory the entry hands in (its widget lives in a library built after
// this one); the bar and the other presentation objects stay the headless
// stand-ins until their subsystems land.
class AppTakePresentation : public HeadlessTakePresentation {
public:
    using CountdownFactory = std::function<std::unique_ptr<CountdownDisplay>()>;

    explicit AppTakePresentation(CountdownFactory makeCountdownWindow = {})
        : m_makeCountdownWindow(std::move(makeCountdownWindow)) {}

    AppWindows& appWindows() override { return m_windows; }
    WidgetAppWindows& widgetWindows() { return m_windows; }

    std::unique_ptr<CountdownDisplay> makeCountdown() override {
        return m_makeCountdownWindow ? m_makeCountdownWindow() : HeadlessTakePresentation::makeCountdown();
    }

private:
    CountdownFactory m_makeCountdownWindow;
    WidgetAppWindows m_windows;
};

}  // namespace rendivo
