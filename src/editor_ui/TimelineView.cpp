#include "editor_ui/TimelineView.h"

#include "app/RendivoPalette.h"
#include "editor/EditorModel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rendivo {

TimelineView::TimelineView(EditorModel& editor, int sidePadding, int trimHandleWidth, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_sidePadding(sidePadding), m_trimHandleWidth(trimHandleWidth) {
    setObjectName(QStringLiteral("timeline"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    const auto repaint = [this] { update(); };
    connect(&editor, &EditorModel::currentTimeChanged, this, repaint);
    connect(&editor, &EditorModel::projectChanged, this, repaint);
    connect(&editor, &EditorModel::isReadyChanged, this, repaint);
}

double TimelineView::xOfTime(double time, int width) const {
    const double duration = m_editor.project().duration;
    const double span = std::max(0, width - 2 * m_sidePadding);
    if (!(duration > 0))
        return m_sidePadding;
    return m_sidePadding + span * std::clamp(time / duration, 0.0, 1.0);
}

void TimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip(m_sidePadding, kStripTop, std::max(0, width() - 2 * m_sidePadding), kStripHeight);
    QPainterPath rounded;
    rounded.addRoundedRect(strip, 6, 6);
    painter.setClipPath(rounded);
    painter.fillRect(strip, RendivoPalette::accent(this).darker(130));

    const QColor shade(0, 0, 0, 140);
    const EditorModel::TrimRange trim = m_editor.trimRange();
    const auto span = [&](double start, double end) {
        const double left = xOfTime(start, width());
        return QRectF(left, strip.top(), xOfTime(end, width()) - left, strip.height());
    };
    painter.fillRect(span(0, trim.start), shade);
    painter.fillRect(span(trim.end, m_editor.project().duration), shade);
    const CutTimeline cuts = m_editor.effectiveCutTimeline();
    for (const TimelineCut& cut : cuts.cuts())
        painter.fillRect(span(cut.start, cut.end), shade);
    // The trim handles at the kept range's ends.
    const QColor handle(255, 204, 0);
    painter.fillRect(QRectF(span(trim.start, trim.start).left(), strip.top(), m_trimHandleWidth / 2.0, strip.height()),
                     handle);
    painter.fillRect(
        QRectF(span(trim.end, trim.end).left() - m_trimHandleWidth / 2.0, strip.top(), m_trimHandleWidth / 2.0,
               strip.height()),
        handle);
    painter.setClipping(false);

    const double playhead = xOfTime(m_editor.currentTime(), width());
    painter.fillRect(QRectF(playhead - 1, kStripTop - 6, 2, kStripHeight + 12), palette().color(QPalette::Text));
}

}  // namespace rendivo
