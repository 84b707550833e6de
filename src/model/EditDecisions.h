#pragma once

// The whole edit of one project, stored as the project record's `edit`. The
// editor replaces it whole on every change and compares old and new to decide
// what to redo, so equality compares every field (cuts in stored order).

#include "model/AnnotationSettings.h"
#include "model/AudioSettings.h"
#include "model/CaptionSettings.h"
#include "model/CursorSettings.h"
#include "model/ExportSettings.h"
#include "model/KeyboardOverlaySettings.h"
#include "model/PauseDetectionSettings.h"
#include "model/SourceSettings.h"
#include "model/TimelineCut.h"
#include "model/WebcamSettings.h"
#include "model/WhiteboardSettings.h"
#include "model/ZoomSettings.h"

#include <QJsonValue>

#include <optional>
#include <vector>

namespace rendivo {

struct EditDecisions {
    double trimStart = 0;            // seconds of the recording
    std::optional<double> trimEnd;   // absent: the end of the recording
    WebcamSettings webcam;
    CursorSettings cursor;
    ZoomSettings zoom;
    CaptionSettings captions;
    KeyboardOverlaySettings keyboardOverlay;
    AudioSettings audio;
    WhiteboardSettings whiteboard;
    ExportSettings exportSettings;   // stored under "export"
    std::vector<TimelineCut> cuts;   // stored order, not normalised
    PauseDetectionSettings pauseDetection;
    SourceSettings sources;
    AnnotationSettings annotations;

    bool operator==(const EditDecisions&) const = default;

    // Fails (so the project falls back to the default edit, cuts included)
    // when the value is not an object, when `trimStart` or `trimEnd` holds a
    // non-null value that is not a number, or when one of the eight settings
    // keys holds a non-null value that is not an object. Inside those objects
    // every key is lenient; `cuts` is a lossy list; `pauseDetection`,
    // `sources` and `annotations` fall back on their own.
    static EditDecisions fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
