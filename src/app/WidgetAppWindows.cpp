#include "app/WidgetAppWindows.h"

#include "app/WindowFit.h"

#include <QApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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

bool isOnAScreen(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&frame](const QScreen* screen) { return screen->geometry().intersects(frame); });
}

// Where content last at `geometry` inside `frame` comes back: there, or
// within the primary screen when that place lies on no screen.
QRect reachableGeometry(const QRect& geometry, const QMargins& frame, QSize minimumSize) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || isOnAScreen(geometry.marginsAdded(frame)))
        return geometry;
    const QPoint contentOffset(frame.left(), frame.top());
    const WindowFit fit = WindowFit::within(primary->availableGeometry(), geometry.topLeft() - contentOffset,
                                            geometry.size(), frame, minimumSize);
    return QRect(fit.framePosition + contentOffset, fit.contentSize);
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
    const QWindow* handle = widget->windowHandle();
    m_placements[id] = Placement{
        .widget = widget,
        .normalGeometry = widget->normalGeometry().isValid() ? widget->normalGeometry() : widget->geometry(),
        .frame = handle ? handle->frameMargins() : QMargins(),
        // Activation is the raise's to give.
        .states = widget->windowState() & ~Qt::WindowActive,
    };
    widget->hide();
}

void WidgetAppWindows::raise(WindowID id) {
    QWidget* widget = findWindow(id);
    const auto remembered = m_placements.find(id);
    if (remembered != m_placements.end()) {
        const Placement placement = remembered->second;
        m_placements.erase(remembered);
        if (widget && placement.widget == widget && !widget->isVisible()) {
            const QRect geometry = reachableGeometry(placement.normalGeometry, placement.frame, widget->minimumSize());
            widget->setGeometry(geometry);
            // A place the program sets itself, even one the widget already
            // has: only then does the window manager keep it.
            if (QWindow* handle = widget->windowHandle())
                handle->setGeometry(geometry);
            // Setting the geometry left the maximized or full-screen state;
            // the geometry set stays the normal one to return to.
            widget->setWindowState(placement.states);
        }
    }
    if (widget)
        showWithoutFocus(*widget);
}

void WidgetAppWindows::activateApplication() {
    if (m_activate)
        m_activate();
}

}  // namespace rendivo
