#pragma once

#include "model/AudioTrack.h"

#include <set>
#include <vector>

namespace rendivo {

// The audio lanes under the timeline. For now only their height, which the
// editor's timeline height is made of.
class AudioLanesView {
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
};

}  // namespace rendivo
