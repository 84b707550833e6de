/*
 * Turns waveform peak data into clipping issues and gives each issue an id built from its track
 * and start, and a readable summary. clippingIssues applies one threshold rule per track to that
 * track's peaks and skips tracks without a waveform. It then merges the runs of both tracks into
 * one list ordered by start.
 */
#include "editor/AudioIssue.h"

#include "model/TimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rendivo {

QString AudioIssue::id() const {
    // Starts come from waveforms and are finite; the clamp keeps a stray
    // value from overflowing the conversion.
    const double hundredths = std::clamp(std::trunc(start * 100), -9.0e18, 9.0e18);
    // For example, a start of 12.345 s truncates to 1234 hundredths, giving the track's enum name,
    // "-" and 1234; NaN gives 0.
    const auto digits = std::isnan(hundredths) ? std::int64_t{0} : static_cast<std::int64_t>(hundredths);
    return json::enumName(track) + QLatin1Char('-') + QString::number(digits);
}

QString AudioIssue::summary() const {
    // Any track other than the microphone is labelled System.
    const QString name = track == AudioTrack::microphone ? QStringLiteral("Mic") : QStringLiteral("System");
    return name + QStringLiteral(" clipped around ") + formatTime(start);
}

std::vector<AudioIssue> clippingIssues(const std::map<AudioTrack, AudioWaveform>& waveforms) {
    struct Rule {
        AudioTrack track;
        float threshold;
        int minimumCount;
    };
    static constexpr Rule kRules[] = {
        {AudioTrack::microphone, kMicrophoneClipThreshold, kMicrophoneClipBuckets},
        {AudioTrack::systemAudio, kSystemAudioClipThreshold, kSystemAudioClipBuckets},
    };
    std::vector<AudioIssue> issues;
    for (const Rule& rule : kRules) {
        const auto found = waveforms.find(rule.track);
        if (found == waveforms.end())
            continue;
        const AudioWaveform& w = found->second;
        for (const TimeRange& run : AudioWaveform::clippingRuns(rule.minimumCount, w.peaks, rule.threshold,
                                                                kClipJoinSeconds, w.bucketDuration, w.startTime))
            issues.push_back(AudioIssue{rule.track, run.lower, run.upper});
    }
    // Stable by start, so issues with equal starts keep the microphone before system audio, the
    // order of kRules.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const AudioIssue& l, const AudioIssue& r) { return l.start < r.start; });
    return issues;
}

}  // namespace rendivo
