#include "app/WidgetAppWindows.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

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

// Shows `widget`, raised, without asking for the focus: mapped as a window
// that does not want it (a user time of 0 on X11, which the toolkit reads
// from the platform window's property at each map), so neither the window
// manager's focus for new windows nor the order in which the windows come
// back decides where the keys go.
void showWithoutFocus(QWidget& widget) {
    QWindow* handle = widget.windowHandle();
    const char* const property = "_q_showWithoutActivating";
    const QVariant before = handle ? handle->property(property) : QVariant();
    if (handle)
        handle->setProperty(property, true);
    widget.show();
    widget.raise();
    if (handle)
        handle->setProperty(property, before);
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
    QWidget* widget = findWindow(id);
    if (!widget)
        return;
    m_placements.insert_or_assign(id, Hidden{.widget = widget, .placement = WindowPlacement::of(*widget)});
    widget->hide();
}

void WidgetAppWindows::raise(WindowID id) {
    QWidget* widget = findWindow(id);
    if (const auto remembered = m_placements.find(id); remembered != m_placements.end()) {
        const Hidden hidden = remembered->second;
        m_placements.erase(remembered);
        if (widget && hidden.widget == widget && !widget->isVisible())
            hidden.placement.restore(*widget);
    }
    if (widget)
        showWithoutFocus(*widget);
}

void WidgetAppWindows::activateApplication() {
    if (m_activate)
        m_activate();
}

}  // namespace rendivo
