/*
 * Hosts the prompter card in a frameless tool window and leaves a margin around the card for a
 * painted drop shadow. `panelFrame` and `setPanelFrame` convert between the card's frame and the
 * window geometry by that margin. An event filter on the native window turns left presses near the
 * card's edges into resizes. Presses on the card's background become moves, done by the system
 * when it accepts them, otherwise by following the mouse here. Move and resize events report
 * `onGeometryStep`, and a drag followed here reports `onDragEnded` on release. The window refuses
 * the keyboard until a press lands in a text editor, and refuses it again once another window is
 * active.
 */
#include "teleprompter/TeleprompterPanelWindow.h"

#include "platform/FloatingPanelHints.h"
#include "teleprompter/TeleprompterView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace rendivo {

namespace {

// Darkness added by each ring of the shadow, strongest next to the card.
constexpr qreal kShadowStep = 0.03;
// The shadow is shifted this many pixels down, and the margin minus this drop is the number of
// rings painted.
constexpr int kShadowDrop = 2;

// Called only with at least one edge. Left with top, or right with bottom, gives the falling
// diagonal cursor; the other corners give the rising one, and a single edge gives a horizontal or
// vertical one.
Qt::CursorShape cursorForEdges(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = (edges.testFlag(Qt::LeftEdge) && edges.testFlag(Qt::TopEdge)) ||
                             (edges.testFlag(Qt::RightEdge) && edges.testFlag(Qt::BottomEdge));
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

TeleprompterPanelWindow::TeleprompterPanelWindow(QWidget* card) : m_card(card) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(tr("Teleprompter"));
    setAccessibleName(tr("Teleprompter"));
    // The minimum covers the card's minimum plus the shadow margin on both sides.
    setMinimumSize(kMinimumWidth + 2 * kShadowMargin, kMinimumHeight + 2 * kShadowMargin);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    layout->addWidget(card);

    // The native window now, so that its flags and hints can be set while
    // it is hidden and its events watched before any widget sees them.
    winId();
    // Filtering the native window lets edge presses be taken before the card's widgets see them.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

TeleprompterPanelWindow::~TeleprompterPanelWindow() {
    // The filter is removed while the native window may still send events to this object.
    if (QWindow* window = windowHandle())
        window->removeEventFilter(this);
}

QRect TeleprompterPanelWindow::cardRect() const {
    return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

QRect TeleprompterPanelWindow::panelFrame() const {
    // Global geometry shrunk by the margin. `setPanelFrame` is its inverse: a frame at (100, 100)
    // sized 400×300 with margin m gives window geometry at (100 − m, 100 − m) sized (400 +
    // 2m)×(300 + 2m).
    return geometry().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

void TeleprompterPanelWindow::setPanelFrame(const QRect& frame) {
    setGeometry(frame.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin));
}

void TeleprompterPanelWindow::setKeptAbove(bool above) {
    // Stored so `restoreWindowState` can apply it again after showing. `isKeptAbove` instead reads
    // the native flag and is false while no native window exists.
    m_keptAbove = above;
    // The native window's flag, not the widget's: changing the widget's
    // flags would hide the window.
    if (QWindow* window = windowHandle()) {
        window->setFlag(Qt::WindowStaysOnTopHint, above);
        FloatingPanelHints::setKeptAbove(*window, above);
    }
}

bool TeleprompterPanelWindow::isKeptAbove() const {
    const QWindow* window = windowHandle();
    return window && window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void TeleprompterPanelWindow::restoreWindowState() {
    setKeptAbove(m_keptAbove);
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !m_acceptsFocus);
}

void TeleprompterPanelWindow::setAcceptsFocus(bool accepts) {
    m_acceptsFocus = accepts;
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void TeleprompterPanelWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const qreal radius = TeleprompterView::kCornerRadius;
    // Only around the card: the card is translucent and must not darken.
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, radius, radius);
    painter.setClipPath(outside.subtracted(cardPath));
    painter.setPen(Qt::NoPen);
    // Rings from the outside in: their overlap deepens towards the card.
    for (int ring = kShadowMargin - kShadowDrop; ring >= 1; --ring) {
        // The outermost ring, at margin minus drop, has closeness 0 and so alpha 0; ring 1 gets
        // 0.03 × (1 − 1/(margin − drop)), the largest value.
        const qreal closeness = 1.0 - qreal(ring) / (kShadowMargin - kShadowDrop);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, kShadowStep * closeness));
        // Each ring is shifted down by the drop, so the shadow is deeper under the card than above
        // it.
        painter.drawRoundedRect(card.adjusted(-ring, -ring + kShadowDrop, ring, ring + kShadowDrop), radius + ring,
                                radius + ring);
    }
}

Qt::Edges TeleprompterPanelWindow::edgesAt(QPoint windowPos) const {
    const QRect card = cardRect();
    // The resize band reaches kResizeEdge pixels inside and outside each card edge; anything
    // farther away has no edges. A corner point sets two flags.
    const QRect grown = card.adjusted(-kResizeEdge, -kResizeEdge, kResizeEdge, kResizeEdge);
    if (!grown.contains(windowPos))
        return {};
    Qt::Edges edges;
    if (windowPos.x() < card.left() + kResizeEdge)
        edges |= Qt::LeftEdge;
    if (windowPos.x() > card.right() - kResizeEdge)
        edges |= Qt::RightEdge;
    if (windowPos.y() < card.top() + kResizeEdge)
        edges |= Qt::TopEdge;
    if (windowPos.y() > card.bottom() - kResizeEdge)
        edges |= Qt::BottomEdge;
    return edges;
}

bool TeleprompterPanelWindow::isInTextEditor(QPoint windowPos) const {
    // Walks from the deepest widget up to the window. The first text editor found decides the
    // answer, and a hidden or disabled one counts as no editor.
    for (QWidget* widget = childAt(windowPos); widget && widget != this; widget = widget->parentWidget()) {
        if (qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
            return !widget->isHidden() && widget->isEnabled();
    }
    return false;
}

bool TeleprompterPanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the native window's own events are handled here; anything else goes to the base class.
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint pos = mouse->position().toPoint();
        if (const Qt::Edges edges = edgesAt(pos)) {
            // If the platform will not run the resize, the window follows it itself from the press
            // position and the starting frame. The press is consumed either way, so no widget
            // receives it.
            if (!windowHandle()->startSystemResize(edges))
                m_drag = Drag{edges, mouse->globalPosition().toPoint(), panelFrame()};
            return true;
        }
        // Keys typed into the script must reach it: the panel becomes able
        // to take the keyboard and asks for it.
        if (isInTextEditor(pos) && !m_acceptsFocus) {
            setAcceptsFocus(true);
            // The press still goes on to the editor, so the click also places the caret.
            windowHandle()->requestActivate();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a resize followed here is consumed; moves are followed through the widget's own
        // mouse events.
        if (m_drag && m_drag->edges) {
            followDrag(mouse->globalPosition().toPoint());
            return true;
        }
        // The cursor shape tracks the resize band only while hovering with no button held and no
        // drag running.
        if (!m_drag && mouse->buttons() == Qt::NoButton) {
            if (const Qt::Edges edges = edgesAt(mouse->position().toPoint()))
                setCursor(cursorForEdges(edges));
            else
                unsetCursor();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A resize's press never reached a widget, so neither does its release.
        if (m_drag && m_drag->edges) {
            endDrag();
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TeleprompterPanelWindow::mousePressEvent(QMouseEvent* event) {
    // Reached by presses no control took: the card's background.
    if (event->button() != Qt::LeftButton || !cardRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    if (!windowHandle()->startSystemMove())
        m_drag = Drag{{}, event->globalPosition().toPoint(), panelFrame()};
}

void TeleprompterPanelWindow::mouseMoveEvent(QMouseEvent* event) {
    // The widget that took the press receives the later moves, so a move drag followed here
    // arrives through this method.
    if (m_drag && !m_drag->edges)
        followDrag(event->globalPosition().toPoint());
}

void TeleprompterPanelWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag && !m_drag->edges && event->button() == Qt::LeftButton)
        endDrag();
}

void TeleprompterPanelWindow::followDrag(QPoint global) {
    // Each step is measured from where the drag started, not from the last step, so missed events
    // cause no drift.
    const QPoint delta = global - m_drag->startGlobal;
    QRect frame = m_drag->startFrame;
    const Qt::Edges edges = m_drag->edges;
    if (!edges) {
        setPanelFrame(frame.translated(delta));
        return;
    }
    // The edges not dragged stay where they were; the size keeps its minimum.
    if (edges & Qt::LeftEdge)
        frame.setLeft(std::min(frame.left() + delta.x(), frame.right() + 1 - kMinimumWidth));
    if (edges & Qt::RightEdge)
        frame.setRight(std::max(frame.right() + delta.x(), frame.left() + kMinimumWidth - 1));
    if (edges & Qt::TopEdge)
        frame.setTop(std::min(frame.top() + delta.y(), frame.bottom() + 1 - kMinimumHeight));
    if (edges & Qt::BottomEdge)
        frame.setBottom(std::max(frame.bottom() + delta.y(), frame.top() + kMinimumHeight - 1));
    setPanelFrame(frame);
}

void TeleprompterPanelWindow::endDrag() {
    // Cleared before the callback, so a callback that reads the window's state sees no drag in
    // progress.
    m_drag.reset();
    if (onDragEnded)
        onDragEnded();
}

void TeleprompterPanelWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Fired for every step, whether it comes from the system, a drag followed here or
    // `setPanelFrame`; the listener decides which steps count.
    if (onGeometryStep)
        onGeometryStep();
}

void TeleprompterPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onGeometryStep)
        onGeometryStep();
}

void TeleprompterPanelWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Like a panel that becomes key only when needed: once another window
    // is active, clicks on the controls leave the keyboard where it is.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_acceptsFocus)
        setAcceptsFocus(false);
}

}  // namespace rendivo
