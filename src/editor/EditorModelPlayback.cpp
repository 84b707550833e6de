// The playhead, playing and pausing, the range preview, frame steps and the
// trim, all in recording time and mapped to the player's time through the
// effective cut timeline made afresh at every call.

#include "editor/EditorModel.h"

#include "editor/EffectiveCuts.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"

#include <QPointer>

#include <algorithm>

namespace rendivo {

namespace {

constexpr double kScrubTolerance = 1.0 / 60;
// A playhead this close to the trim end restarts from the trim start.
constexpr double kRestartWindow = 0.05;
// A tick this close to the trim end stops there.
constexpr double kStopWindow = 0.02;

}  // namespace

CutTimeline EditorModel::effectiveCutTimeline() const { return EffectiveCuts::timeline(m_project); }

TrimRange EditorModel::trimRange() const { return TrimRules::range(m_project); }

double EditorModel::playerTime(double recordingTime) const {
    return effectiveCutTimeline().outputTime(recordingTime);
}

QCoro::Task<> EditorModel::seek(double time) {
    setCurrentTime(TrimRules::clampedPlayhead(m_project, time));
    QCoro::Task<bool> seeking = m_player->seekTo(playerTime(m_currentTime), 0, 0);
    co_await seeking;
}

void EditorModel::scrub(double time) {
    setCurrentTime(TrimRules::clampedPlayhead(m_project, time));
    m_player->seek(playerTime(m_currentTime), kScrubTolerance, kScrubTolerance, [](bool) {});
}

void EditorModel::pause() {
    m_player->pause();
    setIsPlaying(false);
    setPreviewStopAt(std::nullopt);
}

void EditorModel::play() {
    // A request to play while playing changes nothing: above all it never
    // restarts from the trim start because the playhead is near the end.
    if (!m_isReady || m_isPlaying)
        return;
    const TrimRange trim = trimRange();
    if (trim.start > m_currentTime || m_currentTime >= trim.end - kRestartWindow) {
        runDetached(seekAndPlay(trim.start), log::playback(), "Play");
        return;
    }
    m_player->play();
    setIsPlaying(true);
}

QCoro::Task<> EditorModel::seekAndPlay(double time) {
    const QPointer<EditorModel> self(this);
    QCoro::Task<> seeking = seek(time);
    co_await seeking;
    if (!self || m_isClosed)
        co_return;
    m_player->play();
    setIsPlaying(true);
}

void EditorModel::previewRange(double start, double end, double margin) {
    pause();
    const TrimRange trim = trimRange();
    const double from = std::max(trim.start, start - margin);
    setPreviewStopAt(std::min(end + margin, trim.end));
    runDetached(seekAndPlay(from), log::playback(), "Range preview");
}

QCoro::Task<> EditorModel::stepFrameTask(int frames, double framesPerSecond) {
    const double frame = 1.0 / std::max(framesPerSecond, 1.0);
    double target = m_currentTime + frames * frame;
    if (frames < 0) {
        // A target inside a cut would show the cut's end, where the step
        // began: step over the cut to the frame before it instead.
        const CutTimeline timeline = effectiveCutTimeline();
        for (auto cut = timeline.cuts().rbegin(); cut != timeline.cuts().rend(); ++cut)
            if (cut->start <= target && target < cut->end)
                target = cut->start - frame;
    }
    QCoro::Task<> seeking = seek(target);
    co_await seeking;
}

void EditorModel::handleTimeTick(double playerSeconds) {
    setCurrentTime(effectiveCutTimeline().sourceTime(playerSeconds));
    if (m_previewStopAt && m_isPlaying && m_currentTime >= *m_previewStopAt) {
        setPreviewStopAt(std::nullopt);
        pause();
    }
    if (m_isPlaying && m_currentTime >= trimRange().end - kStopWindow) {
        pause();
        runDetached(seek(trimRange().end), log::playback(), "Stop at the trim end");
    }
}

void EditorModel::setTrimStart(double time) {
    modifyProject(
        [time](RecordingProject& project) { project.edit.trimStart = TrimRules::clampedStart(project, time); });
}

void EditorModel::setTrimEnd(double time) {
    modifyProject([time](RecordingProject& project) { project.edit.trimEnd = TrimRules::clampedEnd(project, time); });
}

void EditorModel::resetTrim() {
    modifyProject([](RecordingProject& project) { project.edit.trimStart = 0; });
    modifyProject([](RecordingProject& project) { project.edit.trimEnd = std::nullopt; });
}

}  // namespace rendivo
