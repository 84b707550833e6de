#include "whiteboard/WhiteboardRenderer.h"

#include "render/PointerDrawing.h"
#include "render/SharedDrawing.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardItemGeometry.h"
#include "whiteboard/WhiteboardLayerCache.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <span>

namespace rendivo {

namespace {

// The pointer's size as a share of the canvas height.
constexpr double kPointerShare = 0.035;
constexpr double kThinnestArrow = 3.2;
constexpr double kShortestArrow = 0.5;

QColor grey(double level) {
    const auto l = static_cast<float>(level);
    return QColor::fromRgbF(l, l, l, 1.0f);
}

bool allFinite(std::span<const QPointF> points) {
    return std::all_of(points.begin(), points.end(), [](const QPointF& p) { return isFinite(p); });
}

// A NaN or an infinity reaching the raster engine is turned into integers
// there; such an element is not drawn at all.
bool drawable(const WhiteboardItem& item) {
    if (const auto* arrow = item.arrow())
        return isFinite(arrow->start) && isFinite(arrow->end) && std::isfinite(arrow->width);
    if (const auto* rectangle = item.rectangle())
        return isFinite(rectangle->frame) && std::isfinite(rectangle->width);
    return isFinite(itemFrame(item));
}

bool drawable(const WhiteboardStroke& stroke) {
    return std::isfinite(stroke.width) && allFinite(stroke.points);
}

void drawImage(const WhiteboardImage& image, QPainter& painter, WhiteboardImageCache& cache) {
    const QRectF frame = image.frame.normalized();
    if (const std::optional<QImage> picture = cache.image(image.url))
        painter.drawImage(frame, *picture);
    else
        painter.fillRect(frame, grey(0.9));
}

void drawRectangle(const WhiteboardRectangle& rectangle, QPainter& painter) {
    const double inset = rectangle.width / 2;
    QPen pen(drawingColor(rectangle.color), rectangle.width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rectangle.frame.normalized().adjusted(inset, inset, -inset, -inset));
}

// The board's items (with `withItems`) and its strokes from `firstStroke`
// on, in canvas units on the painter as it is.
void drawCommitted(const WhiteboardDocument& document, bool withItems, qsizetype firstStroke, QPainter& painter,
                   WhiteboardImageCache& cache) {
    if (withItems)
        for (const WhiteboardItem& item : document.items)
            drawWhiteboardItem(item, painter, cache);
    for (qsizetype i = firstStroke; i < document.strokes.size(); ++i)
        drawWhiteboardStroke(document.strokes[i], painter);
}

// The largest side of a kept picture; a larger area is drawn directly.
constexpr double kLargestKeptSide = 16384;

// A kept picture blitted at the painter's origin gives exactly the pixels
// of drawing there when the painter maps the origin to a whole device pixel
// without scaling, blends normally at full opacity, and draws into a raster
// picture of a format the picture is made in; any other painter draws
// directly.
std::optional<WhiteboardLayerCache::Key> keptPictureKey(QSizeF canvasSize, QSizeF pixelSize, const QPainter& painter) {
    const QSize pixels(int(pixelSize.width()), int(pixelSize.height()));
    if (pixelSize.width() > kLargestKeptSide || pixelSize.height() > kLargestKeptSide
        || QSizeF(pixels) != pixelSize)
        return std::nullopt;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx())
        || transform.dy() != std::round(transform.dy()))
        return std::nullopt;
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    const auto* target = static_cast<const QImage*>(engine->paintDevice());
    if (target->format() != QImage::Format_ARGB32_Premultiplied && target->format() != QImage::Format_RGB32)
        return std::nullopt;
    return WhiteboardLayerCache::Key{canvasSize,          pixels, target->format(), target->dotsPerMeterX(),
                                     target->dotsPerMeterY(), int(painter.renderHints())};
}

// The committed board from `layers`, or none where it must be drawn directly.
std::optional<QImage> keptBoard(const WhiteboardDocument& document, QSizeF canvasSize, QSizeF pixelSize, double scale,
                                const QPainter& painter, WhiteboardImageCache& cache, WhiteboardLayerCache& layers) {
    const std::optional<WhiteboardLayerCache::Key> key = keptPictureKey(canvasSize, pixelSize, painter);
    if (!key)
        return std::nullopt;
    // A picture drawn with other images (a file replaced, decoded at last,
    // or dropped) is stale.
    std::vector<std::int64_t> imageVersions;
    for (const WhiteboardItem& item : document.items)
        if (const auto* image = item.image(); image && drawable(item)) {
            const std::optional<QImage> picture = cache.image(image->url);
            imageVersions.push_back(picture ? picture->cacheKey() : 0);
        }
    return layers.picture(document, *key, imageVersions, [&](QImage& picture, bool fresh, qsizetype firstStroke) {
        QPainter onPicture(&picture);
        onPicture.setRenderHints(painter.renderHints());
        // Clipped as the direct drawing is: a clip changes how the raster
        // engine blends the edges of a line.
        onPicture.setClipRect(QRectF(picture.rect()));
        if (fresh)
            onPicture.fillRect(picture.rect(), Qt::white);
        onPicture.scale(scale, scale);
        onPicture.setRenderHint(QPainter::Antialiasing);
        onPicture.setRenderHint(QPainter::SmoothPixmapTransform);
        drawCommitted(document, fresh, firstStroke, onPicture, cache);
    });
}

}  // namespace

void drawWhiteboard(const WhiteboardDocument& document, const std::optional<WhiteboardStroke>& activeStroke,
                    const std::optional<WhiteboardItem>& draftItem, const std::optional<WhiteboardPointer>& pointer,
                    QSizeF canvasSize, QSizeF pixelSize, QPainter& painter, WhiteboardImageCache& cache,
                    WhiteboardLayerCache* layers) {
    if (!(pixelSize.width() > 0 && pixelSize.height() > 0 && std::isfinite(pixelSize.width())
          && std::isfinite(pixelSize.height())))
        return;
    painter.save();
    // The canvas may reach past the area (another aspect ratio, the
    // spotlight's dimming of the whole canvas); the caller's pixels there
    // stay as they are.
    const QRectF area(QPointF(0, 0), pixelSize);
    painter.setClipRect(area, Qt::IntersectClip);
    const double scale = pixelSize.width() / std::max(canvasSize.width(), 1.0);
    const bool drawsCanvas = std::isfinite(scale) && scale > 0;
    const std::optional<QImage> committed =
        layers && drawsCanvas ? keptBoard(document, canvasSize, pixelSize, scale, painter, cache, *layers)
                              : std::nullopt;
    if (committed)
        painter.drawImage(QPointF(0, 0), *committed);
    else
        painter.fillRect(area, Qt::white);
    if (drawsCanvas) {
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!committed)
            drawCommitted(document, true, 0, painter, cache);
        if (activeStroke)
            drawWhiteboardStroke(*activeStroke, painter);
        if (draftItem)
            drawWhiteboardItem(*draftItem, painter, cache);
        const double pointerSize = kPointerShare * canvasSize.height();
        if (pointer && isFinite(pointer->point) && allFinite(pointer->trail) && std::isfinite(pointerSize))
            drawPointer(painter, pointer->style, pointer->point, pointer->trail, pointerSize, canvasSize);
    }
    painter.restore();
}

void drawWhiteboardItem(const WhiteboardItem& item, QPainter& painter, WhiteboardImageCache& cache) {
    if (!drawable(item))
        return;
    if (const auto* image = item.image())
        drawImage(*image, painter, cache);
    else if (const auto* text = item.text())
        drawWhiteboardText(*text, painter);
    else if (const auto* arrow = item.arrow())
        drawWhiteboardArrow(*arrow, painter);
    else if (const auto* rectangle = item.rectangle())
        drawRectangle(*rectangle, painter);
}

void drawWhiteboardStroke(const WhiteboardStroke& stroke, QPainter& painter) {
    if (stroke.points.isEmpty() || !drawable(stroke))
        return;
    const QColor color = drawingColor(stroke.color);
    if (stroke.points.size() == 1) {
        const double radius = stroke.width / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(stroke.points.front(), radius, radius);
        return;
    }
    painter.setPen(QPen(color, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(smoothedStrokePath(stroke.points));
}

void drawWhiteboardText(const WhiteboardText& text, QPainter& painter) {
    const QRectF frame = textFrame(text);
    if (!isFinite(frame))
        return;
    const bool placeholder = text.text.isEmpty();
    const AttributedText shown =
        whiteboardAttributedText(placeholder ? QStringLiteral("Text") : text.text,
                                 placeholder ? grey(0.6) : drawingColor(text.color), text.fontSize);
    // The layout box is 4 units larger than the frame on its top and right,
    // and the lines fill it from its top.
    const QRectF layoutBox(frame.left(), frame.bottom() - (frame.height() + 4), frame.width() + 4, frame.height() + 4);
    drawAttributedText(painter, shown, layoutBox);
}

void drawWhiteboardArrow(const WhiteboardArrow& arrow, QPainter& painter) {
    const QPointF d = arrow.end - arrow.start;
    const double length = std::hypot(d.x(), d.y());
    if (!(length > kShortestArrow) || !std::isfinite(length) || !std::isfinite(arrow.width))
        return;
    const double w = std::max(arrow.width, kThinnestArrow);
    const QPointF u = d / length;
    const QPointF across(-u.y(), u.x());
    const double headLength = 3.2 * w;
    const double headWidth = 2.6 * w;
    const QColor color = drawingColor(arrow.color);

    // The shaft stops inside the head, so its round cap never shows past the tip.
    painter.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(arrow.start, arrow.end - 0.8 * headLength * u);

    const QPointF base = arrow.end - headLength * u;
    QPainterPath head;
    head.setFillRule(Qt::WindingFill);
    head.addPolygon(QPolygonF({arrow.end, base + headWidth / 2 * across, base - headWidth / 2 * across}));
    head.closeSubpath();
    painter.fillPath(head, color);
}

}  // namespace rendivo
