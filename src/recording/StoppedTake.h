#pragma once

#include "capture/ScreenCaptureService.h"
#include "model/CaptureSourceChange.h"
#include "model/RecordingEvents.h"
#include "model/TeleprompterScript.h"
#include "model/WhiteboardDocument.h"
#include "recording/AnnotationSession.h"
#include "recording/BoardWindow.h"
#include "recording/HandTracker.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rendivo {

// What the shutdown of a take collected for its final save. It lives only
// in the one running stop.
struct StoppedTake {
    using ScreenResult = std::pair<CaptureSourceChange, ScreenCaptureService::Result>;

    double takeDuration = 0;  // media seconds at the stop, after an open pause was closed
    std::optional<WhiteboardDocument> whiteboardDocument;
    std::optional<TeleprompterScript> script;  // with the scroll position at the stop
    std::optional<HandTrackingStats> handStats;
    std::optional<FinishedAnnotations> annotations;
    RecordingEvents events;  // empty without event capture
    std::vector<ScreenResult> screenResults;  // in segment order
    bool systemAudioWritten = false;
    bool cameraWritten = false;
    bool microphoneWritten = false;
    bool whiteboardWritten = false;
    // The closed whiteboard window, kept until its recorder has stopped:
    // the recorder draws its last frame from the board.
    std::unique_ptr<BoardWindow> closedWhiteboard;
};

}  // namespace rendivo
