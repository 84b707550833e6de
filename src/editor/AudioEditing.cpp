/*
 * Applies the editor's audio operations to an AudioSettings value in place. Point edits (add,
 * update and delete keyframe) work on a track's keyframe vector directly and re-sort it by time.
 * Envelope edits (range gain, fades and ducking) turn the keyframes into an AudioEnvelope,
 * transform it and write its points back through setKeyframes. The selection helpers only compute
 * ranges and change no settings.
 */
#include "editor/AudioEditing.h"

#include "model/AudioGain.h"

#include <algorithm>
#include <cmath>

namespace rendivo::AudioEditing {

namespace {

void sortByTime(std::vector<AudioGainKeyframe>& keyframes) {
    // Stable, so a new keyframe pushed to the end stays after existing keyframes at the same time.
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const AudioGainKeyframe& l, const AudioGainKeyframe& r) { return l.time < r.time; });
}

AudioEnvelope envelopeOf(const AudioTrackEdit& edit) { return AudioEnvelope::fromKeyframes(edit.keyframes); }

// An infinite fade would put a keyframe at an infinite time, which no file
// can hold; the longest meaningful fade spans the recording.
double fadeLength(double length, double duration) {
    // Only +infinity is replaced; for example, length inf with duration 30 gives 30, and a
    // negative duration gives 0. NaN and −infinity pass through unchanged.
    return std::isinf(length) && length > 0 ? std::max(duration, 0.0) : length;
}

}  // namespace

double clampTime(double time, double duration) {
    // NaN is caught first because std::max(NaN, 0.0) returns its first argument, NaN.
    if (std::isnan(time))
        return 0;
    // For example, with duration 30, time −2 gives 0 and time 45 gives 30. A negative duration
    // wins over the lower bound and is returned as it is.
    return std::min(duration, std::max(time, 0.0));
}

void setTrackGain(AudioSettings& audio, AudioTrack track, double gainDB) {
    audio.track(track).gainDB = audio::clampDB(gainDB);
}

void resetTrack(AudioSettings& audio, AudioTrack track) { audio.track(track) = AudioTrackEdit(); }

AudioGainKeyframe addKeyframe(AudioSettings& audio, AudioTrack track, double time, std::optional<double> gainDB,
                              double duration) {
    AudioTrackEdit& edit = audio.track(track);
    AudioGainKeyframe keyframe;
    keyframe.time = clampTime(time, duration);
    // Without a gain, the curve is read at the clamped time from the old keyframes, before the
    // push, so adding the keyframe leaves the sound there unchanged.
    keyframe.gainDB = audio::clampDB(gainDB ? *gainDB : envelopeOf(edit).gainAt(keyframe.time));
    edit.keyframes.push_back(keyframe);
    sortByTime(edit.keyframes);
    return keyframe;
}

void updateKeyframe(AudioSettings& audio, QUuid id, AudioTrack track, std::optional<double> time,
                    std::optional<double> gainDB, double duration) {
    std::vector<AudioGainKeyframe>& keyframes = audio.track(track).keyframes;
    const auto found =
        std::find_if(keyframes.begin(), keyframes.end(), [&](const AudioGainKeyframe& k) { return k.id == id; });
    if (found == keyframes.end())
        return;
    // Time and gain are each optional; an absent one keeps the keyframe's current value.
    if (time)
        found->time = clampTime(*time, duration);
    if (gainDB)
        found->gainDB = audio::clampDB(*gainDB);
    // Re-sorted even when only the gain changed; the stable sort then leaves the order as it was.
    sortByTime(keyframes);
}

void deleteKeyframe(AudioSettings& audio, QUuid id, AudioTrack track) {
    std::erase_if(audio.track(track).keyframes, [&](const AudioGainKeyframe& k) { return k.id == id; });
}

void applyRangeGain(AudioSettings& audio, AudioTrack track, const TimeRange& range, double gainDB) {
    // The ends are ordered first, so a range drawn backwards still works; for example, lower 8 and
    // upper 3 become 3…8.
    const double lo = std::min(range.lower, range.upper);
    const double hi = std::max(range.lower, range.upper);
    // Written as a negated comparison, so a zero-length range or one with a NaN end returns
    // without changing the track.
    if (!(hi > lo))
        return;
    AudioTrackEdit& edit = audio.track(track);
    edit.setKeyframes(envelopeOf(edit).settingGain(lo, hi, gainDB, kRangeRampSeconds).points());
}

void fadeIn(AudioSettings& audio, AudioTrack track, double start, double length, double duration) {
    AudioTrackEdit& edit = audio.track(track);
    edit.setKeyframes(envelopeOf(edit).fadingIn(start, fadeLength(length, duration)).points());
}

void fadeOut(AudioSettings& audio, AudioTrack track, double end, double length, double duration) {
    AudioTrackEdit& edit = audio.track(track);
    edit.setKeyframes(envelopeOf(edit).fadingOut(end, fadeLength(length, duration)).points());
}

std::optional<VoiceLeveling::Measurement> levelVoice(AudioSettings& audio, const AudioWaveform& microphone) {
    const std::optional<VoiceLeveling::Measurement> measured = VoiceLeveling::measure(microphone);
    if (!measured)
        return std::nullopt;
    audio.voiceLeveling.enabled = true;
    // The measured speech and peak levels are stored together with the suggested gain.
    audio.voiceLeveling.gainDB = measured->suggestedGainDB;
    audio.voiceLeveling.measuredSpeechDB = measured->speechDB;
    audio.voiceLeveling.measuredPeakDB = measured->peakDB;
    return measured;
}

QString levelVoiceLine(const VoiceLeveling::Measurement& measurement) {
    // QString::asprintf formats numbers in the C locale, whatever the user's.
    return QStringLiteral("Level Voice: speech %1 dBFS, peak %2 dBFS → %3 dB")
        .arg(QString::asprintf("%.1f", measurement.speechDB), QString::asprintf("%.1f", measurement.peakDB),
             QString::asprintf("%+.1f", measurement.suggestedGainDB));
}

bool addDuckingToKeyframes(AudioSettings& audio, const AudioEnvelope& duckingEnvelope) {
    if (duckingEnvelope.isEmpty())
        return false;
    AudioTrackEdit& edit = audio.systemAudio;
    // Ducking always goes onto the system-audio track. The sum with the existing curve is clamped
    // before its points replace the keyframes.
    edit.setKeyframes(envelopeOf(edit).adding(duckingEnvelope).clamped().points());
    return true;
}

std::optional<TimeRange> selectedRange(double a, double b, double duration) {
    // Clamped first, so that a NaN reads as 0 before the two are ordered.
    const double lo = std::min(clampTime(a, duration), clampTime(b, duration));
    const double hi = std::max(clampTime(a, duration), clampTime(b, duration));
    // For example, times 10.02 and 10.05 span 0.03 s, less than kShortestSelection, and give no
    // range. Times beyond the duration are clamped first, so only the part inside the recording
    // counts.
    if (hi - lo >= kShortestSelection)
        return TimeRange{lo, hi};
    return std::nullopt;
}

TimeRange markedIn(double time, const std::optional<TimeRange>& selection, double duration) {
    const double start = clampTime(time, duration);
    // Without a selection, the range runs to the end of the recording.
    double end = selection ? selection->upper : duration;
    // When the new start is at or past the old end, the end moves to kMarkReach past the start,
    // capped at the duration. For example, start 20, a selection ending at 15 and duration 30 give
    // 20…21. A start at the duration gives an empty range.
    if (end <= start)
        end = std::min(start + kMarkReach, duration);
    return TimeRange{start, end};
}

TimeRange markedOut(double time, const std::optional<TimeRange>& selection, double duration) {
    const double end = clampTime(time, duration);
    double start = selection ? selection->lower : 0;
    // The mirror of markedIn: end 4 with a selection starting at 10 gives 3…4, and end 0.5 gives
    // 0…0.5.
    if (end <= start)
        start = std::max(end - kMarkReach, 0.0);
    return TimeRange{start, end};
}

}  // namespace rendivo::AudioEditing
