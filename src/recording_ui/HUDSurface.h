#pragma once

#include <QWidget>

class QPainter;

namespace rendivo {

// The dark, translucent, rounded background of the recording bar and of the
// bubbles around it (flash message, source banner); the annotation palette
// reuses it. The desktop has no blur material to borrow, so the material is
// a dark translucent fill with black at 0.25 over it; with reduced
// transparency an opaque grey of 0.12; with increased contrast a 1 px white
// border at 50 % inside the edge. Both flags are the style's, read at every
// paint, and the surface is dark whatever the desktop's colours. GUI thread.
class HUDSurface : public QWidget {
    Q_OBJECT
public:
    explicit HUDSurface(qreal radius, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }

    // Paints the surface into `rect`; for widgets that draw it themselves.
    // The area a surface of `rect` with corners of `radius` covers, for a
    // window mask where translucency does not show.
    static QRegion shape(const QRect& rect, qreal radius);
    static void paintSurface(QPainter& painter, const QRectF& rect, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};

}  // namespace rendivo
