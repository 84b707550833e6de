/*
 * Draws a small set of named symbols as one-colour line art and turns them into icons. paintSymbol
 * fits a square of side s, the shorter side of the box, centred in the box. It places every point
 * as a fraction of s, so each symbol scales with the box. symbolIcon paints into a pixmap twice
 * the requested side and marks it as double density, so the icon stays sharp on high-density
 * screens.
 */
#include "app/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace rendivo {

void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour) {
    // Saved here and restored at the end, so the pen, brush and hints set below do not leak into
    // the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 40×20 box, s is 20 and r is the 20×20 square centred in it. The pen is then max(1.2,
    // 20/11) ≈ 1.82 wide, and 1.2 for any s below 13.2.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    QPen pen(colour, std::max(1.2, s / 11));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    if (name == QLatin1String("square.grid.2x2")) {
        for (double x : {0.08, 0.56})
            for (double y : {0.08, 0.56})
                painter.drawRoundedRect(QRectF(at(x, y), QSizeF(0.36 * s, 0.36 * s)), s * 0.06, s * 0.06);
    } else if (name == QLatin1String("clock")) {
        painter.drawEllipse(r.adjusted(s * 0.06, s * 0.06, -s * 0.06, -s * 0.06));
        painter.drawPolyline(QPolygonF{at(0.5, 0.24), at(0.5, 0.5), at(0.68, 0.62)});
    } else if (name == QLatin1String("folder")) {
        QPainterPath path;
        path.moveTo(at(0.06, 0.24));
        path.lineTo(at(0.38, 0.24));
        path.lineTo(at(0.48, 0.34));
        path.lineTo(at(0.94, 0.34));
        path.lineTo(at(0.94, 0.82));
        path.lineTo(at(0.06, 0.82));
        path.closeSubpath();
        painter.drawPath(path);
    } else if (name == QLatin1String("plus")) {
        painter.drawLine(at(0.5, 0.2), at(0.5, 0.8));
        painter.drawLine(at(0.2, 0.5), at(0.8, 0.5));
    } else if (name == QLatin1String("record.circle.fill") || name == QLatin1String("arrow.uturn.backward.circle.fill")) {
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(r.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        // The mark inside the filled disc contrasts with it: black on a light colour (lightness
        // above 0.6), white otherwise.
        const QColor inner = colour.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
        if (name.startsWith(QLatin1String("record"))) {
            painter.setBrush(inner);
            painter.drawEllipse(r.center(), s * 0.2, s * 0.2);
        } else {
            QPen arrow(inner, std::max(1.2, s / 10));
            arrow.setCapStyle(Qt::RoundCap);
            painter.setPen(arrow);
            painter.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: the arc starts at -90° and sweeps 270° round a
            // circle of radius 0.2s centred in the square.
            painter.drawArc(QRectF(at(0.3, 0.3), QSizeF(0.4 * s, 0.4 * s)), -90 * 16, 270 * 16);
            painter.drawPolyline(QPolygonF{at(0.4, 0.2), at(0.3, 0.3), at(0.4, 0.4)});
        }
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygonF{at(0.5, 0.06), at(0.96, 0.9), at(0.04, 0.9)});
        QPen mark(Qt::white, std::max(1.2, s / 9));
        mark.setCapStyle(Qt::RoundCap);
        painter.setPen(mark);
        painter.drawLine(at(0.5, 0.36), at(0.5, 0.6));
        painter.drawPoint(at(0.5, 0.76));
    } else if (name == QLatin1String("magnifyingglass")) {
        painter.drawEllipse(QRectF(at(0.1, 0.1), QSizeF(0.56 * s, 0.56 * s)));
        painter.drawLine(at(0.58, 0.58), at(0.9, 0.9));
    } else if (name == QLatin1String("film.stack") || name == QLatin1String("photo.on.rectangle")) {
        painter.drawRoundedRect(QRectF(at(0.06, 0.3), QSizeF(0.76 * s, 0.56 * s)), s * 0.06, s * 0.06);
        painter.drawPolyline(QPolygonF{at(0.2, 0.18), at(0.94, 0.18), at(0.94, 0.72)});
        if (name.startsWith(QLatin1String("photo")))
            painter.drawPolyline(QPolygonF{at(0.12, 0.8), at(0.34, 0.56), at(0.5, 0.72), at(0.62, 0.62), at(0.78, 0.8)});
    } else {
        // Any other name draws a circle inset by a quarter of the side on each edge, half the
        // square across.
        painter.drawEllipse(r.adjusted(s * 0.25, s * 0.25, -s * 0.25, -s * 0.25));
    }
    painter.restore();
}

QIcon symbolIcon(const QString& name, const QColor& colour, int side) {
    QPixmap pixmap(side * 2, side * 2);
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it ends painting before the pixmap is given a
        // pixel ratio and wrapped in an icon.
        QPainter painter(&pixmap);
        paintSymbol(painter, name, QRectF(0, 0, side * 2, side * 2), colour);
    }
    // With side 16, the 32×32 pixmap counts as 16×16 device-independent pixels.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

}  // namespace rendivo
