#include "editor_ui/AudioLanesView.h"

namespace rendivo {

int AudioLanesView::totalHeight(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed) {
    if (tracks.empty())
        return 0;
    int height = kLaneSpacing * int(tracks.size() - 1);
    for (AudioTrack track : tracks)
        height += collapsed.count(track) ? kCollapsedLaneHeight : kLaneHeight;
    return height;
}

}  // namespace rendivo
