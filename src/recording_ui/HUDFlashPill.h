#pragma once

#include <QLabel>
#include <QVariantAnimation>

#include <optional>

namespace rendivo {

// The message bubble above the recording bar: one line of caption text,
// medium weight, padding 10 / 5 px, on the bar's surface with radius 9.
// It comes in from its bottom edge while fading in, and leaves the same
// way, ease-out over 0.2 s; it is hidden once it has left. Where
// translucency does not show it only moves, without fading. GUI thread.
class HUDFlashPill : public QLabel {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    explicit HUDFlashPill(QWidget* parent = nullptr);

    // Comes in with `message`, or leaves without one. A new text while it
    // is in replaces the old one in place.
    void present(const std::optional<QString>& message);
    // 0 when out, 1 when fully in.
    double presence() const { return m_presence; }
    // Whether it fades as it comes and goes; on at first.
    void setFades(bool fades) { m_fades = fades; }
    // The part of its box it paints now (its own coordinates); empty when out.
    QRect paintedRect() const;

signals:
    // At every step of coming and going, and once it is hidden.
    void presenceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(double presence);

    double m_presence = 0;
    bool m_fades = true;
    QVariantAnimation m_animation;
};

}  // namespace rendivo
