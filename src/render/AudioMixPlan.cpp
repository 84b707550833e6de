/*
 * Turns a project's audio settings into per-track gain curves and into the composition's volume
 * instructions. `compute` builds each available track's curve from its keyframes offset by its
 * gain, adds the ducking curve to system audio, clamps it, predicts the mixed peak to derive a
 * safety trim, then shifts every curve by master gain plus trim and maps it through the cuts.
 * `build` and `buildBlocking` gather the same inputs and load the waveforms, awaited or blocking,
 * before calling `compute`. `makeAudioMix` turns the plan into settings keyed by the composition's
 * track ids.
 */
#include "render/AudioMixPlan.h"

#include "model/AudioGain.h"
#include "model/DuckingSettings.h"
#include "model/SpeechRegions.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

struct Ducking {
    AudioEnvelope envelope;
    std::vector<TimeRange> speechRegions;
};

// Speech in the microphone waveform, placed at the waveform's media time so
// that the duck lines up with the words, and the duck curve over it.
Ducking duckingFor(const AudioMixInputs& inputs) {
    Ducking result;
    const DuckingSettings& ducking = inputs.settings.ducking;
    const auto microphone = inputs.waveforms.find(AudioTrack::microphone);
    // Ducking needs it enabled, a system audio track to duck and a loaded microphone waveform;
    // otherwise the envelope and regions stay empty.
    if (!ducking.enabled || !inputs.available.count(AudioTrack::systemAudio) || microphone == inputs.waveforms.end())
        return result;
    const AudioWaveform& waveform = microphone->second;
    const std::vector<double> levels = AudioWaveform::levelsDB(waveform.rms);
    result.speechRegions = SpeechRegions::detect(levels, waveform.bucketDuration, SpeechRegions::kMergeGap,
                                                 SpeechRegions::kShortestRegion);
    // Detection counts from the waveform's start. Example: start 0.5 s and a region of 1.0–2.0 s
    // become 1.5–2.5 s.
    for (TimeRange& region : result.speechRegions) {
        region.lower += waveform.startTime;
        region.upper += waveform.startTime;
    }
    const double waveformEnd =
        static_cast<double>(waveform.bucketCount()) * waveform.bucketDuration + waveform.startTime;
    // The curve covers both the source and the waveform, whichever ends later.
    const double duration = std::max(inputs.timeline.sourceDuration(), waveformEnd);
    result.envelope = ducking.envelope(result.speechRegions, duration);
    return result;
}

// The loudest sum of the audible tracks' peaks, every 10 ms of kept recording.
std::optional<double> predictPeakDB(const AudioMixInputs& inputs,
                                    const std::map<AudioTrack, AudioMixPlan::Track>& tracks) {
    struct Audible {
        const AudioWaveform* waveform;
        const AudioEnvelope* envelope;
    };
    std::vector<Audible> audible;
    // Muted tracks and tracks without a waveform add nothing to the prediction.
    for (AudioTrack track : allAudioTracks) {
        const auto entry = tracks.find(track);
        const auto waveform = inputs.waveforms.find(track);
        if (entry != tracks.end() && !entry->second.muted && waveform != inputs.waveforms.end())
            audible.push_back({&waveform->second, &entry->second.sourceEnvelope});
    }
    // With nothing audible there is no prediction and so no trim.
    if (audible.empty())
        return std::nullopt;

    double loudest = 0;
    // Only kept ranges are scanned, in source time, so audio that is cut cannot raise the
    // prediction.
    for (const CutTimeline::Range& kept : inputs.timeline.keptRanges()) {
        for (std::int64_t step = 0;; ++step) {
            // From the step count, so that long ranges do not drift.
            const double t = kept.lower + static_cast<double>(step) * AudioMixPlan::kPeakStepSeconds;
            if (!(t < kept.upper))
                break;
            double sum = 0;
            for (const Audible& track : audible) {
                const AudioWaveform& w = *track.waveform;
                // Also skips a NaN duration, since every comparison with NaN is false.
                if (!(w.bucketDuration > 0))
                    continue;
                // Example: t = 2.35 s, start 0.5 s and buckets of 0.1 s give bucket floor(18.5) =
                // 18.
                const double bucket = std::floor((t - w.startTime) / w.bucketDuration);
                // Times before or after the waveform contribute nothing.
                if (!(bucket >= 0 && bucket < static_cast<double>(w.peaks.size())))
                    continue;
                const float peak = w.peaks[static_cast<std::size_t>(bucket)];
                if (peak > 0)
                    sum += peak * audio::linearFromDB(track.envelope->gainAt(t));
            }
            loudest = std::max(loudest, sum);
        }
    }
    // Example: a loudest sum of 2.0 gives 20 × log10 2 ≈ 6.02 dB, then master gain is added; a sum
    // of zero gives the floor.
    const double peakDB = loudest <= 0 ? audio::kFloorDB : std::max(audio::kFloorDB, 20 * std::log10(loudest));
    return peakDB + inputs.settings.masterGainDB;
}

}  // namespace

AudioMixPlan AudioMixPlan::compute(const AudioMixInputs& inputs) {
    const AudioSettings& settings = inputs.settings;
    AudioMixPlan plan;
    plan.timeline = inputs.timeline;
    plan.masterGainDB = settings.masterGainDB;

    Ducking ducking = duckingFor(inputs);
    // Example: microphone gain 3 dB with leveling at 4 dB gives 7 dB; with leveling off it stays 3
    // dB.
    const double microphoneGain =
        settings.microphone.gainDB + (settings.voiceLeveling.enabled ? settings.voiceLeveling.gainDB : 0);

    for (AudioTrack track : allAudioTracks) {
        // Tracks the composition does not have get no entry at all.
        if (!inputs.available.count(track))
            continue;
        const AudioTrackEdit& edit = settings.track(track);
        const double gain = track == AudioTrack::microphone ? microphoneGain : edit.gainDB;
        AudioEnvelope envelope = AudioEnvelope::fromKeyframes(edit.keyframes).offsetting(gain);
        if (track == AudioTrack::systemAudio)
            envelope = envelope.adding(ducking.envelope);
        Track entry;
        entry.track = track;
        entry.sourceEnvelope = envelope.clamped();
        // Solo mutes every other track, but muted tracks stay in the plan so that `makeAudioMix`
        // can silence them.
        entry.muted = edit.muted || (inputs.solo && *inputs.solo != track);
        plan.tracks.emplace(track, std::move(entry));
    }

    plan.predictedPeakDB = predictPeakDB(inputs, plan.tracks);
    // The trim is negative and brings the predicted peak down to the ceiling. Example: a
    // prediction 2 dB above `kCeilingDB` gives a trim of −2 dB.
    if (plan.predictedPeakDB && *plan.predictedPeakDB > kCeilingDB)
        plan.safetyTrimDB = kCeilingDB - *plan.predictedPeakDB;

    // The output curves are not clamped again: master gain and trim may take
    // them outside the range of a single track's gain.
    const double offset = plan.masterGainDB + plan.safetyTrimDB;
    for (auto& [track, entry] : plan.tracks) {
        const AudioEnvelope shifted = offset != 0 ? entry.sourceEnvelope.offsetting(offset) : entry.sourceEnvelope;
        // The curves are mapped from source time to output time through the timeline's cuts.
        entry.outputEnvelope = shifted.mappedThroughCuts(plan.timeline);
    }
    plan.duckingEnvelope = std::move(ducking.envelope);
    plan.speechRegions = std::move(ducking.speechRegions);
    return plan;
}

namespace {

struct BuildRequest {
    AudioMixInputs inputs;
    std::optional<QString> microphoneName;
    std::optional<QString> systemAudioName;
    QString folder;
};

BuildRequest requestFor(const RecordingProject& project, const ProjectPackage& package, const BuiltComposition& built) {
    BuildRequest request;
    request.inputs.settings = project.edit.audio;
    request.inputs.timeline = built.timeline;
    // The tracks available are those the built composition has ids for.
    if (built.microphoneTrackID)
        request.inputs.available.insert(AudioTrack::microphone);
    if (built.systemAudioTrackID)
        request.inputs.available.insert(AudioTrack::systemAudio);
    request.microphoneName = project.media.microphone;
    request.systemAudioName = project.media.systemAudio;
    request.folder = package.directory();
    return request;
}

}  // namespace

QCoro::Task<AudioMixPlan> AudioMixPlan::build(const RecordingProject& project, const ProjectPackage& package,
                                              const BuiltComposition& built, const AudioWaveformLoader& loader) {
    BuildRequest request = requestFor(project, package, built);
    // Everything from the reference parameters is read before the first suspension; the loader is
    // copied into the coroutine frame so that it remains usable after the caller's object is gone.
    const AudioWaveformLoader ownLoader = loader;
    if (request.inputs.available.count(AudioTrack::microphone)) {
        QCoro::Task<std::optional<AudioWaveform>> loading = ownLoader.load(request.microphoneName, request.folder);
        std::optional<AudioWaveform> waveform = co_await std::move(loading);
        // A waveform that fails to load leaves the track in the plan, but outside ducking and peak
        // prediction.
        if (waveform)
            request.inputs.waveforms.emplace(AudioTrack::microphone, std::move(*waveform));
    }
    if (request.inputs.available.count(AudioTrack::systemAudio)) {
        QCoro::Task<std::optional<AudioWaveform>> loading = ownLoader.load(request.systemAudioName, request.folder);
        std::optional<AudioWaveform> waveform = co_await std::move(loading);
        if (waveform)
            request.inputs.waveforms.emplace(AudioTrack::systemAudio, std::move(*waveform));
    }
    co_return compute(request.inputs);
}

AudioMixPlan AudioMixPlan::buildBlocking(const RecordingProject& project, const ProjectPackage& package,
                                         const BuiltComposition& built, const AudioWaveformLoader& loader) {
    BuildRequest request = requestFor(project, package, built);
    for (AudioTrack track : allAudioTracks) {
        if (!request.inputs.available.count(track))
            continue;
        // The same inputs as `build`, loaded one after another on the calling thread.
        const auto& name = track == AudioTrack::microphone ? request.microphoneName : request.systemAudioName;
        if (std::optional<AudioWaveform> waveform = loader.loadBlocking(name, request.folder))
            request.inputs.waveforms.emplace(track, std::move(*waveform));
    }
    return compute(request.inputs);
}

std::optional<AudioMix> AudioMixPlan::makeAudioMix(const AudioMixPlan& plan, const BuiltComposition& built) {
    if (!built.composition)
        return std::nullopt;
    AudioMix mix;
    // The duration is at least 1 ms, so the ramp range is never empty.
    const double duration = std::max(0.001, built.duration);
    for (const Composition::Track& track : built.composition->tracks()) {
        if (track.kind != Composition::MediaKind::audio)
            continue;
        AudioMix::InputParameters input;
        input.trackID = track.id;
        std::optional<AudioTrack> kind;
        // Audio tracks are matched to the microphone or system audio by id; any other audio track
        // has no kind.
        if (built.microphoneTrackID && *built.microphoneTrackID == track.id)
            kind = AudioTrack::microphone;
        else if (built.systemAudioTrackID && *built.systemAudioTrackID == track.id)
            kind = AudioTrack::systemAudio;
        const auto entry = kind ? plan.tracks.find(*kind) : plan.tracks.end();
        const MediaTime zero{0, AudioMix::kTimescale};
        // An unmatched track, or one missing from the plan, plays at a constant 1.0 from time
        // zero.
        if (entry == plan.tracks.end()) {
            input.settings.push_back({zero, zero, 1.0f, 1.0f});
        } else if (entry->second.muted) {
            // A muted track is held at 0 from time zero.
            input.settings.push_back({zero, zero, 0.0f, 0.0f});
        } else {
            for (const AudioEnvelope::Ramp& ramp :
                 entry->second.outputEnvelope.ramps(0, duration, kMaxRampStepDB, kShortestRampSeconds)) {
                const MediaTime start = MediaTime::fromSeconds(ramp.start, AudioMix::kTimescale);
                const MediaTime end = MediaTime::fromSeconds(ramp.end, AudioMix::kTimescale);
                // Ramps whose ends land on the same tick at 48000 per second are dropped.
                if (end.value == start.value)
                    continue;
                input.settings.push_back(
                    {start, end, static_cast<float>(ramp.fromLinear), static_cast<float>(ramp.toLinear)});
            }
        }
        mix.inputParameters.push_back(std::move(input));
    }
    // A composition without audio tracks yields no mix.
    if (mix.inputParameters.empty())
        return std::nullopt;
    return mix;
}

}  // namespace rendivo
