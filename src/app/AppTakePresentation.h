#pragma once

#include "app/WidgetAppWindows.h"
#include "recording/HeadlessTakePresentation.h"

namespace rendivo {

// The application's presentation of a take: the application's own windows
// are the real top-level widgets; the bar, the countdown window and the
// other presentation objects stay the headless stand-ins until their
// subsystems land.
class AppTakePresentation : public HeadlessTakePresentation {
public:
    AppWindows& appWindows() override { return m_windows; }
    WidgetAppWindows& widgetWindows() { return m_windows; }

private:
    WidgetAppWindows m_windows;
};

}  // namespace rendivo
