#include "app/WidgetAppWindows.h"

#include <QApplication>
#include <QWidget>

namespace rendivo {

namespace {

bool isOwnNormalWindow(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Tool && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

QWidget* findWindow(AppWindows::WindowID id) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (reinterpret_cast<AppWindows::WindowID>(widget) == id)
            return widget;
    }
    return nullptr;
}

}  // namespace

std::vector<AppWindows::Window> WidgetAppWindows::windows() {
    std::vector<Window> result;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isWindow() || !isOwnNormalWindow(widget))
            continue;
        result.push_back(Window{
            .id = reinterpret_cast<WindowID>(widget),
            .visible = widget->isVisible(),
            .normalLevel = !widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
            .tool = false,
        });
    }
    return result;
}

void WidgetAppWindows::hide(WindowID id) {
    if (QWidget* widget = findWindow(id))
        widget->hide();
}

void WidgetAppWindows::raise(WindowID id) {
    if (QWidget* widget = findWindow(id)) {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
}

void WidgetAppWindows::activateApplication() {
    if (m_activate)
        m_activate();
}

}  // namespace rendivo
