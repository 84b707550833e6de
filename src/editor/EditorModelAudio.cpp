// The audio operations of the editor model: the edits of the audio edit and
// the range selection, the waveform load with its clipping notes, the meters
// and the preview's audio mix. The edit logic itself lives in AudioEditing,
// AudioIssue, AudioMeterLevel and PreviewMixInputs.
#include "editor/EditorModel.h"

#include "analysis/AudioWaveformLoader.h"
#include "editor/AudioEditing.h"
#include "editor/PreviewMixInputs.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/FfmpegAudioFileReader.h"

#include <QPointer>

namespace rendivo {

namespace {

// One change of the audio edit: made on a copy of the project, assigned
// back in one step (an equal result schedules nothing).
template <class Change>
void changeAudio(EditorModel& model, Change&& change) {
    // The change works on a full copy of the project and receives the copy's duration, so any
    // limits the edit helpers apply use the project's length at the time of the call.
    RecordingProject copy = model.project();
    change(copy.edit.audio, copy.duration);
    model.setProject(copy);
}

const AudioWaveformLoader& waveformLoader() {
    // A function-local static is built once, on the first call, and C++ makes that start-up
    // thread-safe; every later load shares this loader and its one FFmpeg reader.
    static const AudioWaveformLoader loader(std::make_shared<FfmpegAudioFileReader>());
    return loader;
}

using WaveformTakeOver = std::function<void(EditorModel&, EditorModel::WaveformMap)>;

// Loads both waveforms at once off the GUI thread and hands them to
// `takeOver` on it, unless the token was cancelled or the model is gone by
// then. The arguments are copied before the first suspension.
QCoro::Task<> loadBothWaveforms(const QPointer<EditorModel>& weakModel, const CancelToken& cancel,
                                const MediaFiles& mediaFiles, const QString& folder, const WaveformTakeOver& handOver) {
    const QPointer<EditorModel> model = weakModel;
    const CancelToken token = cancel;
    const WaveformTakeOver takeOver = handOver;
    const AudioWaveformLoader& loader = waveformLoader();
    QCoro::Task<std::optional<AudioWaveform>> microphoneLoad = loader.load(mediaFiles.microphone, folder);
    QCoro::Task<std::optional<AudioWaveform>> systemAudioLoad = loader.load(mediaFiles.systemAudio, folder);
    // The microphone result is awaited first and the system audio second; a track whose load
    // yields no waveform arrives as nullopt.
    std::optional<AudioWaveform> microphone = co_await std::move(microphoneLoad);
    std::optional<AudioWaveform> systemAudio = co_await std::move(systemAudioLoad);
    // This check runs only after both awaits, so a cancel or a deleted model throws away both
    // results together.
    if (token.isCancelled() || !model)
        co_return;
    // Tracks that produced no waveform are left out of the map, so it may hold one track or none.
    EditorModel::WaveformMap waveforms;
    if (microphone)
        waveforms.emplace(AudioTrack::microphone, std::move(*microphone));
    if (systemAudio)
        waveforms.emplace(AudioTrack::systemAudio, std::move(*systemAudio));
    takeOver(*model, std::move(waveforms));
}

}  // namespace

// --- Audio edits ---

std::vector<AudioTrack> EditorModel::availableAudioTracks() const {
    // Null is passed when nothing has been built yet, leaving the helper to decide what that means
    // for the track list.
    return rendivo::availableAudioTracks(m_built ? &*m_built : nullptr);
}

void EditorModel::setTrackGain(AudioTrack track, double gainDB) {
    changeAudio(*this, [&](AudioSettings& audio, double) { AudioEditing::setTrackGain(audio, track, gainDB); });
}

void EditorModel::setTrackMuted(AudioTrack track, bool muted) {
    changeAudio(*this, [&](AudioSettings& audio, double) { audio.track(track).muted = muted; });
}

// The solo is cleared only after the audio reset, and only when the reset track is the one being
// soloed.
void EditorModel::resetTrack(AudioTrack track) {
    changeAudio(*this, [&](AudioSettings& audio, double) { AudioEditing::resetTrack(audio, track); });
    if (m_soloTrack == track)
        setSoloTrack(std::nullopt);
}

void EditorModel::clearKeyframes(AudioTrack track) {
    changeAudio(*this, [&](AudioSettings& audio, double) { audio.track(track).keyframes.clear(); });
}

AudioGainKeyframe EditorModel::addKeyframe(AudioTrack track, double time, std::optional<double> gainDB) {
    // The lambda fills `added` by reference while it runs inside changeAudio, which happens before
    // this method returns.
    AudioGainKeyframe added;
    changeAudio(*this, [&](AudioSettings& audio, double duration) {
        added = AudioEditing::addKeyframe(audio, track, time, gainDB, duration);
    });
    return added;
}

void EditorModel::updateKeyframe(QUuid id, AudioTrack track, std::optional<double> time,
                                 std::optional<double> gainDB) {
    changeAudio(*this, [&](AudioSettings& audio, double duration) {
        AudioEditing::updateKeyframe(audio, id, track, time, gainDB, duration);
    });
}

void EditorModel::deleteKeyframe(QUuid id, AudioTrack track) {
    changeAudio(*this, [&](AudioSettings& audio, double) { AudioEditing::deleteKeyframe(audio, id, track); });
}

void EditorModel::applyRangeGain(AudioTrack track, double gainDB) {
    // With no selected range there is nothing to change, and the project is not assigned.
    if (!m_selectedRange)
        return;
    // The range is copied out first so the lambda works from a value, not from the member.
    const TimeRange range = *m_selectedRange;
    changeAudio(*this, [&](AudioSettings& audio, double) { AudioEditing::applyRangeGain(audio, track, range, gainDB); });
}

void EditorModel::fadeIn(AudioTrack track, double length) {
    // For example, a selection of 4 to 9 seconds starts the fade at 4; with no selection it starts
    // at the trim start.
    const double start = m_selectedRange ? m_selectedRange->lower : trimRange().start;
    changeAudio(*this, [&](AudioSettings& audio, double duration) {
        AudioEditing::fadeIn(audio, track, start, length, duration);
    });
}

void EditorModel::fadeOut(AudioTrack track, double length) {
    // A selection's upper bound is used if there is one, else the trim end, so the fade finishes
    // where the selection or the trimmed clip ends.
    const double end = m_selectedRange ? m_selectedRange->upper : trimRange().end;
    changeAudio(*this, [&](AudioSettings& audio, double duration) {
        AudioEditing::fadeOut(audio, track, end, length, duration);
    });
}

void EditorModel::levelVoice() {
    const auto microphone = m_waveforms.find(AudioTrack::microphone);
    if (microphone == m_waveforms.end())
        return;
    // changeAudio is not used here: the copy is assigned only when a measurement comes back, and
    // that measurement is also needed for the log line.
    RecordingProject copy = m_project;
    const std::optional<VoiceLeveling::Measurement> measured =
        AudioEditing::levelVoice(copy.edit.audio, microphone->second);
    // Without a measurement the project is left untouched and nothing is logged.
    if (!measured)
        return;
    setProject(copy);
    qCInfo(log::playback(), "%s", qUtf8Printable(AudioEditing::levelVoiceLine(*measured)));
}

void EditorModel::resetVoiceLeveling() {
    changeAudio(*this, [](AudioSettings& audio, double) { audio.voiceLeveling = VoiceLevelingSettings(); });
}

void EditorModel::convertDuckingToKeyframes() {
    if (!m_mixPlan || m_mixPlan->duckingEnvelope.isEmpty())
        return;
    // The envelope is copied before any project assignment, so it cannot change while it is being
    // written into keyframes.
    const AudioEnvelope duck = m_mixPlan->duckingEnvelope;
    changeAudio(*this, [&](AudioSettings& audio, double) { AudioEditing::addDuckingToKeyframes(audio, duck); });
    // Ducking is switched off only after its envelope is in the keyframes, in a second assignment
    // of the project.
    removeDucking();
}

void EditorModel::removeDucking() {
    changeAudio(*this, [](AudioSettings& audio, double) { audio.ducking.enabled = false; });
}

// --- The range selection and the lanes ---

void EditorModel::selectRange(double a, double b) {
    // The project duration goes to the helper together with both ends, so it can fit the range to
    // the recording.
    setSelectedRange(AudioEditing::selectedRange(a, b, m_project.duration));
}

void EditorModel::markIn(double time) {
    setSelectedRange(AudioEditing::markedIn(time, m_selectedRange, m_project.duration));
}

void EditorModel::markOut(double time) {
    setSelectedRange(AudioEditing::markedOut(time, m_selectedRange, m_project.duration));
}

void EditorModel::toggleLaneCollapsed(AudioTrack track) {
    AudioTrackSet lanes = m_collapsedAudioLanes;
    // erase returns 0 when the lane was not collapsed, and in that case it is added instead; this
    // makes the call a toggle.
    if (!lanes.erase(track))
        lanes.insert(track);
    setCollapsedAudioLanes(lanes);
}

// --- Waveforms, clipping notes, meters and the preview mix ---

std::vector<AudioIssue> EditorModel::clippingIssues(const WaveformMap& waveforms) {
    return rendivo::clippingIssues(waveforms);
}

AudioMeterReadings EditorModel::meterLevels(double time) const {
    return rendivo::meterLevels(m_mixPlan, availableAudioTracks(), m_waveforms, time);
}

std::optional<AudioMixInputs> EditorModel::mixInputs() const {
    // The solo track is passed so that a soloed track shapes the preview mix.
    return previewMixInputs(m_project.edit.audio, m_built ? &*m_built : nullptr, m_waveforms, m_soloTrack);
}

void EditorModel::loadWaveforms() {
    // Any earlier load is cancelled first, and the new handle holds this run's token, so a later
    // cancelTask reaches this run.
    cancelTask(m_waveformTask);
    const CancelToken token;
    setWaveformTask(TaskHandle(token));
    // Waveforms are stored before the mix is rebuilt, because mixInputs reads m_waveforms; the
    // clipping notes come from the same map.
    const WaveformTakeOver takeOver = [](EditorModel& model, WaveformMap waveforms) {
        model.setWaveforms(waveforms);
        model.setAudioIssues(rendivo::clippingIssues(waveforms));
        model.rebuildAudioMix();
    };
    // The model is passed as a QPointer, so a model deleted during the load is seen as null and
    // the results are dropped.
    runDetached(loadBothWaveforms(QPointer<EditorModel>(this), token, m_project.media, m_package.directory(), takeOver),
                log::playback(), "Waveform load");
}

void EditorModel::rebuildAudioMix() {
    cancelTask(m_mixTask);
    const std::optional<AudioMixInputs> inputs = mixInputs();
    // Without inputs the stored plan is cleared, so meters and the preview stop using a stale mix.
    if (!inputs) {
        setMixPlan(std::nullopt);
        return;
    }
    const AudioMixPlan plan = AudioMixPlan::compute(*inputs);
    setMixPlan(plan);  // an equal plan is not assigned again
    // The mix goes to the player item only when one exists; otherwise the plan is only stored.
    if (m_playerItem)
        applyItemAudioMix(AudioMixPlan::makeAudioMix(plan, *m_built));
}

}  // namespace rendivo
