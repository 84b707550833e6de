#pragma once

#include "model/AnnotationEnumerations.h"
#include "model/RetakeMarker.h"
#include "model/ScriptCue.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace rendivo {

class RecordingCoordinator;

// What the presenter does during a take: the four markers added to the
// take's project (chapter, zoom, retake, mistake), each stamped with the
// media clock's time (during a pause, the time the pause began), confirmed
// on the bar and followed by a checkpoint; the presentation toggles; the
// teleprompter's cues; and the handlers of the whiteboard and teleprompter
// windows. The marker and toggle operations do nothing outside recording and
// paused, and nothing without the object they need. After each of them the
// counters equal the project's numbers of chapters, zoom markers and
// retake-kind markers. GUI thread.
class TakeMarkers {
public:
    static constexpr double kFlashSeconds = 1.8;
    // A retake's section starts at least this long before the retake.
    static constexpr double kRetakeMinimumDistance = 2.0;

    explicit TakeMarkers(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    void addChapter();
    void addZoomMarker();
    void markRetake();
    void markMistake();
    void toggleCamera();
    void toggleWhiteboard();
    void toggleTeleprompter();
    void recordCursorHighlightToggle();
    void setAnnotationMode(AnnotationMode mode);
    void clearAnnotations();
    void handleScriptCue(const ScriptCue& cue);

    void whiteboardVisibilityChanged(bool visible);
    void whiteboardCanvasMoved(const QRectF& frame);
    void teleprompterVisibilityChanged(bool visible);
    // In any state: the next take's panel opens where this one was left.
    void teleprompterGeometryChanged(const QPointF& origin, const QSizeF& size);

private:
    bool isActive() const;
    void flash(const QString& text) const;
    // Appends a chapter with `title` at `t` and updates the count.
    void appendChapter(const QString& title, double t);
    // Appends a pending marker and updates the retake count.
    void appendRetakeMarker(RetakeMarker::Kind kind, double t, double sectionStart,
                            RetakeMarker::BoundarySource source);

    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo
