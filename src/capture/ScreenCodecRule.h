#pragma once

#include "platform/MovieWriter.h"

namespace rendivo {

// Which codec a screen segment is written in. HEVC gives the smaller file,
// but libx265 costs about 13 ns of CPU per pixel (some 27 ms per 1080p
// frame, whatever the picture holds), so 1080p at 60 fps alone needs more
// than one and a half cores: on a small machine the encoder falls behind
// and frames are dropped. Where the expected encoder load passes 60 % of the
// usable cores, the segment is written in H.264 instead (libx264 at the
// same bit rate runs about twice as fast).
struct ScreenCodecRule {
    static constexpr double kHevcCpuSecondsPerPixel = 13e-9;
    static constexpr double kMaxShareOfCores = 0.6;

    struct Decision {
        VideoCodec codec = VideoCodec::HEVC;
        double expectedLoadCores = 0;  // HEVC's expected CPU use, in cores
        int usableCores = 1;
    };

    static Decision choose(int width, int height, int frameRate, int usableCores);
    // The choice for this process's usable cores, logged with its figures.
    static VideoCodec chooseAndLog(int width, int height, int frameRate);
};

}  // namespace rendivo
