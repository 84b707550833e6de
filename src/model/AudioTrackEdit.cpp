/*
 * Builds, repairs and serializes one track's gain edit. The constructor and fromJson clamp the
 * base gain and stable-sort the keyframes by time. setKeyframes instead turns envelope points into
 * fresh keyframes in the order given, without sorting.
 */
#include "model/AudioTrackEdit.h"

#include "model/AudioGain.h"
#include "model/Json.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// The sort is stable so that keyframes at equal times, which make a step, keep their relative
// order.
void sortByTime(std::vector<AudioGainKeyframe>& keyframes) {
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const AudioGainKeyframe& l, const AudioGainKeyframe& r) { return l.time < r.time; });
}

}  // namespace

AudioTrackEdit::AudioTrackEdit(double gain, bool isMuted, std::vector<AudioGainKeyframe> frames)
    : gainDB(audio::clampDB(gain)), muted(isMuted), keyframes(std::move(frames)) {
    sortByTime(keyframes);
}

void AudioTrackEdit::setKeyframes(const std::vector<AudioEnvelope::Point>& points) {
    std::vector<AudioGainKeyframe> fresh;
    fresh.reserve(points.size());
    for (const AudioEnvelope::Point& p : points) {
        // Each keyframe gets a fresh id from its default, so the ids of the replaced keyframes are
        // not carried over.
        AudioGainKeyframe k;
        // NaN fails `>= 0` and so also becomes 0.
        k.time = p.time >= 0 ? p.time : 0;
        k.gainDB = audio::clampDB(p.gainDB);
        fresh.push_back(k);
    }
    keyframes = std::move(fresh);
}

AudioTrackEdit AudioTrackEdit::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "AudioTrackEdit");
    AudioTrackEdit edit;
    edit.gainDB = audio::clampDB(json::decode<double>(o, QStringLiteral("gainDB"), 0.0));
    edit.muted = json::decode<bool>(o, QStringLiteral("muted"), false);
    // Read as one strict list: a single bad element drops the whole automation.
    edit.keyframes = json::decode<std::vector<AudioGainKeyframe>>(o, QStringLiteral("keyframes"), {});
    // Sorting on read restores time order even when the stored list was out of order.
    sortByTime(edit.keyframes);
    return edit;
}

QJsonValue AudioTrackEdit::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("gainDB"), gainDB);
    json::put(o, QStringLiteral("muted"), muted);
    json::put(o, QStringLiteral("keyframes"), keyframes);
    return o;
}

}  // namespace rendivo
