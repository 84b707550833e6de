/*
 * Supplies the title and detail text for each optional-track failure and turns reports into take
 * warnings. trackLost builds "title. detail" and ignores it outside a running take or when the
 * take already holds that exact text. Otherwise it appends the warning, flashes the title on the
 * bar when one exists and records the title in the shared error log. reportMicrophoneTooHot only
 * flashes a notice.
 */
#include "recording/TrackFailures.h"

#include "model/ErrorLog.h"
#include "recording/RecordingCoordinator.h"

namespace rendivo {

// Each factory returns a new Failure value; the texts differ, so each kind of loss counts as its
// own warning.
TrackFailures::Failure TrackFailures::cameraLost() {
    return {QStringLiteral("Your camera disconnected"),
            QStringLiteral("The screen recording continued without the webcam from that point.")};
}

TrackFailures::Failure TrackFailures::cameraWriteFailed() {
    return {QStringLiteral("The webcam file could not be written"),
            QStringLiteral("Check free disk space. The screen recording continued; the webcam stops at that point.")};
}

TrackFailures::Failure TrackFailures::microphoneLost() {
    return {QStringLiteral("Your microphone disconnected"),
            QStringLiteral("The screen recording continued; narration stops at that point.")};
}

TrackFailures::Failure TrackFailures::microphoneWriteFailed() {
    return {QStringLiteral("The microphone file could not be written"),
            QStringLiteral("Check free disk space. The screen recording continued; narration stops at that point.")};
}

TrackFailures::Failure TrackFailures::systemAudioStreamFailed() {
    return {QStringLiteral("System audio became unavailable"),
            QStringLiteral("The rest of your recording is safe; system sound stops at that point.")};
}

TrackFailures::Failure TrackFailures::systemAudioWriteFailed() {
    return {QStringLiteral("The system audio file could not be written"),
            QStringLiteral(
                "Check free disk space. The rest of your recording is safe; system sound stops at that point.")};
}

TrackFailures::Failure TrackFailures::whiteboardWriteFailed() {
    return {QStringLiteral("The whiteboard file could not be written"),
            QStringLiteral(
                "Check free disk space. The screen recording continued; the whiteboard track stops at that point.")};
}

void TrackFailures::trackLost(const Failure& failure) {
    RecordingCoordinator& c = m_coordinator;
    // Reports during preparation, the countdown or the stop change nothing.
    if (!c.state().isRunning())
        return;
    const QString warning = failure.title + QStringLiteral(". ") + failure.detail;
    // Duplicates are matched on the full text: a second camera loss adds nothing, shows no flash
    // and writes no log entry.
    if (c.warnings().contains(warning))
        return;
    c.appendWarning(warning);
    // Without a bar the flash is skipped, but the warning and the log entry are still kept.
    if (RecordingBar* bar = c.hud())
        bar->flash(failure.title + QStringLiteral(" — screen recording continues"), kFlashSeconds);
    // The log gets the title only, under the "track-lost" kind.
    ErrorLog::shared().record(QStringLiteral("track-lost"), failure.title);
}

void TrackFailures::reportMicrophoneTooHot() {
    // No state check and no duplicate check, so every report flashes again.
    if (RecordingBar* bar = m_coordinator.hud())
        bar->flash(QStringLiteral("Mic level too high"), kFlashSeconds);
}

}  // namespace rendivo
