/*
 * Paints the rounded HUD background into any rectangle through the static paintSurface, which both
 * this widget's paintEvent and other widgets call. The same rounded shape is also turned into a
 * QRegion for window masks. The painter's state is saved and restored around the painting, so
 * callers keep their pen, brush and hints.
 */
#include "recording_ui/HUDSurface.h"

#include "app/RendivoStyleFlags.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace rendivo {

namespace {

// The stand-in for the platform's dark regular material.
const QColor kMaterial = QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.72f);

}  // namespace

HUDSurface::HUDSurface(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void HUDSurface::paintSurface(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    if (RendivoStyleFlags::reducedTransparency()) {
        painter.fillPath(shape, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 1.0f));
    } else {
        painter.fillPath(shape, kMaterial);
        painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.25f));
    }
    if (RendivoStyleFlags::increasedContrast()) {
        // Inset by half the line width so that the whole line is inside the edge.
        QPen border(QColor::fromRgbF(1, 1, 1, 0.5f), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        border.setMiterLimit(10);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        const QRectF inset = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        // The corner radius shrinks by the same half pixel so the border follows the fill's curve;
        // it is clamped at 0 for radii under 0.5.
        painter.drawRoundedRect(inset, std::max<qreal>(radius - 0.5, 0), std::max<qreal>(radius - 0.5, 0));
    }
    painter.restore();
}

QRegion HUDSurface::shape(const QRect& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    // The curved path is flattened to a polygon of integer points, so the mask's corners come out
    // stepped.
    return QRegion(path.toFillPolygon().toPolygon());
}

void HUDSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), m_radius);
}

}  // namespace rendivo

#include "moc_HUDSurface.cpp"
