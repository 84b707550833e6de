#include "recording_ui/PulseModifier.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <cmath>

namespace rendivo {

namespace {

constexpr double kAmountSteps = 24;

}  // namespace

PulseModifier::PulseModifier(QObject* parent) : QObject(parent), m_animation(std::make_unique<QVariantAnimation>()) {
    // One loop is a swell and its return: a linear phase of 0…2 folded into
    // 0…1…0, each half eased in and out.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(2.0);
    m_animation->setDuration(2 * kHalfPeriodMs);
    m_animation->setLoopCount(-1);
    connect(m_animation.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!m_active)
            return;
        const double phase = value.toDouble();
        const double folded = phase <= 1.0 ? phase : 2.0 - phase;
        // In steps of 1/24: the dot grows by about a tenth of a pixel a
        // step, and the bar repaints about half as often as the animation
        // ticks, which keeps its share of a take's processor time small.
        const double eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(folded);
        setAmount(std::round(eased * kAmountSteps) / kAmountSteps);
    });
}

PulseModifier::~PulseModifier() = default;

void PulseModifier::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        m_animation->start();
    } else {
        m_animation->stop();
        setAmount(0);
    }
}

void PulseModifier::setAmount(double amount) {
    if (amount == m_amount)
        return;
    m_amount = amount;
    emit changed();
}

}  // namespace rendivo

#include "moc_PulseModifier.cpp"
