#pragma once

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace rendivo {

// A 0…1 blend between a state's off and on look (hovered, pressed,
// selected) that eases out towards its target over a fixed time and
// repaints the widget at each step. Owned by the widget; GUI thread.
class RendivoStateAnimation : public QObject {
public:
    RendivoStateAnimation(QWidget* widget, int durationMs);
    // One that follows the pointer entering and leaving `widget`.
    static RendivoStateAnimation* followingHover(QWidget* widget, int durationMs);

    // Starts easing towards `on`; a target already reached changes nothing.
    void setTarget(bool on);
    bool target() const { return m_target; }
    // Out-cubic unless told otherwise.
    void setEasingCurve(const QEasingCurve& curve) { m_animation.setEasingCurve(curve); }
    // The blend drawn now: 0 is off, 1 is on.
    qreal progress() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    QVariantAnimation m_animation;
    bool m_target = false;
    qreal m_progress = 0.0;
};

}  // namespace rendivo
