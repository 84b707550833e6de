#pragma once

// The one open project of the editor, as every editor view sees it: the
// project and its sidecars, the player with its item, the playhead, trim and
// selections, the export, caption and analysis state, and the debounced
// jobs (autosave 0.4 s, composition rebuild 80 ms, preview refresh 60 ms,
// audio-mix rebuild 50 ms) that follow every change of the project.
//
// Ownership: the editor screen makes one model per opened project, calls
// `load()` once and `close()` when it goes away; it may delete the model
// right after `close()`. The model owns the player, the player item, the
// built composition, every job and every observer; the project store, the
// settings store and the time source are borrowed, the export service is
// shared.
//
// Thread: the GUI thread only. Jobs, observers and resumed coroutines hold
// the model weakly (QPointer) and do nothing once it is gone.
//
// Invariants: `project` changes only through `setProject` (and
// `modifyProject`, which ends in it), so every change runs
// `projectDidChange`; each job kind has at most one waiting job. Every
// property signals only on a real change, except `built`, `loadError` and the
// three observer handles (every assignment); every assignment of
// `showAudioAutomation` and `collapsedAudioLanes` writes the preference and
// every assignment of `selectedAnnotationID` schedules a preview refresh.
//
// The logic lives in plain classes beside it: EffectiveCuts (the cut
// mapping), ProjectChange (what a change needs), DebouncedJob (the jobs),
// TrimRules and PreviewRules.

#include "editor/AudioIssue.h"
#include "editor/AudioMeterLevel.h"
#include "editor/CaptionState.h"
#include "editor/EditorServices.h"
#include "editor/ExportState.h"
#include "editor/InspectorTab.h"
#include "editor/SaveDialogService.h"
#include "editor/TrimRules.h"
#include "model/AudioTrack.h"
#include "model/AudioWaveform.h"
#include "model/CutTimeline.h"
#include "model/Error.h"
#include "model/LiveAnnotationDocument.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "model/TimeRange.h"
#include "analysis/SilenceRegion.h"
#include "platform/CancelToken.h"
#include "render/AudioMixPlan.h"
#include "render/BuiltComposition.h"
#include "render/ExportService.h"
#include "render/MediaPlayer.h"
#include "render/VideoComposition.h"
#include "render/ZoomTimeline.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectStore.h"

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace rendivo {

class TimeSource;

class EditorModel : public QObject {
    Q_OBJECT

public:
    using WaveformMap = std::map<AudioTrack, AudioWaveform>;
    using AudioTrackSet = std::set<AudioTrack>;
    // A running or finished cancellable task; two handles are the same task
    // when they share one token.
    using TaskHandle = std::optional<CancelToken>;
    using ObserverHandle = std::optional<int>;
    // The item the player shows; compared by identity, as the player's items are.
    using PlayerItemHandle = std::shared_ptr<PlayerItem>;
    using LoadError = std::shared_ptr<const Error>;

    using TrimRange = rendivo::TrimRange;

    static constexpr std::int64_t kSaveDelayNs = 400'000'000;
    static constexpr std::int64_t kRebuildDelayNs = 80'000'000;
    static constexpr std::int64_t kRenderDelayNs = 60'000'000;
    static constexpr std::int64_t kAudioMixDelayNs = 50'000'000;

    // The observable state, in the order of its table.
    Q_PROPERTY(rendivo::RecordingProject project READ project WRITE setProject NOTIFY projectChanged)
    Q_PROPERTY(rendivo::EditorModel::WaveformMap waveforms READ waveforms NOTIFY waveformsChanged)
    Q_PROPERTY(std::optional<rendivo::AudioMixPlan> mixPlan READ mixPlan NOTIFY mixPlanChanged)
    Q_PROPERTY(std::vector<rendivo::AudioIssue> audioIssues READ audioIssues NOTIFY audioIssuesChanged)
    Q_PROPERTY(std::optional<rendivo::AudioTrack> selectedAudioTrack READ selectedAudioTrack WRITE
                   setSelectedAudioTrack NOTIFY selectedAudioTrackChanged)
    Q_PROPERTY(std::optional<rendivo::TimeRange> selectedRange READ selectedRange WRITE setSelectedRange NOTIFY
                   selectedRangeChanged)
    Q_PROPERTY(std::optional<rendivo::AudioTrack> soloTrack READ soloTrack WRITE setSoloTrack NOTIFY soloTrackChanged)
    Q_PROPERTY(rendivo::EditorModel::AudioTrackSet collapsedAudioLanes READ collapsedAudioLanes WRITE
                   setCollapsedAudioLanes NOTIFY collapsedAudioLanesChanged)
    Q_PROPERTY(bool showAudioAutomation READ showAudioAutomation WRITE setShowAudioAutomation NOTIFY
                   showAudioAutomationChanged)
    Q_PROPERTY(rendivo::EditorModel::TaskHandle waveformTask READ waveformTask NOTIFY waveformTaskChanged)
    Q_PROPERTY(rendivo::EditorModel::TaskHandle mixTask READ mixTask NOTIFY mixTaskChanged)
    Q_PROPERTY(rendivo::ProjectPackage package READ package CONSTANT)
    Q_PROPERTY(rendivo::RecordingEvents events READ events NOTIFY eventsChanged)
    Q_PROPERTY(std::optional<rendivo::LiveAnnotationDocument> annotations READ annotations NOTIFY annotationsChanged)
    Q_PROPERTY(std::optional<QUuid> selectedAnnotationID READ selectedAnnotationID WRITE setSelectedAnnotationID
                   NOTIFY selectedAnnotationIDChanged)
    Q_PROPERTY(rendivo::ZoomTimeline zoomTimeline READ zoomTimeline NOTIFY zoomTimelineChanged)
    Q_PROPERTY(rendivo::EditorModel::PlayerItemHandle playerItem READ playerItem NOTIFY playerItemChanged)
    Q_PROPERTY(std::optional<rendivo::BuiltComposition> built READ built NOTIFY builtChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    Q_PROPERTY(rendivo::EditorModel::LoadError loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(rendivo::InspectorTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(rendivo::ExportState exportState READ exportState WRITE setExportState NOTIFY exportStateChanged)
    Q_PROPERTY(rendivo::CaptionState captionState READ captionState NOTIFY captionStateChanged)
    Q_PROPERTY(std::vector<rendivo::SilenceRegion> silences READ silences NOTIFY silencesChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(rendivo::EditorModel::TaskHandle analysisTask READ analysisTask NOTIFY analysisTaskChanged)
    Q_PROPERTY(rendivo::EditorModel::ObserverHandle timeObserver READ timeObserver NOTIFY timeObserverChanged)
    Q_PROPERTY(rendivo::EditorModel::TaskHandle saveTask READ saveTask NOTIFY saveTaskChanged)
    Q_PROPERTY(rendivo::EditorModel::TaskHandle renderTask READ renderTask NOTIFY renderTaskChanged)
    Q_PROPERTY(rendivo::EditorModel::ObserverHandle endObserver READ endObserver NOTIFY endObserverChanged)
    Q_PROPERTY(rendivo::EditorModel::ObserverHandle terminateObserver READ terminateObserver NOTIFY
                   terminateObserverChanged)
    Q_PROPERTY(rendivo::EditorModel::TaskHandle exportTask READ exportTask NOTIFY exportTaskChanged)
    Q_PROPERTY(rendivo::EditorModel::TaskHandle rebuildTask READ rebuildTask NOTIFY rebuildTaskChanged)
    Q_PROPERTY(std::optional<double> previewStopAt READ previewStopAt NOTIFY previewStopAtChanged)
    // The description of the last failed write of "annotations.json"; none
    // before any write and after the next successful one.
    Q_PROPERTY(std::optional<QString> annotationSaveError READ annotationSaveError NOTIFY annotationSaveErrorChanged)

    // Reads the two preferences; reads no file and starts no task.
    EditorModel(const ProjectStore::Entry& entry, ProjectStore& store, EditorServices services,
                QObject* parent = nullptr);
    ~EditorModel() override;

    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // --- State ---
    const RecordingProject& project() const { return m_project; }
    // The one way `project` changes: assigns it, signals when it differs and
    // runs projectDidChange with the previous value.
    void setProject(const RecordingProject& project);
    // In-place change of `project`, handled when `change` returns like an assignment.
    void modifyProject(const std::function<void(RecordingProject&)>& change);

    const WaveformMap& waveforms() const { return m_waveforms; }
    const std::optional<AudioMixPlan>& mixPlan() const { return m_mixPlan; }
    const std::vector<AudioIssue>& audioIssues() const { return m_audioIssues; }
    const std::optional<AudioTrack>& selectedAudioTrack() const { return m_selectedAudioTrack; }
    void setSelectedAudioTrack(const std::optional<AudioTrack>& track);
    const std::optional<TimeRange>& selectedRange() const { return m_selectedRange; }
    void setSelectedRange(const std::optional<TimeRange>& range);
    const std::optional<AudioTrack>& soloTrack() const { return m_soloTrack; }
    // A different track rebuilds the audio mix at once.
    void setSoloTrack(const std::optional<AudioTrack>& track);
    const AudioTrackSet& collapsedAudioLanes() const { return m_collapsedAudioLanes; }
    // Writes "editor.collapsedAudioLanes" on every call.
    void setCollapsedAudioLanes(const AudioTrackSet& lanes);
    bool showAudioAutomation() const { return m_showAudioAutomation; }
    // Writes "editor.showAudioAutomation" on every call.
    void setShowAudioAutomation(bool show);
    const TaskHandle& waveformTask() const { return m_waveformTask; }
    const TaskHandle& mixTask() const { return m_mixTask; }
    const ProjectPackage& package() const { return m_package; }
    const RecordingEvents& events() const { return m_events; }
    const std::optional<LiveAnnotationDocument>& annotations() const { return m_annotations; }
    // In-place change of `annotations`; observers are told once `change` returns.
    void modifyAnnotations(const std::function<void(std::optional<LiveAnnotationDocument>&)>& change);
    // Replaces the document's first item with the same id in place and,
    // when that changed it, tells annotationItemChanged alone: a change of
    // one mark costs the same whatever the length of the document.
    void replaceAnnotationItem(const LiveAnnotationItem& item);
    const std::optional<QUuid>& selectedAnnotationID() const { return m_selectedAnnotationID; }
    // Every call, also with the value it holds, schedules a preview refresh.
    void setSelectedAnnotationID(const std::optional<QUuid>& id);
    const ZoomTimeline& zoomTimeline() const { return m_zoomTimeline; }
    MediaPlayer& player() const { return *m_player; }
    const PlayerItemHandle& playerItem() const { return m_playerItem; }
    const std::optional<BuiltComposition>& built() const { return m_built; }
    bool isReady() const { return m_isReady; }
    const LoadError& loadError() const { return m_loadError; }
    double currentTime() const { return m_currentTime; }
    bool isPlaying() const { return m_isPlaying; }
    InspectorTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(InspectorTab tab);
    const ExportState& exportState() const { return m_exportState; }
    void setExportState(const ExportState& state);
    const CaptionState& captionState() const { return m_captionState; }
    const std::vector<SilenceRegion>& silences() const { return m_silences; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    const TaskHandle& analysisTask() const { return m_analysisTask; }
    ProjectStore& store() const { return *m_store; }
    const ObserverHandle& timeObserver() const { return m_timeObserver; }
    const TaskHandle& saveTask() const { return m_saveTask; }
    const TaskHandle& renderTask() const { return m_renderTask; }
    const ObserverHandle& endObserver() const { return m_endObserver; }
    const ObserverHandle& terminateObserver() const { return m_terminateObserver; }
    ExportService& exporter() const { return *m_exporter; }
    const TaskHandle& exportTask() const { return m_exportTask; }
    const TaskHandle& rebuildTask() const { return m_rebuildTask; }
    const std::optional<double>& previewStopAt() const { return m_previewStopAt; }
    const std::optional<QString>& annotationSaveError() const { return m_annotationSaveError; }
    TimeSource& timeSource() const { return *m_timeSource; }

    // --- Loading and closing ---
    // Reads the sidecars, builds the composition off the GUI thread and gives
    // it to the player; ends in `isReady` or `loadError`. Called once.
    QCoro::Task<> load();
    // Stops everything the model started except an export, and saves a
    // pending change at once (and the annotation document, when its last
    // write failed).
    void close();
    // The preview's video composition of `built` (1080p size rule, the
    // source's rate clamped to 24…60, captions on); also updates
    // `zoomTimeline`. None while nothing is built.
    std::shared_ptr<const VideoComposition> makeVideoComposition();
    // Replaces the player's time and end observers and the termination observer.
    void installObservers();

    // --- Playback and trim (recording seconds) ---
    // The edit's cuts followed by the retake cuts, normalised over the
    // project's duration; made afresh from `project` at every call.
    CutTimeline effectiveCutTimeline() const;
    TrimRange trimRange() const;
    // Exact seek; returns when the player has finished seeking.
    QCoro::Task<> seek(double time);
    // Seek within 1/60 s either way, not awaited (dragging on the timeline).
    void scrub(double time);
    // Plays from the playhead (from the trim start when the playhead is
    // outside the trim or within 0.05 s of its end); nothing while playing.
    void play();
    void pause();
    // Plays from `start` − `margin` (not before the trim start) and stops at
    // `end` + `margin` (not after the trim end).
    void previewRange(double start, double end, double margin);
    // Seeks `frames` frames at `framesPerSecond` from the playhead as it is
    // when the task runs.
    QCoro::Task<> stepFrameTask(int frames, double framesPerSecond);
    // The player's periodic observer: follows the player's time.
    void handleTimeTick(double playerSeconds);
    void setTrimStart(double time);
    void setTrimEnd(double time);
    void resetTrim();

    // --- Changes and debounced jobs ---
    // The save writes the whole project, based on the record it was opened
    // with or last saved as: once another program has written the project
    // since, the store refuses it (and tells why) rather than replace the
    // newer record, and so it does every later save of this copy.
    void scheduleSave();
    void scheduleRebuild();
    void scheduleRender();
    // Redraws the preview with a new video composition on the current item.
    void refreshPreview();
    // Builds the composition afresh and puts it on the player, keeping the
    // playhead and whether it played.
    QCoro::Task<> rebuildComposition();

    // --- Audio mix (the preview's sound) ---
    // Recomputes the mix plan and puts the mix on the player item at once.
    void rebuildAudioMix();
    // The same, 50 ms after the last request.
    void scheduleAudioMixRebuild();
    // Starts (or restarts) the load of the track waveforms; returns at once.
    void loadWaveforms();

    // --- Analysis ---
    // Starts the suggestion analysis when it is due; returns at once.
    void startAnalysisIfNeeded();

    // Audio editing: see EditorModelAudio.cpp
    // Each edit of the audio edit below is made on one copy of `project` and
    // assigned back once (the ducking conversion twice); times from the user
    // are clamped into 0…duration and gains into −72…+12 dB (NaN as 0).
    // Microphone first, then system audio, as the built composition has them.
    std::vector<AudioTrack> availableAudioTracks() const;
    void setTrackGain(AudioTrack track, double gainDB);
    void setTrackMuted(AudioTrack track, bool muted);
    // Gain 0, not muted, no keyframes; clears solo when it was this track.
    void resetTrack(AudioTrack track);
    void clearKeyframes(AudioTrack track);
    // Without a gain, the keyframe curve's value at the time.
    AudioGainKeyframe addKeyframe(AudioTrack track, double time, std::optional<double> gainDB = std::nullopt);
    void updateKeyframe(QUuid id, AudioTrack track, std::optional<double> time, std::optional<double> gainDB);
    void deleteKeyframe(QUuid id, AudioTrack track);
    // A constant gain over `selectedRange` with 0.05 s ramps; nothing without one.
    void applyRangeGain(AudioTrack track, double gainDB);
    // From the selection's start (else the trim start) / to its end (else the trim end).
    void fadeIn(AudioTrack track, double length);
    void fadeOut(AudioTrack track, double length);
    // Measures the microphone waveform and switches voice leveling on.
    void levelVoice();
    void resetVoiceLeveling();
    // Adds the plan's duck into the system-audio keyframes, then switches ducking off.
    void convertDuckingToKeyframes();
    void removeDucking();
    // The selection between two times; none when shorter than 0.05 s.
    void selectRange(double a, double b);
    // Keys I and O: the selection's start / end at a time.
    void markIn(double time);
    void markOut(double time);
    void toggleLaneCollapsed(AudioTrack track);

    // The clipped stretches of the waveforms, in time order.
    static std::vector<AudioIssue> clippingIssues(const WaveformMap& waveforms);
    // The meters at a time of the recording.
    AudioMeterReadings meterLevels(double time) const;
    // What the preview's mix plan is made of; none while nothing is built.
    std::optional<AudioMixInputs> mixInputs() const;

    // Suggestions, analysis and editing operations: see EditorModelSuggestions.cpp
    // --- Suggestion review (each step one assignment of `project`) ---
    // In stored order.
    std::vector<EditSuggestion> pendingSuggestions() const;
    std::vector<EditSuggestion> ignoredSuggestions() const;
    std::vector<EditSuggestion> pendingSuggestionsOfKind(EditSuggestion::Kind kind) const;
    // Makes the suggestion's cut, chapter, zoom marker or retake decision.
    void applySuggestion(QUuid id);
    // Removes what applying made; only the suggestion's id is used.
    void revertSuggestion(EditSuggestion suggestion);
    void ignoreSuggestion(EditSuggestion suggestion);
    // Ignores every pending suggestion of the kind and dismisses its banner.
    void ignoreSuggestionsOfKind(EditSuggestion::Kind kind);
    void setRetakeDecision(EditSuggestion suggestion, RetakeMarker::Decision decision);
    void dismissBanner(EditSuggestion::Kind kind);
    bool isBannerDismissed(EditSuggestion::Kind kind) const;
    // Also renames the chapter that applying the suggestion made.
    void setSuggestedChapterTitle(QUuid id, QString title);
    // Removes the retake marker and its suggestion.
    void deleteRetake(QUuid id);

    // --- Suggestion analysis ---
    // Forgets the last pause analysis, then startAnalysisIfNeeded.
    void rerunAnalysis();
    // Runs the named providers over the project, events and silences as they
    // are now; their pending suggestions are replaced.
    void runSuggestionEngine(const QSet<QString>& providers);

    // --- Editing (markers, captions and names change `project`) ---
    void addChapterAtPlayhead();
    void renameChapter(QUuid id, QString title);
    void deleteChapter(QUuid id);
    void addZoomMarkerAtPlayhead();
    void deleteZoomMarker(QUuid id);
    void updateCaption(CaptionSegment segment);
    void deleteCaption(QUuid id);
    void renameSourceChange(QUuid id, QString name);
    void renameProject(QString name);
    // Annotation edits write "annotations.json" at once and refresh the preview.
    void deleteAnnotation(QUuid id);
    void restoreAnnotation(QUuid id);
    void moveAnnotation(QUuid id, double dx, double dy);
    void scaleAnnotation(QUuid id, double factor);
    // Replaces the document's item with the same id (the inspector's detail
    // editor); without a document it only refreshes the preview.
    void updateAnnotationItem(const LiveAnnotationItem& item);
    void addAnnotationClear();
    void removeAnnotationClear(QUuid id);

    // Export: see EditorModelExport.cpp
    // One export at a time, started only from `idle`. A running export
    // outlives the model: it holds the export service and copies of what it
    // reads, finishes its file after close() and after the model is gone,
    // and then drops its outcome.
    static constexpr const char* kExportDialogTitle = "Export Tutorial";
    static constexpr const char* kExportDialogAccept = "Export";
    static constexpr const char* kExportNameFilter = "MPEG-4 Movie (*.mp4)";
    // Pauses, makes `folder` (with its parents; a failure is ignored), asks
    // `dialog` for the destination there and starts the export on a choice.
    // Does nothing unless `exportState` is idle.
    void exportTo(const QString& folder, SaveDialogService& dialog);
    // Sets `exporting` (0), saves the project and starts the export task.
    void startExport(const QString& destination);
    // Any thread: hands `progress` to the GUI thread, where it is dropped
    // unless the state is still `exporting`.
    void exportProgressChanged(double progress);
    // Asks the export service to cancel; the state turns `idle` when the
    // export task sees the cancel.
    void cancelExport();
    // The failure text of an export: the description, then one space and the
    // recovery suggestion when there is one.
    static QString exportFailureMessage(const std::exception& error);

    // Captions: see EditorModelCaptions.cpp
    // Generates the take's captions on this computer: one run at a time, over
    // the microphone file, else the system audio, else the screen recording,
    // in the user's first preferred language. Progress and every failure end
    // in `captionState`; only a successful run replaces the captions, and a
    // run still going at close() or destruction is cancelled and dropped.
    QCoro::Task<> transcribe();
    // The phase the running transcription reports, as `captionState`.
    void applyTranscriptionPhase(TranscriptionPhase phase);
    // Runs the transcript and chapter providers, then records the transcript
    // as analysed (each step one assignment of `project`).
    void analyzeTranscript();

private:
    // Writes the project now; a written save makes its stamp the record
    // the next save is based on.
    void saveProject();
    // The service handed in, or the pocketsphinx one, made once.
    std::shared_ptr<TranscriptionService> transcriptionService();
    // Cancels a running transcription; its result is then dropped.
    void cancelTranscription();

    std::shared_ptr<TranscriptionService> m_transcriptionService;
    // The service of the running transcription, none while none runs.
    std::shared_ptr<TranscriptionService> m_runningTranscription;
    // Counts the runs started, naming each: a phase that arrives after its
    // run ended is ignored.
    int m_transcriptionRuns = 0;

private:
    // The model as the review, analysis and annotation classes see it.
    class ProjectAccess;
    class AnalysisAccess;
    class AnnotationAccess;

signals:
    void projectChanged();
    void waveformsChanged();
    void mixPlanChanged();
    void audioIssuesChanged();
    void selectedAudioTrackChanged();
    void selectedRangeChanged();
    void soloTrackChanged();
    void collapsedAudioLanesChanged();
    void showAudioAutomationChanged();
    void waveformTaskChanged();
    void mixTaskChanged();
    void eventsChanged();
    // The document as a whole: items added, removed or reordered, clears.
    void annotationsChanged();
    // One item's content, replaced in place; the order and count stay.
    void annotationItemChanged(QUuid id);
    void selectedAnnotationIDChanged();
    void zoomTimelineChanged();
    void playerItemChanged();
    void builtChanged();
    void isReadyChanged();
    void loadErrorChanged();
    void currentTimeChanged();
    void isPlayingChanged();
    void selectedTabChanged();
    void exportStateChanged();
    void captionStateChanged();
    void silencesChanged();
    void isAnalyzingChanged();
    void analysisTaskChanged();
    void timeObserverChanged();
    void saveTaskChanged();
    void renderTaskChanged();
    void endObserverChanged();
    void terminateObserverChanged();
    void exportTaskChanged();
    void rebuildTaskChanged();
    void previewStopAtChanged();
    void annotationSaveErrorChanged();

private:
    // Stores `value` and emits `signal` when it differs from the field.
    template <class T, class U>
    bool assign(T& field, U&& value, void (EditorModel::*signal)()) {
        if (field == value)
            return false;
        field = std::forward<U>(value);
        emit(this->*signal)();
        return true;
    }
    // Stores `value` and emits `signal` on every assignment.
    template <class T, class U>
    void assignAlways(T& field, U&& value, void (EditorModel::*signal)()) {
        field = std::forward<U>(value);
        emit(this->*signal)();
    }

    // Setters of the state the model's own operations change.
    void setWaveforms(const WaveformMap& waveforms) { assign(m_waveforms, waveforms, &EditorModel::waveformsChanged); }
    void setMixPlan(const std::optional<AudioMixPlan>& plan) { assign(m_mixPlan, plan, &EditorModel::mixPlanChanged); }
    void setAudioIssues(const std::vector<AudioIssue>& issues) {
        assign(m_audioIssues, issues, &EditorModel::audioIssuesChanged);
    }
    void setWaveformTask(const TaskHandle& task) { assign(m_waveformTask, task, &EditorModel::waveformTaskChanged); }
    void setMixTask(const TaskHandle& task) { assign(m_mixTask, task, &EditorModel::mixTaskChanged); }
    void setEvents(const RecordingEvents& events) { assign(m_events, events, &EditorModel::eventsChanged); }
    void setAnnotations(const std::optional<LiveAnnotationDocument>& annotations) {
        assign(m_annotations, annotations, &EditorModel::annotationsChanged);
    }
    void setZoomTimeline(const ZoomTimeline& timeline) {
        assign(m_zoomTimeline, timeline, &EditorModel::zoomTimelineChanged);
    }
    void setPlayerItem(const PlayerItemHandle& item) { assign(m_playerItem, item, &EditorModel::playerItemChanged); }
    void setBuilt(const std::optional<BuiltComposition>& built) {
        assignAlways(m_built, built, &EditorModel::builtChanged);
    }
    void setIsReady(bool ready) { assign(m_isReady, ready, &EditorModel::isReadyChanged); }
    void setLoadError(const LoadError& error) { assignAlways(m_loadError, error, &EditorModel::loadErrorChanged); }
    void setCurrentTime(double time) { assign(m_currentTime, time, &EditorModel::currentTimeChanged); }
    void setIsPlaying(bool playing) { assign(m_isPlaying, playing, &EditorModel::isPlayingChanged); }
    void setCaptionState(const CaptionState& state) {
        assign(m_captionState, state, &EditorModel::captionStateChanged);
    }
    void setSilences(const std::vector<SilenceRegion>& silences) {
        assign(m_silences, silences, &EditorModel::silencesChanged);
    }
    void setIsAnalyzing(bool analyzing) { assign(m_isAnalyzing, analyzing, &EditorModel::isAnalyzingChanged); }
    void setAnalysisTask(const TaskHandle& task) { assign(m_analysisTask, task, &EditorModel::analysisTaskChanged); }
    void setTimeObserver(const ObserverHandle& observer) {
        assignAlways(m_timeObserver, observer, &EditorModel::timeObserverChanged);
    }
    void setSaveTask(const TaskHandle& task) { assign(m_saveTask, task, &EditorModel::saveTaskChanged); }
    void setRenderTask(const TaskHandle& task) { assign(m_renderTask, task, &EditorModel::renderTaskChanged); }
    void setEndObserver(const ObserverHandle& observer) {
        assignAlways(m_endObserver, observer, &EditorModel::endObserverChanged);
    }
    void setTerminateObserver(const ObserverHandle& observer) {
        assignAlways(m_terminateObserver, observer, &EditorModel::terminateObserverChanged);
    }
    void setExportTask(const TaskHandle& task) { assign(m_exportTask, task, &EditorModel::exportTaskChanged); }
    void setRebuildTask(const TaskHandle& task) { assign(m_rebuildTask, task, &EditorModel::rebuildTaskChanged); }
    void setPreviewStopAt(const std::optional<double>& stop) {
        assign(m_previewStopAt, stop, &EditorModel::previewStopAtChanged);
    }
    void setAnnotationSaveError(const std::optional<QString>& error) {
        assign(m_annotationSaveError, error, &EditorModel::annotationSaveErrorChanged);
    }
    // Asks the store's queue to write "annotations.json"; its outcome comes
    // back as the annotation save error. While a write asked for earlier has
    // not answered, the document is only marked as unwritten and the answer
    // sends the newest one: quick edits (a slider dragged) copy the document
    // once per write rather than once per edit.
    void saveAnnotationsInBackground(const LiveAnnotationDocument& document);
    // Writes what still waits for "annotations.json" now, the newest
    // document included; when the last write failed, tries it once more.
    void flushAnnotationSaves();

    // What follows a change of `project`: the save, then a rebuild, or a
    // refresh and a mix job.
    void projectDidChange(const RecordingProject& previous);
    // Cancels the job in `field` and starts a new one that runs `work` after
    // `delayNs`, unless cancelled or the model is gone by then.
    void startJob(TaskHandle& field, void (EditorModel::*signal)(), std::int64_t delayNs,
                  std::function<void(EditorModel&)> work);
    // Cancels the task in `field`, when set; the field keeps it.
    static void cancelTask(const TaskHandle& field);
    // The save on application termination.
    void saveOnTermination();
    void removeObservers();
    // A new player item on `built` with the preview's video composition.
    PlayerItemHandle makePlayerItem();
    // Makes `item` the player's current item.
    void showItem(const PlayerItemHandle& item);
    // Puts `mix` on `playerItem`, and on the player while it shows that
    // item (before the first showItem the player takes it with the item).
    void applyItemAudioMix(const std::optional<AudioMix>& mix);
    // Awaits an exact seek to `time`, then plays (play, range preview).
    QCoro::Task<> seekAndPlay(double time);
    // Registers the end observer of the current item.
    void observeItemEnd();
    // The playhead's recording time mapped to the player's time.
    double playerTime(double recordingTime) const;

    RecordingProject m_project;
    WaveformMap m_waveforms;
    std::optional<AudioMixPlan> m_mixPlan;
    std::vector<AudioIssue> m_audioIssues;
    std::optional<AudioTrack> m_selectedAudioTrack;
    std::optional<TimeRange> m_selectedRange;
    std::optional<AudioTrack> m_soloTrack;
    AudioTrackSet m_collapsedAudioLanes;
    bool m_showAudioAutomation = true;
    TaskHandle m_waveformTask;
    TaskHandle m_mixTask;
    const ProjectPackage m_package;
    RecordingEvents m_events;
    std::optional<LiveAnnotationDocument> m_annotations;
    std::optional<QUuid> m_selectedAnnotationID;
    ZoomTimeline m_zoomTimeline = ZoomTimeline::empty();
    std::unique_ptr<MediaPlayer> m_player;
    PlayerItemHandle m_playerItem;
    std::optional<BuiltComposition> m_built;
    bool m_isReady = false;
    LoadError m_loadError;
    double m_currentTime = 0;
    bool m_isPlaying = false;
    InspectorTab m_selectedTab = InspectorTab::video;
    ExportState m_exportState;
    CaptionState m_captionState;
    std::vector<SilenceRegion> m_silences;
    bool m_isAnalyzing = false;
    TaskHandle m_analysisTask;
    ProjectStore* m_store;
    ObserverHandle m_timeObserver;
    TaskHandle m_saveTask;
    TaskHandle m_renderTask;
    ObserverHandle m_endObserver;
    ObserverHandle m_terminateObserver;
    std::shared_ptr<ExportService> m_exporter;
    ExportWatchFactory m_watchExport;
    TaskHandle m_exportTask;
    TaskHandle m_rebuildTask;
    std::optional<double> m_previewStopAt;
    std::optional<QString> m_annotationSaveError;
    // The write asked for last, while its answer has not come; a flush
    // answers every write asked for before it.
    std::optional<quint64> m_annotationWriteInFlight;
    quint64 m_annotationWrites = 0;
    bool m_annotationsUnwritten = false;

    // The item the player shows, or none after close().
    PlayerItemHandle m_itemOnPlayer;
    QSettings* m_settings;
    TimeSource* m_timeSource;
    const TrackProbe* m_probe;
    QMetaObject::Connection m_terminateConnection;
    int m_nextTerminateToken = 1;
    // Set by close(): a load that resumes afterwards stops at once.
    bool m_isClosed = false;
};

}  // namespace rendivo
