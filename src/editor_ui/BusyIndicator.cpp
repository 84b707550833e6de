/*
 * Draws a ring of kTickCount ticks and turns its bright end with a timer that runs only between a
 * show event and the next hide event. Each timeout moves m_step on by one, wrapping, and repaints.
 * paintEvent then gives every tick an opacity from how far it lies behind m_step.
 */
#include "editor_ui/BusyIndicator.h"

#include <QPainter>

#include <cmath>

namespace rendivo {

BusyIndicator::BusyIndicator(int diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kTickCount;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = m_diameter / 2.0;
    // Ticks are a tenth of the diameter wide, but never under 2 px: a 16 px spinner gets 2 px and
    // a 32 px one about 2.9 px.
    const double tickWidth = std::max(2.0, m_diameter / 11.0);
    painter.translate(radius, radius);
    QColor ink = palette().color(QPalette::WindowText);
    for (int tick = 0; tick < kTickCount; ++tick) {
        // The newest tick is opaque; the ones behind it fade out.
        const int age = (m_step - tick + kTickCount) % kTickCount;
        // With 12 ticks, age 0 is fully opaque, age 11 keeps alpha 0.25, and each age in between
        // fades by 0.75/11.
        ink.setAlphaF(1.0 - 0.75 * age / (kTickCount - 1));
        painter.setPen(QPen(ink, tickWidth, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * tick / kTickCount);
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius + tickWidth / 2));
        painter.restore();
    }
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

}  // namespace rendivo

#include "moc_BusyIndicator.cpp"
