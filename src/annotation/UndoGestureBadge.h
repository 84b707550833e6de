#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace rendivo {

// The hold-to-undo feedback shown at a pointer: a ring that fills clockwise
// from the top while a hold is in progress, and the label under it ("Undo"
// while holding, "✓ Undo" as the confirmation). Invisible, though keeping
// its size, when there is neither a hold nor a confirmation. The owner
// passes its own hold progress and confirmation state and places it with
// showAt. GUI thread.
class UndoGestureBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRingSide = 44;
    static constexpr int kSpacing = 6;
    // How far below the point it is shown at the badge's centre sits.
    static constexpr int kOffsetBelow = 32;

    // What one frame of the badge shows.
    struct Look {
        std::optional<double> progress;  // the ring, 0…1; none: no ring, the confirmation label
        double opacity = 0;              // of the whole badge
    };

    explicit UndoGestureBadge(QWidget* parent = nullptr);

    const std::optional<double>& progress() const { return m_progress; }
    // Clamped to 0…1; a change animates linearly over 0.08 s.
    void setProgress(std::optional<double> progress);
    bool isFlashing() const { return m_flashing; }
    // A change fades the badge in or out with an ease-out over 0.3 s.
    void setFlashing(bool flashing);

    // The badge's centre at `point` moved kOffsetBelow down, in the parent's
    // coordinates.
    void showAt(QPointF point);

    QSize sizeHint() const override;
    // Draws `look` into `rect` (the badge's size, top left at rect's).
    static void paint(QPainter& painter, const QRectF& rect, const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double targetOpacity() const { return (m_progress || m_flashing) ? 1.0 : 0.0; }
    void fadeTo(double opacity, int durationMs, bool easeOut);

    std::optional<double> m_progress;
    bool m_flashing = false;
    double m_shownProgress = 0;
    double m_shownOpacity = 0;
    QVariantAnimation* m_progressAnimation;
    QVariantAnimation* m_opacityAnimation;
};

}  // namespace rendivo
