/*
 * Keeps a running take's screen track as a list of segments held by the coordinator, and reacts to
 * their failures. switchSource admits one switch at a time and awaits a Completion that runSwitch
 * sets. runSwitch runs switchTo and turns a thrown std::exception into a HUD message. While a new
 * segment is uncommitted, pendingSegmentIndex and pendingSegmentFailed let segmentFailed hand its
 * stream failures to the switch. A failure of the last committed segment instead goes to
 * stopFailedSegment, which stops it and raises either the unavailable-source report or the
 * write-failure report.
 */
#include "recording/SourceSwitching.h"

#include "capture/CaptureSources.h"
#include "capture/EventCaptureService.h"
#include "model/Error.h"
#include "model/ErrorLog.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "recording/RecordingCoordinator.h"

#include <algorithm>

namespace rendivo {

namespace {

const QString kWriteFailureWarning = QStringLiteral(
    "The screen recording could not be written. Check free disk space; what was recorded so far is kept.");

}  // namespace

QCoro::Task<bool> SourceSwitching::switchSource(const CaptureSourceSelection& selectionArgument) {
    // The selection is copied before the first co_await because the caller's reference need not
    // outlive the suspension.
    const CaptureSourceSelection selection = selectionArgument;
    RecordingCoordinator& c = m_coordinator;
    // Returns false when the take is not running, lacks a package or configuration, or is already
    // switching.
    if (!c.state().isRunning() || !c.package() || !c.configuration() || c.isSwitchingSource())
        co_return false;
    // Staying on the same selection is a no-op only while the source is available; after a loss,
    // the same selection is switched again to reopen it.
    if (c.currentSelection() && *c.currentSelection() == selection && !c.sourceUnavailable())
        co_return true;

    // The flag is set before any suspension, so a call that arrives while this switch awaits is
    // refused by the check above.
    c.setIsSwitchingSource(true);
    const Completion<bool> done;
    c.setActiveSwitch(done);
    QCoro::Task<> switching = runSwitch(done, selection);
    Q_UNUSED(switching);  // runs on by itself; its outcome arrives through `done`
    // runSwitch sets done both on success and after a caught std::exception, so this await ends on
    // those paths and the flag is cleared below.
    const bool switched = co_await done;
    c.setActiveSwitch(std::nullopt);
    c.setIsSwitchingSource(false);
    co_return switched;
}

QCoro::Task<> SourceSwitching::runSwitch(const Completion<bool>& doneArgument,
                                         const CaptureSourceSelection& selectionArgument) {
    const Completion<bool> done = doneArgument;
    const CaptureSourceSelection selection = selectionArgument;
    bool switched = false;
    try {
        QCoro::Task<bool> switching = switchTo(selection);
        switched = co_await switching;
    } catch (const std::exception& e) {
        // Clearing the pending index means a later failure of the abandoned segment is no longer
        // routed to a switch. The error's description is flashed, and done is set to false.
        m_coordinator.setPendingSegmentIndex(std::nullopt);
        reportSwitchFailure(errorInfo(e).description);
    }
    done.set(switched);
}

void SourceSwitching::reportSwitchFailure(const QString& description) {
    qCCritical(log::recording, "Source switch failed: %s", qPrintable(description));
    if (RecordingBar* bar = m_coordinator.hud())
        bar->flash(description, kFlashSeconds);
}

QCoro::Task<bool> SourceSwitching::switchTo(const CaptureSourceSelection& selectionArgument) {
    const CaptureSourceSelection selection = selectionArgument;
    RecordingCoordinator& c = m_coordinator;
    const int generation = c.takeGeneration();
    // The package and configuration are copied, so the rest of the switch does not depend on the
    // coordinator's later values.
    const ProjectPackage package = *c.package();
    const RecordingConfiguration configuration = *c.configuration();
    auto stillCurrent = [&c, generation, &package] { return c.isCurrentTake(generation, package); };
    // Gives up without a message after a co_await finds another take, clearing the pending index.
    auto failQuietly = [&c] {
        c.setPendingSegmentIndex(std::nullopt);
        return false;
    };

    QCoro::Task<CaptureSources::Content> listing = c.liveSources();
    const CaptureSources::Content content = co_await listing;
    // No segment exists yet, so there is nothing to undo.
    if (!stillCurrent())
        co_return false;
    const ResolvedSource resolved = c.resolveCaptureSource(selection, content, configuration);

    // Indices continue from the last segment: with segments 1 and 2, the new one is 3 and writes
    // screen-03.mov.
    const int index = c.segments().empty() ? 1 : c.segments().back().index + 1;
    ScreenSegment segment = c.makeSegment(resolved, index, package.directory());
    // From here on, segmentFailed marks failures of this index for the switch instead of stopping
    // the segment.
    c.setPendingSegmentIndex(index);
    c.setPendingSegmentFailed(false);

    ScreenCaptureService& service = *segment.service;
    QCoro::Task<> starting = service.start();
    co_await starting;
    if (!stillCurrent()) {
        service.cancel();
        co_return failQuietly();
    }

    std::optional<double> firstFrame;
    // During a pause, the switch does not wait for a frame, which could otherwise take up to the
    // 1500 ms timeout.
    if (!c.clock().lock().isPaused()) {
        QCoro::Task<std::optional<double>> waiting = service.waitForFirstFrame(kFirstFrameTimeoutMs);
        firstFrame = co_await waiting;
    }
    if (!stillCurrent()) {
        service.cancel();
        co_return failQuietly();
    }
    // A failure reported while the segment was pending stops it and throws. runSwitch then clears
    // the pending index and flashes the error, and the old segment keeps recording.
    if (c.pendingSegmentFailed()) {
        QCoro::Task<ScreenCaptureService::Result> stopping = service.stop();
        co_await stopping;
        throw RendivoError::captureSourceUnavailable(resolved.title);
    }

    // Without a frame (a pause, or none in time): the clock now, which
    // during a pause is where the pause began.
    const double t = firstFrame ? *firstFrame : c.clockTime();
    segment.change.t = t;
    const CaptureSourceChange change = segment.change;

    // The commit: the new segment is the current one from here on, so a
    // failure of its stream while the old one stops below is the current
    // segment's failure and must not be taken for a pending one's.
    c.updateSegments([&segment](std::vector<ScreenSegment>& segments) { segments.push_back(std::move(segment)); });
    CoordinatorProperties::SourceChanges sources = c.pendingSources();
    sources.push_back(change);
    c.setPendingSources(sources);
    c.setPendingSegmentIndex(std::nullopt);
    // The new segment records, so an earlier source loss no longer applies.
    c.setSourceUnavailable(false);

    const std::vector<ScreenSegment>& segments = c.segments();
    // The segment before the new one is stopped only if no failure has already stopped it. It is
    // marked before the await, so the flag is set while its stop runs.
    if (segments.size() >= 2 && !segments[segments.size() - 2].stopped) {
        const int previousIndex = segments[segments.size() - 2].index;
        ScreenCaptureService* previous = segments[segments.size() - 2].service.get();
        markSegmentStopped(previousIndex);
        if (previous) {
            QCoro::Task<ScreenCaptureService::Result> stopping = previous->stop();
            co_await stopping;  // its file keeps what it recorded, the overlap included
        }
    }
    // If the take ended during that stop, the committed segment stays, but the event, annotation
    // and HUD updates are skipped and false is returned.
    if (!stillCurrent())
        co_return false;

    if (EventCaptureService* events = c.eventService()) {
        // The window-loss handler is bound to the new segment's index.
        events->setOnTrackedWindowLost(c.trackedWindowLossHandler(index));
        events->updateSpace(resolved.space, change.windowID);
    }
    if (AnnotationSession* session = c.annotationSession())
        session->switchSource(change.id);
    c.setCurrentSelection(selection);
    c.setCurrentSourceLabel(change.label());
    c.setSceneSourceUnavailable(std::nullopt);
    if (RecordingBar* bar = c.hud())
        bar->flash(QStringLiteral("Now recording ") + change.label(), kFlashSeconds);
    qCInfo(log::recording, "Switched source at %fs (segment %ld)", t, long(index));
    c.checkpoint();
    co_return true;
}

void SourceSwitching::segmentFailed(const RendivoError& error, int index) {
    RecordingCoordinator& c = m_coordinator;
    // Failures after the take stopped running are ignored.
    if (!c.state().isRunning())
        return;
    if (c.pendingSegmentIndex() == index) {
        c.setPendingSegmentFailed(true);  // the switch that started it handles it
        return;
    }
    if (c.segments().empty() || c.segments().back().index != index)
        return;  // an earlier segment, already replaced
    // The segment is marked at once, before the detached stop begins, and the report waits for
    // that stop.
    markSegmentStopped(index);
    runDetached(stopFailedSegment(error, index), log::recording(), "Stopping a failed screen segment");
}

QCoro::Task<> SourceSwitching::stopFailedSegment(const RendivoError& errorArgument, int index) {
    const RendivoError error = errorArgument;
    RecordingCoordinator& c = m_coordinator;
    // If no segment has the index, there is nothing to stop, but the report below still runs under
    // its checks.
    ScreenCaptureService* service = nullptr;
    for (const ScreenSegment& segment : c.segments())
        if (segment.index == index)
            service = segment.service.get();
    if (service) {
        const Completion<ScreenCaptureService::Result> stopped;
        // While the stop runs, its Completion is published in failureStops under the index, and it
        // is removed afterwards; insert_or_assign replaces any earlier entry for that index.
        RecordingCoordinator::FailureStops stops = c.failureStops();
        stops.insert_or_assign(index, stopped);
        c.setFailureStops(stops);
        QCoro::Task<ScreenCaptureService::Result> stopping = service->stop();
        stopped.set(co_await stopping);
        RecordingCoordinator::FailureStops remaining = c.failureStops();
        remaining.erase(index);
        c.setFailureStops(remaining);
    }
    // The report is made only if the take still runs and this segment is still the last one, so a
    // switch that committed meanwhile suppresses it.
    if (!c.state().isRunning() || c.segments().empty() || c.segments().back().index != index)
        co_return;
    // writerFailed leads to the write-failure report; every other error case is treated as a lost
    // source.
    if (error.errorCase() == RendivoError::Case::writerFailed)
        screenWriterFailed();
    else
        captureSourceUnavailable();
}

void SourceSwitching::markSegmentStopped(int index) {
    RecordingCoordinator& c = m_coordinator;
    const auto& segments = c.segments();
    // An unknown index leaves the list untouched and does not call updateSegments.
    if (std::none_of(segments.begin(), segments.end(), [index](const ScreenSegment& s) { return s.index == index; }))
        return;
    c.updateSegments([index](std::vector<ScreenSegment>& list) {
        for (ScreenSegment& segment : list)
            if (segment.index == index) {
                segment.stopped = true;
                return;
            }
    });
}

void SourceSwitching::captureSourceUnavailable() {
    RecordingCoordinator& c = m_coordinator;
    // Both reports share sourceUnavailable, so after either one has fired, both return until a
    // switch's commit clears the flag.
    if (!c.state().isRunning() || c.sourceUnavailable())
        return;
    c.setSourceUnavailable(true);
    if (RecordingBar* bar = c.hud())
        bar->flash(QStringLiteral("Capture source unavailable — choose a source"), kFlashSeconds);
    qCCritical(log::recording, "Capture source became unavailable");
}

void SourceSwitching::screenWriterFailed() {
    RecordingCoordinator& c = m_coordinator;
    if (!c.state().isRunning() || c.sourceUnavailable())
        return;
    c.setSourceUnavailable(true);
    // Besides the flash, a write failure leaves a warning on the take and an ErrorLog entry.
    c.appendWarning(kWriteFailureWarning);
    if (RecordingBar* bar = c.hud())
        bar->flash(QStringLiteral("Recording could not be written — check free disk space"),
                   kWriteFailureFlashSeconds);
    ErrorLog::shared().record(QStringLiteral("write-failed"), QStringLiteral("screen segment"));
    qCCritical(log::recording, "Screen segment writer failed");
}

}  // namespace rendivo
