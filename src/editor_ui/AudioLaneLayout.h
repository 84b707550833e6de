#pragma once

// One audio lane under the timeline as plain geometry, without a widget: the
// mapping between times, gains and lane coordinates, the cached waveform
// columns, and everything a lane draws, made afresh from the editor model's
// state for each paint. Lane coordinates put time 0 at x 0 and the lane's top
// at y 0. The lane widget paints these shapes; the lane gestures hit-test the
// same handles.

#include "editor/TrimRules.h"
#include "editor_ui/TimelinePaint.h"
#include "editor_ui/TimelineScale.h"
#include "model/AudioEnvelope.h"
#include "model/AudioGainKeyframe.h"
#include "model/AudioTrack.h"
#include "model/AudioWaveform.h"
#include "model/CutTimeline.h"
#include "model/TimeRange.h"

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <vector>

namespace rendivo {

class EditorModel;

// The floating text over the lanes while a keyframe moves; in the lanes
// area's coordinates.
struct LaneTooltip {
    double x = 0;
    double y = 0;
    QString text;
    bool operator==(const LaneTooltip&) const = default;
};

// Where times and gains lie on one lane. Neither time mapping clamps.
struct AudioLaneGeometry {
    static constexpr double kExpandedHeight = 46;
    static constexpr double kCollapsedHeight = 16;
    static constexpr double kInset = 3;
    static constexpr double kTopGainDB = 12;
    static constexpr double kScaleRangeDB = 54;  // +12 at the top inset, −42 at the bottom one
    static constexpr double kSilenceDB = -72;
    static constexpr double kSnapDB = 0.75;
    static constexpr double kHandleTop = 2;
    static constexpr double kHandleBottom = 44;
    static constexpr double kCollapsedHandleBottom = 14;

    double width = 1;     // the scale's width
    double duration = 1;  // the scale's duration
    bool collapsed = false;

    static AudioLaneGeometry of(const TimelineScale& scale, bool collapsed) {
        return {scale.width, scale.duration, collapsed};
    }

    double height() const { return collapsed ? kCollapsedHeight : kExpandedHeight; }
    double x(double time) const { return time / duration * width; }
    double time(double x) const { return x / width * duration; }
    // Unclamped: a gain below −42 dB lies below the bottom inset.
    double gainY(double gainDB) const { return gainY(gainDB, height()); }
    static double gainY(double gainDB, double laneHeight);
    // A keyframe handle's centre: the gain's y kept on the lane.
    QPointF handleCentre(double time, double gainDB) const;
    // The 0 dB guide.
    double guideY() const { return std::max(height() - 2 * kInset, 1.0) * 2 / 9 + kInset; }

    // The gain a pointer height asks for: silence from one point below the
    // bottom inset, else the scale's gain, snapped to 0 near it and clamped.
    static double gainDB(double y, double laneHeight, double inset = kInset);
};

// The waveform of one lane reduced to one column per whole point of width,
// kept until the width or the waveform's bucket count changes.
class AudioLaneColumns {
public:
    struct ColumnsKey {
        int width = 0;     // the lane width in whole points
        int buckets = -1;  // −1 while the lane's track has no waveform
        bool operator==(const ColumnsKey&) const = default;
    };

    static ColumnsKey keyFor(const AudioWaveform* waveform, double width);

    // Recomputes the columns when the key of `waveform` at `width` differs
    // from the cached one; true when it did. A new duration alone keeps them.
    bool refreshColumns(const AudioWaveform* waveform, double width, double duration);

    const ColumnsKey& columnsKey() const { return m_key; }
    // None while the track has no waveform.
    const std::optional<AudioWaveform::Columns>& columns() const { return m_columns; }
    // How often the columns were computed since the lane was made.
    int computations() const { return m_computations; }

private:
    ColumnsKey m_key;
    std::optional<AudioWaveform::Columns> m_columns;
    int m_computations = 0;
};

// What one lane reads of the editor model, copied for one layout.
struct AudioLaneInputs {
    AudioTrack track = AudioTrack::microphone;
    double duration = 0;
    bool collapsed = false;
    bool showAutomation = true;
    bool selected = false;         // the editor's selected audio track
    bool muted = false;
    std::optional<AudioTrack> solo;
    bool hasWaveform = false;
    bool duckingEnabled = false;
    std::optional<AudioEnvelope> duckingEnvelope;  // the mix plan's, none without a plan
    std::vector<AudioGainKeyframe> keyframes;
    CutTimeline cuts;
    TrimRange trim;
    std::optional<TimeRange> selectedRange;
    bool hovering = false;
    bool dragging = false;

    static AudioLaneInputs of(const EditorModel& editor, AudioTrack track);

    bool silenced() const { return muted || (solo && *solo != track); }
    bool emphasised() const { return selected || hovering || dragging; }
    bool showsAutomation() const { return showAutomation && !collapsed; }
};

struct AudioLaneLayout {
    static constexpr double kCornerRadius = 6;
    static constexpr double kBorderWidth = 1;
    static constexpr double kHandleDiameter = 5;
    static constexpr double kEmphasisedHandleDiameter = 7;
    static constexpr double kHandleBorderWidth = 1.5;
    static constexpr double kMinimumCutWidth = 2;
    static constexpr double kMinimumSelectionWidth = 1;
    static constexpr double kSilencedWaveform = 0.35;

    struct Fill {
        QRectF rect;
        TimelinePaint paint;
        bool operator==(const Fill&) const = default;
    };
    struct Stroke {
        QPolygonF points;
        TimelinePaint paint;
        double width = 1;
        bool operator==(const Stroke&) const = default;
    };
    struct Handle {
        QUuid id;
        double time = 0;
        double gainDB = 0;
        QPointF centre;
        double diameter = kHandleDiameter;
        QString tooltip;
        bool operator==(const Handle&) const = default;
    };
    struct Header {
        bool expanded = true;
        QString collapseTooltip;
        QString name;
        TimelinePaint namePaint;
        // "solo" or "muted", or none.
        std::optional<QString> state;
        TimelinePaint statePaint;
        bool stateBold = false;
        bool ducking = false;
        bool busy = false;
    };

    AudioLaneGeometry geometry;
    QString accessibleName;
    bool silenced = false;
    bool emphasised = false;
    TimelinePaint background;
    std::optional<TimelinePaint> border;
    // Only while the lane is expanded. Each list is drawn in one call in one
    // colour: the bars never overlap (a column is at least 1 px wide), so
    // this fills the same pixels as one path of them, which Qt's raster
    // engine fills many times slower.
    std::vector<QRectF> peaks;
    std::vector<QRectF> rms;
    TimelinePaint peakPaint;
    TimelinePaint rmsPaint;
    std::vector<Fill> cuts;  // hatched
    std::vector<Fill> trimShades;
    std::optional<Fill> selection;
    // Only while the automation shows.
    std::optional<Stroke> ducking;
    std::optional<QLineF> guide;
    TimelinePaint guidePaint;
    std::optional<Stroke> envelope;
    std::vector<Handle> handles;
    TimelinePaint handleBorder;
    Header header;

    QSizeF size() const { return {geometry.width, geometry.height()}; }

    // `columns` are the lane's cached columns, none without a waveform.
    static AudioLaneLayout make(const AudioLaneInputs& in, const TimelineScale& scale,
                                const std::optional<AudioWaveform::Columns>& columns);

    // The peak and RMS bars of `columns` on a lane of `width` × `height`.
    static void waveformBars(const AudioWaveform::Columns& columns, double width, double height,
                             std::vector<QRectF>& peaks, std::vector<QRectF>& rms);
    // The polyline of `envelope` over 0…duration, from its value at 0 to its
    // value at the duration, through its points in between.
    static QPolygonF envelopeLine(const AudioEnvelope& envelope, const AudioLaneGeometry& geometry);

    // The handle nearest to `point` within `radius`: one pass in keyframe
    // order, a later handle winning only when strictly nearer.
    std::optional<Handle> handleNear(QPointF point, double radius) const;
};

// "Microphone lane" or "System Audio lane".
QString audioLaneAccessibleName(AudioTrack track);

}  // namespace rendivo
