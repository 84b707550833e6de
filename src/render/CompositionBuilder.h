#pragma once

#include "model/CaptureSourceChange.h"
#include "model/RecordingProject.h"
#include "platform/FfmpegTrackProbe.h"
#include "render/BuiltComposition.h"

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rendivo {

// Builds the composition of one project folder: the screen segment files
// stitched into one screen track (composition time equals the take's time),
// the camera, whiteboard, microphone and system-audio files as tracks of
// their own, and the edit's cuts with the retake cuts removed. Keeps no
// state between calls; the probes it reads through are cached by the probe.
class CompositionBuilder {
public:
    // Probes on a pool thread and resumes on the caller's thread. Throws
    // RendivoError mediaMissing when the screen cannot be played. `probe`
    // must outlive the call; the project and folder are copied at once.
    static QCoro::Task<BuiltComposition> build(const RecordingProject& project, const QString& folder,
                                               const TrackProbe& probe = processTrackProbe());
    // The same, on the calling thread: for callers already on a worker (the export).
    static BuiltComposition buildBlocking(const RecordingProject& project, const QString& folder,
                                          const TrackProbe& probe = processTrackProbe());

    // Adds the audio file `name` of `folder` as a track with `trackID`;
    // returns the id when it was added. Never fails outward: a missing,
    // unsafe or unreadable file gives no track.
    static std::optional<std::int32_t> addAudioTrack(const std::optional<QString>& name, const QString& folder,
                                                     Composition& composition, std::int32_t trackID,
                                                     const TrackProbe& probe = processTrackProbe());

    // Maps `point` (0…1 of the capture source active at `time`) into 0…1 of
    // the screen canvas where that source is drawn fitted and centred.
    static QPointF canvasPoint(const std::vector<CaptureSourceChange>& sources, QPointF point, double time,
                               QSizeF canvasSize);
};

}  // namespace rendivo
