/*
 * Runs the start of a take. startRecording accepts a start only from idle and resets the
 * coordinator's per-take properties. It then shows the countdown and runs two coroutines side by
 * side that share one CancelToken and two shared outcome records. countdownSequence steps through
 * 3, 2 and 1; at 1 it waits for the preparation, then starts the screen, system audio and the
 * whiteboard recorder. prepareBesideCountdown runs the coordinator's prepare, records how it
 * ended, and cancels the token when it fails or is cancelled. Once both have ended, startRecording
 * begins the recording, presents the error, or abandons the take through abortStart.
 */
#include "recording/TakeStart.h"

#include "capture/EventCaptureService.h"
#include "capture/SystemAudioCaptureService.h"
#include "model/Error.h"
#include "model/LogCategories.h"
#include "platform/Completion.h"
#include "platform/DetachedTask.h"
#include "recording/PermissionGate.h"
#include "recording/RecordingCoordinator.h"
#include "recording/StartCancelled.h"
#include "recording/TakePresentation.h"

#include <QDir>

namespace rendivo {

namespace {

// What the warning of a failed system-audio start says after its fixed
// opening: the sound server's own words when the error carries them. The
// capture error's own description speaks of the screen, which is wrong here.
QString systemAudioFailureText(const std::exception& error) {
    // Only the application's own errors carry a case and an underlying error; any other exception
    // falls back to errorInfo's description.
    if (const auto* rendivo = dynamic_cast<const RendivoError*>(&error)) {
        // The sound server's text is used only for a captureStartFailed error whose underlying
        // description is non-empty; otherwise the error's own description is used.
        if (rendivo->errorCase() == RendivoError::Case::captureStartFailed && rendivo->underlying() &&
            !rendivo->underlying()->description.isEmpty())
            return rendivo->underlying()->description;
        return rendivo->errorDescription();
    }
    return errorInfo(error).description;
}

}  // namespace

// Held through shared_ptr by both coroutines, so the countdown and the preparation read and write
// one record however their lifetimes end.
struct TakeStart::PreparationOutcome {
    // Set only after prepare has returned or thrown, and before endedOrCancelled is set to true.
    bool ended = false;
    // It stopped at a cancellation check.
    bool cancelled = false;
    // Set when prepare threw; failureText keeps a description for the log only, while the failure
    // itself is what gets presented.
    std::optional<RendivoError> failure;
    QString failureText;
    // Set when the preparation ends or the countdown is cancelled, whichever
    // comes first: what "1" waits for.
    Completion<bool> endedOrCancelled;
};

QCoro::Task<> TakeStart::startRecording(const RecordingConfiguration& configurationArgument) {
    RecordingCoordinator& c = m_coordinator;
    // A start in any other state, a second start during a countdown included, returns without
    // touching anything.
    if (!c.state().is(RecordingState::Case::idle))
        co_return;
    // Copied because a reference parameter is not kept by the coroutine, and the caller's object
    // may be gone after the first suspension.
    const RecordingConfiguration configuration = configurationArgument;
    // The encoder calibrations pause from here to the take's end (the coordinator).
    c.setState(RecordingState::preparing());
    c.setWarnings({});
    c.setStopRequestedDuringCountdown(false);
    c.setStartCancelled(false);
    c.setTakeGeneration(c.takeGeneration() + 1);
    c.setScenes(configuration.scenes);
    c.setSceneSourceUnavailable(std::nullopt);
    // presentedError keeps an error the application has not taken yet.

    // The countdown shows "3" at once; the preparation runs beside it.
    std::unique_ptr<CountdownDisplay> window = c.presentation().makeCountdown();
    window->show(c.screenForCapture(configuration.source));
    c.setCountdown(std::move(window));
    const CancelToken token;
    c.setCountdownTask(token);
    const auto outcome = std::make_shared<CountdownOutcome>();
    const auto preparation = std::make_shared<PreparationOutcome>();
    // Both tasks are made before the first await, so the preparation runs while the countdown
    // sleeps.
    QCoro::Task<> sequence = countdownSequence(token, outcome, preparation);
    QCoro::Task<> preparing = prepareBesideCountdown(configuration, token, preparation);
    co_await sequence;

    if (c.countdownTask())
        c.setCountdownTask(std::nullopt);
    // The countdown window closes before the preparation is awaited, so a preparation that is
    // still running never holds "1" on screen.
    closeCountdown();
    // What the preparation makes is released only once it has ended.
    co_await preparing;

    // A failure after a cancel counts as a cancel. For example, a cancel during the countdown sets
    // startCancelled; if prepare then throws a RendivoError, it is logged as a cancel and no error
    // is presented.
    if (preparation->cancelled || (preparation->failure && c.startCancelled())) {
        qCInfo(log::recording, "Recording start cancelled during preparation");
        QCoro::Task<> aborting = c.abortStart();
        co_await aborting;
        co_return;
    }
    if (preparation->failure) {
        qCCritical(log::recording, "Recording preparation failed: %s", qPrintable(preparation->failureText));
        QCoro::Task<> aborting = c.abortStart();
        co_await aborting;
        // The error is set only after abortStart has released the take's objects and returned to
        // idle.
        c.setPresentedError(preparation->failure);
        co_return;
    }
    // All four must hold. A screen that started but met a stop request during the 0.65 s settle
    // goes to abandonCountdown(true), which stops that screen.
    if (!token.isCancelled() && !c.stopRequestedDuringCountdown() && !outcome->screenStartFailed &&
        outcome->screenStarted) {
        c.beginRecording();
        co_return;
    }
    QCoro::Task<> abandoning = abandonCountdown(outcome->screenStarted);
    co_await abandoning;
}

QCoro::Task<> TakeStart::prepareBesideCountdown(const RecordingConfiguration& configurationArgument,
                                                const CancelToken& tokenArgument,
                                                const std::shared_ptr<PreparationOutcome>& preparationArgument) {
    // The arguments are copied for the same reason as in startRecording: the coroutine suspends
    // while the caller's references may end.
    const RecordingConfiguration configuration = configurationArgument;
    const CancelToken token = tokenArgument;
    const std::shared_ptr<PreparationOutcome> preparation = preparationArgument;
    RecordingCoordinator& c = m_coordinator;
    QObject connectionScope;
    // A countdown cancel wakes a "1" that is waiting, with false, without waiting for the
    // preparation to answer.
    token.onCancelled(&connectionScope, [preparation] { preparation->endedOrCancelled.set(false); });
    try {
        QCoro::Task<> preparing = c.prepare(configuration);
        co_await preparing;
    } catch (const StartCancelled&) {
        preparation->cancelled = true;
    } catch (const RendivoError& e) {
        preparation->failure = e;
        preparation->failureText = e.errorDescription();
    } catch (const std::exception& e) {
        // Only the project folder's first write fails with a platform
        // error; the application presents errors of its own kind.
        preparation->failure = RendivoError::projectDirectoryUnavailable(c.projectStore().projectsDirectory());
        preparation->failureText = errorInfo(e).description;
    }
    preparation->ended = true;
    // True only when prepare returned normally, neither cancelled nor failed.
    const bool prepared = !preparation->cancelled && !preparation->failure;
    if (prepared && c.startCancelled())
        qCInfo(log::recording, "Recording start cancelled after preparation");
    // Streams are prepared only while the start still stands; a token already cancelled by the
    // countdown skips this step.
    if (prepared && !c.startCancelled() && !token.isCancelled())
        prepareStreams();
    // Last, since a cancel resumes the countdown at once.
    if (!prepared || c.startCancelled())
        token.cancel();
    // Set after the streams are prepared, so a "1" waiting here resumes with the first segment
    // ready to start.
    preparation->endedOrCancelled.set(true);
}

void TakeStart::closeCountdown() {
    RecordingCoordinator& c = m_coordinator;
    // Does nothing when no countdown is shown, so a second call is harmless.
    if (CountdownDisplay* shown = c.countdown()) {
        shown->close();
        c.setCountdown(nullptr);
    }
}

void TakeStart::prepareStreams() {
    RecordingCoordinator& c = m_coordinator;
    // front() needs a first segment; this is reached only after a preparation that ended without
    // failure or cancel.
    c.segments().front().service->prepare();
    if (BoardRecorder* recorder = c.whiteboardRecorder())
        recorder->prepare();
}

QCoro::Task<> TakeStart::abandonCountdown(bool screenStarted) {
    RecordingCoordinator& c = m_coordinator;
    // The segment is marked stopped before its stop is awaited, so TakeStop's collection skips it
    // and it is not stopped twice.
    if (screenStarted && !c.segments().empty()) {
        ScreenCaptureService* first = c.segments().front().service.get();
        c.updateSegments([](std::vector<ScreenSegment>& segments) { segments.front().stopped = true; });
        QCoro::Task<ScreenCaptureService::Result> stopping = first->stop();
        co_await stopping;
    }
    if (SystemAudioCaptureService* audio = c.systemAudioService()) {
        QCoro::Task<bool> stopping = audio->stop();
        co_await stopping;
    }
    // The screen and system audio are stopped first, so abortStart releases services that have
    // already finished.
    QCoro::Task<> aborting = c.abortStart();
    co_await aborting;
}

QCoro::Task<> TakeStart::countdownSequence(const CancelToken& tokenArgument,
                                           const std::shared_ptr<CountdownOutcome>& outcomeArgument,
                                           const std::shared_ptr<PreparationOutcome>& preparationArgument) {
    const CancelToken token = tokenArgument;
    const std::shared_ptr<CountdownOutcome> outcome = outcomeArgument;
    const std::shared_ptr<PreparationOutcome> preparation = preparationArgument;
    RecordingCoordinator& c = m_coordinator;
    TimeSource& time = c.platform().timeSource;
    // For example, n=3 shows "3" and sleeps 1 s, and n=2 does the same. n=1 waits for the
    // preparation, starts the streams and settles for 0.65 s, so the countdown lasts at least 2.65
    // s.
    for (int n = 3; n >= 1; --n) {
        // Checked before each number, so a cancel during a sleep ends the loop before the next
        // number shows.
        if (token.isCancelled())
            co_return;
        c.setState(RecordingState::countdown(n));
        if (CountdownDisplay* window = c.countdown())
            window->showNumber(n);
        if (n > 1) {
            QCoro::Task<> waiting = time.sleep(kStepNs, token);
            co_await waiting;
            continue;
        }
        // The streams need the take's objects.
        if (!preparation->ended) {
            qCInfo(log::recording, "The countdown waits for the take's preparation");
            const Completion<bool> waiting = preparation->endedOrCancelled;
            co_await waiting;
        }
        // A failed or cancelled preparation has cancelled the countdown too.
        if (token.isCancelled())
            co_return;
        QCoro::Task<> starting = startStreams(outcome);
        co_await starting;
        // A failed screen start skips the settle; startRecording then sees screenStartFailed and
        // abandons the take.
        if (outcome->screenStartFailed)
            co_return;
        QCoro::Task<> settling = time.sleep(kSettleNs, token);
        co_await settling;
    }
}

QCoro::Task<> TakeStart::startStreams(const std::shared_ptr<CountdownOutcome>& outcomeArgument) {
    const std::shared_ptr<CountdownOutcome> outcome = outcomeArgument;
    RecordingCoordinator& c = m_coordinator;
    // A screen failure is presented at once and stops the starts here. System audio and whiteboard
    // failures only drop their service, and the take goes on without them.
    ScreenCaptureService* screen = c.segments().front().service.get();
    try {
        QCoro::Task<> starting = screen->start();
        co_await starting;
    } catch (const RendivoError& e) {
        c.setPresentedError(e);
        outcome->screenStartFailed = true;
    } catch (const std::exception& e) {
        // Exceptions that are not the application's own are wrapped as captureStartFailed so the
        // application presents an error of its own kind.
        c.setPresentedError(RendivoError::captureStartFailed(e));
        outcome->screenStartFailed = true;
    }
    if (outcome->screenStartFailed)
        co_return;
    outcome->screenStarted = true;

    if (SystemAudioCaptureService* audio = c.systemAudioService()) {
        std::optional<QString> failure;
        try {
            QCoro::Task<> starting = audio->start();
            co_await starting;
        } catch (const std::exception& e) {
            failure = systemAudioFailureText(e);
        }
        if (failure) {
            qCCritical(log::recording, "System audio unavailable: %s", qPrintable(*failure));
            c.appendWarning(QStringLiteral("System audio could not be captured. ") + *failure);
            // Clearing the service keeps a stop or an abandon from stopping an audio capture that
            // never started.
            c.setSystemAudioService(nullptr);
        }
    }
    if (BoardRecorder* recorder = c.whiteboardRecorder()) {
        try {
            recorder->start();
        } catch (const std::exception& e) {
            // Unlike system audio, a whiteboard recorder failure is only logged and adds no
            // warning.
            qCCritical(log::recording, "Whiteboard recorder unavailable: %s", qPrintable(errorInfo(e).description));
            c.setWhiteboardRecorder(nullptr);
        }
    }
}

void TakeStart::cancelCountdown() {
    RecordingCoordinator& c = m_coordinator;
    // A cancel outside the countdown does nothing. Inside it, stopRequestedDuringCountdown makes
    // startRecording abandon the take, and startCancelled stops a preparation that is still
    // running.
    if (!c.state().is(RecordingState::Case::countdown))
        return;
    c.setStopRequestedDuringCountdown(true);
    // A preparation still under way stops at its next check.
    c.setStartCancelled(true);
    // A copy: the cancel resumes the countdown at once, which clears the
    // coordinator's token before this returns.
    if (const std::optional<CancelToken> token = c.countdownTask())
        token->cancel();
}

void TakeStart::beginRecording() {
    RecordingCoordinator& c = m_coordinator;
    EventCaptureService* events = c.eventService();
    // Without an event service nothing is begun: the state stays as it is and no bar is shown.
    if (!events)
        return;
    c.hideAppWindows();
    c.clock().lock().start();
    // Event capture is told whether accessibility permission is granted at this moment.
    events->start(c.permissions().status(PermissionKind::accessibility) == PermissionStatus::granted);
    c.setState(RecordingState::recording());
    c.setChapterCount(0);
    c.setZoomMarkerCount(0);
    c.setElapsed(0);

    QString label;
    // The label comes from the first pending source, else from the configuration's source title,
    // else it stays empty.
    if (!c.pendingSources().empty())
        label = c.pendingSources().front().label();
    else if (c.configuration())
        label = c.configuration()->source.title;
    c.setCurrentSourceLabel(label);

    std::unique_ptr<RecordingBar> bar = c.presentation().makeRecordingBar(c);
    bar->show(c.takeScreen());
    c.setHud(std::move(bar));

    if (AnnotationSession* session = c.annotationSession())
        session->setHandControls(c.handControls());
    // The overlay is shown only when its screen frame is more than 10 wide; otherwise it stays
    // hidden for the take.
    if (AnnotationOverlay* overlay = c.annotationOverlay(); overlay && overlay->screenFrame().width() > 10) {
        overlay->show();
        overlay->applyMode();
    }
    if (HandTracker* tracker = c.handTracker())
        tracker->start();
    if (SceneSwitcher* director = c.sceneDirector(); director && !director->scenes().empty())
        runDetached(director->activate(director->scenes().front().id, false), log::recording(), "First scene");

    c.startTicker();
    c.checkpoint();
    // "?" stands in the log line when the coordinator has no package.
    const QString folder = c.package() ? c.package()->directory() : QStringLiteral("?");
    qCInfo(log::recording, "Recording started → %s", qPrintable(QDir::toNativeSeparators(folder)));
}

}  // namespace rendivo
