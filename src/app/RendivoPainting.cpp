/*
 * Holds the shared drawing helpers: the rounded shape that controls both paint and hit-test with,
 * a fill-and-border painter built on it, a colour blend that eased looks drive with animation
 * progress, and a circular dot pixmap.
 */
#include "app/RendivoPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace rendivo {

QPainterPath rendivoRoundedShape(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paintRendivoShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                       const std::optional<QColor>& border) {
    // Save and restore leave the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (fill.alpha() > 0) {
        painter.setBrush(fill);
        painter.drawPath(rendivoRoundedShape(rect, radius));
    }
    if (border) {
        // Half the pen width in, so that the whole stroke lies inside.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(*border, 1.0));
        // The radius shrinks with the inset and stops at zero, so a square shape stays square.
        painter.drawPath(rendivoRoundedShape(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)));
    }
    painter.restore();
}

QColor mixColors(const QColor& from, const QColor& to, qreal t) {
    if (t <= 0.0)
        return from;
    if (t >= 1.0)
        return to;
    // A transparent end keeps the other end's hue, so a fill fades in or
    // out rather than passing through black.
    const QColor a = from.alpha() == 0 ? QColor(to.red(), to.green(), to.blue(), 0) : from;
    const QColor b = to.alpha() == 0 ? QColor(from.red(), from.green(), from.blue(), 0) : to;
    // For example, a transparent `from` toward an opaque accent at t = 0.5 gives the accent's RGB
    // at alpha 0.5.
    auto lerp = [t](float x, float y) { return float(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

QPixmap rendivoDotPixmap(const QColor& color, int side, qreal devicePixelRatio) {
    // The pixmap has side × ratio device pixels: a side of 8 at ratio 2 is 16 × 16 pixels, shown
    // as 8 × 8 points.
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, side, side));
    return pixmap;
}

}  // namespace rendivo
