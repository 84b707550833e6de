#include "model/WhiteboardDocument.h"

#include "model/Json.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

bool hasFiniteGeometry(const WhiteboardStroke& stroke) {
    return std::isfinite(stroke.width)
        && std::all_of(stroke.points.begin(), stroke.points.end(), [](const QPointF& p) { return isFinite(p); });
}

// Whether the item's bounding frame would be finite. A text's frame is its
// origin plus a measured size bounded by the 4000 × 4000 layout constraint,
// so it is finite exactly when the origin and the font size are.
bool hasFiniteFrame(const WhiteboardItem& item) {
    if (const auto* image = item.image())
        return isFinite(image->frame);
    if (const auto* rectangle = item.rectangle())
        return isFinite(rectangle->frame);
    // An arrow's frame spans its two ends; ends far apart on either side of
    // 0 give a width or height that overflows to infinity.
    if (const auto* arrow = item.arrow())
        return isFinite(arrow->start) && isFinite(arrow->end) && std::isfinite(arrow->end.x() - arrow->start.x())
            && std::isfinite(arrow->end.y() - arrow->start.y());
    const auto* text = item.text();
    return isFinite(text->origin) && std::isfinite(text->fontSize);
}

}  // namespace

bool WhiteboardDocument::operator==(const WhiteboardDocument& other) const {
    return canvasSize.width() == other.canvasSize.width() && canvasSize.height() == other.canvasSize.height()
        && strokes == other.strokes && items == other.items;
}

WhiteboardDocument WhiteboardDocument::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardDocument");
    WhiteboardDocument document;

    const QSizeF size = json::decode<QSizeF>(o, QStringLiteral("canvasSize"), defaultCanvasSize());
    const bool usable = std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0
        && size.height() > 0;
    document.canvasSize = usable ? size : defaultCanvasSize();

    document.strokes = json::decodeLossyList<WhiteboardStroke>(o, QStringLiteral("strokes"));
    std::erase_if(document.strokes, [](const WhiteboardStroke& s) { return !hasFiniteGeometry(s); });

    document.items = json::decodeLossyList<WhiteboardItem>(o, QStringLiteral("items"));
    std::erase_if(document.items, [](const WhiteboardItem& item) { return !hasFiniteFrame(item); });
    return document;
}

QJsonValue WhiteboardDocument::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("canvasSize"), canvasSize);
    json::put(o, QStringLiteral("strokes"), strokes);
    json::put(o, QStringLiteral("items"), items);
    return o;
}

}  // namespace rendivo
