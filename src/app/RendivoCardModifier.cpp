/*
 * Paints a rounded card behind child widgets, either as this widget's own background or through
 * the static paintCard for widgets that draw a card themselves. The fill comes from fillColor and
 * the optional hairline border from the increased-contrast flag, both read at each paint, so a
 * palette or flag change shows on the next repaint.
 */
#include "app/RendivoCardModifier.h"

#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoStyleFlags.h"

#include <QPainter>

namespace rendivo {

RendivoCardModifier::RendivoCardModifier(std::optional<QColor> tint, qreal radius, QWidget* parent)
    : QWidget(parent), m_tint(std::move(tint)), m_radius(radius) {}

// Each setter schedules a repaint, because paintEvent is the only place that reads the fields.
void RendivoCardModifier::setTint(const std::optional<QColor>& tint) {
    m_tint = tint;
    update();
}

void RendivoCardModifier::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

QColor RendivoCardModifier::fillColor(const QPalette& palette, const std::optional<QColor>& tint) {
    // The tint's own alpha is multiplied by 0.1, so an opaque tint fills at alpha 0.1 and a
    // half-transparent one at 0.05.
    return tint ? RendivoPalette::withOpacity(*tint, kTintOpacity)
                : RendivoPalette::color(RendivoPalette::Name::surface, palette);
}

void RendivoCardModifier::paintCard(QPainter& painter, const QRectF& rect, const QPalette& palette,
                                    const std::optional<QColor>& tint, qreal radius) {
    std::optional<QColor> border;
    if (RendivoStyleFlags::increasedContrast())
        border = RendivoPalette::color(RendivoPalette::Name::hairline, palette);
    paintRendivoShape(painter, rect, radius, fillColor(palette, tint), border);
}

void RendivoCardModifier::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), palette(), m_tint, m_radius);
}

}  // namespace rendivo

#include "moc_RendivoCardModifier.cpp"
