/*
 * Turns one recorded annotation mark into painter calls and reports the area it touched. draw maps
 * each normalized point through the caller's mapping and gives up on any non-finite result. It
 * then derives the colour and a line width of at least 1 device unit, and dispatches on the mark's
 * kind to a helper in the anonymous namespace. Pen and highlighter points are first cut to the
 * revealed fraction by trimPolyline, and arrows are cut inside drawArrow. Rectangles, ellipses and
 * text are drawn whole once the fraction is above 0. Each helper returns its bounds grown by
 * kEdge, and revealFraction turns a time into the fraction draw expects.
 */
#include "render/LiveAnnotationRenderer.h"

#include "render/SharedDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// The highest alpha a highlighter's colour gets; it both scales the item's opacity and caps it in
// the highlighter case of draw.
constexpr double kHighlighterAlpha = 0.55;
// The highlighter's width as a multiple of the pen line width lw.
constexpr double kHighlighterWidth = 3.5;

// 0…1; a value that is not a number counts as `fallback`.
double unit(double value, double fallback) {
    // Only NaN takes the fallback; positive and negative infinity clamp to 1 and 0.
    return std::isnan(value) ? fallback : std::clamp(value, 0.0, 1.0);
}

bool finite(QPointF point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

double length(QPointF d) {
    return std::hypot(d.x(), d.y());
}

// The rectangle spanned by `points`, grown by `margin` on every side.
QRectF around(const std::vector<QPointF>& points, double margin) {
    // An empty list spans nothing, and the null rectangle is what draw hands back as nothing
    // painted.
    if (points.empty())
        return QRectF();
    // Seeded from the first point so the min/max loop needs no sentinels; e.g. points (3,5) and
    // (1,8) give left 1, right 3, top 5, bottom 8.
    double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // With margin 2 the example above becomes (−1,3) to (5,10).
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-margin, -margin, margin, margin);
}

// Antialiasing reaches a pixel beyond a shape's edge.
constexpr double kEdge = 2;

// Round caps make stroke ends half discs; drawArrow passes MiterJoin instead.
QPen strokePen(const QColor& color, double width, Qt::PenJoinStyle join = Qt::RoundJoin) {
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::RoundCap, join);
}

// A pen or highlighter stroke: a dot of diameter `width` where all points
// coincide (QPainterPath keeps no zero-length segment to put round caps
// on), the smoothed path otherwise.
QRectF drawStroke(QPainter& painter, const std::vector<QPointF>& points, const QColor& color, double width) {
    if (points.empty())
        return QRectF();
    painter.setPen(strokePen(color, width));
    painter.setBrush(color);
    // Compared exactly: points that differ by any amount are drawn as a path.
    const bool dot = std::all_of(points.begin(), points.end(), [&](QPointF p) { return p == points.front(); });
    if (dot) {
        // The dot is filled only, since an outline would make it wider than `width`.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(points.front(), width / 2, width / 2);
        return around(points, width / 2 + kEdge);
    }
    // The brush is cleared so the open path is stroked and not filled between its ends.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(smoothedStrokePath(points));
    // The curves stay inside the hull of their points.
    return around(points, width / 2 + kEdge);
}

QRectF drawArrow(QPainter& painter, QPointF start, QPointF end, double fraction, const QColor& color, double lw) {
    // Below 1 the tip slides along start→end; e.g. fraction 0.5 from (0,0) to (10,0) puts the tip
    // at (5,0).
    const QPointF tip = fraction < 1 ? start + fraction * (end - start) : end;
    const QPointF d = tip - start;
    const double distance = length(d);
    // Under half a device unit, or NaN, draws nothing; this also keeps the division below away
    // from zero.
    if (!(distance > 0.5))
        return QRectF();
    const QPointF u = d / distance;
    // The head scales with the line width: lw 2 gives a head 6.4 long and 5.2 wide.
    const double headLength = 3.2 * lw;
    const double headWidth = 2.6 * lw;
    painter.setPen(strokePen(color, lw, Qt::MiterJoin));
    // The shaft ends 0.2 of a head length past the head's base, where the head is wider than the
    // line, so the round cap lies under the head.
    painter.drawLine(start, tip - 0.8 * headLength * u);

    const QPointF base = tip - headLength * u;
    // u turned a quarter turn and scaled to half the head width; base ± across are the head's back
    // corners.
    const QPointF across = (headWidth / 2) * QPointF(-u.y(), u.x());
    QPainterPath head;
    head.setFillRule(Qt::WindingFill);
    head.moveTo(tip);
    head.lineTo(base + across);
    head.lineTo(base - across);
    head.closeSubpath();
    painter.fillPath(head, color);
    // A margin of 1.3·lw equals the head's half width, which reaches sideways beyond the line from
    // start to tip.
    return around({start, tip}, 1.3 * lw + kEdge);
}

QRectF drawShape(QPainter& painter, LiveAnnotationItem::Kind kind, QPointF a, QPointF b, const QColor& color, double lw) {
    // Inset by half the line width so the stroke, centred on the outline, stays within the box
    // dragged from a to b.
    QRectF rect = QRectF(a, b).normalized().adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2);
    // A stroke wider than the shape leaves nothing inside it to draw.
    if (rect.width() < 0 || rect.height() < 0)
        return QRectF();
    painter.setBrush(Qt::NoBrush);
    if (kind == LiveAnnotationItem::Kind::rectangle) {
        // Flat caps with round joins give the closed rectangle rounded outer corners.
        painter.setPen(QPen(QBrush(color), lw, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.drawRect(rect);
    } else {
        painter.setPen(QPen(QBrush(color), lw));
        painter.drawEllipse(rect);
    }
    // The un-inset box a→b already holds the stroke's outer edge, so only kEdge is added.
    return around({a, b}, kEdge);
}

// The text hangs below its anchor, on a dark rounded background.
QRectF drawText(QPainter& painter, const LiveAnnotationItem& item, QPointF anchor, const QColor& color,
                double referenceLength, TextPlaceholder placeholderWanted) {
    const bool placeholder = !item.text || item.text->isEmpty();
    if (placeholder && placeholderWanted == TextPlaceholder::none)
        return QRectF();
    const QString shown = placeholder ? QStringLiteral("Text") : *item.text;
    const QColor textColor = placeholder ? QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.8f) : color;
    // std::max(NaN, 6.0) yields NaN, so a NaN product has to be rejected before the minimum size
    // of 6 is applied.
    const double product = referenceLength * item.fontScale;
    if (std::isnan(product))
        return QRectF();
    const double fontSize = std::max(product, 6.0);
    const AttributedText text = whiteboardAttributedText(shown, textColor, fontSize);
    const std::optional<QSizeF> size = measuredTextSize(text);
    if (!size)
        return QRectF();
    const double w = size->width();
    const double h = size->height();
    // The background pads the text by a quarter of the font size left and right and by 0.15 above
    // and below; e.g. fontSize 20 pads 5 and 3.
    const QRectF background(anchor.x() - 0.25 * fontSize, anchor.y() - 0.15 * fontSize, w + 0.5 * fontSize,
                            h + 0.3 * fontSize);
    QPainterPath backgroundPath;
    backgroundPath.addRoundedRect(background, 0.2 * fontSize, 0.2 * fontSize);
    // The background alpha is 0.35 times the mark's opacity, clamped to 0…1; a NaN opacity gives
    // 0.35.
    painter.fillPath(backgroundPath, QColor::fromRgbF(0, 0, 0, static_cast<float>(unit(item.opacity * 0.35, 0.35))));
    // The text frame starts 3 units above the anchor and is 6 units larger than the measured size
    // each way.
    const QRectF frame(anchor.x(), anchor.y() - 3, w + 6, h + 6);
    drawAttributedText(painter, text, frame);
    // Glyphs may overhang their line box a little.
    return background.united(frame).adjusted(-0.5 * fontSize, -0.5 * fontSize, 0.5 * fontSize, 0.5 * fontSize);
}

}  // namespace

// A fraction of 0 or less, or NaN, draws nothing, and so does a mark without points; a single
// point mapped to a non-finite position drops the whole mark.
QRectF LiveAnnotationRenderer::draw(const LiveAnnotationItem& item, const PointMapping& mapping, QPainter& painter,
                                    double fraction, double referenceLength, TextPlaceholder placeholder) {
    if (!(fraction > 0) || item.points.empty())
        return QRectF();
    std::vector<QPointF> points;
    points.reserve(item.points.size());
    for (const NormalizedPoint& point : item.points) {
        points.push_back(mapping(point));
        if (!finite(points.back()))
            return QRectF();
    }
    QColor color = drawingColor(item.color);
    // A NaN opacity means fully opaque.
    color.setAlphaF(static_cast<float>(unit(item.opacity, 1)));
    // e.g. width 0.004 at reference length 1000 gives lw 4; anything below 1 is raised to 1.
    const double scaled = item.width * referenceLength;
    const double lw = scaled > 1 ? scaled : 1;  // also for a width that is not a number
    // An infinite width or reference length still ends here.
    if (!std::isfinite(lw))
        return QRectF();

    using Kind = LiveAnnotationItem::Kind;
    switch (item.kind) {
    case Kind::pen:
        return drawStroke(painter, trimPolyline(points, fraction), color, lw);
    case Kind::highlighter: {
        // Saved and restored so the Multiply composition does not stay on the caller's painter.
        painter.save();
        // Multiply darkens what lies under the marker instead of covering it.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        QColor marker = color;
        marker.setAlphaF(static_cast<float>(
            unit(std::min(item.opacity * kHighlighterAlpha, kHighlighterAlpha), kHighlighterAlpha)));
        const QRectF painted = drawStroke(painter, trimPolyline(points, fraction), marker, lw * kHighlighterWidth);
        painter.restore();
        return painted;
    }
    case Kind::arrow:
        // Only points 0 and 1, start and end, are used; fewer than two draw nothing.
        return points.size() >= 2 ? drawArrow(painter, points[0], points[1], fraction, color, lw) : QRectF();
    case Kind::rectangle:
    case Kind::ellipse:
        // Points 0 and 1 are opposite corners of the box.
        return points.size() >= 2 ? drawShape(painter, item.kind, points[0], points[1], color, lw) : QRectF();
    case Kind::text: {
        painter.save();
        // Text is anchored at the first point only, and the fraction plays no part.
        const QRectF painted = drawText(painter, item, points.front(), color, referenceLength, placeholder);
        painter.restore();
        return painted;
    }
    }
    // Reached only for a kind value outside the listed enumerators.
    return QRectF();
}

std::vector<QPointF> LiveAnnotationRenderer::trimPolyline(const std::vector<QPointF>& points, double fraction) {
    if (fraction >= 1 || points.size() < 2)
        return points;
    double total = 0;
    for (size_t i = 1; i < points.size(); ++i)
        total += length(points[i] - points[i - 1]);
    // A total of 0 means every point coincides, so the points come back whole.
    if (!(total > 0))
        return points;

    // The arc length to stop at; e.g. segments of 3 and 4 with fraction 0.5 give target 3.5.
    const double target = fraction * total;
    std::vector<QPointF> result{points.front()};
    double walked = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const double segment = length(points[i] - points[i - 1]);
        // Whole segments ending before the target are kept, and the first one reaching it is cut.
        // In the example, segment 3 < 3.5 is kept, and the second gives along 0.125, stopping an
        // eighth of the way in.
        if (walked + segment < target) {
            result.push_back(points[i]);
            walked += segment;
            continue;
        }
        // A zero-length segment is met here only when the target equals walked, and its start
        // point is taken.
        const double along = segment > 0 ? (target - walked) / segment : 0;
        result.push_back(points[i - 1] + along * (points[i] - points[i - 1]));
        break;
    }
    return result;
}

double LiveAnnotationRenderer::revealFraction(const LiveAnnotationItem& item, double time) {
    // A duration of 0.01 or less, or NaN, reveals the whole mark at once.
    if (!(item.drawDuration > 0.01))
        return 1;
    // Whole from the end of the duration on, whatever the rounding of the division.
    if (time >= item.t + item.drawDuration)
        return 1;
    // e.g. t 2, duration 4 and time 3 give 0.25; times before t clamp to 0.
    return std::clamp((time - item.t) / item.drawDuration, 0.0, 1.0);
}

}  // namespace rendivo
