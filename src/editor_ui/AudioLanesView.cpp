/*
 * Stacks one AudioLaneView per editor audio track and paints the playhead line and a keyframe
 * tooltip on a child overlay that ignores the mouse. sync drives the whole view: it stores the
 * scale, keeps the lane widgets whose track is still present, creates lanes for new tracks,
 * deletes the rest, then resizes the view and places each lane. totalHeight and laneOffset use the
 * same per-lane height rule, so each lane's offset plus its height stays within the total. For
 * example, with a collapsed first lane and an expanded second lane, the total is 16 + 4 + 46 = 66,
 * and the second lane starts at 20 and ends at 66. The overlay repaints on the model's
 * currentTimeChanged and whenever setTooltip changes the tooltip.
 */
#include "editor_ui/AudioLanesView.h"

#include "app/RendivoPalette.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioLaneView.h"
#include "editor_ui/TimelineLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kTooltipPixels = 10;
constexpr double kTooltipPaddingX = 6;
constexpr double kTooltipPaddingY = 3;
constexpr double kTooltipRadius = 5;
constexpr double kTooltipBorderWidth = 0.5;
// The tooltip's centre sits 26 px above the pointer, but never higher than y = 14; the next
// constant sets that limit.
constexpr double kTooltipAbovePointer = 26;
constexpr double kTooltipLowestCentre = 14;

}  // namespace

// Above the lanes and transparent to the pointer: the playhead's line, which
// the timeline draws down to the lanes' bottom, and the keyframe tooltip.
class AudioLanesView::Overlay : public QWidget {
public:
    Overlay(const AudioLanesView& lanes, const EditorModel& editor, QWidget* parent)
        : QWidget(parent), m_lanes(lanes), m_editor(editor) {
        // Passing mouse events through lets clicks and drags reach the lanes underneath the
        // overlay.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double playheadX = m_lanes.scale().x(m_editor.currentTime());
        // The line is centred on the playhead's x and spans the overlay's full height, which sync
        // sets to the lanes view's rect.
        painter.fillRect(QRectF(playheadX - TimelineLayout::kPlayheadLineWidth / 2, 0,
                                TimelineLayout::kPlayheadLineWidth, height()),
                         RendivoPalette::primaryText(this));
        // The tooltip is painted after the line so it covers the line where they overlap.
        if (const std::optional<LaneTooltip>& tip = m_lanes.tooltip())
            paintTooltip(painter, *tip);
    }

private:
    void paintTooltip(QPainter& painter, const LaneTooltip& tip) {
        QFont font = this->font();
        font.setPixelSize(kTooltipPixels);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QSizeF text = metrics.size(0, tip.text);
        // The padding is added on both sides, so the panel is the text size plus 12 px in width
        // and 6 px in height.
        const QSizeF size(text.width() + 2 * kTooltipPaddingX, text.height() + 2 * kTooltipPaddingY);
        // Pointer y 60 gives centre 34; pointer y 30 would give 4, which is clamped to 14.
        const QPointF centre(tip.x, std::max(tip.y - kTooltipAbovePointer, kTooltipLowestCentre));
        const QRectF panel(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                           size.height());
        // Insetting by half the pen width keeps the stroked border inside the panel, while the
        // text is centred on the full panel.
        const double inset = kTooltipBorderWidth / 2;
        painter.setPen(QPen(RendivoPalette::withOpacity(RendivoPalette::secondaryText(this), 0.3),
                            kTooltipBorderWidth));
        painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::background(this), 0.92));
        painter.drawRoundedRect(panel.adjusted(inset, inset, -inset, -inset), kTooltipRadius, kTooltipRadius);
        painter.setPen(RendivoPalette::primaryText(this));
        painter.drawText(panel, Qt::AlignCenter, tip.text);
    }

    // These are references; the overlay is a child of the lanes view, so Qt destroys it with that
    // view.
    const AudioLanesView& m_lanes;
    const EditorModel& m_editor;
};

int AudioLanesView::totalHeight(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed) {
    if (tracks.empty())
        return 0;
    // Spacing goes only between neighbours, so n lanes have n − 1 gaps; three tracks with one
    // collapsed give 2·4 + 46 + 46 + 16 = 116.
    int height = kLaneSpacing * int(tracks.size() - 1);
    for (AudioTrack track : tracks)
        height += collapsed.count(track) ? kCollapsedLaneHeight : kLaneHeight;
    return height;
}

int AudioLanesView::laneOffset(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed,
                               std::size_t index) {
    int offset = 0;
    // An index past the end is clamped to the track count, which gives the bottom of the last lane
    // plus one spacing.
    for (std::size_t i = 0; i < std::min(index, tracks.size()); ++i)
        offset += (collapsed.count(tracks[i]) ? kCollapsedLaneHeight : kLaneHeight) + kLaneSpacing;
    return offset;
}

AudioLanesView::AudioLanesView(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("audioLanes"));
    setAccessibleName(tr("Audio lanes"));
    m_overlay = new Overlay(*this, editor, this);
    // Only the overlay repaints when the time moves; the lanes themselves do not.
    connect(&editor, &EditorModel::currentTimeChanged, m_overlay, qOverload<>(&QWidget::update));
}

AudioLanesView::~AudioLanesView() = default;

void AudioLanesView::sync(const TimelineScale& scale, int width) {
    m_scale = scale;
    const std::vector<AudioTrack> tracks = m_editor.availableAudioTracks();
    const std::set<AudioTrack>& collapsed = m_editor.collapsedAudioLanes();

    std::vector<AudioLaneView*> lanes;
    for (AudioTrack track : tracks) {
        // Each match is removed from m_lanes, so after the loop m_lanes holds only lanes whose
        // track is gone; a duplicated track would get a second, new lane.
        const auto kept = std::find_if(m_lanes.begin(), m_lanes.end(),
                                       [track](const AudioLaneView* lane) { return lane->track() == track; });
        if (kept != m_lanes.end()) {
            lanes.push_back(*kept);
            m_lanes.erase(kept);
        } else {
            auto* lane = new AudioLaneView(m_editor, track, *this, this);
            // A child added to a visible parent stays hidden until it is shown.
            lane->show();
            lanes.push_back(lane);
        }
    }
    for (AudioLaneView* gone : m_lanes)
        delete gone;
    m_lanes = std::move(lanes);

    // The view is resized before the lanes are placed and before the overlay copies rect() below.
    resize(width, totalHeight(tracks, collapsed));
    for (std::size_t i = 0; i < m_lanes.size(); ++i)
        m_lanes[i]->place(scale, laneOffset(tracks, collapsed, i));
    m_overlay->setGeometry(rect());
    // Newly created lanes stack above earlier siblings, so the overlay is raised again on every
    // sync to stay on top.
    m_overlay->raise();
    m_overlay->update();
}

std::vector<AudioLaneView*> AudioLanesView::lanes() const { return m_lanes; }

AudioLaneView* AudioLanesView::lane(AudioTrack track) const {
    for (AudioLaneView* lane : m_lanes)
        if (lane->track() == track)
            return lane;
    return nullptr;
}

void AudioLanesView::setTooltip(const std::optional<LaneTooltip>& tooltip) {
    // The early return avoids a repaint when the tooltip has not changed, which relies on
    // LaneTooltip's equality.
    if (m_tooltip == tooltip)
        return;
    m_tooltip = tooltip;
    m_overlay->update();
}

}  // namespace rendivo

#include "moc_AudioLanesView.cpp"
