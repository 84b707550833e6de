#pragma once

// The numbers of an export as the project's settings stand: codec, render
// size, frame rate and the range of the edited movie that is written. Shown by
// the export options, the transport bar and the timeline, and followed by the
// export itself.

#include "model/CutTimeline.h"
#include "model/EditEnumerations.h"
#include "model/RecordingProject.h"

#include <QSizeF>
#include <QString>

namespace rendivo {

struct ExportSummary {
    ExportCodec codec = ExportCodec::h264;
    QSizeF renderSize;
    int fps = 30;
    double trimStart = 0;       // seconds of the recording
    double trimEnd = 0;         // seconds of the recording, at least trimStart
    double sourceDuration = 0;  // seconds, at least 0
    bool burnCaptions = false;
    double outputStart = 0;     // seconds of the edited movie
    double outputEnd = 0;       // seconds of the edited movie

    bool operator==(const ExportSummary&) const = default;

    bool isEmpty() const { return !(outputEnd > outputStart); }
};

// The edit's cuts followed by the retake cuts, over the project's duration.
CutTimeline exportCutTimeline(const RecordingProject& project);

// A take that did not report its rate or size still gives a usable movie:
// "source" below 1 fps means 30 fps, and a 0 × 0 source is drawn at
// 1920 × 1080 (the size the preview falls back to).
ExportSummary exportSummary(const RecordingProject& project);

// The project's name with each of / : \ ? % * | " < > replaced by "-";
// "Tutorial" when that leaves nothing; then ".mp4".
QString defaultExportFileName(const RecordingProject& project);

}  // namespace rendivo
