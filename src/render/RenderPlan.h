#pragma once

// Everything the frame renderer needs to draw any frame of one video
// composition. Built once on the thread that builds the composition and only
// read afterwards: the compositor copies it for every frame request, and the
// per-frame queries are pure functions of the plan and a recording time
// (seconds before cuts) that allocate only their results.

#include "model/AnnotationSettings.h"
#include "model/CaptionSegment.h"
#include "model/CaptionSettings.h"
#include "model/CaptureSourceChange.h"
#include "model/CaptureSourceInfo.h"
#include "model/CursorSettings.h"
#include "model/CutTimeline.h"
#include "model/EditEnumerations.h"
#include "model/KeyEvent.h"
#include "model/KeyboardOverlaySettings.h"
#include "model/LiveAnnotationDocument.h"
#include "model/LiveAnnotationItem.h"
#include "model/RecordingEvents.h"
#include "model/SourceSettings.h"
#include "model/WebcamSettings.h"
#include "model/WhiteboardFrameSample.h"
#include "model/WhiteboardSettings.h"
#include "render/ZoomTimeline.h"

#include <QSizeF>

#include <cstdint>
#include <optional>
#include <vector>

namespace rendivo {

struct RenderPlan {
    QSizeF outputSize;                         // render size in pixels
    std::int32_t screenTrackID = 1;
    std::optional<std::int32_t> cameraTrackID;
    std::optional<std::int32_t> whiteboardTrackID;
    WebcamSettings webcam;
    WhiteboardSettings whiteboard;
    CursorSettings cursor;
    KeyboardOverlaySettings keyboard;
    CaptionSettings captionSettings;
    bool renderCaptions = false;               // asked for and enabled in the edit
    ZoomTimeline zoom;                         // on output time
    RecordingEvents events;                    // recording time, capture-source coordinates
    std::vector<CaptionSegment> captions;
    bool cameraInitiallyOn = true;
    bool cursorHighlightInitiallyOn = true;
    CutTimeline timeline;
    std::vector<CaptureSourceChange> sources;  // the take's screen segments
    SourceSettings sourceSettings;
    std::optional<LiveAnnotationDocument> annotations;
    AnnotationSettings annotationSettings;

    bool operator==(const RenderPlan&) const = default;

    // The whiteboard window's placement while the whiteboard is enabled, its
    // track present and switched on during the take (off until the first
    // toggle); none before the first sample.
    std::optional<WhiteboardFrameSample> whiteboardFrame(double time) const;

    // The live annotations to draw over the source that is active at `time`.
    // (Named apart from the `annotations` document it reads.)
    std::vector<LiveAnnotationItem> annotationsAt(double time) const;

    bool cursorHighlightOn(double time) const;

    // The dip to black between scenes: 1 at a change, falling linearly to 0
    // half its transition before and after it; the strongest change counts.
    double sceneTransitionWeight(double time) const;

    // The first caption with start <= time < end, while captions are rendered.
    std::optional<CaptionSegment> caption(double time) const;

    // The newest key press whose badge is still shown: t <= time < t + displayDuration.
    std::optional<KeyEvent> keyEvent(double time) const;
};

// The render size for an export resolution and the recorded size: even sides
// of at least 2 pixels; "p1080" brings a taller source down to 1080 lines
// with its aspect kept, and an unknown source height gives 1920 × 1080.
QSizeF outputSize(ExportResolution resolution, const CaptureSourceInfo& source);

}  // namespace rendivo
