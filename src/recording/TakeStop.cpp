#include "recording/TakeStop.h"

#include "capture/CameraCaptureService.h"
#include "capture/EventCaptureService.h"
#include "capture/MicrophoneCaptureService.h"
#include "capture/SystemAudioCaptureService.h"
#include "recording/RecordingCoordinator.h"
#include "storage/AppSettings.h"

#include <QFile>

namespace rendivo {

QCoro::Task<> TakeStop::stop() {
    RecordingCoordinator& c = m_coordinator;
    if (!c.state().isRunning())
        co_return;
    StoppedTake take = takeDown();
    // Capture ends before the first suspension; only the file's write is
    // awaited, so the window goes on while a long take's record is written.
    auto eventsFinishing = finishEvents(take);
    co_await eventsFinishing;
    auto stopping = stopServices(take);
    co_await stopping;
    take.closedWhiteboard.reset();
    auto saving = m_save.finish(take);
    co_await saving;
}

// Every clock call is one call per lock hold.
double TakeStop::closeClock() {
    RecordingClock& clock = m_coordinator.clock();
    if (clock.lock().isPaused()) {
        const HostTimeNs now = clock.now();
        clock.lock().endPause(now);
    }
    const HostTimeNs now = clock.now();
    return clock.lock().elapsed(now);
}

StoppedTake TakeStop::takeDown() {
    RecordingCoordinator& c = m_coordinator;
    StoppedTake take;
    c.setState(RecordingState::stopping());
    c.setTicker(nullptr);  // no tick and no checkpoint follows
    take.takeDuration = closeClock();
    endTracksAt(MediaTime::fromSeconds(take.takeDuration));

    if (RecordingBar* bar = c.hud())
        bar->close();
    c.setHud(nullptr);

    if (BoardWindow* board = c.whiteboard()) {
        take.whiteboardDocument = board->content().document();
        board->hide();
        board->close();
    }
    take.closedWhiteboard = c.releaseWhiteboard();
    c.setIsWhiteboardVisible(false);

    closeTeleprompter(take);

    // The overlay stays until the final reset; nothing redraws it from here.
    if (AnnotationOverlay* overlay = c.annotationOverlay()) {
        overlay->tearDown();
        if (AnnotationSession* session = c.annotationSession())
            session->setOnChange({});
    }

    if (HandTracker* tracker = c.handTracker())
        take.handStats = tracker->stats();  // read under the tracker's lock
    c.stopHandControls();

    if (AnnotationSession* session = c.annotationSession())
        take.annotations = session->finishedDocument();
    return take;
}

// The tracks are stopped one after another, the screen's first, and a
// device records on until its own stop: behind a screen encoder that takes
// long to drain, sound from after the stop would lengthen the take and
// leave its end without a picture. Every track but the screen's therefore
// ends now, where the person stopped; the screen's ends with its own stop,
// its last picture held until then, so it is never the shorter one.
void TakeStop::endTracksAt(MediaTime end) {
    RecordingCoordinator& c = m_coordinator;
    if (SystemAudioCaptureService* audio = c.systemAudioService())
        audio->endAt(end);
    if (CameraCaptureService* camera = c.cameraService())
        camera->endAt(end);
    if (MicrophoneCaptureService* microphone = c.microphoneService())
        microphone->endAt(end);
    if (BoardRecorder* recorder = c.whiteboardRecorder())
        recorder->endAt(end);
}

void TakeStop::closeTeleprompter(StoppedTake& take) {
    RecordingCoordinator& c = m_coordinator;
    if (PrompterPanel* panel = c.teleprompter()) {
        TeleprompterScript script = panel->model().script();
        script.lastScrollOffset = panel->model().scrollOffset();
        take.script = script;
        // The draft keeps its text, size and cue setting; it takes the
        // display fields and the scroll position, so that the next take
        // starts reading where this one stopped. Each field is its own save.
        AppSettings& settings = c.settings();
        settings.update([&](AppSettings::Data& data) { data.draftScript.fontSize = script.fontSize; });
        settings.update([&](AppSettings::Data& data) { data.draftScript.scrollSpeed = script.scrollSpeed; });
        settings.update([&](AppSettings::Data& data) { data.draftScript.opacity = script.opacity; });
        settings.update([&](AppSettings::Data& data) { data.draftScript.presenterView = script.presenterView; });
        settings.update([&](AppSettings::Data& data) { data.draftScript.alwaysOnTop = script.alwaysOnTop; });
        settings.update([&](AppSettings::Data& data) { data.draftScript.lastScrollOffset = script.lastScrollOffset; });
        panel->close();
    }
    c.setTeleprompter(nullptr);
    c.setIsTeleprompterVisible(false);
}

QCoro::Task<> TakeStop::finishEvents(StoppedTake& take) {
    EventCaptureService* events = m_coordinator.eventService();
    if (!events)
        co_return;
    // The annotation pointer joins the record before its last write, so the
    // file is written once, and whole before the final save looks for it.
    if (take.annotations && !take.annotations->pointerSamples.empty())
        events->events().pointerSamples = take.annotations->pointerSamples;
    auto stopping = events->stopAsync();  // writes "events.json" itself
    take.events = co_await stopping;
}

QCoro::Task<> TakeStop::stopServices(StoppedTake& take) {
    RecordingCoordinator& c = m_coordinator;
    if (const std::optional<Completion<bool>> running = c.activeSwitch()) {
        const Completion<bool> finished = *running;
        co_await finished;
    }
    const RecordingCoordinator::FailureStops failureStops = c.failureStops();
    for (const auto& [index, completion] : failureStops) {
        const Completion<ScreenCaptureService::Result> stopped = completion;
        co_await stopped;
    }
    c.setFailureStops({});

    // Read once: nothing changes the list while the state is stopping.
    struct Running {
        CaptureSourceChange change;
        ScreenCaptureService* service;
        bool stopped;
    };
    std::vector<Running> segments;
    for (const ScreenSegment& segment : c.segments())
        segments.push_back({segment.change, segment.service.get(), segment.stopped});
    for (const Running& segment : segments) {
        ScreenCaptureService::Result result;
        if (segment.stopped || !segment.service) {
            result.written = segment.service && QFile::exists(segment.service->options().outputPath);
        } else {
            auto stopping = segment.service->stop();
            result = co_await stopping;
        }
        take.screenResults.emplace_back(segment.change, result);
    }

    if (SystemAudioCaptureService* audio = c.systemAudioService()) {
        auto stopping = audio->stop();
        take.systemAudioWritten = co_await stopping;
    }
    if (CameraCaptureService* camera = c.cameraService()) {
        auto stopping = camera->stop();
        take.cameraWritten = co_await stopping;
    }
    if (MicrophoneCaptureService* microphone = c.microphoneService()) {
        auto stopping = microphone->stop();
        take.microphoneWritten = co_await stopping;
    }
    if (BoardRecorder* recorder = c.whiteboardRecorder()) {
        auto stopping = recorder->stop();
        take.whiteboardWritten = co_await stopping;
    }
}

}  // namespace rendivo
