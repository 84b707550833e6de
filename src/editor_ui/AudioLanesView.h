#pragma once

// The audio lanes under the timeline's track band: one AudioLaneView per
// audio track of the built composition, microphone first, 4 px apart, on the
// timeline's scale, with the floating keyframe tooltip and the playhead drawn
// over them. The timeline makes it only while the editor has audio tracks,
// places it and hands it its scale; the lanes read everything else from the
// editor model. The tooltip is the lanes' own view state, set by the lane
// gestures while a keyframe moves. GUI thread; the model outlives the view.

#include "editor_ui/AudioLaneLayout.h"
#include "editor_ui/TimelineScale.h"
#include "model/AudioTrack.h"

#include <QWidget>

#include <optional>
#include <set>
#include <vector>

namespace rendivo {

class AudioLaneView;
class EditorModel;

class AudioLanesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedLaneHeight = 16;
    static constexpr int kLaneHeight = 46;
    static constexpr int kLaneSpacing = 4;

    // The lanes of `tracks`, those in `collapsed` at their small height, with
    // the spacing between neighbours; 0 without tracks.
    static int totalHeight(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed);
    // The top of the lane at `index` of `tracks` in the lanes area: the
    // height and spacing of every lane above it.
    static int laneOffset(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed,
                          std::size_t index);

    AudioLanesView(EditorModel& editor, QWidget* parent = nullptr);
    ~AudioLanesView() override;

    // Takes the timeline's scale and width, and makes, removes and places the
    // lanes for the editor's tracks and collapsed set.
    void sync(const TimelineScale& scale, int width);
    const TimelineScale& scale() const { return m_scale; }

    // In track order.
    std::vector<AudioLaneView*> lanes() const;
    AudioLaneView* lane(AudioTrack track) const;

    const std::optional<LaneTooltip>& tooltip() const { return m_tooltip; }
    void setTooltip(const std::optional<LaneTooltip>& tooltip);

private:
    class Overlay;

    EditorModel& m_editor;
    TimelineScale m_scale;
    std::vector<AudioLaneView*> m_lanes;
    std::optional<LaneTooltip> m_tooltip;
    Overlay* m_overlay = nullptr;
};

}  // namespace rendivo
