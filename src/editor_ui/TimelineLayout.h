#pragma once

// Everything the editor timeline draws and hits, as plain geometry in the
// timeline's own coordinates (origin at the view's top-left corner), made
// afresh from the editor model's state and the view size for every redraw.
// Nothing here is kept between redraws, and nothing here needs a widget:
// the view paints these rectangles, the gestures hit-test them.

#include "editor/TrimRules.h"
#include "editor_ui/SourceMarkerCluster.h"
#include "editor_ui/TimelinePaint.h"
#include "editor_ui/TimelineScale.h"
#include "model/CutTimeline.h"
#include "model/LiveAnnotationDocument.h"
#include "model/SceneChangeEvent.h"
#include "model/TimeRange.h"
#include "model/TimelineCut.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace rendivo {

class EditorModel;
class ZoomTimeline;
struct RecordingEvents;
struct RecordingProject;

// What the layout reads of the editor model, borrowed for one layout.
struct TimelineInputs {
    const RecordingProject* project = nullptr;
    TrimRange trim;
    double currentTime = 0;
    std::optional<TimeRange> selectedRange;
    const RecordingEvents* events = nullptr;
    const std::optional<LiveAnnotationDocument>* annotations = nullptr;
    std::optional<QUuid> selectedAnnotationID;
    const ZoomTimeline* zoomTimeline = nullptr;
    // AudioLanesView::totalHeight of the available tracks; none without tracks.
    std::optional<int> audioLanesHeight;

    static TimelineInputs of(const EditorModel& editor);
};

struct TimelineLayout {
    // Rows, in px from the top of the timeline.
    static constexpr double kRulerHeight = 22;
    static constexpr double kRulerTopPadding = 4;
    static constexpr double kPlayheadTop = 14;
    static constexpr double kPlayheadHeadWidth = 12;
    static constexpr double kPlayheadHeadHeight = 8;
    static constexpr double kPlayheadLineWidth = 2;
    static constexpr double kPlayheadLineWithoutLanes = 92;
    static constexpr double kPlayheadLineBeyondLanes = 84;
    static constexpr double kChapterTop = 16;
    static constexpr double kChapterIconSide = 10;
    static constexpr double kChapterLineWidth = 1.5;
    static constexpr double kSourceMarkerTop = 19;
    static constexpr double kSourceMarkerHalfWidth = 7;
    static constexpr double kBandTop = 26;
    static constexpr double kBandHeight = 56;
    static constexpr double kBandRadius = 8;
    static constexpr double kAnnotationTop = 28;
    static constexpr double kBelowBandTop = 90;
    static constexpr double kBelowBandIconSide = 12;
    static constexpr double kLanesTop = 106;
    static constexpr double kLegendBottomPadding = 6;
    static constexpr double kLegendSpacing = 14;
    static constexpr double kMinimumRangeWidth = 2;
    static constexpr double kMinimumSelectionWidth = 1;
    static constexpr double kSourceMarkerThreshold = 16;

    enum class HitTarget { none, band, trimStart, trimEnd, marker };

    struct Fill {
        QRectF rect;
        TimelinePaint paint;
        bool operator==(const Fill&) const = default;
    };
    struct RulerTick {
        double time = 0;
        double x = 0;  // left edge of the label and the mark
        QString label;
        bool operator==(const RulerTick&) const = default;
    };
    struct RemovedRange {
        QRectF rect;
        TimelineCut::Kind kind = TimelineCut::Kind::manual;
        TimelinePaint paint;  // the hatch colour
        QString tooltip;
    };
    struct Marker {
        enum class Kind { chapter, annotationItem, annotationClear, retake, mistake, zoom };
        Kind kind = Kind::chapter;
        QRectF rect;      // the icon or the capsule
        QRectF lineRect;  // a chapter's line; empty for the others
        QString symbol;   // empty for an annotation item's capsule
        TimelinePaint paint;
        TimelinePaint linePaint;
        QString tooltip;
        double seekTime = 0;                  // where a click moves the playhead
        std::optional<QUuid> annotationID;    // the item a click selects
        bool takesClicks() const { return kind != Kind::annotationClear; }
        bool contains(QPointF point) const { return rect.contains(point) || lineRect.contains(point); }
    };
    struct SourceMarker {
        SourceMarkerCluster cluster;
        QPointF topLeft;
    };
    struct SceneMarker {
        SceneChangeEvent change;
        QPointF topLeft;
    };
    struct Handle {
        QRectF rect;
        QString symbol;
        QString tooltip;
    };
    struct LegendItem {
        enum class Swatch { circle, capsule, symbol };
        Swatch swatch = Swatch::circle;
        TimelinePaint paint;
        QString symbol;
        QString label;
        bool operator==(const LegendItem&) const = default;
    };
    struct Playhead {
        QRectF head;  // the triangle's box
        QRectF line;
    };
    struct Hit {
        HitTarget target = HitTarget::none;
        int marker = -1;  // index into `markers` for HitTarget::marker
    };

    QSizeF viewSize;
    TimelineScale scale;
    CutTimeline cutTimeline;
    std::vector<RulerTick> ruler;
    QRectF band;
    std::vector<Fill> zoomBands;
    std::vector<QRectF> clicks;
    std::vector<RemovedRange> removedRanges;
    std::vector<Fill> retakeTints;
    std::vector<QRectF> outsideTrim;
    std::optional<QRectF> selection;
    // Chapters, annotation items and clears, retakes and mistakes, zoom
    // markers: bottom to top.
    std::vector<Marker> markers;
    std::vector<SourceMarker> sourceMarkers;
    std::vector<SceneMarker> sceneMarkers;
    std::optional<QRectF> audioLanes;
    Handle trimStartHandle;
    Handle trimEndHandle;
    QRectF playheadHead;
    QRectF playheadLine;
    std::vector<LegendItem> legend;
    std::optional<QString> rangeReadout;
    QString trimReadout;

    static TimelineLayout make(const TimelineInputs& inputs, QSizeF viewSize, double sidePadding,
                               double handleWidth);
    // The playhead at `time`; its line reaches the bottom of lanes of
    // `audioLanesHeight`.
    static Playhead playhead(const TimelineScale& scale, double time, std::optional<int> audioLanesHeight);

    // The scene changes that get a marker: sorted by time (stably), without
    // an earliest one in the first half second, where it only restates how
    // the take began.
    static std::vector<SceneChangeEvent> sceneChangesForTrack(std::vector<SceneChangeEvent> changes);

    // The topmost thing a press at `point` belongs to: a handle, then a
    // marker that takes clicks, then the band. The selection, the playhead
    // and annotation clears let presses through.
    Hit hitAt(QPointF point) const;
    // The tooltip of the topmost thing under `point` that has one.
    std::optional<QString> tooltipAt(QPointF point) const;
};

}  // namespace rendivo
