#include "recording_ui/CountdownWindow.h"

#include "recording_ui/CountdownView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace rendivo {

CountdownWindow::CountdownWindow() : m_view(std::make_unique<CountdownView>(m_model)) {
    m_view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint);
    m_view->setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setAttribute(Qt::WA_TranslucentBackground);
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

void CountdownWindow::show(QScreen* screen) {
    m_view->setGeometry(coveredArea(screen));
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
