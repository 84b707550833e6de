#include "model/WhiteboardDocument.h"

#include "model/Json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace rendivo {

namespace {

bool hasFiniteGeometry(const WhiteboardStroke& stroke) {
    return std::isfinite(stroke.width)
        && std::all_of(stroke.points.cbegin(), stroke.points.cend(), [](const QPointF& p) { return isFinite(p); });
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
    // Element by element even when the lists are shared, so that a NaN
    // stays unequal to itself as in the records' own comparisons.
    return canvasSize.width() == other.canvasSize.width() && canvasSize.height() == other.canvasSize.height()
        && std::equal(strokes.cbegin(), strokes.cend(), other.strokes.cbegin(), other.strokes.cend())
        && std::equal(items.cbegin(), items.cend(), other.items.cbegin(), other.items.cend());
}

WhiteboardDocument WhiteboardDocument::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardDocument");
    WhiteboardDocument document;

    const QSizeF size = json::decode<QSizeF>(o, QStringLiteral("canvasSize"), defaultCanvasSize());
    const bool usable = std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0
        && size.height() > 0;
    document.canvasSize = usable ? size : defaultCanvasSize();

    std::vector<WhiteboardStroke> strokes = json::decodeLossyList<WhiteboardStroke>(o, QStringLiteral("strokes"));
    std::erase_if(strokes, [](const WhiteboardStroke& s) { return !hasFiniteGeometry(s); });
    document.strokes = QList<WhiteboardStroke>(std::make_move_iterator(strokes.begin()),
                                               std::make_move_iterator(strokes.end()));

    std::vector<WhiteboardItem> items = json::decodeLossyList<WhiteboardItem>(o, QStringLiteral("items"));
    std::erase_if(items, [](const WhiteboardItem& item) { return !hasFiniteFrame(item); });
    document.items = QList<WhiteboardItem>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return document;
}

QJsonValue WhiteboardDocument::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("canvasSize"), canvasSize);
    json::put(o, QStringLiteral("strokes"), std::vector<WhiteboardStroke>(strokes.cbegin(), strokes.cend()));
    json::put(o, QStringLiteral("items"), std::vector<WhiteboardItem>(items.cbegin(), items.cend()));
    return o;
}

QSize whiteboardVideoSize(QSizeF canvasSize) {
    if (!std::isfinite(canvasSize.width()) || !std::isfinite(canvasSize.height()))
        canvasSize = WhiteboardDocument::defaultCanvasSize();
    const double scaled =
        std::round(kWhiteboardVideoWidth * canvasSize.height() / std::max(canvasSize.width(), 1.0));
    // Keeps the cast defined for absurd shapes; such a size fails later at the writer.
    const double bounded = std::min(scaled, double(std::numeric_limits<int>::max() - 1));
    const int height = std::max(2, 2 * static_cast<int>(std::floor(bounded / 2)));
    return QSize(kWhiteboardVideoWidth, height);
}

}  // namespace rendivo
