#include "editor_ui/AudioLanesView.h"

#include <gtest/gtest.h>

namespace rendivo {
namespace {

TEST(AudioLanesViewTest, TotalHeightAddsLanesAndTheSpacingBetweenThem) {
    struct Case {
        const char* name;
        std::vector<AudioTrack> tracks;
        std::set<AudioTrack> collapsed;
        int height;
    };
    const AudioTrack mic = AudioTrack::microphone;
    const AudioTrack system = AudioTrack::systemAudio;
    for (const Case& c : {Case{"None", {}, {mic}, 0}, Case{"OneExpanded", {mic}, {}, 46},
                          Case{"OneCollapsed", {mic}, {mic}, 16}, Case{"TwoExpanded", {mic, system}, {}, 96},
                          Case{"OneOfTwoCollapsed", {mic, system}, {system}, 66},
                          Case{"CollapsedTrackNotShown", {mic}, {system}, 46}})
        EXPECT_EQ(AudioLanesView::totalHeight(c.tracks, c.collapsed), c.height) << c.name;
}

}  // namespace
}  // namespace rendivo
