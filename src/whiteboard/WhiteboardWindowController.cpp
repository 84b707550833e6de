#include "whiteboard/WhiteboardWindowController.h"

#include "platform/FloatingPanelHints.h"
#include "platform/ScreenCoordinates.h"
#include "whiteboard/WhiteboardCanvasFit.h"
#include "whiteboard/WhiteboardInteractionView.h"
#include "whiteboard/WhiteboardView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace rendivo {

namespace {

// The top-level window: its frame's close button hides it, and a move
// while shown reports the canvas again.
class WhiteboardWindow : public QWidget {
public:
    std::function<void()> onCloseRequest;
    std::function<void()> onMove;

    WhiteboardWindow() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
        setWindowTitle(tr("Whiteboard"));
        setAccessibleName(tr("Whiteboard"));
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The window stays, to be shown again during the take.
        event->ignore();
        if (onCloseRequest)
            onCloseRequest();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (onMove && isVisible())
            onMove();
    }
};

}  // namespace

WhiteboardWindowController::WhiteboardWindowController(AssetLibrary& library, TimeSource& timeSource,
                                                       WhiteboardImageCache& imageCache,
                                                       WhiteboardUndoBadgeFactory makeUndoBadge)
    : m_content(timeSource, imageCache) {
    auto window = std::make_unique<WhiteboardWindow>();
    window->onCloseRequest = [this] { hide(); };
    window->onMove = [this] { reportCanvasScreenFrame(); };
    // The window and the view in it go before the controller, so the two
    // actions never outlive it.
    m_view = new WhiteboardView(
        model(), library, [this] { hide(); }, [this](const QRectF& canvas) { canvasFrameChanged(canvas); },
        std::move(makeUndoBadge), window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    window->resize(kInitialContentSize);
    m_window = std::move(window);
}

WhiteboardWindowController::~WhiteboardWindowController() {
    // The view reads the model, which goes with the content after this.
    m_window.reset();
}

QWidget* WhiteboardWindowController::window() const { return m_window.get(); }

bool WhiteboardWindowController::isVisible() const { return m_window->isVisible(); }

void WhiteboardWindowController::position(QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRectF frame = whiteboardWindowGeometry(screen->availableGeometry(), ScreenCoordinates::primaryGeometry());
    // Whole pixels only here, where the window system needs them.
    m_window->setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())),
                                int(std::lround(frame.width())), int(std::lround(frame.height()))));
}

void WhiteboardWindowController::show(QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (!isVisible()) {
        position(screen);
        m_window->winId();
        if (QWindow* native = m_window->windowHandle())
            FloatingPanelHints::apply(*native);
        m_window->show();
    }
    m_window->raise();
    // Texts typed on the board need the keyboard.
    m_window->activateWindow();
    reportCanvasScreenFrame();
    if (m_onVisibilityChange)
        m_onVisibilityChange(true);
}

void WhiteboardWindowController::hide() {
    if (!isVisible())
        return;
    // A stroke under way ends as its release would: the next press on the
    // board starts one of its own.
    m_view->stage()->interactionView()->endGesture();
    m_window->hide();
    if (m_onVisibilityChange)
        m_onVisibilityChange(false);
}

void WhiteboardWindowController::close() {
    m_view->stage()->interactionView()->endGesture();
    m_window->hide();
}

void WhiteboardWindowController::canvasFrameChanged(const QRectF& canvasInWindow) {
    if (m_canvasFrameInWindow && *m_canvasFrameInWindow == canvasInWindow)
        return;
    if (!(canvasInWindow.width() > 0))
        return;
    m_canvasFrameInWindow = canvasInWindow;
    if (isVisible())
        reportCanvasScreenFrame();
}

void WhiteboardWindowController::reportCanvasScreenFrame() {
    if (!m_canvasFrameInWindow)
        return;
    const QRectF canvas = *m_canvasFrameInWindow;
    const QRectF global(m_window->mapToGlobal(canvas.topLeft()), canvas.size());
    const QRectF onScreen = ScreenCoordinates::toBottomLeft(global, ScreenCoordinates::primaryGeometry());
    if (m_onCanvasScreenFrameChange)
        m_onCanvasScreenFrameChange(onScreen);
}

}  // namespace rendivo
