#pragma once

#include <QColor>
#include <QWidget>

namespace rendivo {

class PulseModifier;

// The 9 × 9 dot of the bar's timer: filled with its colour and scaled and
// faded by its pulse. GUI thread.
class HUDStatusDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 9;

    explicit HUDStatusDot(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    PulseModifier& pulse() const { return *m_pulse; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    PulseModifier* m_pulse;
};

}  // namespace rendivo
