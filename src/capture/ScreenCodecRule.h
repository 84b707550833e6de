#pragma once

#include "platform/MovieWriter.h"

namespace rendivo {

// Which codec a screen segment is written in. HEVC gives the smaller file,
// but libx265 costs several times what libx264 does per pixel, whatever the
// picture holds: on a small machine the encoder falls behind and frames are
// lost. Where HEVC's expected load, with the rest of the take's work (the
// camera's encoder, the audio tracks), passes 60 % of the usable cores, the
// segment is written in H.264 instead.
//
// The costs are those measured on this machine (EncoderCalibration, kept by
// EncoderCostCache) where a calibration has run; until then the defaults
// below stand in. They are a slow machine's measured costs (a two-core
// laptop, quiet: HEVC 26 to 30 ns per pixel at 1080p, H.264 about 2.3 times
// less), so that before anything is measured a small machine gets the
// codec it keeps up with, and the first take of a fresh home is no heavier
// than the later ones; a faster machine's measurement gives it HEVC where
// the defaults did not.
struct ScreenCodecRule {
    static constexpr double kHevcCpuSecondsPerPixel = 30e-9;
    static constexpr double kH264CpuSecondsPerPixel = 13e-9;
    // An audio track (capture, processing, AAC) costs about 2 % of a core.
    static constexpr double kAudioTrackCores = 0.02;
    static constexpr double kMaxShareOfCores = 0.6;

    // CPU seconds per pixel of each encoder at one picture size, with
    // whether the figure was measured here.
    struct Costs {
        double hevcCpuSecondsPerPixel = kHevcCpuSecondsPerPixel;
        double h264CpuSecondsPerPixel = kH264CpuSecondsPerPixel;
        bool hevcMeasured = false;
        bool h264Measured = false;
    };

    // The rest of the take's work that runs beside the screen's encoder.
    struct OtherWork {
        int cameraWidth = 0;  // 0: no camera track
        int cameraHeight = 0;
        int cameraFrameRate = 0;
        double cameraCpuSecondsPerPixel = kH264CpuSecondsPerPixel;  // its H.264 encoder's
        int audioTracks = 0;

        double loadCores() const;
    };

    struct Decision {
        VideoCodec codec = VideoCodec::HEVC;
        double expectedLoadCores = 0;  // HEVC's expected CPU use, in cores
        double otherLoadCores = 0;     // the rest of the take's
        int usableCores = 1;
    };

    // Without costs: the defaults, and nothing else in the take.
    static Decision choose(int width, int height, int frameRate, int usableCores);
    static Decision choose(int width, int height, int frameRate, int usableCores, const Costs& costs,
                           double otherLoadCores);
    // The choice for this process's usable cores, logged with its figures.
    static VideoCodec chooseAndLog(int width, int height, int frameRate);
    static VideoCodec chooseAndLog(int width, int height, int frameRate, const Costs& costs, const OtherWork& other);
};

}  // namespace rendivo
