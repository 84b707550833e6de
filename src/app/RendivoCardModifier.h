#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace rendivo {

// The card look as a container: behind its children, a rounded rectangle
// of `radius` filled with `tint` at 10 % opacity, or with the surface
// colour when there is no tint; a hairline border only with increased
// contrast. It adds no padding: give the card a layout with the margins
// the screen wants. Widgets that draw a card themselves call paintCard.
class RendivoCardModifier : public QWidget {
    Q_OBJECT
public:
    explicit RendivoCardModifier(std::optional<QColor> tint = std::nullopt, qreal radius = kDefaultRadius,
                                 QWidget* parent = nullptr);

    const std::optional<QColor>& tint() const { return m_tint; }
    void setTint(const std::optional<QColor>& tint);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The radius of the cards of the screens.
    static constexpr qreal kDefaultRadius = 12.0;
    static constexpr qreal kTintOpacity = 0.1;

    // The card's fill for `tint` drawn with `palette`.
    static QColor fillColor(const QPalette& palette, const std::optional<QColor>& tint);
    static void paintCard(QPainter& painter, const QRectF& rect, const QPalette& palette,
                          const std::optional<QColor>& tint, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_tint;
    qreal m_radius;
};

}  // namespace rendivo
