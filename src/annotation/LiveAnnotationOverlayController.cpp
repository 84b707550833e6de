#include "annotation/LiveAnnotationOverlayController.h"

#include "annotation/AnnotationOverlayView.h"
#include "annotation/AnnotationPaletteView.h"
#include "annotation/LiveAnnotationSession.h"
#include "annotation/PaintedShape.h"
#include "model/LogCategories.h"
#include "platform/FloatingPanelHints.h"
#include "platform/OverlayWindowSupport.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace rendivo {

namespace {

constexpr double kSmallestSide = 10;
constexpr int kPaletteTopMargin = 14;
const QSize kInitialSize(400, 300);

// The primary screen's height and pixel ratio, in X11 pixels (the capture's units).
double primaryHeight() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() * primary->devicePixelRatio() : 0;
}

double primaryPixelRatio() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary && primary->devicePixelRatio() > 0 ? primary->devicePixelRatio() : 1;
}

}  // namespace

LiveAnnotationOverlayController::LiveAnnotationOverlayController(LiveAnnotationSession& session,
                                                                 OverlayWindowSupport& windowSupport,
                                                                 StillSource takeStill)
    : m_session(session), m_windowSupport(windowSupport), m_takeStill(std::move(takeStill)) {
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
    m_canvas->setOnPainted([this](const QImage& picture) { shapeFromPicture(picture); });
    // The native window exists from now on, so that the panel's hints are
    // written before it is first mapped.
    m_window->winId();
    if (QWindow* handle = m_window->windowHandle())
        FloatingPanelHints::apply(*handle);
    m_takesMouse = false;
    observeSession();
    applyMode();
}

LiveAnnotationOverlayController::~LiveAnnotationOverlayController() {
    m_canvas->tearDown();
    m_session.setOnChange({});
}

std::optional<QRectF> LiveAnnotationOverlayController::screenFrameFor(const CaptureSpace& space,
                                                                      double primaryHeight) {
    QRectF frame = space.frame();
    if (space.kind() == CaptureSpace::Kind::window)
        frame.moveTop(primaryHeight - (frame.y() + frame.height()));
    if (!(frame.width() > kSmallestSide) || !(frame.height() > kSmallestSide))
        return std::nullopt;
    return frame;
}

QRectF LiveAnnotationOverlayController::x11Rect(const QRectF& screenFrame, double primaryHeight) {
    return QRectF(screenFrame.x(), primaryHeight - (screenFrame.y() + screenFrame.height()), screenFrame.width(),
                  screenFrame.height());
}

QRect LiveAnnotationOverlayController::windowGeometry(const QRectF& screenFrame, double primaryHeight,
                                                      double pixelRatio) {
    const QRectF x11 = x11Rect(screenFrame, primaryHeight);
    return QRectF(x11.topLeft() / pixelRatio, x11.size() / pixelRatio).toRect();
}

QPoint LiveAnnotationOverlayController::paletteOrigin(QSize window, QSize palette) {
    // std::round takes halves away from zero.
    return QPoint(int(std::round((window.width() - palette.width()) / 2.0)), kPaletteTopMargin);
}

void LiveAnnotationOverlayController::updateFrame(const CaptureSpace& space) {
    const double height = primaryHeight();
    const std::optional<QRectF> frame = screenFrameFor(space, height);
    if (!frame)
        return;
    m_screenFrame = *frame;
    const QRect geometry = windowGeometry(*frame, height, primaryPixelRatio());
    if (m_window->geometry() != geometry)
        m_window->setGeometry(geometry);
    layoutPalette();
}

void LiveAnnotationOverlayController::show() {
    if (!(m_screenFrame.width() > kSmallestSide))
        return;
    if (m_isClosed) {
        m_isClosed = false;
        observeSession();
    }
    m_window->show();
    m_window->raise();
    // Shown again: whether a compositing manager runs is asked anew.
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
    if (m_isClosed)
        return;
    const bool annotate = m_session.mode() == AnnotationMode::annotate;
    setTakesMouse(annotate);
    m_palette->setVisible(annotate);
    m_canvas->update();
    m_canvas->syncTextField();
    m_canvas->updateAnimationTimer();
    layoutPalette();
    m_canvas->updateCursor();
}

void LiveAnnotationOverlayController::layoutPalette() {
    const QSize size = m_palette->sizeHint();
    m_palette->setGeometry(QRect(paletteOrigin(m_window->size(), size), size));
    m_palette->raise();
}

bool LiveAnnotationOverlayController::eventFilter(QObject* watched, QEvent* event) {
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
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowTransparentForInput, !takesMouse);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !takesMouse);
    // On the native window only: setting a widget's flags would create its
    // window anew (and hide it) while it is shown.
    m_window->overrideWindowFlags(flags);
    if (QWindow* handle = m_window->windowHandle())
        handle->setFlags(flags);
    if (!m_window->isVisible())
        return;
    const bool compositing = m_windowSupport.compositingManagerRunning();
    logWayOnce(compositing);
    if (takesMouse) {
        QImage still;
        // Clear pixels would show black: show the screen itself under the
        // marks, taken while the window still hides only its marks.
        if (!compositing && m_takeStill)
            still = m_takeStill(m_screenFrame);
        clearShape();
        m_canvas->setBackdrop(still);
    } else {
        m_canvas->setBackdrop({});
    }
}

void LiveAnnotationOverlayController::shapeFromPicture(const QImage& picture) {
    if (m_isClosed || m_takesMouse != false || !m_window->isVisible())
        return;
    QRegion shape = paintedShape(picture);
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
