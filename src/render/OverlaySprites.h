#pragma once

// The frame renderer's store of small overlay pictures drawn once and reused
// for every frame that shows them: the cursor glow, the click ring, text
// badges, the whiteboard panel's shadow, mask and border, and the webcam
// picture's shadow and mask. Each sprite is kept under a key that encodes
// everything its pixels depend on.
//
// Owned by one FrameRenderer and used only on its thread; no lock. Sprites
// are Format_ARGB32_Premultiplied, drawn with the origin at the bottom left
// as specified (flipped into QImage rows through BottomLeftCoordinates.h).
// The cache is emptied completely when it already holds more than
// kResetAbove sprites and a new one is stored.
//
// Every operation returns the sprite, or none when it cannot be made (a size
// that is not finite or too large to allocate); nothing is stored then and
// the caller leaves its element out.

#include "model/EditEnumerations.h"
#include "render/GaussianBlur.h"
#include "render/TextBadgeStyle.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

class QPainterPath;

namespace rendivo {

class OverlaySprites {
public:
    static constexpr int kResetAbove = 200;
    // Longest sprite side in pixels; larger sizes give no sprite.
    static constexpr int kLargestSide = 8192;

    // 256 × 256, white: opaque within 0.45 of the radius, fading out to the edge.
    std::optional<QImage> glow();
    // 256 × 256, white: a 14-pixel line on the circle of radius 117 with a soft halo.
    std::optional<QImage> ring();

    // The text, white, centred and word-wrapped on a rounded black badge no
    // wider than the style's maxWidth. Keyed by `key`, fontSize and maxWidth
    // only: the caller's key must change with everything else.
    std::optional<QImage> textBadge(const QString& text, const QString& key, const TextBadgeStyle& style);

    // Larger than the panel by a margin on every side: max(12, trunc(0.05 × H)).
    std::optional<QImage> panelShadow(double width, double height, double cornerRadius);
    std::optional<QImage> panelMask(double width, double height, double cornerRadius);
    std::optional<QImage> panelBorder(double width, double height, double cornerRadius, double lineWidth);
    // Larger than the picture by a margin on every side: max(8, trunc(0.12 × H)).
    std::optional<QImage> shapeShadow(WebcamShape shape, double width, double height);
    std::optional<QImage> shapeMask(WebcamShape shape, double width, double height);

    // The desktop's general font at `size` output pixels (fraction kept) for
    // pictures of 72 dpi, unhinted; the rounded design takes a rounded
    // family when one is installed and the plain font otherwise.
    static QFont badgeFont(double size, QFont::Weight weight, TextBadgeStyle::Design design);

    int spriteCount() const { return static_cast<int>(m_cache.size()); }

private:
    std::optional<QImage> cached(const QString& key) const;
    // The sprite under `key`; the first time drawn by `paint` on a new
    // transparent picture of that size and then passed through `finish`.
    template <typename Paint, typename Finish>
    std::optional<QImage> sprite(const QString& key, int width, int height, Paint paint, Finish finish);
    template <typename Paint>
    std::optional<QImage> sprite(const QString& key, int width, int height, Paint paint);
    QImage store(const QString& key, QImage sprite);
    // The shape drawn over its own shadow: the shape's alpha tinted with
    // `color`, blurred, and moved by the bottom-left `offset`.
    QImage withShadow(const QImage& shape, QPointF offset, double blur, const QColor& color);
    std::optional<QImage> shadowSprite(const QString& key, int width, int height, int margin, double offsetFactor,
                                       double blurFactor, const QColor& color, const QPainterPath& shape);

    QHash<QString, QImage> m_cache;
    GaussianBlur m_blur;
    std::vector<float> m_pixels;
};

}  // namespace rendivo
