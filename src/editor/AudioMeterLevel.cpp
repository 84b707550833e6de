/*
 * Computes the editor's level meters for one playhead time from precomputed waveforms and the mix
 * plan. For each available track with a waveform, it reads the bucket under the time and scales
 * its peak and RMS by the gain the preview would apply. It converts both to dB, and the master
 * meter combines the scaled values across tracks. Without a plan, every reading keeps its default.
 */
#include "editor/AudioMeterLevel.h"

#include "model/AudioGain.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

double levelDB(double linear) {
    // Zero, negative and NaN levels all read as the floor instead of reaching log10.
    if (!(linear > 0))
        return audio::kFloorDB;
    return std::max(20 * std::log10(linear), audio::kFloorDB);
}

bool insideCut(const CutTimeline& timeline, double time) {
    return std::any_of(timeline.cuts().begin(), timeline.cuts().end(),
                       [&](const auto& cut) { return cut.start <= time && time < cut.end; });
}

// The linear gain the preview gives a track at a time: 0 while muted, inside
// a cut or at the floor, and at most +12 dB.
double trackGain(const AudioMixPlan& plan, const AudioMixPlan::Track* entry, double time) {
    if (!entry || entry->muted || insideCut(plan.timeline, time))
        return 0;
    // The envelope, master and safety-trim gains are added in dB before a single conversion to
    // linear.
    double gainDB = entry->sourceEnvelope.gainAt(time) + plan.masterGainDB + plan.safetyTrimDB;
    if (std::isnan(gainDB))
        gainDB = 0;
    // At or below the floor, the track counts as silent rather than as a tiny linear gain.
    if (gainDB <= audio::kFloorDB)
        return 0;
    return audio::linearFromDB(std::min(gainDB, audio::kCeilingDB));
}

}  // namespace

AudioMeterReadings meterLevels(const std::optional<AudioMixPlan>& plan, std::span<const AudioTrack> available,
                               const std::map<AudioTrack, AudioWaveform>& waveforms, double time) {
    AudioMeterReadings readings;
    if (!plan)
        return readings;
    double sumOfSquares = 0;
    double sumOfPeaks = 0;
    for (AudioTrack track : available) {
        const auto found = waveforms.find(track);
        if (found == waveforms.end())
            continue;
        const AudioWaveform& w = found->second;
        const auto entryIt = plan->tracks.find(track);
        const AudioMixPlan::Track* entry = entryIt == plan->tracks.end() ? nullptr : &entryIt->second;
        const double g = trackGain(*plan, entry, time);

        // A NaN or out-of-range bucket reads as silence; the RMS list is
        // read only where it is as long as the peaks.
        const double bucket = w.bucketDuration > 0 ? std::floor((time - w.startTime) / w.bucketDuration) : -1;
        const bool inside = bucket >= 0 && bucket < static_cast<double>(w.peaks.size());
        const auto i = inside ? static_cast<std::size_t>(bucket) : 0;
        const double p = inside ? w.peaks[i] : 0.0;
        const double r = inside && i < w.rms.size() ? w.rms[i] : 0.0;

        AudioMeterLevel level;
        level.rmsDB = levelDB(r * g);
        level.peakDB = levelDB(p * g);
        level.muted = entry && entry->muted;
        // Clipping is judged on the raw peak before gain, so a muted track never shows it, but a
        // track turned down or inside a cut still can.
        level.clipping = !level.muted && inside && w.peaks[i] >= kMeterClipPeak;
        (track == AudioTrack::microphone ? readings.microphone : readings.systemAudio) = level;

        sumOfSquares += (r * g) * (r * g);
        sumOfPeaks += p * g;
    }
    // Master RMS adds the powers of the tracks, while master peak adds their scaled peaks as a
    // worst case.
    readings.master.rmsDB = levelDB(std::sqrt(sumOfSquares));
    readings.master.peakDB = levelDB(sumOfPeaks);
    // Compares the summed linear peaks with full scale; for example, peaks 0.6 and 0.5 sum to 1.1
    // and flag clipping.
    readings.master.clipping = sumOfPeaks > 1.0;
    return readings;
}

}  // namespace rendivo
