/*
 * Draws the live overlay from the session's state in two layers: the visible marks, each grown by
 * its reveal fraction at the session's time, and the moving layer of the mark in progress, the
 * pointer with its trail and the hold-to-undo ring or confirmation label. The moving layer gathers
 * a bounding rectangle of what it painted so the canvas can repaint just that part. canvasAnimates
 * and canvasMarksReveal tell the canvas whether its redraw timer is still needed. Each drawing
 * function reads the session's clock once and uses that time throughout.
 */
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

// Radius of the hold-to-undo ring around the pointer centre, in the painter's units.
constexpr double kUndoRingRadius = 22;
// The label hangs below the ring with a gap of 8.
constexpr double kUndoLabelOffset = kUndoRingRadius + 8;
// The confirmation stays whole for this long before its end, fading before that.
constexpr double kUndoFlashFade = 0.45;
// The ring's widest pen is 5 wide, half of it outside the radius.
constexpr double kUndoRingPen = 3;
// How far the label's shadow may reach past undoLabelRect on each side; used only to widen the
// rectangle reported as painted.
constexpr double kLabelShadowReach = 6;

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
    // Negative spans run clockwise; for example, progress 0.25 gives -lround(0.25 * 5760) = -1440,
    // a quarter turn from twelve to three o'clock, and the clamp keeps the arc within one full
    // turn.
    const int span = -static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 360 * 16));
    // The dark 5-wide arc goes first and the 3-wide white arc over it, leaving a thin dark edge on
    // each side of the white.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.35f), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, start, span);
    painter.setPen(QPen(whiteAt(0.95), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, start, span);
    painter.restore();
}

}  // namespace

double overlayPointerSize(double height) {
    // For example, a canvas 1080 tall gives 37.8, while one 100 tall would give 3.5 and is raised
    // to the floor of 8.
    return std::max(0.035 * height, 8.0);
}

bool canvasAnimates(const LiveAnnotationSession& session) {
    // A flash time already past counts as still, so the timer can stop once the flash has ended
    // even though the field still holds a time.
    return session.pointer() || session.inProgress() || session.undoHoldProgress() ||
           (session.undoFlashUntil() && *session.undoFlashUntil() > session.now());
}

bool canvasMarksReveal(const LiveAnnotationSession& session) {
    const double now = session.now();
    // Only marks visible at this time on the current source count; one mark not yet fully revealed
    // is enough.
    for (const LiveAnnotationItem& item : session.document().visibleItems(now, session.currentSourceID()))
        if (LiveAnnotationRenderer::revealFraction(item, now) < 1)
            return true;
    return false;
}

namespace {

QPointF mapped(NormalizedPoint p, QSizeF size) {
    return QPointF(p.x * size.width(), p.y * size.height());
}

TextPlaceholder placeholderFor(const LiveAnnotationSession& session, const LiveAnnotationItem& item) {
    const std::optional<QUuid>& typing = session.editingTextID();
    // Only the mark whose id matches the one being edited gets a placeholder.
    return typing && *typing == item.id ? TextPlaceholder::shown : TextPlaceholder::none;
}

// Without a compositing manager a mark's own translucency cannot show: it
// is drawn whole.
QRectF drawMark(QPainter& painter, const LiveAnnotationItem& item, QSizeF size, double fraction,
                const LiveAnnotationSession& session, CanvasSurface surface) {
    const auto mapping = [size](NormalizedPoint p) { return mapped(p, size); };
    // The placeholder is still looked up from the original item, so the edited mark keeps its
    // placeholder when drawn as a full-opacity copy.
    if (surface == CanvasSurface::opaque && item.opacity < 1) {
        LiveAnnotationItem whole = item;
        whole.opacity = 1;
        return LiveAnnotationRenderer::draw(whole, mapping, painter, fraction, size.height(),
                                            placeholderFor(session, item));
    }
    return LiveAnnotationRenderer::draw(item, mapping, painter, fraction, size.height(), placeholderFor(session, item));
}

}  // namespace

void drawCanvasMarks(QPainter& painter, QSizeF size, const LiveAnnotationSession& session, CanvasSurface surface) {
    const double now = session.now();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Marks are drawn in document order, so later marks paint over earlier ones.
    for (const LiveAnnotationItem& item : session.document().visibleItems(now, session.currentSourceID()))
        drawMark(painter, item, size, LiveAnnotationRenderer::revealFraction(item, now), session, surface);
    painter.restore();
}

QRectF drawCanvasMoving(QPainter& painter, QSizeF size, const LiveAnnotationSession& session,
                        CanvasSurface surface) {
    const double height = size.height();
    const double now = session.now();
    QRectF painted;
    if (const std::optional<LiveAnnotationItem>& item = session.inProgress()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The mark in progress is drawn with fraction 1, always whole, never revealing.
        painted |= drawMark(painter, *item, size, 1, session, surface);
        painter.restore();
    }

    const std::optional<NormalizedPoint>& pointer = session.pointer();
    // The pointer shows only in annotate mode or while hand controls are on; otherwise only the
    // in-progress mark's area is reported.
    if (!pointer || (session.mode() != AnnotationMode::annotate && session.handControls() == HandControlMode::off))
        return painted;
    const QPointF centre = mapped(*pointer, size);
    std::vector<QPointF> trail;
    for (const NormalizedPoint& point : session.recentTrailPoints())
        trail.push_back(mapped(point, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painted |= drawPointer(painter, session.pointerStyle(), centre, trail, overlayPointerSize(height), size);
    painter.restore();

    // The label sits kUndoLabelOffset (30) below the pointer centre, clear of the ring.
    const QPointF labelAt(centre.x(), centre.y() + kUndoLabelOffset);
    // The label's soft shadow reaches past its box.
    const auto labelArea = [&labelAt](const QString& text) {
        return undoLabelRect(text, labelAt).adjusted(-kLabelShadowReach, -kLabelShadowReach, kLabelShadowReach,
                                                     kLabelShadowReach);
    };
    // A hold in progress takes precedence: no flash label is drawn while undoHoldProgress is set.
    if (const std::optional<double>& hold = session.undoHoldProgress()) {
        drawUndoRing(painter, centre, *hold);
        const QString label = QStringLiteral("Undo");
        drawUndoLabel(painter, label, 0.9, labelAt);
        const double reach = kUndoRingRadius + kUndoRingPen;
        // The reach is 22 + 3 = 25; for example, a centre at (100, 100) yields the rectangle (75,
        // 75, 50, 50), which holds the 5-wide pen's outer half.
        painted |= QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
        painted |= labelArea(label);
    } else if (const std::optional<double>& until = session.undoFlashUntil()) {
        const double left = *until - now;
        if (left > 0) {
            const QString label = QStringLiteral("\u2713 Undo");
            // Opacity is left / 0.45 capped at 1: with 0.9 s left it is 1, with 0.225 s left it is
            // 0.5, fading linearly to nothing at the end.
            drawUndoLabel(painter, label, std::min(left / kUndoFlashFade, 1.0), labelAt);
            painted |= labelArea(label);
        }
    }
    return painted;
}

void drawCanvas(QPainter& painter, QSizeF size, const LiveAnnotationSession& session, CanvasSurface surface) {
    // The marks go first so the moving layer lies on top; the painted rectangle is ignored because
    // the whole frame is drawn.
    drawCanvasMarks(painter, size, session, surface);
    drawCanvasMoving(painter, size, session, surface);
}

}  // namespace rendivo
