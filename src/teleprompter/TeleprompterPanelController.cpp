/*
 * Builds one take's prompter panel from a script: the model, the view bound to it and the window
 * hosting that view, sized from the script and given its display settings. `show` places a hidden
 * panel by converting the screen's available area to bottom-left coordinates, letting
 * `prompterPanelOrigin` choose an origin and converting back. Every move or resize event of the
 * window restarts a one-shot settle timer on the time source. When it fires, or when a drag the
 * window follows itself is released while it runs, the settled frame is recorded and
 * `syncGeometry` writes the size into the script and reports the bottom-left origin.
 */
#include "teleprompter/TeleprompterPanelController.h"

#include "platform/FloatingPanelHints.h"
#include "platform/ScreenCoordinates.h"
#include "teleprompter/PrompterPanelPlacement.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterPanelWindow.h"
#include "teleprompter/TeleprompterView.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// A width from a damaged file must still make a window: kept between the
// panel's minimum and a bound no screen reaches.
constexpr double kLargestWidth = 16384;

// A non-finite width takes the caller's fallback; any other is clamped and rounded, so 20000
// becomes 16384 and a width below the panel's minimum becomes that minimum.
int panelWidthOf(const TeleprompterScript& script, int fallback) {
    if (!std::isfinite(script.width))
        return fallback;
    return static_cast<int>(std::lround(
        std::clamp(script.width, double(TeleprompterPanelWindow::kMinimumWidth), kLargestWidth)));
}

// A non-finite height falls back to the minimum height; the upper bound is the same 16384 used for
// widths.
int panelHeightOf(const TeleprompterScript& script) {
    if (!std::isfinite(script.height))
        return TeleprompterPanelWindow::kMinimumHeight;
    return static_cast<int>(std::lround(
        std::clamp(script.height, double(TeleprompterPanelWindow::kMinimumHeight), kLargestWidth)));
}

}  // namespace

TeleprompterPanelController::TeleprompterPanelController(const TeleprompterScript& script,
                                                         std::optional<QPointF> savedOrigin, TimeSource& time,
                                                         QObject* parent)
    : QObject(parent),
      m_time(time),
      m_model(std::make_unique<TeleprompterModel>(script, time)),
      m_savedOrigin(savedOrigin) {
    // The view's close and settings callbacks check this guard on every call, so they do nothing
    // once the controller object is gone.
    const QPointer<TeleprompterPanelController> self(this);
    m_view = new TeleprompterView(
        *m_model, time,
        [self] {
            if (self)
                self->hide();
        },
        [self] {
            if (self)
                self->applySettings();
        });
    // The window takes the view as its card; the first frame sits at 0,0 and only `show` gives it
    // a position.
    m_window = std::make_unique<TeleprompterPanelWindow>(m_view);
    m_window->setPanelFrame(QRect(0, 0, panelWidthOf(script, TeleprompterPanelWindow::kMinimumWidth),
                                  panelHeightOf(script)));
    // Every move or resize event of the window, including those caused by our own placement, goes
    // through `geometryStep`.
    m_window->onGeometryStep = [this] { geometryStep(); };
    // A release only ends a move that is still pending; without a settle timer there is nothing to
    // end.
    m_window->onDragEnded = [this] {
        if (m_settleTimer)
            geometryEnded();
    };
    // Recorded after `applySettings`, so the starting size is the baseline and not counted as a
    // move by the presenter.
    applySettings();
    m_settledFrame = frame();
}

TeleprompterPanelController::~TeleprompterPanelController() {
    // The timer goes first so its callback, which uses `this`, cannot run during destruction.
    m_settleTimer.reset();
    // The window and the card in it go before the model they read.
    m_window.reset();
}

bool TeleprompterPanelController::isVisible() const { return m_window->isVisible(); }

QRect TeleprompterPanelController::frame() const { return m_window->panelFrame(); }

bool TeleprompterPanelController::isKeptAbove() const { return m_window->isKeptAbove(); }


void TeleprompterPanelController::setOnVisibilityChange(std::function<void(bool visible)> callback) {
    m_onVisibilityChange = std::move(callback);
}

void TeleprompterPanelController::setOnGeometryChange(
    std::function<void(const QPointF& origin, const QSizeF& size)> callback) {
    m_onGeometryChange = std::move(callback);
}

void TeleprompterPanelController::show(QScreen* screen) {
    // A closed panel stays closed; `show` cannot bring it back.
    if (m_closed)
        return;
    if (!isVisible()) {
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // With no screen at all the frame is left as it is, but the panel is still shown.
        if (screen) {
            const QRectF primary = ScreenCoordinates::primaryGeometry();
            const QRectF visibleFrame = ScreenCoordinates::toBottomLeft(screen->availableGeometry(), primary);
            const QSizeF size = frame().size();
            const QPointF origin = prompterPanelOrigin(m_savedOrigin, visibleFrame, size);
            const QRectF placed = ScreenCoordinates::fromBottomLeft(QRectF(origin, size), primary);
            // Only the position changes; the size is the frame's current size.
            m_window->setPanelFrame(QRect(placed.topLeft().toPoint(), frame().size()));
        }
        // A placement is not a move of the presenter's.
        m_settleTimer.reset();
        m_settledFrame = frame();
        // Hints need the native window; the kept-above state is taken from the script again on
        // each placement.
        if (QWindow* native = m_window->windowHandle()) {
            FloatingPanelHints::apply(*native);
            m_window->setKeptAbove(m_model->script().alwaysOnTop);
        }
        m_window->show();
        // Shown first, then the native flags are set again, since showing a window may reset them.
        m_window->restoreWindowState();
    }
    // Raised and reported visible on every call, even when the panel was already visible.
    m_window->raise();
    if (m_onVisibilityChange)
        m_onVisibilityChange(true);
}

void TeleprompterPanelController::hide() {
    if (!isVisible())
        return;
    m_model->stopScrolling();
    m_window->hide();
    if (m_onVisibilityChange)
        m_onVisibilityChange(false);
}

void TeleprompterPanelController::close() {
    m_model->stopScrolling();
    m_watching = false;
    m_settleTimer.reset();
    // Besides hiding, this stops `show` from ever placing the panel again; `m_watching` makes
    // later geometry steps do nothing.
    m_closed = true;
    m_window->hide();
    m_window->close();
}

void TeleprompterPanelController::applySettings() {
    const TeleprompterScript& script = m_model->script();
    m_window->setKeptAbove(script.alwaysOnTop);
    m_window->setWindowOpacity(script.opacity);
    const QRect current = frame();
    // A difference of up to 1 pixel is ignored: a frame 400 wide with a script width of 400.8 is
    // left alone.
    if (!std::isfinite(script.width) || std::abs(current.width() - script.width) <= 1)
        return;
    const int width = panelWidthOf(script, current.width());
    // Clamping can give back the current width, e.g. a script width below the minimum on a panel
    // already at the minimum.
    if (width == current.width())
        return;
    // The panel grows or shrinks about its centre: from 400 to 500 the left edge moves by (400 −
    // 500) / 2 = −50.
    m_window->setPanelFrame(QRect(current.x() + (current.width() - width) / 2, current.y(), width, current.height()));
}

void TeleprompterPanelController::syncGeometry() {
    if (!isVisible())
        return;
    const QRect panel = frame();
    // Two separate edits, so the script notifies once for the width and once for the height.
    m_model->editScript([&](TeleprompterScript& script) { script.width = panel.width(); });
    m_model->editScript([&](TeleprompterScript& script) { script.height = panel.height(); });
    if (m_onGeometryChange) {
        // The origin reported is the panel's bottom-left corner in bottom-left screen coordinates,
        // not Qt's top-left.
        const QRectF reported = ScreenCoordinates::toBottomLeft(panel, ScreenCoordinates::primaryGeometry());
        m_onGeometryChange(reported.topLeft(), reported.size());
    }
}

void TeleprompterPanelController::geometryStep() {
    // Steps are ignored after `close`. A step with no pending timer that leaves the frame where it
    // settled is an echo of our own placement, not a move.
    if (!m_watching || (!m_settleTimer && frame() == m_settledFrame))
        return;
    // Any pending timer is replaced, so the end is measured 250 ms from the latest step.
    m_settleTimer = m_time.startTimer(kGeometrySettleNs, [this] { geometryEnded(); }, TimerRepeat::once);
}

void TeleprompterPanelController::geometryEnded() {
    m_settleTimer.reset();
    // The settled frame is updated even while hidden, when `syncGeometry` reports nothing.
    m_settledFrame = frame();
    syncGeometry();
}

}  // namespace rendivo

#include "moc_TeleprompterPanelController.cpp"
