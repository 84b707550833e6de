/*
 * Builds and caches the overlay pictures declared in OverlaySprites.h. Each public operation first
 * checks and rounds its sizes with side and radius, then builds a key from the rounded values. It
 * then calls sprite, which returns the cached picture, or paints a fresh transparent one, passes
 * it through a finishing step and stores it. Shadowed sprites finish through withShadow: it tints
 * the shape's alpha into the float buffer m_pixels, blurs that with m_blur, and draws the shape
 * over the result. Rectangles are given from the bottom left and turned into QImage rows by
 * imageRect.
 */
#include "render/OverlaySprites.h"

#include "render/BottomLeftCoordinates.h"
#include "render/SharedDrawing.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>

#include <cmath>

namespace rendivo {

namespace {

// A side in whole pixels: rounded half away from zero, at least 1; none
// when not finite or too large.
std::optional<int> side(double pixels) {
    // NaN and infinities give no side.
    if (!std::isfinite(pixels))
        return std::nullopt;
    const double rounded = std::round(pixels);
    // Checked before the int cast so the cast always fits; e.g. 8192.4 rounds to 8192 and passes,
    // while 8192.6 gives none.
    if (rounded > OverlaySprites::kLargestSide)
        return std::nullopt;
    // Zero and negative sizes become one pixel: 0.3 → 1, −5 → 1, 12.5 → 13.
    return rounded < 1 ? 1 : static_cast<int>(rounded);
}

// A radius may be 0, and negative values within range become 0 rather than none.
std::optional<int> radius(double pixels) {
    if (!std::isfinite(pixels) || std::abs(pixels) > OverlaySprites::kLargestSide)
        return std::nullopt;
    return std::max(0, static_cast<int>(std::round(pixels)));
}

// A transparent picture, or a null one when it cannot be allocated.
QImage bitmap(int width, int height) {
    // Allocation can fail for very large sizes, giving a null image that the callers turn into
    // none.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // At 72 dpi a font's point size equals output pixels, which badgeFont relies on.
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    // A new QImage holds uninitialised pixels, so it is cleared to transparent.
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPen roundPen(const QColor& color, double width) {
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The Part's rectangles are given by their lower-left corner; on a picture
// `height` high they become QImage rectangles here.
QPainterPath roundedRect(const QRectF& bottomLeft, double height, double cornerRadius) {
    QPainterPath path;
    // `height` is the whole picture's height, not the rectangle's, because the flip is about the
    // picture.
    path.addRoundedRect(imageRect(bottomLeft, height), cornerRadius, cornerRadius);
    return path;
}

QPainterPath webcamShape(WebcamShape shape, const QRectF& bottomLeft, double height) {
    if (shape == WebcamShape::circle) {
        QPainterPath path;
        path.addEllipse(imageRect(bottomLeft, height));
        return path;
    }
    // Corners round at 0.16 of the shorter side: a 200 × 100 picture gets radius 16.
    return roundedRect(bottomLeft, height, 0.16 * std::min(bottomLeft.width(), bottomLeft.height()));
}

QString shapeName(WebcamShape shape) {
    return shape == WebcamShape::circle ? QStringLiteral("circle") : QStringLiteral("roundedRectangle");
}

// e.g. 320 and 180 give "320x180".
QString sizeKey(int width, int height) {
    return QString::number(width) + u'x' + QString::number(height);
}

// A family whose letters are rounded, when fontconfig knows one.
QString roundedFamily() {
    // Looked up once per process; an empty result leaves badgeFont on the general font.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate : {"Comfortaa", "Nunito", "Varela Round", "M PLUS Rounded 1c"})
            if (installed.contains(QString::fromLatin1(candidate), Qt::CaseInsensitive))
                return QString::fromLatin1(candidate);
        return QString();
    }();
    return family;
}

}  // namespace

std::optional<QImage> OverlaySprites::cached(const QString& key) const {
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return it.value();
}

QImage OverlaySprites::store(const QString& key, QImage sprite) {
    // The whole cache is dropped rather than single entries: once it holds 201 sprites, the next
    // store empties it and then keeps just the new one.
    if (m_cache.size() > kResetAbove)
        m_cache.clear();
    // A sprite already under the same key is replaced.
    m_cache.insert(key, sprite);
    return sprite;
}

QImage OverlaySprites::withShadow(const QImage& shape, QPointF offset, double blur, const QColor& color) {
    const int width = shape.width();
    const int height = shape.height();
    // Four floats (premultiplied RGBA) per pixel in a buffer reused across calls; a vector's
    // resize never gives up capacity, so it keeps the largest size needed so far.
    m_pixels.resize(static_cast<size_t>(width) * height * 4);
    // The shadow colour premultiplied by its own alpha, as both the blur and the output format
    // expect.
    const float premultiplied[4] = {static_cast<float>(color.redF() * color.alphaF()),
                                    static_cast<float>(color.greenF() * color.alphaF()),
                                    static_cast<float>(color.blueF() * color.alphaF()),
                                    static_cast<float>(color.alphaF())};
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Only the shape's alpha is used, and its colour is replaced; an opaque pixel under
            // colour alpha 0.9 gets 229.5 in the alpha channel.
            const float alpha = static_cast<float>(qAlpha(line[x]));
            float* p = &m_pixels[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 4; ++c)
                p[c] = premultiplied[c] * alpha;
        }
    }
    // A shadow's blur value is taken as a Gaussian of half that sigma.
    m_blur.blur(m_pixels, width, height, blur / 2);

    // The blurred shadow gets a picture of its own, which is drawn into `result` beneath the
    // shape.
    QImage result = bitmap(width, height);
    if (result.isNull())
        return result;
    QImage shadow = bitmap(width, height);
    if (shadow.isNull())
        return shadow;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float* p = &m_pixels[(static_cast<size_t>(y) * width + x) * 4];
            const auto channel = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = channel(p[3]);
            // Each colour channel is capped at alpha so the pixel stays valid premultiplied after
            // rounding.
            line[x] = qRgba(std::min(channel(p[0]), a), std::min(channel(p[1]), a), std::min(channel(p[2]), a), a);
        }
    }
    QPainter painter(&result);
    // `offset` is given bottom-left, and imageOffset turns it into QImage coordinates.
    painter.drawImage(imageOffset(offset), shadow);
    painter.drawImage(0, 0, shape);
    return result;
}

template <typename Paint, typename Finish>
std::optional<QImage> OverlaySprites::sprite(const QString& key, int width, int height, Paint paint, Finish finish) {
    // A hit skips both painting and finishing.
    if (auto hit = cached(key))
        return hit;
    QImage image = bitmap(width, height);
    if (image.isNull())
        return std::nullopt;
    {
        // The painter lives in its own scope, so it has ended before `finish` reads the image.
        QPainter painter(&image);
        prepare(painter);
        paint(painter);
    }
    image = finish(image);
    // withShadow returns a null image when allocation fails, and nothing is stored then.
    if (image.isNull())
        return std::nullopt;
    return store(key, image);
}

template <typename Paint>
std::optional<QImage> OverlaySprites::sprite(const QString& key, int width, int height, Paint paint) {
    // The finishing step hands the painted picture back unchanged.
    return sprite(key, width, height, paint, [](const QImage& image) { return image; });
}

std::optional<QImage> OverlaySprites::glow() {
    return sprite(QStringLiteral("glow"), 256, 256, [](QPainter& painter) {
        // Centred on the 256 square with radius 128: opaque out to about 57.6 pixels, and
        // transparent at the edge and in the corners.
        QRadialGradient gradient(QPointF(128, 128), 128);
        gradient.setColorAt(0.45, QColor(255, 255, 255, 255));
        gradient.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.fillRect(QRect(0, 0, 256, 256), gradient);
    });
}

std::optional<QImage> OverlaySprites::ring() {
    const auto paint = [](QPainter& painter) {
        QPainterPath circle;
        // Inset 11 with diameter 234 gives centre 128 and radius 117; the 14-pixel pen reaches out
        // to 124, leaving 4 pixels for the halo.
        circle.addEllipse(QRectF(11, 11, 234, 234));
        painter.strokePath(circle, roundPen(Qt::white, 14));
    };
    return sprite(QStringLiteral("ring"), 256, 256, paint, [this](const QImage& shape) {
        // No offset, and blur 6, which withShadow blurs with a sigma of 3.
        return withShadow(shape, QPointF(0, 0), 6, QColor::fromRgbF(1, 1, 1, 0.9f));
    });
}

QFont OverlaySprites::badgeFont(double size, QFont::Weight weight, TextBadgeStyle::Design design) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (design == TextBadgeStyle::Design::rounded) {
        const QString family = roundedFamily();
        if (!family.isEmpty())
            font.setFamilies({family});
    }
    // Set in points: on our 72 dpi pictures a point is one output pixel,
    // and unlike a pixel size it keeps its fraction.
    font.setPointSizeF(size > 0 ? size : 1);
    font.setWeight(weight);
    // Without hinting, glyph positions follow the fractional size instead of snapping to whole
    // pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::optional<QImage> OverlaySprites::textBadge(const QString& text, const QString& key, const TextBadgeStyle& style) {
    // All five values are bounded before any is used, so the int casts in the key and the sizes
    // below stay in range.
    const double values[] = {style.fontSize, style.maxWidth, style.inset, style.cornerRadius, style.backgroundOpacity};
    for (double value : values)
        if (!std::isfinite(value) || std::abs(value) > kLargestSide)
            return std::nullopt;
    // The key truncates fontSize and maxWidth, so sizes 14.2 and 14.8 share one sprite.
    const QString fullKey = QStringLiteral("text-") + key + u'-' + QString::number(static_cast<int>(style.fontSize))
        + u'-' + QString::number(static_cast<int>(style.maxWidth));
    if (auto hit = cached(fullKey))
        return hit;

    // Measured with the same layout that draws it, on a 72 dpi device.
    QImage device = bitmap(1, 1);
    if (device.isNull())
        return std::nullopt;
    QTextLayout layout(text, badgeFont(style.fontSize, style.weight, style.design), &device);
    QTextOption option(Qt::AlignHCenter);
    // Words that do not fit the line width are broken anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double lineWidth = std::max(1.0, style.maxWidth - 2 * style.inset);
    double textWidth = 0;
    double textHeight = 0;
    layout.beginLayout();
    // Lines stack from y 0; the width is the widest line's natural width, which can be less than
    // lineWidth.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, textHeight));
        textHeight += line.height();
        textWidth = std::max(textWidth, line.naturalTextWidth());
    }
    layout.endLayout();

    const std::optional<int> width = side(std::ceil(textWidth + 2 * style.inset));
    // The height is padded by 1.3·inset in total and the width by 2·inset; e.g. text 100 × 40 with
    // inset 10 gives 120 × 53.
    const std::optional<int> height = side(std::ceil(textHeight + 1.3 * style.inset));
    if (!width || !height)
        return std::nullopt;
    // The lambda holds `layout` and the sizes by reference, and sprite runs it before returning.
    return sprite(fullKey, *width, *height, [&](QPainter& painter) {
        // NaN cannot reach the clamp, since non-finite values were rejected above.
        const float opacity = static_cast<float>(std::clamp(style.backgroundOpacity, 0.0, 1.0));
        painter.fillPath(roundedRect(QRectF(0, 0, *width, *height), *height, style.cornerRadius),
                         QColor::fromRgbF(0, 0, 0, opacity));
        // The text rectangle (inset, (height − sh) / 2, width − 2·inset, sh);
        // the lines were centred on the layout width, so centre that on it.
        const QRectF textRect =
            imageRect(QRectF(style.inset, (*height - textHeight) * 0.5, *width - 2 * style.inset, textHeight), *height);
        painter.setPen(Qt::white);
        // The lines were centred within lineWidth, so the layout's origin goes lineWidth / 2 to
        // the left of the text rectangle's centre.
        layout.draw(&painter, QPointF(textRect.center().x() - lineWidth / 2, textRect.top()));
    });
}

std::optional<QImage> OverlaySprites::shadowSprite(const QString& key, int width, int height, int margin,
                                                   double offsetFactor, double blurFactor, const QColor& color,
                                                   const QPainterPath& shape) {
    // The margin on every side gives the blur and the offset room inside the picture.
    const std::optional<int> outerWidth = side(width + 2.0 * margin);
    const std::optional<int> outerHeight = side(height + 2.0 * margin);
    if (!outerWidth || !outerHeight)
        return std::nullopt;
    // The shadow moves by −offsetFactor·margin in bottom-left y, so it falls downward, and is
    // blurred by blurFactor·margin.
    return sprite(
        key, *outerWidth, *outerHeight, [&](QPainter& painter) { painter.fillPath(shape, Qt::black); },
        [&](const QImage& body) { return withShadow(body, QPointF(0, -offsetFactor * margin), blurFactor * margin, color); });
}

std::optional<QImage> OverlaySprites::panelShadow(double width, double height, double cornerRadius) {
    const std::optional<int> w = side(width), h = side(height), r = radius(cornerRadius);
    if (!w || !h || !r)
        return std::nullopt;
    const QString key = QStringLiteral("panel-shadow-") + sizeKey(*w, *h) + u'-' + QString::number(*r);
    // Checked here as well, so a hit builds neither the margin nor the path.
    if (auto hit = cached(key))
        return hit;
    // e.g. height 600 gives margin 30, and height 100 gives the minimum 12.
    const int margin = std::max(12, static_cast<int>(0.05 * *h));
    // The panel sits at the margin inside a picture of the outer height, which is the height the
    // flip needs.
    const QPainterPath shape = roundedRect(QRectF(margin, margin, *w, *h), *h + 2.0 * margin, *r);
    return shadowSprite(key, *w, *h, margin, 0.3, 0.8, QColor::fromRgbF(0, 0, 0, 0.45f), shape);
}

std::optional<QImage> OverlaySprites::panelMask(double width, double height, double cornerRadius) {
    const std::optional<int> w = side(width), h = side(height), r = radius(cornerRadius);
    if (!w || !h || !r)
        return std::nullopt;
    const QString key = QStringLiteral("panel-mask-") + sizeKey(*w, *h) + u'-' + QString::number(*r);
    // No margin: the mask is exactly the panel's size, white inside its rounded outline.
    return sprite(key, *w, *h,
                  [&](QPainter& painter) { painter.fillPath(roundedRect(QRectF(0, 0, *w, *h), *h, *r), Qt::white); });
}

std::optional<QImage> OverlaySprites::panelBorder(double width, double height, double cornerRadius, double lineWidth) {
    const std::optional<int> w = side(width), h = side(height), r = radius(cornerRadius);
    if (!w || !h || !r || !std::isfinite(lineWidth) || std::abs(lineWidth) > kLargestSide)
        return std::nullopt;
    // Line width is keyed in tenths, so 1.25 and 1.29 share the key part 12.
    const QString key = QStringLiteral("panel-border-") + sizeKey(*w, *h) + u'-' + QString::number(*r) + u'-'
        + QString::number(static_cast<int>(10 * lineWidth));
    const double lw = lineWidth;
    return sprite(key, *w, *h, [&](QPainter& painter) {
        // The white line is centred half a line width in, so its outer edge touches the picture's
        // edge; its radius shrinks by lw/2 to follow the outline, but not below 1.
        painter.strokePath(roundedRect(QRectF(lw / 2, lw / 2, *w - lw, *h - lw), *h, std::max(1.0, *r - lw / 2)),
                           roundPen(QColor::fromRgbF(1, 1, 1, 0.85f), lw));
        // A one-pixel dark line spanning lw to lw + 1, right against the white line's inner edge.
        painter.strokePath(
            roundedRect(QRectF(lw + 0.5, lw + 0.5, *w - 2 * lw - 1, *h - 2 * lw - 1), *h, std::max(1.0, *r - lw)),
            roundPen(QColor::fromRgbF(0, 0, 0, 0.18f), 1));
    });
}

std::optional<QImage> OverlaySprites::shapeShadow(WebcamShape shape, double width, double height) {
    const std::optional<int> w = side(width), h = side(height);
    if (!w || !h)
        return std::nullopt;
    const QString key = QStringLiteral("shadow-") + shapeName(shape) + u'-' + sizeKey(*w, *h);
    if (auto hit = cached(key))
        return hit;
    // e.g. height 100 gives 12, and heights up to 74 give the minimum 8.
    const int margin = std::max(8, static_cast<int>(0.12 * *h));
    const QPainterPath path = webcamShape(shape, QRectF(margin, margin, *w, *h), *h + 2.0 * margin);
    // Offset and blur are fractions of the margin: margin 12 gives an offset of 4.2 downward and a
    // blur of 10.8.
    return shadowSprite(key, *w, *h, margin, 0.35, 0.9, QColor::fromRgbF(0, 0, 0, 0.55f), path);
}

std::optional<QImage> OverlaySprites::shapeMask(WebcamShape shape, double width, double height) {
    const std::optional<int> w = side(width), h = side(height);
    if (!w || !h)
        return std::nullopt;
    const QString key = QStringLiteral("mask-") + shapeName(shape) + u'-' + sizeKey(*w, *h);
    // Like panelMask, the mask is exactly the picture's size with no margin.
    return sprite(key, *w, *h,
                  [&](QPainter& painter) { painter.fillPath(webcamShape(shape, QRectF(0, 0, *w, *h), *h), Qt::white); });
}

}  // namespace rendivo
