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

// The board's items and strokes, in canvas units on the painter as it is.
void drawCommitted(const WhiteboardDocument& document, QPainter& painter, WhiteboardImageCache& cache) {
    for (const WhiteboardItem& item : document.items)
        drawWhiteboardItem(item, painter, cache);
    for (const WhiteboardStroke& stroke : document.strokes)
        drawWhiteboardStroke(stroke, painter);
}

// What text may overhang its layout box by: a glyph's side bearings.
constexpr double kTextOverhangShare = 0.25;

// The box a text is laid out in: 4 units larger than its frame on the top
// and the right, the lines filling it from its top.
QRectF textLayoutBox(const QRectF& frame) {
    return QRectF(frame.left(), frame.bottom() - (frame.height() + 4), frame.width() + 4, frame.height() + 4);
}

QRectF arrowInkBounds(const WhiteboardArrow& arrow) {
    const QPointF d = arrow.end - arrow.start;
    const double length = std::hypot(d.x(), d.y());
    if (!(length > kShortestArrow) || !std::isfinite(length))
        return {};
    // The head reaches 1.3 widths beside the line, further than the shaft's round caps.
    const double reach = 1.3 * std::max(arrow.width, kThinnestArrow);
    return QRectF(arrow.start, arrow.end).normalized().adjusted(-reach, -reach, reach, reach);
}

// What antialiasing adds around an element's ink, in pixels.
constexpr double kAreaEdgePixels = 2;

// Whether a stroke may put ink in `area` (canvas units), given the
// antialiased `edge`: each piece of the smoothed path keeps within the box
// of the three points it is drawn from.
bool strokeReaches(const WhiteboardStroke& stroke, const QRectF& area, double edge) {
    const qsizetype count = stroke.points.size();
    const double reach = std::abs(stroke.width) / 2 + edge;
    const QRectF grown = area.adjusted(-reach, -reach, reach, reach);
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF& a = stroke.points[std::max<qsizetype>(i - 1, 0)];
        const QPointF& b = stroke.points[i];
        const QPointF& c = stroke.points[std::min(i + 1, count - 1)];
        const double left = std::min({a.x(), b.x(), c.x()});
        const double right = std::max({a.x(), b.x(), c.x()});
        const double top = std::min({a.y(), b.y(), c.y()});
        const double bottom = std::max({a.y(), b.y(), c.y()});
        if (right >= grown.left() && left <= grown.right() && bottom >= grown.top() && top <= grown.bottom())
            return true;
    }
    return false;
}

// Whether an item may put ink in `area`: a rectangle's outline leaves its
// middle untouched; any other item is taken as its whole box.
bool itemReaches(const WhiteboardItem& item, const QRectF& area, double edge) {
    if (const auto* rectangle = item.rectangle()) {
        const double inset = std::abs(rectangle->width) + edge;
        const QRectF middle = rectangle->frame.normalized().adjusted(inset, inset, -inset, -inset);
        return !(middle.isValid() && middle.contains(area));
    }
    return true;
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
    imageVersions.reserve(size_t(document.items.size()));
    for (const WhiteboardItem& item : document.items) {
        std::int64_t version = 0;
        if (const auto* image = item.image(); image && drawable(item))
            if (const std::optional<QImage> picture = cache.image(image->url))
                version = picture->cacheKey();
        imageVersions.push_back(version);
    }
    const auto draw = [&](QImage& picture, const WhiteboardLayerCache::Redraw& redraw) {
        QPainter onPicture(&picture);
        onPicture.setRenderHints(painter.renderHints());
        // Clipped as the direct drawing is (a clip changes how the raster
        // engine blends the edges of a line), to a rectangle of whole pixels,
        // which leaves every pixel within it as the whole picture's clip does.
        onPicture.setClipRect(QRectF(redraw.area));
        if (redraw.fromWhite)
            onPicture.fillRect(redraw.area, Qt::white);
        onPicture.scale(scale, scale);
        onPicture.setRenderHint(QPainter::Antialiasing);
        onPicture.setRenderHint(QPainter::SmoothPixmapTransform);
        // An element whose box reaches the area may still leave it untouched
        // (a stroke passing by a corner, the hollow middle of a rectangle).
        const bool whole = redraw.area == picture.rect();
        const double edge = kAreaEdgePixels / scale;
        const QRectF area(redraw.area.x() / scale, redraw.area.y() / scale, redraw.area.width() / scale,
                          redraw.area.height() / scale);
        for (const qsizetype item : redraw.items)
            if (whole || itemReaches(document.items[item], area, edge))
                drawWhiteboardItem(document.items[item], onPicture, cache);
        for (const qsizetype stroke : redraw.strokes)
            if (whole || strokeReaches(document.strokes[stroke], area, edge))
                drawWhiteboardStroke(document.strokes[stroke], onPicture);
    };
    return layers.picture(document, *key, imageVersions, draw);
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
            drawCommitted(document, painter, cache);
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

QRectF whiteboardItemInkBounds(const WhiteboardItem& item) {
    if (!drawable(item))
        return {};
    if (const auto* arrow = item.arrow())
        return arrowInkBounds(*arrow);
    if (const auto* rectangle = item.rectangle()) {
        // The outline lies inside the frame; a width below zero turns it outwards.
        const double reach = std::abs(rectangle->width);
        return rectangle->frame.normalized().adjusted(-reach, -reach, reach, reach);
    }
    if (const auto* text = item.text()) {
        const QRectF frame = textFrame(*text);
        if (!isFinite(frame))
            return {};
        const double overhang = std::max(2.0, kTextOverhangShare * std::abs(text->fontSize));
        return textLayoutBox(frame).adjusted(-overhang, -overhang, overhang, overhang);
    }
    return item.image()->frame.normalized();
}

QRectF whiteboardStrokeInkBounds(const WhiteboardStroke& stroke) {
    if (stroke.points.isEmpty() || !drawable(stroke))
        return {};
    // The smoothed path keeps within its points; the pen adds half its width.
    const double reach = std::abs(stroke.width) / 2;
    QPointF least = stroke.points.front();
    QPointF most = least;
    for (const QPointF& point : stroke.points) {
        least = QPointF(std::min(least.x(), point.x()), std::min(least.y(), point.y()));
        most = QPointF(std::max(most.x(), point.x()), std::max(most.y(), point.y()));
    }
    return QRectF(least, most).adjusted(-reach, -reach, reach, reach);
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
    drawAttributedText(painter, shown, textLayoutBox(frame));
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
