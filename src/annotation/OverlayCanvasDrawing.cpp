#include "annotation/OverlayCanvasDrawing.h"

#include "annotation/LiveAnnotationSession.h"
#include "annotation/UndoLabel.h"
#include "render/LiveAnnotationRenderer.h"
#include "render/PointerDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rendivo {

namespace {

constexpr double kUndoRingRadius = 22;
// The label hangs below the ring with a gap of 8.
constexpr double kUndoLabelOffset = kUndoRingRadius + 8;
// The confirmation stays whole for this long before its end, fading before that.
constexpr double kUndoFlashFade = 0.45;

QColor whiteAt(double alpha) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

void drawUndoRing(QPainter& painter, QPointF centre, double progress) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - kUndoRingRadius, centre.y() - kUndoRingRadius, 2 * kUndoRingRadius,
                        2 * kUndoRingRadius);
    painter.setPen(QPen(whiteAt(0.28), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(circle);
    // From twelve o'clock clockwise: Qt counts angles anticlockwise in
    // sixteenths of a degree from three o'clock.
    const int start = 90 * 16;
    const int span = -static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 360 * 16));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.35f), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, start, span);
    painter.setPen(QPen(whiteAt(0.95), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, start, span);
    painter.restore();
}

}  // namespace

double overlayPointerSize(double height) {
    return std::max(0.035 * height, 8.0);
}

bool canvasAnimates(const LiveAnnotationSession& session) {
    return session.pointer() || session.inProgress() || session.undoHoldProgress() ||
           (session.undoFlashUntil() && *session.undoFlashUntil() > session.now());
}

void drawCanvas(QPainter& painter, QSizeF size, const LiveAnnotationSession& session) {
    const double width = size.width();
    const double height = size.height();
    const double now = session.now();
    const auto mapping = [width, height](NormalizedPoint p) { return QPointF(p.x * width, p.y * height); };
    const std::optional<QUuid>& typing = session.editingTextID();
    const auto placeholderFor = [&typing](const LiveAnnotationItem& item) {
        return typing && *typing == item.id ? TextPlaceholder::shown : TextPlaceholder::none;
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const LiveAnnotationItem& item : session.document().visibleItems(now, session.currentSourceID()))
        LiveAnnotationRenderer::draw(item, mapping, painter, LiveAnnotationRenderer::revealFraction(item, now),
                                     height, placeholderFor(item));
    if (const std::optional<LiveAnnotationItem>& item = session.inProgress())
        LiveAnnotationRenderer::draw(*item, mapping, painter, 1, height, placeholderFor(*item));
    painter.restore();

    const std::optional<NormalizedPoint>& pointer = session.pointer();
    if (!pointer || (session.mode() != AnnotationMode::annotate && session.handControls() == HandControlMode::off))
        return;
    const QPointF centre = mapping(*pointer);
    std::vector<QPointF> trail;
    for (const NormalizedPoint& point : session.recentTrailPoints())
        trail.push_back(mapping(point));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawPointer(painter, session.pointerStyle(), centre, trail, overlayPointerSize(height), size);
    painter.restore();

    const QPointF labelAt(centre.x(), centre.y() + kUndoLabelOffset);
    if (const std::optional<double>& hold = session.undoHoldProgress()) {
        drawUndoRing(painter, centre, *hold);
        drawUndoLabel(painter, QStringLiteral("Undo"), 0.9, labelAt);
    } else if (const std::optional<double>& until = session.undoFlashUntil()) {
        const double left = *until - now;
        if (left > 0)
            drawUndoLabel(painter, QStringLiteral("\u2713 Undo"), std::min(left / kUndoFlashFade, 1.0), labelAt);
    }
}

}  // namespace rendivo
