#pragma once

#include <QObject>

#include <memory>

class QVariantAnimation;

namespace rendivo {

// The slow pulse of the recording dot: while active, the dot's scale goes
// to 1.25 and its opacity to 0.55 and back, ease-in-out over 0.8 s each
// way, over and over; while inactive (and once it stops) both are 1. The
// widget that owns it paints with `scale` and `opacity` and repaints on
// `changed`. GUI thread.
class PulseModifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kHalfPeriodMs = 800;
    static constexpr double kPeakScale = 1.25;
    static constexpr double kPeakOpacity = 0.55;

    explicit PulseModifier(QObject* parent = nullptr);
    ~PulseModifier() override;

    bool isActive() const { return m_active; }
    // Starts the pulse from rest, or stops it and returns to rest.
    void setActive(bool active);

    double scale() const { return 1.0 + (kPeakScale - 1.0) * m_amount; }
    double opacity() const { return 1.0 - (1.0 - kPeakOpacity) * m_amount; }

signals:
    void changed();

private:
    void setAmount(double amount);

    bool m_active = false;
    // 0 at rest, 1 at the peak of a swell.
    double m_amount = 0;
    std::unique_ptr<QVariantAnimation> m_animation;
};

}  // namespace rendivo
