#pragma once

#include "capture/ScreenCaptureService.h"
#include "model/CaptureSourceChange.h"
#include "model/RecordingConfiguration.h"
#include "recording/ResolvedSource.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

// One screen segment of a take: one capture source in one file.
struct ScreenSegment {
    int index = 1;  // 1 for the first segment of a take, then 2, 3, … in opening order
    std::unique_ptr<ScreenCaptureService> service;
    // Its `file` is the segment's file name, its `t` the media time it takes over.
    CaptureSourceChange change;
    // Stopped (or being stopped) before the end of the take: replaced by a
    // switch or failed.
    bool stopped = false;

    // What the service needs besides the source.
    struct Environment {
        RecordingClock& clock;
        ScreenSource& screen;
        ScreenCaptureAccess& access;
        MovieWriterFactory movieWriterFactory;  // empty: FFmpeg
        std::shared_ptr<EncoderCostCache> encoderCosts = {};  // none: the codec rule's defaults
        // The size the take's camera captures at, where it is known (the
        // camera opens before the first segment is made).
        std::optional<QSize> cameraSize = {};
    };

    // The size counted for a camera whose own size is not known: what the
    // camera track asks for, and what most cameras give.
    static constexpr QSize kFallbackCameraSize{1280, 720};

    // "screen.mov" below index 2, else "screen-%02d.mov".
    static QString fileName(int index);
    // Segment `index` of `resolved` in the project folder `folderPath`, not
    // started: 60 fps when the configuration asks for it, else 30 (also
    // without one). The camera and audio tracks the configuration records
    // count as the rest of the take's work for the codec rule, the camera at
    // `environment.cameraSize` (kFallbackCameraSize where that is not
    // known). `onStreamFailure` gets the service's failures, on any thread.
    static ScreenSegment make(const ResolvedSource& resolved, int index, const QString& folderPath,
                              const std::optional<RecordingConfiguration>& configuration,
                              const Environment& environment, ScreenCaptureService::FailureCallback onStreamFailure);
    // The encoder costs the codec decision of such a segment looks up, with
    // a camera of `cameraSize` (see `make`).
    static std::vector<EncoderCostCalibrator::Need> encoderCostNeeds(
        const ResolvedSource& resolved, const std::optional<RecordingConfiguration>& configuration,
        std::optional<QSize> cameraSize);

private:
    // The service's options that decide its codec: size, rate and the rest
    // of the take's work.
    static ScreenCaptureService::Options codecOptions(const ResolvedSource& resolved,
                                                      const std::optional<RecordingConfiguration>& configuration,
                                                      std::optional<QSize> cameraSize);
};

}  // namespace rendivo
