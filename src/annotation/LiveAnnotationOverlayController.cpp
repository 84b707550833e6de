/*
 * Keeps one frameless, always-on-top window over the capture area, with the canvas filling it and
 * the palette above, and switches it between passing all input through (shaped to the painted
 * marks) and taking the mouse. The session's change callback runs applyMode, which records the
 * mode and, when it changes, asks whether a compositing manager runs. placeWindow then either
 * shows the look at once or starts a still on a worker, and stillArrived shows the look when the
 * still comes. Geometry goes from the capture's bottom-left frame to X11 top-left device pixels,
 * then to Qt logical pixels.
 */
#include "annotation/LiveAnnotationOverlayController.h"

#include "annotation/AnnotationOverlayView.h"
#include "annotation/AnnotationPaletteView.h"
#include "annotation/LiveAnnotationSession.h"
#include "annotation/PaintedShape.h"
#include "model/LogCategories.h"
#include "platform/FloatingPanelHints.h"
#include "platform/OverlayWindowSupport.h"
#include "platform/WorkPools.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace rendivo {

namespace {

// screenFrameFor refuses frames of 10 or less on either side, and show refuses a frame of 10 or
// less in width, so the window never maps over a degenerate area.
constexpr double kSmallestSide = 10;
constexpr int kPaletteTopMargin = 14;
// Only the size the window has before the first updateFrame sets its real geometry.
const QSize kInitialSize(400, 300);

// The primary screen's height and pixel ratio, in X11 pixels (the capture's units).
double primaryHeight() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Qt screen geometry is in logical pixels, so multiplying by the ratio gives device pixels
    // (1080 at ratio 2 gives 2160); with no screen the height is 0.
    return primary ? primary->geometry().height() * primary->devicePixelRatio() : 0;
}

double primaryPixelRatio() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // A missing screen or a ratio of zero or less falls back to 1, so windowGeometry never divides
    // by zero.
    return primary && primary->devicePixelRatio() > 0 ? primary->devicePixelRatio() : 1;
}

}  // namespace

LiveAnnotationOverlayController::LiveAnnotationOverlayController(LiveAnnotationSession& session,
                                                                 OverlayWindowSupport& windowSupport,
                                                                 StillSource takeStill)
    : m_session(session), m_windowSupport(windowSupport), m_takeStill(std::move(takeStill)) {
    // The window starts in the interact look: transparent for input and refusing focus.
    // setTakesMouse flips just those two flags later.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                      Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput |
                                                      Qt::WindowDoesNotAcceptFocus);
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setWindowTitle(QStringLiteral("Annotations"));
    m_window->setAccessibleName(QStringLiteral("Annotation overlay"));
    m_window->resize(kInitialSize);
    m_canvas = new AnnotationOverlayView(session, m_window.get());
    m_canvas->setGeometry(m_window->rect());
    // The palette's callback reaches the controller through a QPointer, so it does nothing once
    // the controller is destroyed or while no interact request is set.
    const QPointer<LiveAnnotationOverlayController> self(this);
    m_palette = new AnnotationPaletteView(
        session,
        [self] {
            if (self && self->m_onRequestInteract)
                self->m_onRequestInteract();
        },
        m_window.get());
    m_palette->hide();
    m_window->installEventFilter(this);
    // Each canvas paint may reshape the window; shapeFromCanvas acts only in interact mode on a
    // shown, open window.
    m_canvas->setOnPainted([this] { shapeFromCanvas(); });
    connect(&m_still, &QFutureWatcher<QImage>::finished, this, &LiveAnnotationOverlayController::stillArrived);
    // The native window exists from now on, so that the panel's hints are
    // written before it is first mapped.
    m_window->winId();
    if (QWindow* handle = m_window->windowHandle()) {
        FloatingPanelHints::apply(*handle);
        FloatingPanelHints::setLevel(*handle, PanelLevel::overlay);
    }
    // Matches the creation flags, so a first setTakesMouse(false) changes nothing and
    // setTakesMouse(true) really rewrites the flags.
    m_takesMouse = false;
    observeSession();
    applyMode();
}

LiveAnnotationOverlayController::~LiveAnnotationOverlayController() {
    // A still being taken finishes on its worker; nothing waits for it.
    m_still.disconnect(this);
    m_canvas->tearDown();
    m_session.setOnChange({});
}

std::optional<QRectF> LiveAnnotationOverlayController::screenFrameFor(const CaptureSpace& space,
                                                                      double primaryHeight) {
    QRectF frame = space.frame();
    // A window-kind frame has its y flipped against the primary height: y 100 and height 500 on a
    // 2160 screen give 1560.
    if (space.kind() == CaptureSpace::Kind::window)
        frame.moveTop(primaryHeight - (frame.y() + frame.height()));
    // The negated tests also reject NaN sides.
    if (!(frame.width() > kSmallestSide) || !(frame.height() > kSmallestSide))
        return std::nullopt;
    return frame;
}

QRectF LiveAnnotationOverlayController::x11Rect(const QRectF& screenFrame, double primaryHeight) {
    // Flips y back to a top-left origin: a frame at y 0 with height 1080 on a 2160 primary gives a
    // top of 1080.
    return QRectF(screenFrame.x(), primaryHeight - (screenFrame.y() + screenFrame.height()), screenFrame.width(),
                  screenFrame.height());
}

QRect LiveAnnotationOverlayController::windowGeometry(const QRectF& screenFrame, double primaryHeight,
                                                      double pixelRatio) {
    const QRectF x11 = x11Rect(screenFrame, primaryHeight);
    // Device pixels to logical ones: (200, 1080, 1920, 1080) at ratio 2 gives (100, 540, 960,
    // 540); toRect rounds any fractions.
    return QRectF(x11.topLeft() / pixelRatio, x11.size() / pixelRatio).toRect();
}

QPoint LiveAnnotationOverlayController::paletteOrigin(QSize window, QSize palette) {
    // std::round takes halves away from zero.
    return QPoint(int(std::round((window.width() - palette.width()) / 2.0)), kPaletteTopMargin);
}

void LiveAnnotationOverlayController::updateFrame(const CaptureSpace& space) {
    const std::optional<QRectF> frame = screenFrameFor(space, primaryHeight());
    if (!frame)
        return;
    m_screenFrame = *frame;
    // A closed or unmapped window is only moved; its look is chosen when show runs applyMode.
    if (m_isClosed || !m_window->isVisible()) {
        moveWindowTo(m_screenFrame);
        layoutPalette();
        return;
    }
    placeWindow();
    layoutPalette();
}

void LiveAnnotationOverlayController::moveWindowTo(const QRectF& screenFrame) {
    m_windowFrame = screenFrame;
    const QRect geometry = windowGeometry(screenFrame, primaryHeight(), primaryPixelRatio());
    // Setting geometry only on a change avoids needless resize events, each of which re-lays out
    // canvas and palette through eventFilter.
    if (m_window->geometry() != geometry)
        m_window->setGeometry(geometry);
}

void LiveAnnotationOverlayController::show() {
    if (!(m_screenFrame.width() > kSmallestSide))
        return;
    // hide unhooked the session, so reopening hooks it again before any mode is applied.
    if (m_isClosed) {
        m_isClosed = false;
        observeSession();
    }
    moveWindowTo(m_screenFrame);
    m_window->show();
    if (QWindow* handle = m_window->windowHandle())
        FloatingPanelHints::raise(*handle);
    // Shown again: whether a compositing manager runs is asked anew.
    m_wantsAnnotate.reset();
    m_takesMouse.reset();
    applyMode();
}

void LiveAnnotationOverlayController::hide() {
    m_isClosed = true;
    // A window left with an empty shape would never be exposed when mapped again.
    clearShape();
    m_window->hide();
    m_canvas->tearDown();
    m_canvas->setBackdrop({});
    m_annotatedFrame.reset();
    // Unhooked so session changes no longer touch the hidden window.
    m_session.setOnChange({});
}

void LiveAnnotationOverlayController::observeSession() {
    const QPointer<LiveAnnotationOverlayController> self(this);
    m_session.setOnChange([self] {
        if (self)
            self->applyMode();
    });
}

void LiveAnnotationOverlayController::applyMode() {
    // A closed window ignores session changes until show reopens it.
    if (m_isClosed)
        return;
    const bool annotate = m_session.mode() == AnnotationMode::annotate;
    // An unset m_wantsAnnotate differs from either mode, so the first call always takes this
    // branch.
    if (m_wantsAnnotate != annotate) {
        m_wantsAnnotate = annotate;
        // At every change of mode: the screen may have gained or lost its
        // compositing manager since.
        if (m_window->isVisible()) {
            m_compositing = m_windowSupport.compositingManagerRunning();
            logWayOnce(m_compositing);
            m_canvas->setSurface(m_compositing ? CanvasSurface::translucent : CanvasSurface::opaque);
        }
    }
    placeWindow();
    m_canvas->refresh();
    m_canvas->syncTextField();
    m_canvas->updateAnimationTimer();
    layoutPalette();
    m_canvas->updateCursor();
}

bool LiveAnnotationOverlayController::needsStill() const {
    // A still is wanted only in annotate mode, on a shown window, without a compositing manager
    // and with a still source; any failing condition gives the plain look.
    return m_wantsAnnotate == true && m_window->isVisible() && !m_compositing && m_takeStill;
}

void LiveAnnotationOverlayController::placeWindow() {
    const bool annotate = m_wantsAnnotate.value_or(false);
    if (!needsStill()) {
        moveWindowTo(m_screenFrame);
        showLook(annotate, {});
        return;
    }
    // Already taking the mouse over this very frame with its still in place: nothing to do.
    if (m_takesMouse == true && m_annotatedFrame == m_screenFrame && m_windowFrame == m_screenFrame)
        return;
    // Marks alone may follow the area at once; a still stays where it was
    // taken until the new one comes.
    if (m_takesMouse != true)
        moveWindowTo(m_screenFrame);
    requestStill();
}

void LiveAnnotationOverlayController::requestStill() {
    // Only one still runs at a time; stillArrived compares frames and asks again if needed.
    if (m_still.isRunning())
        return;  // its arrival asks again if the area moved meanwhile
    // Recorded so that stillArrived can tell whether the area moved while the still was taken.
    m_stillFrame = m_screenFrame;
    m_still.setFuture(QtConcurrent::run(&workPool(WorkPool::captureState),
                                        [takeStill = m_takeStill, frame = m_stillFrame] { return takeStill(frame); }));
}

void LiveAnnotationOverlayController::stillArrived() {
    // A future that yielded no result gives a null image instead of reading a missing result.
    const QImage still = m_still.future().resultCount() > 0 ? m_still.result() : QImage();
    // A window closed or no longer needing a still drops the image.
    if (m_isClosed || !needsStill())
        return;
    // The area moved meanwhile, so this still is stale; a new one is taken for the current frame.
    if (m_stillFrame != m_screenFrame) {
        requestStill();
        return;
    }
    moveWindowTo(m_screenFrame);
    showLook(true, still);
    layoutPalette();
}

void LiveAnnotationOverlayController::showLook(bool annotate, const QImage& backdrop) {
    // Read before setTakesMouse changes it, to tell entering and leaving annotate mode apart.
    const bool wasAnnotating = m_takesMouse == true;
    setTakesMouse(annotate);
    m_palette->setVisible(annotate);
    if (!annotate) {
        m_annotatedFrame.reset();
        if (!m_canvas->backdrop().isNull())
            m_canvas->setBackdrop({});
        // Leaving annotate mode: focus goes back only if nothing or our own window holds it, as
        // the existing comment says.
        if (wasAnnotating && m_focusBefore) {
            // The focus goes back only from our own window: a window the
            // presenter chose meanwhile keeps it.
            const quintptr focused = m_windowSupport.focusedWindow();
            if (focused == 0 || focused == quintptr(m_window->winId()))
                m_windowSupport.giveFocusTo(m_focusBefore);
        }
        m_focusBefore = 0;
        return;
    }
    if (!wasAnnotating && m_window->isVisible()) {
        const quintptr focused = m_windowSupport.focusedWindow();
        // Entering annotate mode records who had focus, but never our own window, which would make
        // the restore meaningless.
        m_focusBefore = focused == quintptr(m_window->winId()) ? 0 : focused;
    }
    // Over the same place without a new still, the one shown stays.
    if (!(backdrop.isNull() && m_annotatedFrame == m_windowFrame) &&
        !(backdrop.isNull() && m_canvas->backdrop().isNull()))
        m_canvas->setBackdrop(backdrop);
    m_annotatedFrame = m_windowFrame;
    // In annotate mode the window must have no shape; it is repainted first and then unshaped.
    if (m_shape && m_window->isVisible()) {
        // Painted before the whole window shows, so no stale pixel does.
        m_canvas->repaint();
        clearShape();
    }
}

void LiveAnnotationOverlayController::layoutPalette() {
    const QSize size = m_palette->sizeHint();
    const QRect geometry(paletteOrigin(m_window->size(), size), size);
    if (m_palette->geometry() != geometry)
        m_palette->setGeometry(geometry);
    // The palette is raised only when it is not already the last child, the top of its siblings'
    // stack.
    if (m_window->children().constLast() != m_palette)
        m_palette->raise();
}

bool LiveAnnotationOverlayController::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the canvas filling the window and the palette centred after every resize, including
    // those from moveWindowTo.
    if (watched == m_window.get() && event->type() == QEvent::Resize) {
        m_canvas->setGeometry(m_window->rect());
        layoutPalette();
    }
    return QObject::eventFilter(watched, event);
}

void LiveAnnotationOverlayController::setTakesMouse(bool takesMouse) {
    if (m_takesMouse == takesMouse)
        return;
    m_takesMouse = takesMouse;
    // Both flags follow the mode: taking the mouse means accepting input and focus.
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowTransparentForInput, !takesMouse);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !takesMouse);
    // On the native window only: setting a widget's flags would create its
    // window anew (and hide it) while it is shown.
    m_window->overrideWindowFlags(flags);
    if (QWindow* handle = m_window->windowHandle())
        handle->setFlags(flags);
}

void LiveAnnotationOverlayController::shapeFromCanvas() {
    // Shaping applies only to an open, shown window known to be in interact mode; an unset
    // m_takesMouse also skips.
    if (m_isClosed || m_takesMouse != false || !m_window->isVisible())
        return;
    QRegion shape = m_canvas->paintedRegion();
    // An unchanged painted region is not sent again.
    if (m_shape && *m_shape == shape)
        return;
    m_windowSupport.setBoundingShape(m_window->winId(), shape);
    m_shape = std::move(shape);
}

void LiveAnnotationOverlayController::clearShape() {
    if (!m_shape)
        return;
    m_windowSupport.clearBoundingShape(m_window->winId());
    m_shape.reset();
}

void LiveAnnotationOverlayController::logWayOnce(bool compositing) {
    // Whichever way the first mode change finds the screen is logged once per controller.
    if (m_loggedWay)
        return;
    m_loggedWay = true;
    if (compositing)
        qCInfo(log::annotation, "Overlay runs translucent over the compositing manager, shaped to its marks");
    else
        qCInfo(log::annotation,
               "Overlay runs without a compositing manager: shaped to its marks, over a still of the screen "
               "while annotating");
}

}  // namespace rendivo

#include "moc_LiveAnnotationOverlayController.cpp"
