#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace rendivo {

class CountdownModel;

// Draws the countdown: a light shade over the whole window, a dark round
// plate with a soft shadow in the middle, and the model's digit on it. A
// new digit fades and grows in from 0.7 while the old one fades and shrinks
// out, over 0.35 s without overshoot.
//
// Where nothing composes translucent windows the view is the plate alone,
// opaque and filling the view (its window is shaped round by a mask), and
// only the new digit is drawn as it grows in.
class CountdownView : public QWidget {
    Q_OBJECT
public:
    enum class Look { shadedScreen, opaquePlate };

    static constexpr int kPlateDiameter = 200;
    static constexpr int kDigitSize = 112;  // logical pixels
    static constexpr int kTransitionMs = 350;

    explicit CountdownView(CountdownModel& model, Look look = Look::shadedScreen, QWidget* parent = nullptr);

    Look look() const { return m_look; }

    // The digit drawn now (the new one while a change animates).
    int shownNumber() const { return m_number; }
    // The family the digit is drawn in: a rounded one when the system has one.
    static QFont digitFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void numberChanged();
    void drawDigit(QPainter& painter, int number, double opacity, double scale);

    QPointer<CountdownModel> m_model;
    Look m_look;
    int m_number;
    int m_previousNumber;
    double m_progress = 1.0;  // of the running change; 1 when none runs
    QVariantAnimation m_transition;
    QFont m_font = digitFont();
};

}  // namespace rendivo
