/*
 * Carries out the presenter's actions during a take through the shared RecordingCoordinator, which
 * owns the project, the services and the windows. Each marker action reads the coordinator's clock
 * once, copies the project, appends to the copy, stores the copy back with setProject and then
 * sets the matching counter from the stored vector. It then flashes and checkpoints. Toggles and
 * window handlers act through the coordinator's services and flags, and events reach the event
 * capture service only when one exists. appendChapter and appendRetakeMarker dereference the
 * project, so each caller checks it first.
 */
#include "recording/TakeMarkers.h"

#include "capture/CameraCaptureService.h"
#include "capture/EventCaptureService.h"
#include "capture/MicrophoneCaptureService.h"
#include "model/Json.h"
#include "model/LogCategories.h"
#include "model/TimeText.h"
#include "recording/RecordingCoordinator.h"
#include "storage/AppSettings.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// A pointer outside the captured area lands on the nearest edge.
double clampedUnit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

// Counts only markers of kind retake, because mistakes share the project's retakes vector. For
// example, two retakes and one mistake give 2.
int retakeKindCount(const std::vector<RetakeMarker>& markers) {
    return int(std::count_if(markers.begin(), markers.end(),
                             [](const RetakeMarker& marker) { return marker.kind == RetakeMarker::Kind::retake; }));
}

}  // namespace

// The marker, toggle and cue actions and whiteboardCanvasMoved return early when this is false.
// whiteboardVisibilityChanged only skips recording the toggle.
bool TakeMarkers::isActive() const { return m_coordinator.state().isRunning(); }

// Without a bar the confirmation is dropped and nothing else changes.
void TakeMarkers::flash(const QString& text) const {
    if (RecordingBar* bar = m_coordinator.hud())
        bar->flash(text, kFlashSeconds);
}

// Works on a copy and stores it back in one setProject call, so the coordinator never holds a
// half-updated project. It neither flashes nor checkpoints: addChapter does both, while a cue's
// chapter waits for a later save.
void TakeMarkers::appendChapter(const QString& title, double t) {
    RecordingCoordinator& c = m_coordinator;
    RecordingProject project = *c.project();
    project.chapters.push_back(Chapter{QUuid::createUuid(), t, title});
    c.setProject(project);
    c.setChapterCount(int(project.chapters.size()));
}

// Every new marker starts pending. The count is recomputed over the whole vector rather than
// incremented, so a mistake leaves it unchanged.
void TakeMarkers::appendRetakeMarker(RetakeMarker::Kind kind, double t, double sectionStart,
                                     RetakeMarker::BoundarySource source) {
    RecordingCoordinator& c = m_coordinator;
    RecordingProject project = *c.project();
    RetakeMarker marker;
    marker.id = QUuid::createUuid();
    marker.kind = kind;
    marker.time = t;
    marker.sectionStart = sectionStart;
    marker.boundarySource = source;
    marker.decision = RetakeMarker::Decision::pending;
    project.retakes.push_back(marker);
    c.setProject(project);
    c.setRetakeCount(retakeKindCount(project.retakes));  // mistakes do not count
}

// The default title numbers from the present count. After two chapters, one of them named by a
// script cue, the next is "Chapter 3".
void TakeMarkers::addChapter() {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive() || !c.project())
        return;
    const double t = m_coordinator.clockTime();
    const int number = int(c.project()->chapters.size()) + 1;
    appendChapter(QStringLiteral("Chapter ") + QString::number(number), t);
    flash(QStringLiteral("Chapter ") + QString::number(number) + QStringLiteral(" added"));
    qCInfo(log::recording, "Chapter at %fs", t);
    // The checkpoint comes after the project and the counter are updated, so it saves the new
    // chapter.
    c.checkpoint();
}

void TakeMarkers::addZoomMarker() {
    RecordingCoordinator& c = m_coordinator;
    // The event service supplies the capture space that turns the pointer into normalized
    // coordinates, so without it no zoom marker is added.
    EventCaptureService* events = c.eventService();
    if (!isActive() || !c.project() || !events)
        return;
    const double t = m_coordinator.clockTime();
    InputEventSource& input = c.platform().inputEventSource;
    // An unreadable pointer counts as a coordinate that is not a number.
    const QPointF pointer = input.pointerLocation().value_or(QPointF(std::nan(""), std::nan("")));
    // After normalizing, clampedUnit pins each axis to 0…1. An x of 1.3 becomes 1.0, and a
    // not-a-number axis from an unreadable pointer becomes 0.
    const NormalizedPoint point = events->space().normalizedPoint(pointer, input.primaryScreenHeight());

    RecordingProject project = *c.project();
    ZoomMarker marker;
    marker.id = QUuid::createUuid();
    marker.time = t;
    marker.center = NormalizedPoint{clampedUnit(point.x), clampedUnit(point.y)};
    project.zoomMarkers.push_back(marker);
    c.setProject(project);
    c.setZoomMarkerCount(int(project.zoomMarkers.size()));
    flash(QStringLiteral("Zoom marker added"));
    qCInfo(log::recording, "Zoom marker at %fs", t);
    c.checkpoint();
}

// The section start is searched among the times of all chapters, of all earlier markers of both
// kinds and of the microphone's speech boundaries. The configured fallback and
// kRetakeMinimumDistance serve as limits.
void TakeMarkers::markRetake() {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive() || !c.project())
        return;
    const double t = m_coordinator.clockTime();
    const RecordingProject& project = *c.project();
    std::vector<double> chapterTimes;
    for (const Chapter& chapter : project.chapters)
        chapterTimes.push_back(chapter.time);
    std::vector<double> markerTimes;
    for (const RetakeMarker& marker : project.retakes)
        markerTimes.push_back(marker.time);
    // Copied under the microphone's state lock.
    const std::vector<double> speech =
        c.microphoneService() ? c.microphoneService()->speechBoundaries() : std::vector<double>{};
    const RetakeMarker::SectionStart start =
        RetakeMarker::findSectionStart(t, chapterTimes, markerTimes, speech, c.settings().data().retakeFallbackSeconds,
                                       kRetakeMinimumDistance);

    // std::min keeps the stored section start from lying after the retake itself. For t = 12 and a
    // returned start of 14, the marker stores 12.
    appendRetakeMarker(RetakeMarker::Kind::retake, t, std::min(t, start.time), start.source);
    flash(QStringLiteral("Retake from ") + formatTime(start.time) + QStringLiteral(" — go again"));
    qCInfo(log::recording, "Retake marker at %fs, section start %fs (%s)", t, start.time,
           qPrintable(json::enumName(start.source)));
    c.checkpoint();
}

// A mistake needs no search: its section starts where it stands, with fallback as the source. Kind
// mistake leaves the retake counter as it was.
void TakeMarkers::markMistake() {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive() || !c.project())
        return;
    const double t = m_coordinator.clockTime();
    appendRetakeMarker(RetakeMarker::Kind::mistake, t, t, RetakeMarker::BoundarySource::fallback);
    flash(QStringLiteral("Mistake marked"));
    qCInfo(log::recording, "Mistake marker at %fs", t);
    c.checkpoint();
}

// Without a camera service there is nothing to show or hide. The new visibility is the opposite of
// cameraEnabled, and no flash or checkpoint follows.
void TakeMarkers::toggleCamera() {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive() || !c.cameraService())
        return;
    c.setCameraVisible(!c.cameraEnabled());
}

void TakeMarkers::toggleWhiteboard() {
    RecordingCoordinator& c = m_coordinator;
    BoardWindow* board = c.whiteboard();
    if (!isActive() || !board)
        return;
    // The board's visibility callback records the change.
    if (!board->isVisible())
        board->show(c.takeScreen());
    else
        board->hide();
}

void TakeMarkers::toggleTeleprompter() {
    RecordingCoordinator& c = m_coordinator;
    PrompterPanel* panel = c.teleprompter();
    if (!isActive() || !panel)
        return;
    // Visibility is read from the coordinator's flag, which teleprompterVisibilityChanged keeps in
    // step with the panel's own callback.
    if (!c.isTeleprompterVisible()) {
        panel->show(c.takeScreen());
        return;
    }
    panel->model().stopScrolling();
    panel->hide();
}

void TakeMarkers::recordCursorHighlightToggle() {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive())
        return;
    // The coordinator's flag flips whether or not there is an event service. Only recording the
    // toggle needs one.
    const bool enabled = !c.cursorHighlightEnabled();
    c.setCursorHighlightEnabled(enabled);
    if (EventCaptureService* events = c.eventService())
        events->recordToggle(ToggleEvent::Kind::cursorHighlight, enabled);
}

void TakeMarkers::setAnnotationMode(AnnotationMode mode) {
    RecordingCoordinator& c = m_coordinator;
    AnnotationSession* session = c.annotationSession();
    // Choosing the mode already set does nothing, so it produces no repeated flash or log line.
    // The coordinator's value is set before the session's mode.
    if (!isActive() || !session || mode == c.annotationMode())
        return;
    c.setAnnotationModeValue(mode);
    session->setMode(mode);
    flash(mode == AnnotationMode::annotate ? QStringLiteral("Annotate — drawing over the capture")
                                           : QStringLiteral("Interact"));
    qCInfo(log::annotation, "Mode → %s at %fs", qPrintable(json::enumName(mode)), m_coordinator.clockTime());
}

void TakeMarkers::clearAnnotations() {
    RecordingCoordinator& c = m_coordinator;
    AnnotationSession* session = c.annotationSession();
    if (!isActive() || !session)
        return;
    // The flash appears only when clear returns true.
    if (session->clear(LiveAnnotationClear::Reason::manual))
        flash(QStringLiteral("Annotations cleared"));
}

void TakeMarkers::handleScriptCue(const ScriptCue& cue) {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive())
        return;
    // Each cue is recorded while a take runs, even when there is no panel or auto-triggering is
    // off. Only the reactions below depend on the script's autoTriggerCues.
    if (EventCaptureService* events = c.eventService())
        events->recordCue(cue);
    PrompterPanel* panel = c.teleprompter();
    if (!panel || !panel->model().script().autoTriggerCues)
        return;
    switch (cue.kind) {
    case ScriptCue::Kind::whiteboard:
        // A whiteboard cue only reminds the presenter. It never opens the board, and stays silent
        // when the board is already showing.
        if (!c.whiteboard() || !c.whiteboard()->isVisible())
            flash(QStringLiteral("Script cue: open the whiteboard"));
        break;
    case ScriptCue::Kind::zoom:
        // Goes through the full zoom path, with its own checks, flash and checkpoint.
        addZoomMarker();
        break;
    case ScriptCue::Kind::chapter: {
        // Spaces and tabs only: a line break is part of the title.
        QString title = cue.argument.value_or(QString());
        auto blank = [](QChar ch) { return ch == u' ' || ch == u'\t'; };
        // An argument of a tab, a space, Intro and a space becomes "Intro". An argument of only
        // spaces and tabs, or none, adds no chapter.
        while (!title.isEmpty() && blank(title.front()))
            title.remove(0, 1);
        while (!title.isEmpty() && blank(title.back()))
            title.chop(1);
        if (title.isEmpty() || !c.project())
            break;
        // Saved by the next periodic checkpoint or the stop.
        appendChapter(title, m_coordinator.clockTime());
        flash(QStringLiteral("Chapter “") + title + QStringLiteral("” added"));
        break;
    }
    // These cues have no automatic reaction beyond being recorded above.
    case ScriptCue::Kind::camera:
    case ScriptCue::Kind::backToCamera:
    case ScriptCue::Kind::show:
    case ScriptCue::Kind::pause:
    case ScriptCue::Kind::other:
        break;
    }
}

void TakeMarkers::whiteboardVisibilityChanged(bool visible) {
    RecordingCoordinator& c = m_coordinator;
    // The flag is set in any state and before routeHandInput, which also runs whether or not a
    // take is active.
    c.setIsWhiteboardVisible(visible);
    if (isActive())
        if (EventCaptureService* events = c.eventService())
            events->recordToggle(ToggleEvent::Kind::whiteboard, visible);
    c.routeHandInput();
}

void TakeMarkers::whiteboardCanvasMoved(const QRectF& frame) {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive())
        return;
    // The frame is recorded only during a take, with the second argument left empty.
    if (EventCaptureService* events = c.eventService())
        events->recordWhiteboardFrame(frame, std::nullopt);
}

// Kept in any state so toggleTeleprompter reads the panel's actual visibility.
void TakeMarkers::teleprompterVisibilityChanged(bool visible) { m_coordinator.setIsTeleprompterVisible(visible); }

void TakeMarkers::teleprompterGeometryChanged(const QPointF& origin, const QSizeF& size) {
    // Each field is its own save, in this order.
    AppSettings& settings = m_coordinator.settings();
    // makeTeleprompter reads the two origin fields back and uses them only when both are present.
    settings.update([&](AppSettings::Data& data) { data.teleprompterOriginX = origin.x(); });
    settings.update([&](AppSettings::Data& data) { data.teleprompterOriginY = origin.y(); });
    settings.update([&](AppSettings::Data& data) { data.draftScript.width = size.width(); });
    settings.update([&](AppSettings::Data& data) { data.draftScript.height = size.height(); });
}

}  // namespace rendivo
