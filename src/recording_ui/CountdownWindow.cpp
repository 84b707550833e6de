/*
 * Owns a countdown model and the view that draws it, and turns the view into a frameless, topmost,
 * input-transparent window. The look is fixed at construction from the given surface or
 * FloatingPanelHints: a translucent surface gets the full-screen shaded look, any other gets the
 * opaque plate cut round by a mask. show works out the geometry from the chosen screen through
 * coveredArea and windowGeometry before showing, and showNumber only feeds the model, which the
 * view follows.
 */
#include "recording_ui/CountdownWindow.h"

#include "recording_ui/CountdownView.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWindow>

namespace rendivo {

// m_model is declared before m_view, so it exists when the view binds to it and outlives the view
// on destruction.
CountdownWindow::CountdownWindow(std::optional<PanelSurface> surface)
    : m_view(std::make_unique<CountdownView>(m_model, surface.value_or(FloatingPanelHints::surface()) ==
                                                              PanelSurface::translucent
                                                          ? CountdownView::Look::shadedScreen
                                                          : CountdownView::Look::opaquePlate)) {
    m_view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint);
    m_view->setAttribute(Qt::WA_ShowWithoutActivating);
    // The shaded look is translucent by itself; the plate alone is cut round.
    if (m_view->look() == CountdownView::Look::opaquePlate) {
        const int side = CountdownView::kPlateDiameter;
        // A circle the size of the plate at the window's origin, matching the side × side window
        // that windowGeometry gives this look.
        m_view->setMask(QRegion(0, 0, side, side, QRegion::Ellipse));
    }
    m_view->setWindowTitle(QStringLiteral("Countdown"));
}

CountdownWindow::~CountdownWindow() = default;

QRect CountdownWindow::coveredArea(QScreen* screen) {
    if (screen)
        return screen->geometry();
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary->geometry();
    return QRect(0, 0, 800, 600);
}

QRect CountdownWindow::windowGeometry(const QRect& area, CountdownView::Look look) {
    if (look == CountdownView::Look::shadedScreen)
        return area;
    const int side = CountdownView::kPlateDiameter;
    // Centres the plate: for a 1920 × 1080 area at the origin, x = (1920 − 200) / 2 = 860 and y =
    // (1080 − 200) / 2 = 440.
    return QRect(area.x() + (area.width() - side) / 2, area.y() + (area.height() - side) / 2, side, side);
}

void CountdownWindow::show(QScreen* screen) {
    m_view->setGeometry(windowGeometry(coveredArea(screen), m_view->look()));
    // Before the first show the native window may not exist yet; then the geometry alone places
    // the window.
    if (screen && m_view->windowHandle())
        m_view->windowHandle()->setScreen(screen);
    m_view->show();
    m_view->raise();
}

void CountdownWindow::close() {
    m_view->hide();
    m_view->close();
}

QWidget* CountdownWindow::window() const { return m_view.get(); }

}  // namespace rendivo
