#pragma once

#include "model/AudioEnvelope.h"
#include "model/AudioGainKeyframe.h"

#include <QJsonValue>

#include <vector>

namespace rendivo {

// The edit of one audio track: base gain, mute and gain automation. Values
// read from JSON or built through the constructor or setKeyframes keep every
// gain within −72…+12 dB and the keyframes in ascending time order.
struct AudioTrackEdit {
    double gainDB = 0;
    bool muted = false;
    std::vector<AudioGainKeyframe> keyframes;

    AudioTrackEdit() = default;
    // A NaN gain becomes 0, others are clamped; keyframes are stable-sorted by time.
    AudioTrackEdit(double gainDB, bool muted, std::vector<AudioGainKeyframe> keyframes = {});

    // Replaces the keyframes by one fresh keyframe per point, in the order
    // given (callers pass ascending times): negative or NaN times become 0,
    // NaN gains 0, other gains clamped.
    void setKeyframes(const std::vector<AudioEnvelope::Point>& points);

    bool operator==(const AudioTrackEdit&) const = default;

    // Lenient keys; one bad keyframe empties the whole automation list.
    static AudioTrackEdit fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
