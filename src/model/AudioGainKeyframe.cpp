/*
 * Reads and writes one gain keyframe as a JSON object with the keys id, time and gainDB. Reading
 * repairs bad values per key instead of rejecting them, so only a value that is not an object is
 * refused.
 */
#include "model/AudioGainKeyframe.h"

#include "model/AudioGain.h"
#include "model/Json.h"

namespace rendivo {

AudioGainKeyframe AudioGainKeyframe::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "AudioGainKeyframe");
    AudioGainKeyframe k;
    // The fallback is the id the keyframe was just built with, which comes from newUuid, so a
    // keyframe stored without an id gets a new one.
    k.id = json::decode<QUuid>(o, QStringLiteral("id"), k.id);
    const double time = json::decode<double>(o, QStringLiteral("time"), 0.0);
    // NaN fails `>= 0` as well, so a negative or NaN time reads as 0; for example, −2.5 becomes 0.
    k.time = time >= 0 ? time : 0;
    k.gainDB = audio::clampDB(json::decode<double>(o, QStringLiteral("gainDB"), 0.0));
    return k;
}

QJsonValue AudioGainKeyframe::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("time"), time);
    json::put(o, QStringLiteral("gainDB"), gainDB);
    return o;
}

}  // namespace rendivo
