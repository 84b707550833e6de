#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace rendivo {

// The few symbols of the home screen, drawn as simple line art in one
// colour so that they look the same under every icon theme (or none).
// An unknown name draws a small circle.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour);
QIcon symbolIcon(const QString& name, const QColor& colour, int side = 16);

}  // namespace rendivo
