#include "capture/SpeechActivityTracker.h"

#include <cmath>

namespace rendivo {

void SpeechActivityTracker::update(float level, double time) {
    // For example, a level of 0.005 is about -46 dB, which is silent under the -45 dB default. A
    // non-positive or NaN level is silent whenever the threshold is above -120 dB.
    const bool silent = level > 0.0f ? silenceThresholdDB > 20.0f * std::log10(level)
                                     : silenceThresholdDB > -120.0f;
    if (silent) {
        if (!silenceStart)
            silenceStart = time;
        inSpeech = false;
        return;
    }
    // Silence from 10.0 followed by speech at 10.7 lasts 0.7 s, at least 0.6, so 10.7 is recorded.
    // The first speech, with no silence before it, records nothing.
    if (!inSpeech && silenceStart && time - *silenceStart >= minimumSilence) {
        boundaries.push_back(time);
        if (boundaries.size() > kMaximumBoundaries)
            boundaries.erase(boundaries.begin(), boundaries.end() - kMaximumBoundaries);
    }
    silenceStart.reset();
    inSpeech = true;
}

}  // namespace rendivo
