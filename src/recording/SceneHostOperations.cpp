/*
 * Applies a scene switch's presentation changes to the running take through the recording
 * coordinator, and reports the finished switch. Each setter first checks isActive, the
 * coordinator's running state, then compares the wanted value with what is already in place and
 * returns when they match, so applying the same scene twice records nothing new. Where the
 * coordinator keeps the value, it is updated before the service or session it drives, and a
 * running event capture gets a toggle or a sample.
 */
#include "recording/SceneHostOperations.h"

#include "capture/CameraCaptureService.h"
#include "capture/EventCaptureService.h"
#include "model/ErrorLog.h"
#include "model/LogCategories.h"
#include "recording/RecordingCoordinator.h"

namespace rendivo {

bool SceneHostOperations::isActive() const { return m_coordinator.state().isRunning(); }

void SceneHostOperations::setCameraVisible(bool visible) {
    RecordingCoordinator& c = m_coordinator;
    CameraCaptureService* camera = c.cameraService();
    // Needs a camera service and a value that differs from cameraEnabled, so a repeated request
    // neither toggles the service nor records a second toggle.
    if (!isActive() || !camera || visible == c.cameraEnabled())
        return;
    c.setCameraEnabled(visible);
    camera->setEnabled(visible);  // under the service's state lock
    if (EventCaptureService* events = c.eventService(); events && events->isRunning())
        events->recordToggle(ToggleEvent::Kind::camera, visible);
}

void SceneHostOperations::setCameraLayout(const WebcamLayout& layout) {
    RecordingCoordinator& c = m_coordinator;
    if (!isActive() || layout == c.cameraLayout())
        return;
    c.setCameraLayoutValue(layout);
    // Without running event capture, only the coordinator's value changes; otherwise the sample is
    // stamped with the coordinator's clock time.
    if (EventCaptureService* events = c.eventService(); events && events->isRunning())
        events->events().webcamLayouts.push_back(WebcamLayoutSample{m_coordinator.clockTime(), layout});
}

void SceneHostOperations::setWhiteboardVisible(bool visible) {
    RecordingCoordinator& c = m_coordinator;
    BoardWindow* board = c.whiteboard();
    // The comparison uses the board window's own visibility, not a value the coordinator stores.
    if (!isActive() || !board || board->isVisible() == visible)
        return;
    if (visible)
        board->show(c.takeScreen());
    else
        board->hide();  // reports the visibility (false)
}

void SceneHostOperations::setAnnotation(SceneAnnotationMode mode) {
    RecordingCoordinator& c = m_coordinator;
    AnnotationSession* session = c.annotationSession();
    if (!isActive() || !session)
        return;
    // Only non-interact modes change the tool: pointer selects AnnotationTool::pointer and any
    // other of them selects pen. Interact leaves the tool as it was.
    if (mode != SceneAnnotationMode::interact) {
        const AnnotationTool tool =
            mode == SceneAnnotationMode::pointer ? AnnotationTool::pointer : AnnotationTool::pen;
        if (session->tool() != tool)
            session->setTool(tool);
    }
    // Pointer and the drawing mode both map to annotate. Switching from pointer to pen therefore
    // changes only the tool and returns at the next check without logging.
    const AnnotationMode wanted =
        mode == SceneAnnotationMode::interact ? AnnotationMode::interact : AnnotationMode::annotate;
    if (c.annotationMode() == wanted)
        return;
    // The coordinator's mode is set before the session's.
    c.setAnnotationModeValue(wanted);
    session->setMode(wanted);
    qCInfo(log::annotation, "Mode → %s (scene) at %fs",
           wanted == AnnotationMode::annotate ? "annotate" : "interact", m_coordinator.clockTime());
}

void SceneHostOperations::didActivateScene(const RecordingScene& scene, int number,
                                           const std::vector<SceneAction>& changes,
                                           const std::optional<QString>& unavailableSource) {
    RecordingCoordinator& c = m_coordinator;
    // When the take no longer runs, nothing is recorded, signalled or flashed.
    if (!isActive())
        return;
    if (EventCaptureService* events = c.eventService(); events && events->isRunning())
        events->recordSceneChange(scene, number);
    emit c.activeSceneChanged();
    c.setSceneSourceUnavailable(unavailableSource);
    // For example, scene 2 named Intro gives "Scene 2 · Intro".
    const QString title = QStringLiteral("Scene ") + QString::number(number) + QStringLiteral(" · ") + scene.name;
    // With a missing source, the flash lasts 2.5 s instead of 1 s and names the label. The
    // ErrorLog entry is written even without a HUD.
    if (unavailableSource) {
        if (RecordingBar* bar = c.hud())
            bar->flash(title + QStringLiteral(" — source unavailable: ") + *unavailableSource,
                       kUnavailableSceneFlashSeconds);
        ErrorLog::shared().record(QStringLiteral("scene-source-unavailable"),
                                  QStringLiteral("scene ") + QString::number(number));
    } else if (RecordingBar* bar = c.hud()) {
        bar->flash(title, kSceneFlashSeconds);
    }
    // The changes are used only for their count in this line.
    qCInfo(log::recording, "Scene %ld at %fs: %ld changes%s", long(number), m_coordinator.clockTime(),
           long(changes.size()), unavailableSource ? ", source unavailable" : "");
}

}  // namespace rendivo
