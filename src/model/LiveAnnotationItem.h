#pragma once

// One mark drawn over the screen during a take, with the media times at which
// it appeared and, when erased, disappeared.

#include "model/Json.h"
#include "model/NewUuid.h"
#include "model/NormalizedPoint.h"
#include "model/NormalizedRect.h"
#include "model/WhiteboardColor.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace rendivo {

struct LiveAnnotationItem {
    // The tools that leave a mark.
    enum class Kind { pen, highlighter, arrow, rectangle, ellipse, text };

    static constexpr WhiteboardColor kDefaultColor{0.12, 0.12, 0.14};

    QUuid id = newUuid();
    Kind kind = Kind::pen;
    // pen, highlighter: the polyline; arrow: start and tip; rectangle and
    // ellipse: two opposite corners; text: the top-left anchor.
    std::vector<NormalizedPoint> points;
    WhiteboardColor color = kDefaultColor;
    double width = 0.004;  // fraction of the canvas' reference length
    double opacity = 1;
    std::optional<QString> text;  // text marks only
    double fontScale = 0.04;      // text height as a fraction of the reference length
    double t = 0;                 // media time at which the mark was started
    double drawDuration = 0;      // seconds over which it is revealed on replay
    std::optional<double> end;    // media time at which it was erased
    // The capture source it was drawn on; absent: shown on every source.
    std::optional<QUuid> sourceID;

    bool operator==(const LiveAnnotationItem&) const = default;

    // A copy with every point moved; nothing is clamped.
    LiveAnnotationItem offsetBy(double dx, double dy) const;
    // The factor is raised to at least 0.05 (NaN counts as 0.05). Text grows
    // its font scale; other marks scale their points about the bounds' centre.
    LiveAnnotationItem scaledBy(double factor) const;
    // In normalised units; (0, 0, 0, 0) without points. Text spans its
    // estimated width: max(characters, 1) × fontScale × 0.32 by fontScale.
    NormalizedRect bounds() const;
    // The eraser's test: shapes and text by their grown bounds, strokes and
    // arrows by the distance to their segments; edges count as hits.
    bool isHit(NormalizedPoint point, double tolerance) const;

    // Most keys are lenient; `text`, `end` and `sourceID` fail the item when
    // present with a bad value, and one bad point empties `points`.
    static LiveAnnotationItem fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// The blocks an item owns on the heap (its points and its text), for the
// charge of a read that keeps many of them.
std::int64_t heapBytes(const LiveAnnotationItem& item);

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<LiveAnnotationItem::Kind> {
    using K = LiveAnnotationItem::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 6> values{{
        {K::pen, "pen"},
        {K::highlighter, "highlighter"},
        {K::arrow, "arrow"},
        {K::rectangle, "rectangle"},
        {K::ellipse, "ellipse"},
        {K::text, "text"},
    }};
};

}  // namespace rendivo::json
