#pragma once

#include "model/MediaFiles.h"
#include "model/RecordingProject.h"
#include "recording/ScreenSegment.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectRecovery.h"

#include <vector>

namespace rendivo {

// The record a running take leaves in its "project.json", so that a take
// that never reaches its final save is still found and recovered.
struct TakeCheckpoint {
    // Which of the take's other tracks are being recorded.
    struct Tracks {
        bool camera = false;
        bool microphone = false;
        bool systemAudio = false;
        bool whiteboard = false;
    };

    // The track files so far: the segments' files in order (the first is
    // `screen`, the others `screenSegments`) and the present tracks.
    static MediaFiles trackList(const std::vector<ScreenSegment>& segments, const Tracks& tracks);
    // Names the file of each track in `tracks` ("camera.mov", …) in `media`.
    static void nameTracks(MediaFiles& media, const Tracks& tracks);
    // A copy of `project` as a running take: status recording, `media`,
    // `sources`, `duration` and the hand-control mode replaced.
    static RecordingProject record(const RecordingProject& project, MediaFiles media,
                                   const std::vector<CaptureSourceChange>& sources, double duration,
                                   HandControlMode handControls);
    // Encodes `record` and writes it over the package's "project.json"
    // through `writer` (atomic by default). Throws what encoding or writing throws.
    static void write(const RecordingProject& record, const ProjectPackage& package, const ProjectFileWriter& writer);
};

}  // namespace rendivo
