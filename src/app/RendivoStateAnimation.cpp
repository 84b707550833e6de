/*
 * Eases a progress between 0 and 1 toward a boolean target and repaints its widget at each step;
 * the widget reads the progress when painting. Parented to the widget, it lives as long as the
 * widget does, and followingHover also makes it watch the widget's enter and leave events.
 */
#include "app/RendivoStateAnimation.h"

#include <QEvent>
#include <QWidget>

namespace rendivo {

RendivoStateAnimation::RendivoStateAnimation(QWidget* widget, int durationMs) : QObject(widget), m_widget(widget) {
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        m_widget->update();
    });
}

RendivoStateAnimation* RendivoStateAnimation::followingHover(QWidget* widget, int durationMs) {
    auto* animation = new RendivoStateAnimation(widget, durationMs);
    widget->installEventFilter(animation);
    return animation;
}

bool RendivoStateAnimation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && event->type() == QEvent::Enter)
        setTarget(true);
    else if (watched == m_widget && event->type() == QEvent::Leave)
        setTarget(false);
    // Returning false lets the widget receive every event as usual.
    return false;
}

void RendivoStateAnimation::setTarget(bool on) {
    // A repeated target neither restarts nor stops a running ease.
    if (on == m_target)
        return;
    m_target = on;
    m_animation.stop();
    // A hidden widget shows its new state at once; there is nothing to ease.
    if (!m_widget->isVisible()) {
        m_progress = on ? 1.0 : 0.0;
        m_widget->update();
        return;
    }
    // Starting from the current progress makes a reversal ease back from where it was: leaving at
    // 0.6 runs from 0.6 to 0 over the full duration.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(on ? 1.0 : 0.0);
    m_animation.start();
}

}  // namespace rendivo
