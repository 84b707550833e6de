/*
 * Implements the editor model's construction and teardown, its property setters, and the debounced
 * jobs that follow each project change. A change runs setProject, then projectDidChange, which
 * asks ProjectChange whether the save, rebuild, render and audio-mix jobs are needed. Each job
 * goes through startJob, which cancels the waiting job of its kind, stores a fresh token in that
 * kind's field and starts a DebouncedJob. The destructor cancels every token before it removes the
 * observers and clears the player's item.
 */
#include "editor/EditorModel.h"

#include "editor/DebouncedJob.h"
#include "editor/EffectiveCuts.h"
#include "editor/ProjectChange.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/FfmpegTrackProbe.h"
#include "platform/TimeSource.h"
#include "storage/EditorPreferences.h"

#include <QStringList>

#include <algorithm>

namespace rendivo {

namespace {

// Names that map to no AudioTrack are skipped, so an unknown entry in the preference only loses
// that lane's collapsed state.
EditorModel::AudioTrackSet readCollapsedLanes(const QSettings& settings) {
    EditorModel::AudioTrackSet lanes;
    for (const QString& raw : EditorPreferences::collapsedAudioLanes(settings))
        if (const std::optional<AudioTrack> track = json::enumFromName<AudioTrack>(raw))
            lanes.insert(*track);
    return lanes;
}

}  // namespace

EditorModel::EditorModel(const ProjectStore::Entry& entry, ProjectStore& store, EditorServices services,
                         QObject* parent)
    : QObject(parent),
      m_project(entry.project),
      m_package(entry.package),
      m_player(std::move(services.player)),
      m_store(&store),
      m_exporter(std::move(services.exporter)),
      m_watchExport(std::move(services.watchExport)),
      m_settings(services.settings),
      m_timeSource(services.timeSource),
      m_probe(services.probe ? services.probe : &processTrackProbe()) {
    // Checked only in debug builds. The probe is the one service that may be absent, because the
    // constructor falls back to the process probe.
    Q_ASSERT(m_player && m_exporter && m_settings && m_timeSource);
    m_showAudioAutomation = EditorPreferences::showAudioAutomation(*m_settings);
    m_collapsedAudioLanes = readCollapsedLanes(*m_settings);
    m_transcriptionService = std::move(services.transcription);
}

EditorModel::~EditorModel() {
    // Waiting jobs end now, while their time source surely exists; their
    // work does not run, since their tokens are cancelled.
    for (const TaskHandle* task :
         {&m_saveTask, &m_rebuildTask, &m_renderTask, &m_mixTask, &m_waveformTask, &m_analysisTask})
        cancelTask(*task);
    cancelTranscription();
    // Observers go without notifying anyone: the model is going.
    if (m_timeObserver)
        m_player->removeTimeObserver(*m_timeObserver);
    if (m_endObserver)
        m_player->removeEndObserver(*m_endObserver);
    disconnect(m_terminateConnection);
    // Runs in the destructor body, before the members are destroyed, while m_player still exists.
    m_player->replaceCurrentItem(std::nullopt);
}

// --- State ---

void EditorModel::setProject(const RecordingProject& project) {
    if (m_project == project) {
        // An equal project changes nothing: the handler would find no change.
        return;
    }
    // std::exchange keeps the old value for the comparison in projectDidChange. The signal is
    // emitted before any job is scheduled.
    const RecordingProject previous = std::exchange(m_project, project);
    emit projectChanged();
    projectDidChange(previous);
}

void EditorModel::modifyProject(const std::function<void(RecordingProject&)>& change) {
    // `change` edits a copy, so if it throws, m_project stays as it was and no handler runs.
    RecordingProject changed = m_project;
    change(changed);
    setProject(changed);
}

void EditorModel::setSelectedAudioTrack(const std::optional<AudioTrack>& track) {
    assign(m_selectedAudioTrack, track, &EditorModel::selectedAudioTrackChanged);
}

void EditorModel::setSelectedRange(const std::optional<TimeRange>& range) {
    assign(m_selectedRange, range, &EditorModel::selectedRangeChanged);
}

void EditorModel::setSoloTrack(const std::optional<AudioTrack>& track) {
    // The mix is rebuilt only when assign reports a real change of the solo track.
    if (assign(m_soloTrack, track, &EditorModel::soloTrackChanged))
        rebuildAudioMix();
}

void EditorModel::setCollapsedAudioLanes(const AudioTrackSet& lanes) {
    assign(m_collapsedAudioLanes, lanes, &EditorModel::collapsedAudioLanesChanged);
    // The preference is written even when assign found no change. It comes from the stored
    // std::set, so the names are in the set's sorted order.
    QStringList raw;
    for (AudioTrack track : m_collapsedAudioLanes)
        raw << json::enumName(track);
    EditorPreferences::setCollapsedAudioLanes(*m_settings, raw);
}

void EditorModel::setShowAudioAutomation(bool show) {
    assign(m_showAudioAutomation, show, &EditorModel::showAudioAutomationChanged);
    EditorPreferences::setShowAudioAutomation(*m_settings, show);
}

void EditorModel::modifyAnnotations(const std::function<void(std::optional<LiveAnnotationDocument>&)>& change) {
    std::optional<LiveAnnotationDocument> changed = m_annotations;
    change(changed);
    setAnnotations(changed);
}

void EditorModel::replaceAnnotationItem(const LiveAnnotationItem& item) {
    if (!m_annotations)
        return;
    auto& items = m_annotations->items;
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const LiveAnnotationItem& each) { return each.id == item.id; });
    // A missing id or an identical item returns early, so no signal is sent. This method never
    // emits annotationsChanged.
    if (found == items.end() || *found == item)
        return;
    *found = item;
    emit annotationItemChanged(item.id);
}

void EditorModel::setSelectedAnnotationID(const std::optional<QUuid>& id) {
    assign(m_selectedAnnotationID, id, &EditorModel::selectedAnnotationIDChanged);
    scheduleRender();
}

void EditorModel::setSelectedTab(InspectorTab tab) { assign(m_selectedTab, tab, &EditorModel::selectedTabChanged); }

void EditorModel::setExportState(const ExportState& state) {
    assign(m_exportState, state, &EditorModel::exportStateChanged);
}

// --- Changes and debounced jobs ---

void EditorModel::projectDidChange(const RecordingProject& previous) {
    const ProjectChange change = ProjectChange::between(previous, m_project);
    // The flags are tested independently, so one change can schedule several jobs, in the order
    // save, rebuild, render, mix.
    if (change.save)
        scheduleSave();
    if (change.rebuild)
        scheduleRebuild();
    if (change.render)
        scheduleRender();
    if (change.audioMix)
        scheduleAudioMixRebuild();
}

void EditorModel::cancelTask(const TaskHandle& field) {
    if (field)
        field->cancel();
}

void EditorModel::startJob(TaskHandle& field, void (EditorModel::*signal)(), std::int64_t delayNs,
                           std::function<void(EditorModel&)> work) {
    // Cancelling the old token makes its sleeping job skip its work. A burst collapses: three
    // edits 0.1 s apart schedule three saves, and only the third writes, 0.4 s after it.
    cancelTask(field);
    const CancelToken token;
    assign(field, TaskHandle(token), signal);
    // The lambda holds the model weakly even though the model is also the job's owner, so the work
    // is skipped if the model is gone.
    QPointer<EditorModel> self(this);
    DebouncedJob::start(*m_timeSource, delayNs, token, this, [self, work = std::move(work)] {
        if (self)
            work(*self);
    });
}

void EditorModel::scheduleSave() {
    startJob(m_saveTask, &EditorModel::saveTaskChanged, kSaveDelayNs,
             [](EditorModel& model) { model.saveProject(); });
}

void EditorModel::saveProject() {
    // Any outcome other than written leaves m_project and its stamp untouched.
    if (m_store->save(m_project, m_package) != ProjectStore::SaveOutcome::written)
        return;
    // Only the stamp changes: the document is the one just written, and
    // nobody is told of a change.
    if (const std::optional<ProjectStore::Entry> saved = m_store->entry(m_project.id))
        m_project.modifiedAt = saved->project.modifiedAt;
}

void EditorModel::scheduleRebuild() {
    startJob(m_rebuildTask, &EditorModel::rebuildTaskChanged, kRebuildDelayNs, [](EditorModel& model) {
        // rebuildComposition is a coroutine. It is detached so the job returns at once, and it
        // runs under the playback log category.
        runDetached(model.rebuildComposition(), log::playback(), "Composition rebuild");
    });
}

void EditorModel::scheduleRender() {
    startJob(m_renderTask, &EditorModel::renderTaskChanged, kRenderDelayNs,
             [](EditorModel& model) { model.refreshPreview(); });
}

void EditorModel::scheduleAudioMixRebuild() {
    startJob(m_mixTask, &EditorModel::mixTaskChanged, kAudioMixDelayNs,
             [](EditorModel& model) { model.rebuildAudioMix(); });
}

// --- Audio mix and analysis: filled by the audio and suggestion code ---

}  // namespace rendivo

#include "moc_EditorModel.cpp"
