#include "editor_ui/AudioLanesView.h"

#include <algorithm>

namespace rendivo {

int AudioLanesView::totalHeight(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed) {
    if (tracks.empty())
        return 0;
    int height = kLaneSpacing * int(tracks.size() - 1);
    for (AudioTrack track : tracks)
        height += collapsed.count(track) ? kCollapsedLaneHeight : kLaneHeight;
    return height;
}

int AudioLanesView::laneOffset(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed,
                               std::size_t index) {
    int offset = 0;
    for (std::size_t i = 0; i < std::min(index, tracks.size()); ++i)
        offset += (collapsed.count(tracks[i]) ? kCollapsedLaneHeight : kLaneHeight) + kLaneSpacing;
    return offset;
}

}  // namespace rendivo
