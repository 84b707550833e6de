/*
 * Draws the timer's dot as an antialiased filled circle whose size and opacity come from the
 * PulseModifier it owns. Every pulse change repaints it, while a colour change repaints only when
 * the colour differs.
 */
#include "recording_ui/HUDStatusDot.h"

#include "recording_ui/PulseModifier.h"

#include <QPainter>

#include <cmath>

namespace rendivo {

HUDStatusDot::HUDStatusDot(QWidget* parent) : QWidget(parent), m_pulse(new PulseModifier(this)) {
    // Room for the dot at its largest, so that the swell never clips.
    const int side = static_cast<int>(std::ceil(kDiameter * PulseModifier::kPeakScale)) + 1;
    setFixedSize(side, side);
    connect(m_pulse, &PulseModifier::changed, this, qOverload<>(&QWidget::update));
}

QSize HUDStatusDot::sizeHint() const { return size(); }

void HUDStatusDot::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void HUDStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_pulse->opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // The radius follows the pulse: at scale 1 it is 9 / 2 = 4.5 px, centred in the fixed square.
    const qreal radius = kDiameter * m_pulse->scale() / 2.0;
    painter.drawEllipse(QRectF(rect()).center(), radius, radius);
}

}  // namespace rendivo

#include "moc_HUDStatusDot.cpp"
