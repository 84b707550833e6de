/*
 * Draws the presenter's pointer in one of three styles and reports the rectangle it touched.
 * drawPointer wraps drawStyle in save and restore, so the pens, brushes and spotlight clip that
 * drawStyle sets never outlive the call. Each style returns a rectangle covering its own strokes,
 * grown for antialiasing.
 */
#include "render/PointerDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace rendivo {

namespace {

// Components run from 0 to 1, as QColor::fromRgbF expects.
QColor rgba(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

void fillDisc(QPainter& painter, QPointF centre, double diameter, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

// A square of side 2 × `radius` (plus the antialiased edge) around `centre`.
QRectF square(QPointF centre, double radius) {
    const double r = radius + 2;
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

QRectF drawStyle(QPainter& painter, PointerStyle style, QPointF centre, const std::vector<QPointF>& trail, double size,
                 QSizeF area) {
    switch (style) {
    case PointerStyle::dot: {
        // The pen is at least one pixel wide; the stroke straddles the ellipse, so the bound grows
        // by half of it: size 20 gives width 1.6 and radius 10.8.
        const double lineWidth = std::max(1.0, 0.08 * size);
        painter.setPen(QPen(rgba(1, 1, 1, 0.9), lineWidth));
        painter.setBrush(rgba(1, 0.27, 0.22, 0.95));
        painter.drawEllipse(centre, size / 2, size / 2);
        return square(centre, size / 2 + lineWidth / 2);
    }
    case PointerStyle::laser: {
        QRectF painted = square(centre, size);
        // The tail thins and fades towards its oldest point.
        const double n = static_cast<double>(trail.size());
        // Segment i has share i / n, so the newest segment is the widest and most opaque: with 4
        // points, shares are 0.25, 0.5 and 0.75, never 1.
        for (size_t i = 1; i < trail.size(); ++i) {
            const double share = static_cast<double>(i) / n;
            painter.setPen(QPen(rgba(1, 0.2, 0.15, share * 0.45), share * 0.35 * size, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(trail[i - 1], trail[i]);
            painted |= square(trail[i - 1], 0.35 * size).united(square(trail[i], 0.35 * size));
        }
        QRadialGradient glow(centre, size);
        glow.setColorAt(0, rgba(1, 0.25, 0.2, 0.55));
        glow.setColorAt(1, rgba(1, 0.25, 0.2, 0));
        // A diameter of 2 × size matches the gradient's radius, so square(centre, size) already
        // bounds the glow.
        fillDisc(painter, centre, 2 * size, glow);
        fillDisc(painter, centre, 0.42 * size, rgba(1, 0.3, 0.25, 1));
        fillDisc(painter, centre, 0.42 * 0.45 * size, rgba(1, 0.9, 0.85, 0.9));
        return painted;
    }
    case PointerStyle::spotlight: {
        const double radius = 3.2 * size;
        QPainterPath lit;
        lit.addEllipse(centre, radius, radius);
        QPainterPath outside;
        // Odd-even filling turns the inner circle into a hole, so only the area outside the light
        // is darkened.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(QRectF(QPointF(0, 0), area));
        outside.addPath(lit);
        painter.fillPath(outside, rgba(0, 0, 0, 0.45));
        // The light's soft edge, inside the circle only.
        QRadialGradient edge(centre, radius);
        edge.setColorAt(0, rgba(0, 0, 0, 0));
        edge.setColorAt(0.55, rgba(0, 0, 0, 0));
        edge.setColorAt(1, rgba(0, 0, 0, 0.45));
        // Intersected with any clip the caller set; drawPointer's restore removes it.
        painter.setClipPath(lit, Qt::IntersectClip);
        painter.fillPath(lit, edge);
        return QRectF(QPointF(0, 0), area);
    }
    }
    // An unlisted style paints nothing.
    return QRectF();
}

}  // namespace

QRectF drawPointer(QPainter& painter, PointerStyle style, QPointF centre, const std::vector<QPointF>& trail,
                   double size, QSizeF area) {
    // The spotlight clips; nothing of that may reach the caller's drawing.
    painter.save();
    const QRectF painted = drawStyle(painter, style, centre, trail, size, area);
    painter.restore();
    return painted;
}

}  // namespace rendivo
