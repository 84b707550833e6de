/*
 * Draws the webcam handle and turns left-button presses inside its rounded shape into drag
 * reports. A press records the global pointer position. Moves report the translation from that
 * position once PreviewGeometry::isDrag accepts it, and every move after that. A release reports
 * the end only if a drag began. Tooltips, presses and painting all test the same path from
 * shapePath, so the corners of the box outside the shape act as if the handle were not there.
 */
#include "editor_ui/PreviewWebcamHandle.h"

#include "editor/PreviewGeometry.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace rendivo {

namespace {

// The corner radius comes from PreviewGeometry for the given shape; the same rect and shape always
// give the same path.
QPainterPath shapePath(const QRectF& rect, WebcamShape shape) {
    const double radius = PreviewGeometry::webcamHandleRadius(rect, shape);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

PreviewWebcamHandle::PreviewWebcamHandle(QWidget* parent) : QWidget(parent) {
    setToolTip(tr("Drag the webcam to another corner. Resize it in the Webcam inspector."));
    setCursor(Qt::OpenHandCursor);
}

// Repaints only when the shape actually changes.
void PreviewWebcamHandle::setShape(WebcamShape shape) {
    if (m_shape == shape)
        return;
    m_shape = shape;
    update();
}

void PreviewWebcamHandle::setDragging(bool dragging) {
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    setCursor(dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    update();
}

void PreviewWebcamHandle::cancelGesture() {
    m_pressed = false;
    m_dragStarted = false;
}

bool PreviewWebcamHandle::shapeContains(QPointF point) const {
    return shapePath(QRectF(rect()), m_shape).contains(point);
}

bool PreviewWebcamHandle::event(QEvent* event) {
    // The tooltip belongs to the shape, not to the corners of its box.
    if (event->type() == QEvent::ToolTip && !shapeContains(static_cast<QHelpEvent*>(event)->pos())) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void PreviewWebcamHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QColor fill(Qt::white);
    fill.setAlphaF(m_dragging ? PreviewGeometry::kDraggingFillOpacity : PreviewGeometry::kIdleFillOpacity);
    painter.fillPath(shapePath(box, m_shape), fill);
    if (!m_dragging)
        return;
    // The border lies inside the outline: its centre line is half a width in.
    const double half = PreviewGeometry::kDraggingBorderWidth / 2;
    const QRectF inner = box.adjusted(half, half, -half, -half);
    QColor border(Qt::white);
    border.setAlphaF(kDraggingBorderOpacity);
    painter.setPen(QPen(border, PreviewGeometry::kDraggingBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shapePath(inner, m_shape));
}

void PreviewWebcamHandle::mousePressEvent(QMouseEvent* event) {
    // An ignored press propagates to the parent preview, so clicks outside the shape reach it.
    if (event->button() != Qt::LeftButton || !shapeContains(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragStarted = false;
    // Global coordinates are used because the handle itself moves during the drag; local
    // coordinates would shift under the pointer.
    m_pressGlobal = event->globalPosition();
}

void PreviewWebcamHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        event->ignore();
        return;
    }
    const QPointF translation = event->globalPosition() - m_pressGlobal;
    // The threshold applies only before the drag starts; once started, even a move back near the
    // press point is reported.
    if (!m_dragStarted && !PreviewGeometry::isDrag(translation))
        return;
    m_dragStarted = true;
    emit dragMoved(translation);
}

void PreviewWebcamHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool wasDrag = m_dragStarted;
    // The gesture is cleared before emitting, so the handle is already idle whatever the receiver
    // does in response.
    cancelGesture();
    if (wasDrag)
        emit dragEnded(event->globalPosition() - m_pressGlobal);
}

}  // namespace rendivo

#include "moc_PreviewWebcamHandle.cpp"
