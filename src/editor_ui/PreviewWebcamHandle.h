#pragma once

// The handle over the webcam picture of the preview: a rounded shape of the
// webcam's outline, almost invisible at rest (yet hit by the pointer) and
// filled and outlined while dragged. It turns the pointer into a drag
// translation in screen pixels: moves shorter than the threshold are no drag,
// and only a drag reports its moves and its end. Outside its shape it lets
// the pointer through to the preview. GUI thread; its place is set by the
// preview.

#include "model/EditEnumerations.h"

#include <QPointF>
#include <QWidget>

namespace rendivo {

class PreviewWebcamHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDraggingBorderOpacity = 0.9;

    explicit PreviewWebcamHandle(QWidget* parent = nullptr);

    void setShape(WebcamShape shape);
    WebcamShape shape() const { return m_shape; }
    // Drawn filled and outlined while true.
    void setDragging(bool dragging);
    bool isDragging() const { return m_dragging; }
    // Forgets a press or drag in progress without reporting its end.
    void cancelGesture();
    // Whether `point` (local) lies in the handle's shape.
    bool shapeContains(QPointF point) const;

signals:
    // The translation since the press, on every move once it is a drag.
    void dragMoved(QPointF translation);
    void dragEnded(QPointF translation);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WebcamShape m_shape = WebcamShape::circle;
    bool m_dragging = false;
    bool m_pressed = false;
    bool m_dragStarted = false;
    QPointF m_pressGlobal;
};

}  // namespace rendivo
