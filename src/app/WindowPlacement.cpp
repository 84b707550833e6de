#include "app/WindowPlacement.h"

#include "app/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace rendivo {

namespace {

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

}  // namespace

WindowPlacement WindowPlacement::of(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    WindowPlacement placement;
    placement.m_normalGeometry = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    placement.m_frame = handle ? handle->frameMargins() : QMargins();
    placement.m_states = window.windowState() & ~Qt::WindowActive;
    return placement;
}

void WindowPlacement::restore(QWidget& window) const {
    const QRect geometry = reachableGeometry(m_normalGeometry, m_frame, window.minimumSize());
    window.setGeometry(geometry);
    // A place the program sets itself, even one the window already has:
    // only then does the window manager keep it.
    if (QWindow* handle = window.windowHandle())
        handle->setGeometry(geometry);
    // Setting the geometry left the maximized or full-screen state; the
    // geometry set stays the normal one to return to.
    window.setWindowState(m_states);
}

}  // namespace rendivo
