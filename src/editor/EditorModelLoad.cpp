// Loading, the preview's video composition, the observers, the composition
// rebuild and closing.

#include "editor/EditorModel.h"

#include "editor/PreviewRules.h"
#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/DetachedTask.h"
#include "render/CompositionBuilder.h"
#include "storage/AnnotationSaveQueue.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>
#include <utility>

namespace rendivo {

namespace {

// A stored composition longer or shorter than this is taken as the duration.
constexpr double kDurationTolerance = 0.5;
// Period of the player's periodic time observer, in seconds: 30 ticks a second, each calling
// handleTimeTick.
constexpr double kTickInterval = 1.0 / 30;

// A RendivoError is tested first so it keeps its own type. Any other Error is copied as an Error.
// A plain std::exception becomes an Error with code 0 that carries its what() text.
EditorModel::LoadError keptError(const std::exception& error) {
    if (const auto* app = dynamic_cast<const RendivoError*>(&error))
        return std::make_shared<RendivoError>(*app);
    if (const auto* platform = dynamic_cast<const Error*>(&error))
        return std::make_shared<Error>(*platform);
    return std::make_shared<Error>(QStringLiteral("Error"), 0, QString::fromUtf8(error.what()));
}

// Text for the rebuild failure log: an Error's own description, otherwise what().
QString descriptionOf(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Error*>(&error))
        return known->errorDescription();
    return QString::fromUtf8(error.what());
}

}  // namespace

// Events and annotations load at once. The composition is then built from a snapshot of the
// project, and the player is set up from the result. Only after the first seek to the trim start
// does the model become ready, so play(), which needs m_isReady, cannot start earlier.
QCoro::Task<> EditorModel::load() {
    const QPointer<EditorModel> self(this);
    setEvents(m_package.loadEvents());
    setAnnotations(m_package.loadAnnotations());

    // The build reads these across its suspension, so they are copied first; edits made meanwhile
    // do not change what is built.
    const RecordingProject snapshot = m_project;
    const QString folder = m_package.directory();
    std::optional<BuiltComposition> result;
    LoadError failure;
    try {
        QCoro::Task<BuiltComposition> building = CompositionBuilder::build(snapshot, folder, *m_probe);
        result = co_await building;
    } catch (const std::exception& error) {
        // The error is only recorded here, so it is reported after the closed or deleted check
        // below.
        failure = keptError(error);
    }
    // The screen may delete the model right after close(); nothing of a
    // closed or deleted model is touched again.
    if (!self || m_isClosed)
        co_return;
    if (failure) {
        setLoadError(failure);
        qCCritical(log::playback(), "Editor failed to load: %s", qUtf8Printable(failure->errorDescription()));
        co_return;
    }

    setBuilt(result);
    // Example: the timeline has no cuts, the stored duration is 10.0 and the built one is 10.7.
    // The difference of 0.7 exceeds 0.5, so the duration becomes 10.7; a stored 10.3 would be
    // kept. A stored 0 or NaN fails the > 0 test and is always replaced.
    const bool composedWithoutCuts = result->timeline.cuts().empty();
    if (composedWithoutCuts &&
        (!(m_project.duration > 0) || std::abs(m_project.duration - result->duration) > kDurationTolerance)) {
        const double duration = result->duration;
        modifyProject([duration](RecordingProject& project) { project.duration = duration; });
    }

    const PlayerItemHandle item = makePlayerItem();
    setPlayerItem(item);
    // The mix is rebuilt once the new item is the model's item, and before it is shown.
    rebuildAudioMix();
    showItem(item);
    installObservers();

    // Seeking suspends, so the model is checked again afterwards.
    QCoro::Task<> seeking = seek(m_project.edit.trimStart);
    co_await seeking;
    if (!self || m_isClosed)
        co_return;
    setIsReady(true);
    qCInfo(log::playback(), "Editor loaded %s", qUtf8Printable(m_project.name));
    // Waveforms and the suggestion analysis start only for a ready model.
    loadWaveforms();
    startAnalysisIfNeeded();
}

void EditorModel::close() {
    // Set first, so every coroutine that resumes later sees a closed model and returns.
    m_isClosed = true;
    for (const TaskHandle* task : {&m_analysisTask, &m_waveformTask, &m_mixTask, &m_rebuildTask, &m_renderTask})
        cancelTask(*task);
    cancelTranscription();
    pause();
    removeObservers();
    m_player->replaceCurrentItem(std::nullopt);
    m_itemOnPlayer = nullptr;
    // Read before cancelTask and setSaveTask clear it. A pending debounced save then runs at once,
    // and no save happens when none was pending.
    const bool saveWasScheduled = m_saveTask.has_value();
    cancelTask(m_saveTask);
    setSaveTask(std::nullopt);
    if (saveWasScheduled)
        saveProject();
    flushAnnotationSaves();
}

// One write runs at a time. A call during a write only marks the document unwritten. When the
// write answers, the current m_annotations is written once more, not the document passed earlier.
// Each write gets a new number, so an answer to write 3 that comes after a flush reset the
// in-flight mark is ignored.
void EditorModel::saveAnnotationsInBackground(const LiveAnnotationDocument& document) {
    if (m_annotationWriteInFlight) {
        m_annotationsUnwritten = true;
        return;
    }
    const quint64 write = ++m_annotationWrites;
    m_annotationWriteInFlight = write;
    m_store->annotationSaves().save(m_package, document, this, [this, write](const AnnotationSaveOutcome& outcome) {
        if (m_annotationWriteInFlight != write)
            return;  // a flush has answered it already
        m_annotationWriteInFlight.reset();
        setAnnotationSaveError(outcome);
        if (std::exchange(m_annotationsUnwritten, false) && m_annotations && !m_isClosed)
            saveAnnotationsInBackground(*m_annotations);
    });
}

void EditorModel::flushAnnotationSaves() {
    AnnotationSaveQueue& saves = m_store->annotationSaves();
    AnnotationSaveOutcome outcome = saves.flush(m_package);
    // Cleared after the flush, so a late answer from the background write finds no matching number
    // and changes nothing.
    m_annotationWriteInFlight.reset();
    // Edits made while the last write ran are not on disk yet; nor, when
    // the author was shown that the file lacks the last annotation edits,
    // is the document: one more write before it goes away.
    const bool unwritten = std::exchange(m_annotationsUnwritten, false);
    if ((unwritten || outcome || m_annotationSaveError) && m_annotations)
        outcome = saves.saveNow(m_package, *m_annotations);
    // The last outcome replaces the shown annotation save error.
    setAnnotationSaveError(outcome);
}

// Null until a composition is built. Every call also updates the zoom timeline from the render
// plan, so a preview refresh keeps the zoom in step.
std::shared_ptr<const VideoComposition> EditorModel::makeVideoComposition() {
    if (!m_built)
        return nullptr;
    const QSizeF size = PreviewRules::renderSize(m_project.source);
    auto composition = std::make_shared<const VideoComposition>(
        videoComposition(*m_built, m_project, m_events, PreviewRules::frameRate(m_project.source),
                         /*captions=*/true, m_annotations, size.width(), size.height()));
    if (const RenderPlan* plan = composition->plan())
        setZoomTimeline(plan->zoom);
    return composition;
}

void EditorModel::installObservers() {
    // Removing first keeps repeated installs from stacking observers.
    removeObservers();
    if (QCoreApplication* application = QCoreApplication::instance()) {
        m_terminateConnection =
            connect(application, &QCoreApplication::aboutToQuit, this, &EditorModel::saveOnTermination);
        // Each install takes the next token value, so no two installs share one.
        setTerminateObserver(m_nextTerminateToken++);
    }
    const QPointer<EditorModel> self(this);
    // The callback holds only a weak pointer, so ticks after the model is deleted do nothing.
    setTimeObserver(m_player->addPeriodicTimeObserver(kTickInterval, [self](double playerSeconds) {
        if (self)
            self->handleTimeTick(playerSeconds);
    }));
    observeItemEnd();
}

void EditorModel::observeItemEnd() {
    const QPointer<EditorModel> self(this);
    // The item's end only clears the playing flag; the player is not paused here.
    setEndObserver(m_player->addEndObserver([self] {
        if (self)
            self->setIsPlaying(false);
    }));
}

void EditorModel::removeObservers() {
    // Each handle is reset after removal, so a second call does nothing.
    if (m_timeObserver) {
        m_player->removeTimeObserver(*m_timeObserver);
        setTimeObserver(std::nullopt);
    }
    if (m_endObserver) {
        m_player->removeEndObserver(*m_endObserver);
        setEndObserver(std::nullopt);
    }
    if (m_terminateObserver) {
        disconnect(m_terminateConnection);
        setTerminateObserver(std::nullopt);
    }
}

// Annotations are always flushed. The project is saved only when a debounced save was pending, and
// that save is cancelled first so it does not run again.
void EditorModel::saveOnTermination() {
    flushAnnotationSaves();
    if (!m_saveTask)
        return;
    cancelTask(m_saveTask);
    saveProject();
}

EditorModel::PlayerItemHandle EditorModel::makePlayerItem() {
    auto item = std::make_shared<PlayerItem>();
    // Dereferences m_built, so it is called only after setBuilt.
    item->composition = m_built->composition;
    item->videoComposition = makeVideoComposition();
    return item;
}

void EditorModel::showItem(const PlayerItemHandle& item) {
    m_player->replaceCurrentItem(*item);
    // Records which item the player shows. applyItemAudioMix and refreshPreview push changes live
    // only to that item.
    m_itemOnPlayer = item;
}

void EditorModel::applyItemAudioMix(const std::optional<AudioMix>& mix) {
    if (!m_playerItem)
        return;
    // The mix is always kept on the item. Between setPlayerItem and showItem it is not yet sent to
    // the player, which gets it when the item is shown.
    m_playerItem->audioMix = mix;
    if (m_itemOnPlayer == m_playerItem)
        m_player->setAudioMix(mix);
}

void EditorModel::refreshPreview() {
    if (!m_playerItem)
        return;
    std::shared_ptr<const VideoComposition> composition = makeVideoComposition();
    if (!composition)
        return;
    m_playerItem->videoComposition = composition;
    if (m_itemOnPlayer == m_playerItem)
        m_player->setVideoComposition(composition);
    if (!m_isPlaying)
        m_player->seek(m_player->currentTime(), 0, 0, [](bool) {});
}

// Playing state and time are remembered before pausing. On a failed build the old item stays and
// playback is not resumed. Only the end observer is swapped with the item; the time and terminate
// observers stay.
QCoro::Task<> EditorModel::rebuildComposition() {
    const QPointer<EditorModel> self(this);
    const bool wasPlaying = m_isPlaying;
    const double time = m_currentTime;
    pause();

    const RecordingProject snapshot = m_project;
    const QString folder = m_package.directory();
    std::optional<BuiltComposition> result;
    try {
        QCoro::Task<BuiltComposition> building = CompositionBuilder::build(snapshot, folder, *m_probe);
        result = co_await building;
    } catch (const std::exception& error) {
        qCCritical(log::playback(), "Composition rebuild failed: %s", qUtf8Printable(descriptionOf(error)));
        co_return;
    }
    // A closed model keeps no new item: nothing would ever remove it.
    if (!self || m_isClosed)
        co_return;

    setBuilt(result);
    const PlayerItemHandle item = makePlayerItem();
    // The old end observer is removed before the item changes, and observeItemEnd adds one for the
    // new item after it is shown.
    if (m_endObserver) {
        m_player->removeEndObserver(*m_endObserver);
        setEndObserver(std::nullopt);
    }
    setPlayerItem(item);
    rebuildAudioMix();
    showItem(item);
    observeItemEnd();

    // Returns to the remembered recording time, which seek clamps to the trim.
    QCoro::Task<> seeking = seek(time);
    co_await seeking;
    if (!self || m_isClosed)
        co_return;
    if (wasPlaying)
        play();
}

}  // namespace rendivo
